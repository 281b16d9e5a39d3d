// Throughput of the toolkit's text readers and number scanner, beside plain
// baselines over the same texts.
#include <benchmark/benchmark.h>

#include <charconv>
#include <string>
#include <vector>

#include "OrvaForm/CTools.h"
#include "bench/bench_texts.h"
#include "bench/bench_allocations.h"

using namespace OrvaForm;
using namespace OrvaForm::bench;

namespace {

// The text and the tools exist before the meter, so building them falls outside the meter's
// lifetime and the timed loop. One parts array serves all passes, so each call gets it as the
// previous call left it.
void BM_DisambleLine(benchmark::State& state) {
  const Text text = LineText(static_cast<std::size_t>(state.range(0)));
  CTools tools;
  TextArray parts;
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(tools.DisambleLine(text, parts));
    // The pieces come back through the argument, so it is marked as used along with the return
    // value.
    benchmark::DoNotOptimize(parts);
  }
  state.SetBytesProcessed(state.iterations() * BytesOf(text));
}
// The sizes step up by 16 and then by 64 times; a reader whose cost per byte grows with length
// shows falling throughput.
BENCHMARK(BM_DisambleLine)->Arg(64)->Arg(1024)->Arg(65536);

void BM_DisambleAggregat(benchmark::State& state) {
  // BM_Baseline_DepthLoop builds its text by the same call, so the two compare size by size.
  const Text text = AggregateInside(static_cast<std::size_t>(state.range(0)));
  CTools tools;
  TextArray parts;
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(tools.DisambleAggregat(text, parts));
    benchmark::DoNotOptimize(parts);
  }
  state.SetBytesProcessed(state.iterations() * BytesOf(text));
}
BENCHMARK(BM_DisambleAggregat)->Arg(64)->Arg(1024)->Arg(65536);

void BM_Baseline_DepthLoop(benchmark::State& state) {
  const Text text = AggregateInside(static_cast<std::size_t>(state.range(0)));
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) {
    // The text stays the same from pass to pass, so an inlined DepthLoop could be computed once
    // and reused. Handing out the pointer makes the compiler assume the characters may be read or
    // changed elsewhere.
    benchmark::DoNotOptimize(text.data());
    benchmark::DoNotOptimize(DepthLoop(text));
  }
  state.SetBytesProcessed(state.iterations() * BytesOf(text));
}
BENCHMARK(BM_Baseline_DepthLoop)->Arg(64)->Arg(1024)->Arg(65536);

std::int64_t TotalBytes(const std::vector<Text>& texts) {
  std::int64_t bytes = 0;
  for (const Text& t : texts) bytes += BytesOf(t);
  return bytes;
}

void BM_Str2Double(benchmark::State& state) {
  const std::vector<Text> texts = NumberTexts();
  CTools tools;
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) {
    for (const Text& t : texts) {
      // A fresh 0 for each number keeps the previous result from carrying over.
      double d = 0;
      benchmark::DoNotOptimize(tools.Str2Double(t, d));
      benchmark::DoNotOptimize(d);
    }
  }
  // One iteration goes through the whole list, so both totals scale with it: 10 iterations over 3
  // texts count as 30 items.
  state.SetBytesProcessed(state.iterations() * TotalBytes(texts));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_Str2Double);

// std::from_chars on the same numbers. Bytes are counted as for the UTF-16
// texts, so that both figures compare directly.
void BM_Baseline_FromChars(benchmark::State& state) {
  const std::vector<Text> texts = NumberTexts();
  std::vector<std::string> ascii;
  // std::from_chars reads char, not UTF-16. Converting here keeps that cost out of the
  // measurement.
  for (const Text& t : texts) ascii.push_back(ToUtf8(t));
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) {
    for (const std::string& s : ascii) {
      double d = 0;
      // On failure std::from_chars leaves d untouched, so it stays 0.
      benchmark::DoNotOptimize(std::from_chars(s.data(), s.data() + s.size(), d));
      benchmark::DoNotOptimize(d);
    }
  }
  state.SetBytesProcessed(state.iterations() * TotalBytes(texts));
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(texts.size()));
}
BENCHMARK(BM_Baseline_FromChars);

}  // namespace
