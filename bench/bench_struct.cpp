/*
 * Times the structure reader and writer and the program-line parser on generated texts of growing
 * size, each built before the allocation meter starts so that only the timed loop's heap use
 * counts.
 */
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>

#include "OrvaForm/CParser.h"
#include "OrvaForm/CStruct.h"
#include "OrvaForm/Text.h"
#include "bench/bench_texts.h"
#include "bench/bench_allocations.h"

using namespace OrvaForm;
using namespace OrvaForm::bench;

namespace {

// Reading a structure value and writing it back with its type.
void BM_StructRoundTrip(benchmark::State& state) {
  // Whole components are appended, so the text can exceed the argument: 64 gives 72 characters,
  // braces included.
  const Text text = AggregateText(static_cast<std::size_t>(state.range(0)));
  // Reused across iterations, so from the second one on Init runs on an already initialised
  // object.
  CStruct s;
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.Init(text));
    Text written = s.GetAggregat();
    benchmark::DoNotOptimize(written);
  }
  // Counts the input text once per iteration, though each also writes it back.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * BytesOf(text));
}
BENCHMARK(BM_StructRoundTrip)->Arg(64)->Arg(1024)->Arg(65536);

// Splitting a program line into its blank-separated words.
void BM_ParserParse(benchmark::State& state) {
  // Cut to exactly the requested length, so the last word may be incomplete.
  const Text text = LineText(static_cast<std::size_t>(state.range(0)));
  CParser parser;
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) benchmark::DoNotOptimize(parser.Parse(text));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * BytesOf(text));
}
BENCHMARK(BM_ParserParse)->Arg(64)->Arg(1024)->Arg(65536);

}  // namespace
