// The whole property document in and out, at 1, 10 and 100 MB: the helper object's LoadXml
// and GetXml as whole calls (automation strings in and out), expat reading
// the same bytes with no handlers (the floor of any tree built over it),
// pugixml's load and save, and Boost.PropertyTree's read_xml and write_xml.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <pugixml.hpp>

#include "bench/bench_object.h"
#include "bench/property_document.h"
#include "runtime/src/xml/node.h"

namespace qiv::bench {
namespace {

// The saved property document of about this many megabytes, made once.
const std::string& Document(int64_t megabytes)
{
    static std::map<int64_t, std::string> texts;
    auto found = texts.find(megabytes);
    if (found == texts.end()) {
        found = texts.emplace(megabytes, SavedPropertyDocument(static_cast<size_t>(megabytes) << 20)).first;
    }
    return found->second;
}

const std::string& Document(const benchmark::State& state) { return Document(state.range(0)); }

void CountBytes(benchmark::State& state)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Document(state).size()));
}

// A new helper object holding the 10 MB document; answers its document
// component.
ComPtr<IUnknown> DocumentOfLoadedObject(ComPtr<IQivXml2>& object, const benchmark::State& state)
{
    object = MakeObject();
    Bstr text = MakeBstr(Document(state));
    Check(object->LoadXml(text.Get()), "LoadXml");
    ComPtr<IUnknown> document;
    Check(object->GetDocument(document.Put()), "GetDocument");
    return document;
}

// Every timed load replaces a loaded 10 MB document, as the peers' passes
// each drop the tree they built: the first pass is not spared the drop.
void OursLoadXml(benchmark::State& state)
{
    Bstr text = MakeBstr(Document(state));
    ComPtr<IQivXml2> object = MakeObject();
    Check(object->LoadXml(text.Get()), "LoadXml");
    for (auto _ : state) Check(object->LoadXml(text.Get()), "LoadXml");
    CountBytes(state);
}

void OursGetXml(benchmark::State& state)
{
    ComPtr<IQivXml2> object = MakeObject();
    {
        Bstr text = MakeBstr(Document(state));
        Check(object->LoadXml(text.Get()), "LoadXml");
    }
    for (auto _ : state) {
        Bstr text;
        Check(object->GetXml(text.Put()), "GetXml");
        benchmark::DoNotOptimize(text.Get());
    }
    CountBytes(state);
}

// The document component's own part of LoadXml: parsing the text from a
// memory stream into a new tree (and dropping the previous one). What
// LoadXml adds (the automation string converted to narrow text and written
// into the stream) is the difference between the two.
void ComponentLoad(benchmark::State& state)
{
    ComPtr<IQivXml2> object = MakeObject();
    ComPtr<IUnknown> document;
    Check(object->GetDocument(document.Put()), "GetDocument");
    ComPtr<IPersistStreamInit> persist;
    Check(QueryTo(document.Get(), persist), "IPersistStreamInit");
    ComPtr<IStream> stream;
    Check(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), "stream");
    Check(stream->Write(Document(state).data(), static_cast<ULONG>(Document(state).size()), nullptr), "write");
    auto load = [&] {
        LARGE_INTEGER start{};
        Check(stream->Seek(start, STREAM_SEEK_SET, nullptr), "seek");
        Check(persist->Load(stream.Get()), "Load");
    };
    load();
    for (auto _ : state) load();
    CountBytes(state);
}

// The document component's own part of GetXml: saving the tree into a
// memory stream. What GetXml adds to it (the stream's block decoded into the
// returned string) is the difference between the two.
void ComponentSave(benchmark::State& state)
{
    ComPtr<IQivXml2> object;
    ComPtr<IUnknown> document = DocumentOfLoadedObject(object, state);
    ComPtr<IPersistStreamInit> persist;
    Check(QueryTo(document.Get(), persist), "IPersistStreamInit");
    for (auto _ : state) {
        ComPtr<IStream> stream;
        Check(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put()), "stream");
        Check(persist->Save(stream.Get(), TRUE), "Save");
    }
    CountBytes(state);
}

// What any save of the tree has to read: every node in document order, its
// kind, its string, its attributes and its children, with nothing written.
// The document component's nodes are COM objects of their own; this is the
// least a serializer of them spends before it writes a byte.
void ComponentTreeWalk(benchmark::State& state)
{
    using standin::xml::Node;
    ComPtr<IQivXml2> object;
    ComPtr<IUnknown> unknown = DocumentOfLoadedObject(object, state);
    ComPtr<IXMLDocument> document;
    Check(QueryTo(unknown.Get(), document), "IXMLDocument");
    ComPtr<IXMLElement> rootElement;
    Check(document->get_root(rootElement.Put()), "get_root");
    ComPtr<Node> root = Node::FromInterface(rootElement.Get());
    Require(static_cast<bool>(root), "the component's root node");
    std::vector<const Node*> pending;
    for (auto _ : state) {
        size_t seen = 0;
        pending.assign(1, root.Get());
        while (!pending.empty()) {
            const Node* node = pending.back();
            pending.pop_back();
            seen += node->Value().View().size() + node->Attributes().size() + static_cast<size_t>(node->Type());
            const auto& children = node->Children();
            for (auto child = children.end(); child != children.begin();) pending.push_back(*--child);
        }
        benchmark::DoNotOptimize(seen);
    }
    CountBytes(state);
}

