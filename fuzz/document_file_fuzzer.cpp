// LoadFromFile on any file, then SaveToFile and LoadFromFile of what was
// saved: a load answers a status and leaves the document as it was when it
// fails; a document that loads is saved and read back to the same text; the
// save replaces the previous file whole; everything is freed.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/working_string.h"

namespace {

std::string ReadFile(const std::string& path)
{
    std::string content;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, got);
        std::fclose(file);
    }
    return content;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qivfuzz::PrepareEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qivfuzz::LeakGuard guard;
    static const std::string input = qivfuzz::ScratchFolder() + "/input.xml";
    static const std::string output = qivfuzz::ScratchFolder() + "/saved.xml";
    qivfuzz::WriteFileBytes(input, data, size);

    qiv::ComPtr<IQivXml2> object = qivfuzz::MakeObject();
    const std::string initial = qivfuzz::XmlOf(object.Get());
    qiv::Bstr inputName = qiv::ToBstr(input);
    const HRESULT loaded = object->LoadFromFile(inputName.Get());
    const std::string document = qivfuzz::XmlOf(object.Get());
    if (FAILED(loaded)) {
        qivfuzz::Check(document == initial, "a failed LoadFromFile changed the document");
        return 0;
    }

    qiv::Bstr outputName = qiv::ToBstr(output);
    qivfuzz::Check(object->SaveToFile(outputName.Get()) == S_OK, "SaveToFile failed on a loaded document");
    qivfuzz::Check(ReadFile(output) == document, "the saved file is not GetXml's text");
    qivfuzz::Check(SUCCEEDED(object->Reset()), "Reset failed after a load");
    qivfuzz::Check(SUCCEEDED(object->LoadFromFile(outputName.Get())), "a saved file does not load again");
    qivfuzz::Check(qivfuzz::XmlOf(object.Get()) == document, "loading the saved file gave another document");
    return 0;
}
