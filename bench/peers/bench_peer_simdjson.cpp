// The structure round trip's content as JSON, only parsed, by simdjson: the
// fastest a general reader gets, as an anchor for the others.
#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <string>

#include "bench/bench_allocations.h"
#include "bench/bench_texts.h"

namespace OrvaForm::bench {
namespace {

void BM_Peer_SimdjsonParse(benchmark::State& state) {
  const simdjson::padded_string json(AggregateJson(static_cast<std::size_t>(state.range(0))));
  simdjson::dom::parser parser;
  AllocationMeter meter(state);
  for (auto _ : state) {
    simdjson::dom::element document;
    if (parser.parse(json).get(document) != simdjson::SUCCESS) {
      state.SkipWithError("the generated JSON does not parse");
      break;
    }
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_Peer_SimdjsonParse)->Arg(64)->Arg(1024)->Arg(65536);

}  // namespace
}  // namespace OrvaForm::bench
