// Work that must grow with its input's size and no faster, measured at two
// sizes four times apart: the time's ratio is about 4 for a linear walk and
// 16 for a quadratic one. A property path of many empty steps, set through
// SetLong; and SetCount growing an array whose element holds as many other
// children as it gets new items.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_object.h"

namespace qiv::bench {
namespace {

// "a", then dots, then "b": every dot but the first is an empty step.
void SetLongOnADottedPath(benchmark::State& state)
{
    const size_t dots = static_cast<size_t>(state.range(0));
    ComPtr<IQivXml2> object = MakeObject();
    Bstr path = MakeBstr("a" + std::string(dots, '.') + "b");
    Check(object->SetLong(path.Get(), 0), "SetLong (setup)");
    LONG value = 0;
    for (auto _ : state) Check(object->SetLong(path.Get(), ++value), "SetLong");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dots));
}

// The array element P holds n other children and gets n items ahead of them.
void SetCountBesideChildren(benchmark::State& state)
{
    const LONG children = static_cast<LONG>(state.range(0));
    ComPtr<IQivXml2> object = MakeObject();
    std::string xml = "<DOCUMENT><P>";
    for (LONG i = 0; i < children; ++i) xml += "<X/>";
    Bstr text = MakeBstr(xml + "</P></DOCUMENT>");
    Bstr name = MakeBstr("P");
    for (auto _ : state) {
        state.PauseTiming();
        Check(object->LoadXml(text.Get()), "LoadXml (setup)");
        state.ResumeTiming();
        Check(object->SetCount(name.Get(), children), "SetCount");
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * children);
}

BENCHMARK(SetLongOnADottedPath)
    ->Name("growth/SetLong/dotted-path")
    ->ArgName("dots")
    ->Arg(100000)
    ->Arg(400000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SetCountBesideChildren)
    ->Name("growth/SetCount/beside-children")
    ->ArgName("children")
    ->Arg(20000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qiv::bench
