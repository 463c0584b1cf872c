// Scalar values at property paths of 1, 2 and 4 levels with 10 siblings at
// every level: the helper object called early-bound, the same calls late
// bound through IDispatch::Invoke, and Boost.PropertyTree put/get at the same
// paths. Every run cycles through all the leaves of its tree in a fixed
// shuffled order, so no sibling position is favoured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "bench/bench_object.h"
#include "platform/variant.h"

namespace qiv::bench {
namespace {

constexpr int kSiblings = 10;
constexpr LCID kLocale = 0;
const char* const kLevelNames[] = {"Group", "Section", "Entry", "Field"};
const char* const kStringValues[] = {"Station 0",      "North gate", "Pump 17 ready",   "x",
                                     "Valve B closed", "Line 4",     "Operator: Smith", "42 units"};
constexpr size_t kStringValueCount = sizeof kStringValues / sizeof kStringValues[0];

// Every leaf path of a tree of `depth` levels, shuffled the same way each run.
std::vector<std::string> LeafPaths(int depth)
{
    std::vector<std::string> paths{""};
    for (int level = 0; level < depth; ++level) {
        std::vector<std::string> deeper;
        for (const std::string& parent : paths) {
            for (int sibling = 0; sibling < kSiblings; ++sibling) {
                std::string name = kLevelNames[level] + std::to_string(sibling);
                deeper.push_back(parent.empty() ? name : parent + "." + name);
            }
        }
        paths.swap(deeper);
    }
    std::mt19937 shuffle(20261222);
    std::shuffle(paths.begin(), paths.end(), shuffle);
    return paths;
}

std::vector<Bstr> AsBstrs(const std::vector<std::string>& texts)
{
    std::vector<Bstr> result;
    for (const std::string& text : texts) result.push_back(MakeBstr(text));
    return result;
}

std::vector<Bstr> StringValues()
{
    return AsBstrs(std::vector<std::string>(kStringValues, kStringValues + kStringValueCount));
}

// An object whose tree holds every leaf of the paths, each with a value.
ComPtr<IQivXml2> ObjectWithLeaves(const std::vector<Bstr>& paths, bool strings)
{
    ComPtr<IQivXml2> object = MakeObject();
    std::vector<Bstr> values = StringValues();
    for (size_t i = 0; i < paths.size(); ++i) {
        if (strings) {
            Check(object->SetString(paths[i].Get(), values[i % values.size()].Get()), "SetString (setup)");
        } else {
            Check(object->SetLong(paths[i].Get(), static_cast<LONG>(i)), "SetLong (setup)");
        }
    }
    return object;
}

boost::property_tree::ptree PtreeWithLeaves(const std::vector<std::string>& paths, bool strings)
{
    boost::property_tree::ptree tree;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (strings) {
            tree.put(paths[i], std::string(kStringValues[i % kStringValueCount]));
        } else {
            tree.put(paths[i], static_cast<int>(i));
        }
    }
    return tree;
}

void SetLong(benchmark::State& state)
{
    std::vector<Bstr> paths = AsBstrs(LeafPaths(static_cast<int>(state.range(0))));
    ComPtr<IQivXml2> object = ObjectWithLeaves(paths, false);
    size_t next = 0;
    LONG value = 0;
    for (auto _ : state) {
        Check(object->SetLong(paths[next].Get(), value++), "SetLong");
        if (++next == paths.size()) next = 0;
    }
}

void GetLong(benchmark::State& state)
{
    std::vector<Bstr> paths = AsBstrs(LeafPaths(static_cast<int>(state.range(0))));
    ComPtr<IQivXml2> object = ObjectWithLeaves(paths, false);
    size_t next = 0;
    for (auto _ : state) {
        LONG value = 0;
        Check(object->GetLong(paths[next].Get(), &value), "GetLong");
        benchmark::DoNotOptimize(value);
        if (++next == paths.size()) next = 0;
    }
}

void SetString(benchmark::State& state)
{
    std::vector<Bstr> paths = AsBstrs(LeafPaths(static_cast<int>(state.range(0))));
    ComPtr<IQivXml2> object = ObjectWithLeaves(paths, true);
    std::vector<Bstr> values = StringValues();
    size_t next = 0;
    size_t value = 1;
    for (auto _ : state) {
        Check(object->SetString(paths[next].Get(), values[value].Get()), "SetString");
        if (++next == paths.size()) next = 0;
        if (++value == values.size()) value = 0;
    }
}

void GetString(benchmark::State& state)
{
    std::vector<Bstr> paths = AsBstrs(LeafPaths(static_cast<int>(state.range(0))));
    ComPtr<IQivXml2> object = ObjectWithLeaves(paths, true);
    size_t next = 0;
    for (auto _ : state) {
        Bstr value;
        Check(object->GetString(paths[next].Get(), value.Put()), "GetString");
        benchmark::DoNotOptimize(value.Get());
        if (++next == paths.size()) next = 0;
    }
}

// Late binding: the identifier is looked up once, as a script engine caches
// it; each call builds its arguments as a client would.
DISPID DispatchId(IQivXml2* object, const char* name)
{
    Bstr text = MakeBstr(name);
    OLECHAR* names[] = {text.Get()};
    DISPID id = DISPID_UNKNOWN;
    Check(object->GetIDsOfNames(IID_NULL, names, 1, kLocale, &id), "GetIDsOfNames");
    return id;
}

// Arguments go last-first: the value, then the path.
HRESULT InvokeSetter(IQivXml2* object, DISPID id, BSTR path, const VARIANT& value)
{
    VARIANT arguments[2];
    arguments[0] = value;
    VariantInit(&arguments[1]);
    arguments[1].vt = VT_BSTR;
    arguments[1].bstrVal = path;
    DISPPARAMS parameters{arguments, nullptr, 2, 0};
    return object->Invoke(id, IID_NULL, kLocale, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr);
}

HRESULT InvokeGetter(IQivXml2* object, DISPID id, BSTR path, Variant& result)
{
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BSTR;
    argument.bstrVal = path;
    DISPPARAMS parameters{&argument, nullptr, 1, 0};
    return object->Invoke(id, IID_NULL, kLocale, DISPATCH_METHOD, &parameters, result.Put(), nullptr, nullptr);
}

void InvokeSetLong(benchmark::State& state)
{
    std::vector<Bstr> paths = AsBstrs(LeafPaths(static_cast<int>(state.range(0))));
    ComPtr<IQivXml2> object = ObjectWithLeaves(paths, false);
    const DISPID id = DispatchId(object.Get(), "SetLong");
    size_t next = 0;
    LONG value = 0;
    for (auto _ : state) {
        Check(InvokeSetter(object.Get(), id, paths[next].Get(), LongVariant(value++)), "Invoke SetLong");
        if (++next == paths.size()) next = 0;
    }
}

void InvokeGetLong(benchmark::State& state)
{
    std::vector<Bstr> paths = AsBstrs(LeafPaths(static_cast<int>(state.range(0))));
    ComPtr<IQivXml2> object = ObjectWithLeaves(paths, false);
    const DISPID id = DispatchId(object.Get(), "GetLong");
    size_t next = 0;
    Variant result;
    for (auto _ : state) {
        Check(InvokeGetter(object.Get(), id, paths[next].Get(), result), "Invoke GetLong");
        benchmark::DoNotOptimize(result->lVal);
        if (++next == paths.size()) next = 0;
    }
}

void InvokeSetString(benchmark::State& state)
{
    std::vector<Bstr> paths = AsBstrs(LeafPaths(static_cast<int>(state.range(0))));
    ComPtr<IQivXml2> object = ObjectWithLeaves(paths, true);
    const DISPID id = DispatchId(object.Get(), "SetString");
    std::vector<Bstr> values = StringValues();
    size_t next = 0;
    size_t value = 1;
    for (auto _ : state) {
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        text.bstrVal = values[value].Get();
        Check(InvokeSetter(object.Get(), id, paths[next].Get(), text), "Invoke SetString");
        if (++next == paths.size()) next = 0;
        if (++value == values.size()) value = 0;
    }
}

void InvokeGetString(benchmark::State& state)
{
    std::vector<Bstr> paths = AsBstrs(LeafPaths(static_cast<int>(state.range(0))));
    ComPtr<IQivXml2> object = ObjectWithLeaves(paths, true);
    const DISPID id = DispatchId(object.Get(), "GetString");
    size_t next = 0;
    Variant result;
    for (auto _ : state) {
        Check(InvokeGetter(object.Get(), id, paths[next].Get(), result), "Invoke GetString");
        benchmark::DoNotOptimize(result->bstrVal);
        if (++next == paths.size()) next = 0;
    }
}

void PtreePutLong(benchmark::State& state)
{
    std::vector<std::string> paths = LeafPaths(static_cast<int>(state.range(0)));
    boost::property_tree::ptree tree = PtreeWithLeaves(paths, false);
    size_t next = 0;
    int value = 0;
    for (auto _ : state) {
        tree.put(paths[next], value++);
        if (++next == paths.size()) next = 0;
    }
}

void PtreeGetLong(benchmark::State& state)
{
    std::vector<std::string> paths = LeafPaths(static_cast<int>(state.range(0)));
    boost::property_tree::ptree tree = PtreeWithLeaves(paths, false);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.get<int>(paths[next]));
        if (++next == paths.size()) next = 0;
    }
}

