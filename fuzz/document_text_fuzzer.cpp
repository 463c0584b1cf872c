// LoadXml on any text. A load answers a status; a failed load leaves the
// document as it was; a document that loads gives text through GetXml that
// loads again to the same text (nothing the object writes is unreadable to
// it, and nothing is lost on the way round); everything is freed.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/working_string.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qivfuzz::PrepareEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qivfuzz::LeakGuard guard;
    qiv::ComPtr<IQivXml2> object = qivfuzz::MakeObject();
    const std::string initial = qivfuzz::XmlOf(object.Get());

    qiv::Bstr text = qivfuzz::BytesToBstr(std::string_view(reinterpret_cast<const char*>(data), size));
    const HRESULT loaded = object->LoadXml(text.Get());
    const std::string saved = qivfuzz::XmlOf(object.Get());
    if (FAILED(loaded)) {
        qivfuzz::Check(saved == initial, "a failed LoadXml changed the document");
        return 0;
    }

    qiv::Bstr again = qiv::ToBstr(saved);
    qivfuzz::Check(SUCCEEDED(object->LoadXml(again.Get())), "the text GetXml gave does not load again");
    qivfuzz::Check(qivfuzz::XmlOf(object.Get()) == saved, "loading GetXml's text gave another document");

    // The object stays usable after any document.
    qiv::Bstr path = qiv::ToBstr("Fuzz.Check");
    LONG value = 0;
    if (SUCCEEDED(object->SetLong(path.Get(), 42))) {
        qivfuzz::Check(SUCCEEDED(object->GetLong(path.Get(), &value)) && value == 42,
                       "a value written is not read back");
    }
    qivfuzz::Check(SUCCEEDED(object->Reset()), "Reset failed after a load");
    qivfuzz::Check(qivfuzz::XmlOf(object.Get()) == initial, "Reset did not bring back the initial document");
    return 0;
}
