// What both examples do alike: print a status, take the command line's
// UTF-8 as UTF-16, and create the helper object by its ProgID around the
// work, with the COM runtime started before and stopped after.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

#include <cstdio>
#include <string>

// Statuses print as the platform writes them.
inline void Report(const char* what, HRESULT status)
{
    std::printf("%s: 0x%08X\n", what, static_cast<unsigned>(status));
}

// The component's strings are UTF-16; a client converts its own text.
inline std::u16string FromUtf8(const std::string& text)
{
    std::u16string wide(text.size(), u'\0');
    const int length = text.empty()
                           ? 0
                           : MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                                 reinterpret_cast<WCHAR*>(&wide[0]), static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return wide;
}

// Runs work(object) on a helper object made by its ProgID for the interface
// asked for, and answers its exit code, or 1 when no object could be made.
template <class Interface, class Work>
int WithHelperObject(const IID& iid, Work work)
{
    HRESULT status = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(status)) {
        Report("CoInitializeEx", status);
        return 1;
    }
    int exitCode = 1;
    CLSID clsid;
    Interface* object = nullptr;
    status = CLSIDFromProgID(u"Qiv.Xml", &clsid);
    if (SUCCEEDED(status)) {
        status = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&object));
    }
    if (FAILED(status)) {
        Report("creating Qiv.Xml (registered? run: qivxml register)", status);
    } else {
        exitCode = work(object);
        object->Release();
    }
    CoUninitialize();
    return exitCode;
}
