#include <benchmark/benchmark.h>

#include <string>

#include "OrvaForm/KeyedCollection.h"
#include "OrvaForm/Text.h"
#include "bench/bench_allocations.h"

using namespace OrvaForm;

// Key lookup in the ordered keyed collection, at growing sizes: the cost
// should not grow with the count.
static void BM_KeyedCollectionLookup(benchmark::State& state) {
  KeyedCollection<int> c;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i) c.Add(i, FromAscii("KEY" + std::to_string(i)));
  const Text probe = FromAscii("key" + std::to_string(n / 2));
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) benchmark::DoNotOptimize(c.Item(probe));
}
BENCHMARK(BM_KeyedCollectionLookup)->Arg(10)->Arg(1000)->Arg(30000);
