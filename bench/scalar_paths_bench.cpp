// Scalar values at property paths of 1, 2 and 4 levels with 10 to 10,000
// siblings at every level: the helper object called early-bound, the same
// calls late bound through IDispatch::Invoke, Boost.PropertyTree put/get at
// the same paths (ptree, case-sensitive, and iptree, which matches names
// without regard to case as ours does), and pugixml walking child() by
// child() (case-sensitive). Every run cycles through all the leaves of its
// tree in a fixed shuffled order, so no sibling position is favoured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "bench/bench_object.h"
#include "bench/pugixml_paths.h"
#include "platform/variant.h"

namespace qiv::bench {
namespace {

constexpr LCID kLocale = 0;
// Indexed by level in LeafPaths, so a tree can be at most four levels deep; a deeper shape needs
// another name here first.
const char* const kLevelNames[] = {"Group", "Section", "Entry", "Field"};
// Setup gives leaf i the text at i modulo the count, in all subjects alike, so leaf 9 starts with
// "North gate".
const char* const kStringValues[] = {"Station 0",      "North gate", "Pump 17 ready",   "x",
                                     "Valve B closed", "Line 4",     "Operator: Smith", "42 units"};
constexpr size_t kStringValueCount = sizeof kStringValues / sizeof kStringValues[0];

// Every leaf path of a tree of `depth` levels of `siblings` each, shuffled
// the same way each run.
std::vector<std::string> LeafPaths(int depth, int siblings)
{
    // The single empty parent lets the first level go through the same loop as the others. Each
    // level multiplies the list by `siblings`: 4 levels of 10 go from 1 to 10, 100, 1000 and 10000
    // paths.
    std::vector<std::string> paths{""};
    for (int level = 0; level < depth; ++level) {
        std::vector<std::string> deeper;
        for (const std::string& parent : paths) {
            for (int sibling = 0; sibling < siblings; ++sibling) {
                std::string name = kLevelNames[level] + std::to_string(sibling);
                // No dot goes before a first-level name, as a leading dot would add an empty step
                // to the path.
                deeper.push_back(parent.empty() ? name : parent + "." + name);
            }
        }
        paths.swap(deeper);
    }
    // The seed is a constant, so the subjects meet the leaves in the same order and their times
    // can be compared. The order also decides how setup builds the tree, since the leaves are set
    // in it.
    std::mt19937 shuffle(20261222);
    std::shuffle(paths.begin(), paths.end(), shuffle);
    return paths;
}

// Converts the texts ahead of the timed loops, so that making automation strings is not counted as
// part of a call.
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
    // The leaves are set one by one through the object's own setters, which also make the groups
    // above them; nothing is loaded from text.
    for (size_t i = 0; i < paths.size(); ++i) {
        if (strings) {
            Check(object->SetString(paths[i].Get(), values[i % values.size()].Get()), "SetString (setup)");
        } else {
            Check(object->SetLong(paths[i].Get(), static_cast<LONG>(i)), "SetLong (setup)");
        }
    }
    return object;
}

// Reads the shape in the order ForEachShape passes it: levels first, then siblings.
std::vector<std::string> LeafPaths(const benchmark::State& state)
{
    return LeafPaths(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
}

// Serves both ptree and iptree. put() makes the missing parents on the way and replaces the value
// where the path already exists.
template <class Tree>
Tree PtreeWithLeaves(const std::vector<std::string>& paths, bool strings)
{
    Tree tree;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (strings) {
            tree.put(paths[i], std::string(kStringValues[i % kStringValueCount]));
        } else {
            tree.put(paths[i], static_cast<int>(i));
        }
    }
    return tree;
}

// Setup before the loop over `state` is not timed. Every path already has a value by then, so the
// loop measures lookup and overwrite, never the making of an element.
void SetLong(benchmark::State& state)
{
    std::vector<Bstr> paths = AsBstrs(LeafPaths(state));
    ComPtr<IQivXml2> object = ObjectWithLeaves(paths, false);
    size_t next = 0;
    LONG value = 0;
    for (auto _ : state) {
        Check(object->SetLong(paths[next].Get(), value++), "SetLong");
        // Wraps to the first leaf, so `next` stays a valid index however many iterations the
        // library asks for.
        if (++next == paths.size()) next = 0;
    }
}

void GetLong(benchmark::State& state)
{
    std::vector<Bstr> paths = AsBstrs(LeafPaths(state));
    ComPtr<IQivXml2> object = ObjectWithLeaves(paths, false);
    size_t next = 0;
    for (auto _ : state) {
        LONG value = 0;
        Check(object->GetLong(paths[next].Get(), &value), "GetLong");
        // Marks the value as used, so the compiler cannot drop the work that produced it.
        benchmark::DoNotOptimize(value);
        if (++next == paths.size()) next = 0;
    }
}

void SetString(benchmark::State& state)
{
    std::vector<Bstr> paths = AsBstrs(LeafPaths(state));
    ComPtr<IQivXml2> object = ObjectWithLeaves(paths, true);
    std::vector<Bstr> values = StringValues();
    size_t next = 0;
    // Starts one ahead of setup: leaf 0 holds text 0 and is first given text 1, so the first pass
    // writes each leaf a text other than the one it holds.
    size_t value = 1;
    for (auto _ : state) {
        Check(object->SetString(paths[next].Get(), values[value].Get()), "SetString");
        if (++next == paths.size()) next = 0;
        if (++value == values.size()) value = 0;
    }
}

void GetString(benchmark::State& state)
{
    std::vector<Bstr> paths = AsBstrs(LeafPaths(state));
    ComPtr<IQivXml2> object = ObjectWithLeaves(paths, true);
    size_t next = 0;
    for (auto _ : state) {
        // Declared inside the loop, so what it costs to set up and dispose of each returned string
        // is part of the time.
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
    // GetIDsOfNames takes an array of names, the member first and its parameters after it; here
    // the array holds the member alone.
    OLECHAR* names[] = {text.Get()};
    DISPID id = DISPID_UNKNOWN;
    Check(object->GetIDsOfNames(IID_NULL, names, 1, kLocale, &id), "GetIDsOfNames");
    return id;
}

// Arguments go last-first: the value, then the path.
HRESULT InvokeSetter(IQivXml2* object, DISPID id, BSTR path, const VARIANT& value)
{
    VARIANT arguments[2];
    // A plain structure copy: a string in `value` is shared, not duplicated. The array is
    // deliberately never cleared, because the caller still owns both the path and the value, and
    // VariantClear would free them.
    arguments[0] = value;
    VariantInit(&arguments[1]);
    arguments[1].vt = VT_BSTR;
    arguments[1].bstrVal = path;
    // Two positional arguments and no named ones. InvokeGetter passes one, since the value comes
    // back through the result instead of an out parameter.
    DISPPARAMS parameters{arguments, nullptr, 2, 0};
    // A setter has no result to hand back, and without an exception record the returned HRESULT is
    // the only sign of failure, which callers pass to Check.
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
    std::vector<Bstr> paths = AsBstrs(LeafPaths(state));
    ComPtr<IQivXml2> object = ObjectWithLeaves(paths, false);
    // Looked up outside the loop, so the time covers Invoke and the building of its arguments but
    // not the name lookup.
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
    std::vector<Bstr> paths = AsBstrs(LeafPaths(state));
    ComPtr<IQivXml2> object = ObjectWithLeaves(paths, false);
    const DISPID id = DispatchId(object.Get(), "GetLong");
    size_t next = 0;
    // One result is reused for the whole run and handed to each call through Put(), unlike the
    // early-bound GetString, which declares a new one each time.
    Variant result;
    for (auto _ : state) {
        Check(InvokeGetter(object.Get(), id, paths[next].Get(), result), "Invoke GetLong");
        benchmark::DoNotOptimize(result->lVal);
        if (++next == paths.size()) next = 0;
    }
}

void InvokeSetString(benchmark::State& state)
{
    std::vector<Bstr> paths = AsBstrs(LeafPaths(state));
    ComPtr<IQivXml2> object = ObjectWithLeaves(paths, true);
    const DISPID id = DispatchId(object.Get(), "SetString");
    std::vector<Bstr> values = StringValues();
    size_t next = 0;
    size_t value = 1;
    for (auto _ : state) {
        VARIANT text;
        VariantInit(&text);
        text.vt = VT_BSTR;
        // Borrowed from `values`, which outlives the loop; `text` must not be cleared, or the same
        // string would be freed again on a later use.
        text.bstrVal = values[value].Get();
        Check(InvokeSetter(object.Get(), id, paths[next].Get(), text), "Invoke SetString");
        if (++next == paths.size()) next = 0;
        if (++value == values.size()) value = 0;
    }
}

void InvokeGetString(benchmark::State& state)
{
    std::vector<Bstr> paths = AsBstrs(LeafPaths(state));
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

// A property tree keeps its data as text, so each put formats the number and each get<int> parses
// it back; both conversions are inside the measured time.
template <class Tree>
void PtreePutLong(benchmark::State& state)
{
    std::vector<std::string> paths = LeafPaths(state);
    Tree tree = PtreeWithLeaves<Tree>(paths, false);
    size_t next = 0;
    int value = 0;
    for (auto _ : state) {
        tree.put(paths[next], value++);
        if (++next == paths.size()) next = 0;
    }
}

template <class Tree>
void PtreeGetLong(benchmark::State& state)
{
    std::vector<std::string> paths = LeafPaths(state);
    Tree tree = PtreeWithLeaves<Tree>(paths, false);
    size_t next = 0;
    for (auto _ : state) {
        // The `template` keyword is needed because the type of `tree` depends on a template
        // parameter. get() throws if the path is missing or the text does not convert, so no
        // status is checked.
        benchmark::DoNotOptimize(tree.template get<int>(paths[next]));
        if (++next == paths.size()) next = 0;
    }
}

template <class Tree>
void PtreePutString(benchmark::State& state)
{
    std::vector<std::string> paths = LeafPaths(state);
    Tree tree = PtreeWithLeaves<Tree>(paths, true);
    // Built as std::string before the loop, so that put() is not charged for a conversion from a
    // character array.
    std::vector<std::string> values(kStringValues, kStringValues + kStringValueCount);
    size_t next = 0;
    size_t value = 1;
    for (auto _ : state) {
        tree.put(paths[next], values[value]);
        if (++next == paths.size()) next = 0;
        if (++value == values.size()) value = 0;
    }
}

template <class Tree>
void PtreeGetString(benchmark::State& state)
{
    std::vector<std::string> paths = LeafPaths(state);
    Tree tree = PtreeWithLeaves<Tree>(paths, true);
    size_t next = 0;
    for (auto _ : state) {
        // get() returns the string by value, so a copy is part of each read.
        benchmark::DoNotOptimize(tree.template get<std::string>(paths[next]));
        if (++next == paths.size()) next = 0;
    }
}

// The document comes from the caller because the returned node is only a handle into it and is
// valid no longer than the document lives. Paths start below DOCUMENT, which is not one of their
// steps.
pugi::xml_node PugixmlWithLeaves(pugi::xml_document& document, const std::vector<std::string>& paths, bool strings)
{
    pugi::xml_node root = document.append_child("DOCUMENT");
    for (size_t i = 0; i < paths.size(); ++i) {
        pugi::xml_text text = PugixmlPath(root, paths[i], true).text();
        if (strings) {
            text.set(kStringValues[i % kStringValueCount]);
        } else {
            text.set(static_cast<int>(i));
        }
    }
    return root;
}

void PugixmlSetLong(benchmark::State& state)
{
    std::vector<std::string> paths = LeafPaths(state);
    pugi::xml_document document;
    pugi::xml_node root = PugixmlWithLeaves(document, paths, false);
    size_t next = 0;
    int value = 0;
    for (auto _ : state) {
        // Setup made every path, so `create` finds nothing to add here; it is passed because a
        // setter at a path would need it.
        PugixmlPath(root, paths[next], true).text().set(value++);
        if (++next == paths.size()) next = 0;
    }
}

void PugixmlGetLong(benchmark::State& state)
{
    std::vector<std::string> paths = LeafPaths(state);
    pugi::xml_document document;
    pugi::xml_node root = PugixmlWithLeaves(document, paths, false);
    size_t next = 0;
    for (auto _ : state) {
        // A path that is missing would give a null node, whose text reads as 0 rather than
        // failing, so this loop depends on setup having made every leaf.
        benchmark::DoNotOptimize(PugixmlPath(root, paths[next], false).text().as_int());
        if (++next == paths.size()) next = 0;
    }
}

void PugixmlSetString(benchmark::State& state)
{
    std::vector<std::string> paths = LeafPaths(state);
    pugi::xml_document document;
    pugi::xml_node root = PugixmlWithLeaves(document, paths, true);
    size_t next = 0;
    size_t value = 1;
    for (auto _ : state) {
        PugixmlPath(root, paths[next], true).text().set(kStringValues[value]);
        if (++next == paths.size()) next = 0;
        // Wraps on the array's own count, since the texts are used here directly as character
        // arrays.
        if (++value == kStringValueCount) value = 0;
    }
}

void PugixmlGetString(benchmark::State& state)
{
    std::vector<std::string> paths = LeafPaths(state);
    pugi::xml_document document;
    pugi::xml_node root = PugixmlWithLeaves(document, paths, true);
    size_t next = 0;
    for (auto _ : state) {
        // A copy, as the other subjects hand out theirs.
        std::string value = PugixmlPath(root, paths[next], false).text().get();
        benchmark::DoNotOptimize(value.data());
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
    // The root itself is not matched against a name. Its status is tested at the top of the loop,
    // before `current` is used, which relies on `names` not being empty; Segments always gives at
    // least one name.
    HRESULT status = document->get_root(current.Put());
    for (const std::u16string& name : names) {
        if (FAILED(status)) return status;
        ComPtr<IXMLElementCollection> children;
        status = current->get_children(children.Put());
        // A call can succeed and still hand back no collection, so the pointer is tested along
        // with the status.
        if (FAILED(status) || !children) return E_FAIL;
        LONG length = 0;
        status = children->get_length(&length);
        ComPtr<IXMLElement> found;
        // Stops at the first match, so the cost follows the position of the child: over a full
        // cycle of 10000 siblings, a lookup fetches about 5000 children on average.
        for (LONG index = 0; index < length && !found; ++index) {
            ComPtr<IDispatch> item;
            status = children->item(LongVariant(index), EmptyVariant(), item.Put());
            if (FAILED(status)) return status;
            ComPtr<IXMLElement> child;
            // A child without the element interface, or without a tag name below, is passed over
            // and does not end the search.
            if (FAILED(QueryTo(item.Get(), child))) continue;
            Bstr tag;
            if (FAILED(child->get_tagName(tag.Put()))) continue;
            // The lengths are compared first, so Group1 against Group10 is settled without looking
            // at the characters. The match is exact, while the helper object ignores case, so
            // names must be spelt as the tree returns them.
            if (tag.Length() == name.size() && name.compare(0, name.size(), tag.Get(), tag.Length()) == 0) {
                found = std::move(child);
            }
        }
        if (!found) return E_FAIL;
        // Steps down one level; the collection of the level just searched is let go at the end of
        // this pass.
        current = std::move(found);
    }
    ComPtr<IXMLElementCollection> children;
    status = current->get_children(children.Put());
    if (FAILED(status) || !children) return E_FAIL;
    LONG length = 0;
    status = children->get_length(&length);
    ComPtr<IDispatch> item;
    // The leaf holds only its value, so the text node is the child at index 0 and no search is
    // needed.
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
    // Starts with one empty name, so a path without dots gives one segment: "Group3" gives one
    // name and "Group3.Section7" two.
    std::vector<std::u16string> names(1);
    for (char c : path) {
        if (c == '.') {
            names.emplace_back();
        } else {
            // Widening char by char is right only for ASCII, which the level names and their
            // digits are.
            names.back() += static_cast<char16_t>(c);
        }
    }
    return names;
}

void InterfaceFloor(benchmark::State& state)
{
    const std::vector<std::string> paths = LeafPaths(state);
    // The same integer leaves as GetLong reads, so the two times can be set against each other;
    // the text fetched here is the number before conversion.
    ComPtr<IQivXml2> object = ObjectWithLeaves(AsBstrs(paths), false);
    ComPtr<IUnknown> unknown;
    // Taken after setup, so the lookups run over the tree the object itself built.
    Check(object->GetDocument(unknown.Put()), "GetDocument");
    ComPtr<IXMLDocument> document;
    Check(QueryTo(unknown.Get(), document), "IXMLDocument");
    std::vector<std::vector<std::u16string>> names;
    // The paths are split before timing starts, so the floor contains no path parsing.
    for (const std::string& path : paths) names.push_back(Segments(path));
    size_t next = 0;
    for (auto _ : state) {
        Bstr text;
        Check(FloorLookup(document.Get(), names[next], text), "lookup floor");
        benchmark::DoNotOptimize(text.Get());
        if (++next == names.size()) next = 0;
    }
}

// Names read work/operation/subject/levels:L/siblings:S, which the report
// pairs up. One level at 10 to 10,000 siblings shows how a step's cost grows
// with the siblings; deeper trees stay small enough to build.
void ForEachShape(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"levels", "siblings"});
    // The library may run a benchmark function several times to settle its iteration count, and
    // each run builds the tree again, so the size of a shape also costs setup time.
    for (int siblings : {10, 100, 1000, 10000}) benchmark->Args({1, siblings});
    // These give 100, 10000 and 10000 leaves, so no shape has more leaves than the widest single
    // level.
    benchmark->Args({2, 10})->Args({2, 100})->Args({4, 10});
}
BENCHMARK(SetLong)->Name("scalar/SetLong/ours")->Apply(ForEachShape);
BENCHMARK(GetLong)->Name("scalar/GetLong/ours")->Apply(ForEachShape);
BENCHMARK(SetString)->Name("scalar/SetString/ours")->Apply(ForEachShape);
BENCHMARK(GetString)->Name("scalar/GetString/ours")->Apply(ForEachShape);
BENCHMARK(InvokeSetLong)->Name("scalar/SetLong/invoke")->Apply(ForEachShape);
BENCHMARK(InvokeGetLong)->Name("scalar/GetLong/invoke")->Apply(ForEachShape);
BENCHMARK(InvokeSetString)->Name("scalar/SetString/invoke")->Apply(ForEachShape);
BENCHMARK(InvokeGetString)->Name("scalar/GetString/invoke")->Apply(ForEachShape);
// Has an operation name of its own, as it stands under both getters and is not a rival to one of
// them.
BENCHMARK(InterfaceFloor)->Name("scalar/lookup/interface-floor")->Apply(ForEachShape);
// Name() replaces the default name, which would carry the template argument; the subject part must
// differ between the ptree and iptree lines, as the function is the same.
BENCHMARK_TEMPLATE(PtreePutLong, boost::property_tree::ptree)->Name("scalar/SetLong/ptree")->Apply(ForEachShape);
BENCHMARK_TEMPLATE(PtreeGetLong, boost::property_tree::ptree)->Name("scalar/GetLong/ptree")->Apply(ForEachShape);
BENCHMARK_TEMPLATE(PtreePutString, boost::property_tree::ptree)->Name("scalar/SetString/ptree")->Apply(ForEachShape);
BENCHMARK_TEMPLATE(PtreeGetString, boost::property_tree::ptree)->Name("scalar/GetString/ptree")->Apply(ForEachShape);
BENCHMARK_TEMPLATE(PtreePutLong, boost::property_tree::iptree)->Name("scalar/SetLong/iptree")->Apply(ForEachShape);
BENCHMARK_TEMPLATE(PtreeGetLong, boost::property_tree::iptree)->Name("scalar/GetLong/iptree")->Apply(ForEachShape);
BENCHMARK_TEMPLATE(PtreePutString, boost::property_tree::iptree)->Name("scalar/SetString/iptree")->Apply(ForEachShape);
BENCHMARK_TEMPLATE(PtreeGetString, boost::property_tree::iptree)->Name("scalar/GetString/iptree")->Apply(ForEachShape);
BENCHMARK(PugixmlSetLong)->Name("scalar/SetLong/pugixml")->Apply(ForEachShape);
BENCHMARK(PugixmlGetLong)->Name("scalar/GetLong/pugixml")->Apply(ForEachShape);
BENCHMARK(PugixmlSetString)->Name("scalar/SetString/pugixml")->Apply(ForEachShape);
BENCHMARK(PugixmlGetString)->Name("scalar/GetString/pugixml")->Apply(ForEachShape);

}  // namespace
}  // namespace qiv::bench
