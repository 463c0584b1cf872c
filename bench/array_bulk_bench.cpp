// Runs of double values in and out of an array of 100 to 100,000 items: the
// helper object's SetDoubleArray and GetDoubleArray as whole calls (the
// caller's SAFEARRAY in, a new one out and freed), against
// Boost.PropertyTree putting and getting the same values as children
// VALUE0, VALUE1, ... of one array node, looked up once per run, and
// pugixml walking the same children in order from the first.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>
#include <pugixml.hpp>

#include "bench/bench_object.h"
#include "platform/variant.h"

namespace qiv::bench {
namespace {

// Compares three ways to move a run of doubles through a named array, with setup kept out of the
// timed loops. Each benchmark first fills its subject with values starting at 1.0; the set loops
// then alternate two prepared runs, starting at 3.0 and 2.0, so that a pass does not write what
// the array already holds. The get loops put their results in new storage on each pass. Sizes come
// from ForEachSize through state.range(0), and each benchmark reports iterations times count as
// items, which gives a rate per value at every size.
constexpr char kArrayName[] = "Points";

// Values(3, 2.0) gives 2.0, 2.731 and 3.462. Runs made with offsets 1.0, 2.0 and 3.0 differ at
// every index, which the set loops rely on.
std::vector<double> Values(size_t count, double offset)
{
    std::vector<double> values(count);
    for (size_t i = 0; i < count; ++i) values[i] = offset + static_cast<double>(i) * 0.731;
    return values;
}

// A VT_ARRAY | VT_R8 VARIANT holding the values.
Variant DoubleArray(const std::vector<double>& values)
{
    // A one-dimensional array with lower bound 0, so index i of the vector is element i. Failure
    // shows as a null pointer and not as an HRESULT, hence Require and not Check.
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(values.size()));
    Require(array != nullptr, "SafeArrayCreateVector");
    void* data = nullptr;
    // Access locks the array and yields its data pointer; the lock has to be given back before the
    // array can be destroyed.
    Check(SafeArrayAccessData(array, &data), "SafeArrayAccessData");
    std::copy(values.begin(), values.end(), static_cast<double*>(data));
    Check(SafeArrayUnaccessData(array), "SafeArrayUnaccessData");
    Variant variant;
    variant->vt = VT_ARRAY | VT_R8;
    variant->parray = array;
    return variant;
}

ComPtr<IQivXml2> ObjectWithArray(BSTR name, LONG count)
{
    ComPtr<IQivXml2> object = MakeObject();
    Check(object->SetCount(name, count), "SetCount");
    Variant values = DoubleArray(Values(static_cast<size_t>(count), 1.0));
    Check(object->SetDoubleArray(name, 0, 0, count, *values), "SetDoubleArray (setup)");
    return object;
}

// Names are made ahead of the timed loops, so that string building is not measured; ItemNames(3)
// is VALUE0, VALUE1, VALUE2.
std::vector<std::string> ItemNames(size_t count)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < count; ++i) names.push_back("VALUE" + std::to_string(i));
    return names;
}

boost::property_tree::ptree PtreeWithArray(size_t count)
{
    boost::property_tree::ptree tree;
    // put_child returns a reference to the node inside the tree, so the additions below change the
    // tree itself and not a copy.
    boost::property_tree::ptree& array = tree.put_child(kArrayName, boost::property_tree::ptree());
    array.put("<xmlattr>.COUNT", count);
    std::vector<double> values = Values(count, 1.0);
    for (size_t i = 0; i < count; ++i) array.add("VALUE" + std::to_string(i), values[i]);
    return tree;
}

