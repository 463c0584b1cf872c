// Item by item: a pass over every item of an array of 100 to 100,000
// doubles, one GetDouble("L[i]") per item, as a script reads an array (it
// cannot index a typed array). Peers read the same items one lookup at a
// time from the root: iptree get("L.VALUEi") and pugixml child("L")
// .child("VALUEi") (a scan of the siblings, so its pass grows with the
// square of the items and is not run at 100,000).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <boost/property_tree/ptree.hpp>

#include "bench/bench_object.h"
#include "bench/pugixml_paths.h"
#include "platform/variant.h"

namespace qiv::bench {
namespace {

double ValueOf(size_t item) { return 0.5 + static_cast<double>(item) * 1.25; }

void OursItemLoop(benchmark::State& state)
{
    const auto count = static_cast<LONG>(state.range(0));
    ComPtr<IQivXml2> object = MakeObject();
    Bstr array = MakeBstr("L");
    Check(object->SetCount(array.Get(), count), "SetCount");
    std::vector<Bstr> paths;
    for (LONG i = 0; i < count; ++i) {
        paths.push_back(MakeBstr("L[" + std::to_string(i) + "]"));
        Check(object->SetDouble(paths.back().Get(), ValueOf(static_cast<size_t>(i))), "SetDouble (setup)");
    }
    for (auto _ : state) {
        for (const Bstr& path : paths) {
            DOUBLE value = 0;
            Check(object->GetDouble(path.Get(), &value), "GetDouble");
            benchmark::DoNotOptimize(value);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
}

void IptreeItemLoop(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    boost::property_tree::iptree tree;
    auto& array = tree.put_child("L", boost::property_tree::iptree());
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i) {
        array.add("VALUE" + std::to_string(i), ValueOf(i));
        paths.push_back("L.VALUE" + std::to_string(i));
    }
    for (auto _ : state) {
        for (const std::string& path : paths) benchmark::DoNotOptimize(tree.get<double>(path));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void PugixmlItemLoop(benchmark::State& state)
{
    const auto count = static_cast<size_t>(state.range(0));
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("DOCUMENT");
    pugi::xml_node array = root.append_child("L");
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i) {
        array.append_child(("VALUE" + std::to_string(i)).c_str()).text().set(ValueOf(i));
        paths.push_back("L.VALUE" + std::to_string(i));
    }
    for (auto _ : state) {
        for (const std::string& path : paths)
            benchmark::DoNotOptimize(PugixmlPath(root, path, false).text().as_double());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void ForEachSize(benchmark::internal::Benchmark* benchmark, bool largest)
{
    benchmark->ArgName("items")->Arg(100)->Arg(1000)->Arg(10000);
    if (largest) benchmark->Arg(100000);
    benchmark->Unit(benchmark::kMillisecond);
}

BENCHMARK(OursItemLoop)->Name("items/GetDouble-each/ours")->Apply([](auto* b) { ForEachSize(b, true); });
BENCHMARK(IptreeItemLoop)->Name("items/GetDouble-each/iptree")->Apply([](auto* b) { ForEachSize(b, true); });
BENCHMARK(PugixmlItemLoop)->Name("items/GetDouble-each/pugixml")->Apply([](auto* b) { ForEachSize(b, false); });

}  // namespace
}  // namespace qiv::bench
