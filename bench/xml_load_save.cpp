// Load and save of a 10 MB property document through the XML document
// component, and expat's own parse of the same bytes with no handlers, as
// the floor that any tree built over expat is measured against.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/property_document.h"
#include "runtime/src/xml/xml_document_class.h"

namespace {


void Check(HRESULT hr, const char* what)
{
    if (FAILED(hr)) {
        std::fprintf(stderr, "%s failed: 0x%08X\n", what, static_cast<unsigned>(hr));
        std::abort();
    }
}

IPersistStreamInit* NewDocument()
{
    IClassFactory* factory = nullptr;
    Check(StandinGetXmlDocumentClassObject(IID_IClassFactory, reinterpret_cast<void**>(&factory)), "class object");
    IPersistStreamInit* document = nullptr;
    Check(factory->CreateInstance(nullptr, IID_IPersistStreamInit, reinterpret_cast<void**>(&document)), "create");
    factory->Release();
    return document;
}

IStream* StreamWith(const std::string& bytes)
{
    IStream* stream = nullptr;
    Check(CreateStreamOnHGlobal(nullptr, TRUE, &stream), "stream");
    Check(stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), nullptr), "write");
    return stream;
}

void Rewind(IStream* stream)
{
    LARGE_INTEGER zero{};
    Check(stream->Seek(zero, STREAM_SEEK_SET, nullptr), "seek");
}

std::string SavedText(IPersistStreamInit* document)
{
    IStream* stream = nullptr;
    Check(CreateStreamOnHGlobal(nullptr, TRUE, &stream), "stream");
    Check(document->Save(stream, TRUE), "save");
    ULARGE_INTEGER size{};
    LARGE_INTEGER zero{};
    Check(stream->Seek(zero, STREAM_SEEK_CUR, &size), "seek");
    Rewind(stream);
    std::string text(static_cast<size_t>(size.QuadPart), '\0');
    ULONG read = 0;
    Check(stream->Read(&text[0], static_cast<ULONG>(text.size()), &read), "read");
    stream->Release();
    return text;
}

// The component's own saved form of the generated document: the bytes every
// benchmark below reads.
const std::string& SavedDocument()
{
    static const std::string text = [] {
        IPersistStreamInit* document = NewDocument();
        IStream* stream = StreamWith(qiv::bench::GeneratePropertyText());
        Rewind(stream);
        Check(document->Load(stream), "load");
        stream->Release();
        std::string saved = SavedText(document);
        document->Release();
        return saved;
    }();
    return text;
}

void BM_ComponentLoad(benchmark::State& state)
{
    const std::string& text = SavedDocument();
    IPersistStreamInit* document = NewDocument();
    IStream* stream = StreamWith(text);
    for (auto _ : state) {
        Rewind(stream);
        Check(document->Load(stream), "load");
    }
    stream->Release();
    document->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ComponentLoad)->Unit(benchmark::kMillisecond);

void BM_ComponentSave(benchmark::State& state)
{
    const std::string& text = SavedDocument();
    IPersistStreamInit* document = NewDocument();
    IStream* source = StreamWith(text);
    Rewind(source);
    Check(document->Load(source), "load");
    source->Release();
    for (auto _ : state) {
        IStream* stream = nullptr;
        Check(CreateStreamOnHGlobal(nullptr, TRUE, &stream), "stream");
        Check(document->Save(stream, TRUE), "save");
        stream->Release();
    }
    document->Release();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ComponentSave)->Unit(benchmark::kMillisecond);

// The component reads ASCII-only text with expat's native UTF-8 decoder, so
// the floor is expat reading the same bytes that way.
void BM_ExpatParseNoHandlers(benchmark::State& state)
{
    const std::string& text = SavedDocument();
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate("UTF-8");
        if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) != XML_STATUS_OK) {
            std::fprintf(stderr, "expat: %s\n", XML_ErrorString(XML_GetErrorCode(parser)));
            std::abort();
        }
        XML_ParserFree(parser);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ExpatParseNoHandlers)->Unit(benchmark::kMillisecond);

// The same with handlers that do nothing: what expat itself spends reporting
// elements, attributes and text, before any tree is built.
void XMLCALL IgnoreStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL IgnoreEnd(void*, const XML_Char*) {}
void XMLCALL IgnoreText(void*, const XML_Char*, int) {}

void BM_ExpatParseEmptyHandlers(benchmark::State& state)
{
    const std::string& text = SavedDocument();
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_SetElementHandler(parser, IgnoreStart, IgnoreEnd);
        XML_SetCharacterDataHandler(parser, IgnoreText);
        if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) != XML_STATUS_OK) std::abort();
        XML_ParserFree(parser);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ExpatParseEmptyHandlers)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