void PtreePutString(benchmark::State& state)
{
    std::vector<std::string> paths = LeafPaths(static_cast<int>(state.range(0)));
    boost::property_tree::ptree tree = PtreeWithLeaves(paths, true);
    std::vector<std::string> values(kStringValues, kStringValues + kStringValueCount);
    size_t next = 0;
    size_t value = 1;
    for (auto _ : state) {
        tree.put(paths[next], values[value]);
        if (++next == paths.size()) next = 0;
        if (++value == values.size()) value = 0;
    }
}

void PtreeGetString(benchmark::State& state)
{
    std::vector<std::string> paths = LeafPaths(static_cast<int>(state.range(0)));
    boost::property_tree::ptree tree = PtreeWithLeaves(paths, true);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(tree.get<std::string>(paths[next]));
        if (++next == paths.size()) next = 0;
    }
}

// The component calls that any lookup of a path must make, and nothing else:
// for each level the children, their count, and each child up to the match
// fetched, asked for its element interface and its tag name (a new string);
// then the value element's only child and its text. No conversion, no
// formatting, no status bookkeeping: the floor under GetLong and GetString
// that the document component's interface sets.
HRESULT FloorLookup(IXMLDocument* document, const std::vector<std::u16string>& names, Bstr& text)
{
    ComPtr<IXMLElement> current;
    HRESULT status = document->get_root(current.Put());
    for (const std::u16string& name : names) {
        if (FAILED(status)) return status;
        ComPtr<IXMLElementCollection> children;
        status = current->get_children(children.Put());
        if (FAILED(status) || !children) return E_FAIL;
        LONG length = 0;
        status = children->get_length(&length);
        ComPtr<IXMLElement> found;
        for (LONG index = 0; index < length && !found; ++index) {
            ComPtr<IDispatch> item;
            status = children->item(LongVariant(index), EmptyVariant(), item.Put());
            if (FAILED(status)) return status;
            ComPtr<IXMLElement> child;
            if (FAILED(QueryTo(item.Get(), child))) continue;
            Bstr tag;
            if (FAILED(child->get_tagName(tag.Put()))) continue;
            if (tag.Length() == name.size() && name.compare(0, name.size(), tag.Get(), tag.Length()) == 0) {
                found = std::move(child);
            }
        }
        if (!found) return E_FAIL;
        current = std::move(found);
    }
    ComPtr<IXMLElementCollection> children;
    status = current->get_children(children.Put());
    if (FAILED(status) || !children) return E_FAIL;
    LONG length = 0;
    status = children->get_length(&length);
    ComPtr<IDispatch> item;
    status = children->item(LongVariant(0), EmptyVariant(), item.Put());
    if (FAILED(status)) return status;
    ComPtr<IXMLElement> textNode;
    status = QueryTo(item.Get(), textNode);
    if (FAILED(status)) return status;
    LONG type = 0;
    status = textNode->get_type(&type);
    if (FAILED(status)) return status;
    return textNode->get_text(text.Put());
}

