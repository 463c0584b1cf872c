// A minimal early-bound client: creates the helper object by its ProgID,
// stores and reads a string and a number through IQivXml2's method table,
// saves the document, and shows how a failure comes back as a status.
// Usage: early_bound FILE
#include <QivXml.h>

#include <cstdio>
#include <string>

#include "example_support.h"

namespace {

// A BSTR as UTF-8, for printing.
std::string Utf8(BSTR text)
{
    const int length = static_cast<int>(SysStringLen(text));
    if (length == 0) return std::string();
    std::string out(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr)),
                    '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], static_cast<int>(out.size()), nullptr, nullptr);
    return out;
}

int Run(IQivXml2* xml, BSTR file)
{
    // The component's strings are UTF-16: u"" literals.
    BSTR path = SysAllocString(u"Top.Name");
    BSTR value = SysAllocString(u"Ada \u00E9");
    BSTR count = SysAllocString(u"Top.Count");
    BSTR missing = SysAllocString(u"Top.Missing");
    BSTR read = nullptr;
    LONG number = 0;
    int exitCode = 1;

    HRESULT status = xml->SetString(path, value);
    if (SUCCEEDED(status)) status = xml->SetLong(count, 3);
    if (SUCCEEDED(status)) status = xml->GetString(path, &read);  // S_FALSE: a plain text, no marker
    if (SUCCEEDED(status)) status = xml->GetLong(count, &number);
    if (SUCCEEDED(status)) status = xml->SaveToFile(file);
    if (FAILED(status)) {
        Report("a call failed", status);
    } else {
        std::printf("Top.Name = %s\nTop.Count = %ld\nsaved\n", Utf8(read).c_str(), static_cast<long>(number));
        // A path that was never written is a failure, not an exception.
        LONG none = -1;
        const HRESULT absent = xml->GetLong(missing, &none);
        Report("GetLong of Top.Missing", absent);
        exitCode = absent == E_FAIL && none == -1 ? 0 : 1;
    }
    SysFreeString(read);
    SysFreeString(missing);
    SysFreeString(count);
    SysFreeString(value);
    SysFreeString(path);
    return exitCode;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: early_bound FILE\n");
        return 2;
    }
    return WithHelperObject<IQivXml2>(IID_IQivXml2, [&](IQivXml2* xml) {
        const std::u16string name = FromUtf8(argv[1]);
        BSTR file = SysAllocStringLen(name.data(), static_cast<UINT>(name.size()));
        const int exitCode = file ? Run(xml, file) : 1;
        SysFreeString(file);
        return exitCode;
    });
}