void OursSetDoubleArray(benchmark::State& state)
{
    const LONG count = static_cast<LONG>(state.range(0));
    Bstr name = MakeBstr(kArrayName);
    ComPtr<IQivXml2> object = ObjectWithArray(name.Get(), count);
    Variant first = DoubleArray(Values(static_cast<size_t>(count), 2.0));
    Variant second = DoubleArray(Values(static_cast<size_t>(count), 3.0));
    bool flip = false;
    for (auto _ : state) {
        const Variant& values = flip ? first : second;
        Check(object->SetDoubleArray(name.Get(), 0, 0, count, *values), "SetDoubleArray");
        flip = !flip;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

void OursGetDoubleArray(benchmark::State& state)
{
    const LONG count = static_cast<LONG>(state.range(0));
    Bstr name = MakeBstr(kArrayName);
    ComPtr<IQivXml2> object = ObjectWithArray(name.Get(), count);
    Variant values;
    for (auto _ : state) {
        Check(object->GetDoubleArray(name.Get(), 0, count, values.Put()), "GetDoubleArray");
        benchmark::DoNotOptimize(values->parray);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

void PtreePutDoubles(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    boost::property_tree::ptree tree = PtreeWithArray(count);
    std::vector<std::string> names = ItemNames(count);
    std::vector<double> first = Values(count, 2.0);
    std::vector<double> second = Values(count, 3.0);
    bool flip = false;
    for (auto _ : state) {
        const std::vector<double>& values = flip ? first : second;
        boost::property_tree::ptree& array = tree.get_child(kArrayName);
        // The children exist already, so put finds each by name and replaces its data, converting
        // the double to text.
        for (size_t i = 0; i < count; ++i) array.put(names[i], values[i]);
        flip = !flip;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void PtreeGetDoubles(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    boost::property_tree::ptree tree = PtreeWithArray(count);
    std::vector<std::string> names = ItemNames(count);
    for (auto _ : state) {
        std::vector<double> values(count);
        const boost::property_tree::ptree& array = tree.get_child(kArrayName);
        // get without a default throws if the child is missing or its text is not a double, so a
        // broken setup can't yield a figure.
        for (size_t i = 0; i < count; ++i) values[i] = array.get<double>(names[i]);
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

// The returned node is a handle into the caller's document, so the document must outlive it.
pugi::xml_node PugixmlWithArray(pugi::xml_document& document, size_t count)
{
    pugi::xml_node array = document.append_child("DOCUMENT").append_child(kArrayName);
    // COUNT is an attribute and not a child node, so first_child on the array is VALUE0; the ptree
    // keeps its COUNT under an extra xmlattr child instead.
    array.append_attribute("COUNT").set_value(static_cast<unsigned long long>(count));
    std::vector<double> values = Values(count, 1.0);
    for (size_t i = 0; i < count; ++i) array.append_child(("VALUE" + std::to_string(i)).c_str()).text().set(values[i]);
    return document.child("DOCUMENT");
}

void PugixmlSetDoubles(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    pugi::xml_document document;
    pugi::xml_node root = PugixmlWithArray(document, count);
    std::vector<double> first = Values(count, 2.0);
    std::vector<double> second = Values(count, 3.0);
    bool flip = false;
    for (auto _ : state) {
        const std::vector<double>& values = flip ? first : second;
        size_t i = 0;
        // The walk ends at the last sibling or after count items, whichever comes first, which
        // keeps i inside the vector.
        for (pugi::xml_node item = root.child(kArrayName).first_child(); item && i < count;
             item = item.next_sibling()) {
            item.text().set(values[i++]);
        }
        flip = !flip;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void PugixmlGetDoubles(benchmark::State& state)
{
    const size_t count = static_cast<size_t>(state.range(0));
    pugi::xml_document document;
    pugi::xml_node root = PugixmlWithArray(document, count);
    for (auto _ : state) {
        std::vector<double> values(count);
        size_t i = 0;
        for (pugi::xml_node item = root.child(kArrayName).first_child(); item && i < count;
             item = item.next_sibling()) {
            // as_double gives 0 for text that is missing or not a number, so unlike the ptree read
            // this reports no error.
            values[i++] = item.text().as_double();
        }
        benchmark::DoNotOptimize(values.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void ForEachSize(benchmark::internal::Benchmark* benchmark)
{
    // Each Arg registers a separate run, with the size in its name, as in
    // array/SetDoubleArray/ours/items:100.
    benchmark->ArgName("items")->Arg(100)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);
}

BENCHMARK(OursSetDoubleArray)->Name("array/SetDoubleArray/ours")->Apply(ForEachSize);
BENCHMARK(OursGetDoubleArray)->Name("array/GetDoubleArray/ours")->Apply(ForEachSize);
BENCHMARK(PtreePutDoubles)->Name("array/SetDoubleArray/ptree")->Apply(ForEachSize);
BENCHMARK(PtreeGetDoubles)->Name("array/GetDoubleArray/ptree")->Apply(ForEachSize);
BENCHMARK(PugixmlSetDoubles)->Name("array/SetDoubleArray/pugixml")->Apply(ForEachSize);
BENCHMARK(PugixmlGetDoubles)->Name("array/GetDoubleArray/pugixml")->Apply(ForEachSize);

}  // namespace
}  // namespace qiv::bench