std::vector<std::u16string> Segments(const std::string& path)
{
    std::vector<std::u16string> names(1);
    for (char c : path) {
        if (c == '.') {
            names.emplace_back();
        } else {
            names.back() += static_cast<char16_t>(c);
        }
    }
    return names;
}

void InterfaceFloor(benchmark::State& state)
{
    const std::vector<std::string> paths = LeafPaths(static_cast<int>(state.range(0)));
    ComPtr<IQivXml2> object = ObjectWithLeaves(AsBstrs(paths), false);
    ComPtr<IUnknown> unknown;
    Check(object->GetDocument(unknown.Put()), "GetDocument");
    ComPtr<IXMLDocument> document;
    Check(QueryTo(unknown.Get(), document), "IXMLDocument");
    std::vector<std::vector<std::u16string>> names;
    for (const std::string& path : paths) names.push_back(Segments(path));
    size_t next = 0;
    for (auto _ : state) {
        Bstr text;
        Check(FloorLookup(document.Get(), names[next], text), "lookup floor");
        benchmark::DoNotOptimize(text.Get());
        if (++next == names.size()) next = 0;
    }
}

// Names read work/operation/subject/levels, which the report pairs up.
void ForEachDepth(benchmark::internal::Benchmark* benchmark) { benchmark->ArgName("levels")->Arg(1)->Arg(2)->Arg(4); }

BENCHMARK(SetLong)->Name("scalar/SetLong/ours")->Apply(ForEachDepth);
BENCHMARK(GetLong)->Name("scalar/GetLong/ours")->Apply(ForEachDepth);
BENCHMARK(SetString)->Name("scalar/SetString/ours")->Apply(ForEachDepth);
BENCHMARK(GetString)->Name("scalar/GetString/ours")->Apply(ForEachDepth);
BENCHMARK(InvokeSetLong)->Name("scalar/SetLong/invoke")->Apply(ForEachDepth);
BENCHMARK(InvokeGetLong)->Name("scalar/GetLong/invoke")->Apply(ForEachDepth);
BENCHMARK(InvokeSetString)->Name("scalar/SetString/invoke")->Apply(ForEachDepth);
BENCHMARK(InvokeGetString)->Name("scalar/GetString/invoke")->Apply(ForEachDepth);
BENCHMARK(InterfaceFloor)->Name("scalar/lookup/interface-floor")->Apply(ForEachDepth);
BENCHMARK(PtreePutLong)->Name("scalar/SetLong/ptree")->Apply(ForEachDepth);
BENCHMARK(PtreeGetLong)->Name("scalar/GetLong/ptree")->Apply(ForEachDepth);
BENCHMARK(PtreePutString)->Name("scalar/SetString/ptree")->Apply(ForEachDepth);
BENCHMARK(PtreeGetString)->Name("scalar/GetString/ptree")->Apply(ForEachDepth);

}  // namespace
}  // namespace qiv::bench
