// The structure round trip's content as JSON, parsed and dumped by
// nlohmann::json.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "bench/bench_allocations.h"
#include "bench/bench_texts.h"

namespace OrvaForm::bench {
namespace {

void BM_Peer_NlohmannRoundTrip(benchmark::State& state) {
  const std::string json = AggregateJson(static_cast<std::size_t>(state.range(0)));
  AllocationMeter meter(state);
  for (auto _ : state) {
    // The false turns exceptions off: text that does not parse gives a discarded value, which the
    // next line tests.
    const nlohmann::json document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded()) {
      // SkipWithError does not leave the loop by itself, hence the break.
      state.SkipWithError("the generated JSON does not parse");
      break;
    }
    std::string written = document.dump();
    benchmark::DoNotOptimize(written);
  }
  // Only the input's bytes count, once per pass, although each pass both reads and writes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_Peer_NlohmannRoundTrip)->Arg(64)->Arg(1024)->Arg(65536);

}  // namespace
}  // namespace OrvaForm::bench