// The saved text declares the ANSI code page; its bytes are ASCII, which
// expat's own UTF-8 decoder reads as the component's parse does.
void ExpatNoHandlers(benchmark::State& state)
{
    const std::string& text = Document(state);
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate("UTF-8");
        const bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
        XML_ParserFree(parser);
        Require(parsed, "expat parse");
    }
    CountBytes(state);
}

// expat with handlers for elements and text that do nothing: the floor of
// any tree built from expat's events, before it builds anything.
void XMLCALL IgnoreStart(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL IgnoreEnd(void*, const XML_Char*) {}
void XMLCALL IgnoreText(void*, const XML_Char*, int) {}

void ExpatEmptyHandlers(benchmark::State& state)
{
    const std::string& text = Document(state);
    for (auto _ : state) {
        XML_Parser parser = XML_ParserCreate("UTF-8");
        XML_SetElementHandler(parser, IgnoreStart, IgnoreEnd);
        XML_SetCharacterDataHandler(parser, IgnoreText);
        const bool parsed = XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK;
        XML_ParserFree(parser);
        Require(parsed, "expat parse");
    }
    CountBytes(state);
}

// What a LoadXml over a loaded document spends on dropping the old tree:
// loading the initial text over the 10 MB document (which is loaded again,
// untimed, before each pass).
void ComponentDrop(benchmark::State& state)
{
    ComPtr<IQivXml2> object = MakeObject();
    Bstr text = MakeBstr(Document(state));
    for (auto _ : state) {
        state.PauseTiming();
        Check(object->LoadXml(text.Get()), "LoadXml");
        state.ResumeTiming();
        Check(object->Reset(), "Reset");
    }
}

void PugixmlLoad(benchmark::State& state)
{
    const std::string& text = Document(state);
    for (auto _ : state) {
        pugi::xml_document document;
        Require(static_cast<bool>(document.load_buffer(text.data(), text.size())), "pugixml load");
        benchmark::DoNotOptimize(document.first_child());
    }
    CountBytes(state);
}

class StringWriter final : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
    std::string text;
};

void PugixmlSave(benchmark::State& state)
{
    pugi::xml_document document;
    Require(static_cast<bool>(document.load_buffer(Document(state).data(), Document(state).size())), "pugixml load");
    for (auto _ : state) {
        StringWriter writer;
        document.save(writer);
        benchmark::DoNotOptimize(writer.text.data());
    }
    CountBytes(state);
}

void PtreeReadXml(benchmark::State& state)
{
    for (auto _ : state) {
        std::istringstream in(Document(state));
        boost::property_tree::ptree tree;
        boost::property_tree::read_xml(in, tree);
        benchmark::DoNotOptimize(tree.size());
    }
    CountBytes(state);
}

void PtreeWriteXml(benchmark::State& state)
{
    boost::property_tree::ptree tree;
    {
        std::istringstream in(Document(state));
        boost::property_tree::read_xml(in, tree);
    }
    for (auto _ : state) {
        std::ostringstream out;
        boost::property_tree::write_xml(out, tree);
        benchmark::DoNotOptimize(out.tellp());
    }
    CountBytes(state);
}

// Names read document/work/subject/MB:n, which the report pairs up.
void AllSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("MB")->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);
}
// ptree reads 100 MB in seconds and gigabytes: the two smaller sizes only.
void SmallerSizes(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgName("MB")->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);
}

BENCHMARK(OursLoadXml)->Name("document/load/ours")->Apply(AllSizes);
BENCHMARK(ComponentLoad)->Name("document/load/component")->Apply(AllSizes);
BENCHMARK(ExpatNoHandlers)->Name("document/load/expat")->Apply(AllSizes);
BENCHMARK(ExpatEmptyHandlers)->Name("document/load/expat-empty-handlers")->Apply(AllSizes);
BENCHMARK(ComponentDrop)->Name("document/drop/component")->Apply(AllSizes);
BENCHMARK(PugixmlLoad)->Name("document/load/pugixml")->Apply(AllSizes);
BENCHMARK(PtreeReadXml)->Name("document/load/ptree")->Apply(SmallerSizes);
BENCHMARK(OursGetXml)->Name("document/save/ours")->Apply(AllSizes);
BENCHMARK(ComponentSave)->Name("document/save/component")->Apply(AllSizes);
BENCHMARK(ComponentTreeWalk)->Name("document/save/tree-walk")->Apply(AllSizes);
BENCHMARK(PugixmlSave)->Name("document/save/pugixml")->Apply(AllSizes);
BENCHMARK(PtreeWriteXml)->Name("document/save/ptree")->Apply(SmallerSizes);

}  // namespace
}  // namespace qiv::bench
