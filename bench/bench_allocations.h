#pragma once
// Heap use of a benchmark: the benchmark program replaces the global
// operator new and delete with counting ones, and AllocationMeter turns the
// counts made during the timed loop into the counters "bytes_per_iter" and
// "allocs_per_iter".
//
//   void BM_Something(benchmark::State& state) {
//     ... set-up, not counted ...
//     AllocationMeter meter(state);
//     for (auto _ : state) { ... }
//   }

#include <benchmark/benchmark.h>

#include <cstdint>

namespace OrvaForm::bench {

struct AllocationCount {
  std::uint64_t bytes = 0;
  std::uint64_t allocations = 0;
};

// The bytes and allocations requested from operator new so far.
AllocationCount AllocationsSoFar();

// Heap bytes in use (as the allocator sized the blocks) on this thread's
// count, and the most in use since the last ResetPeak. Blocks freed on
// another thread than the one that took them skew both: meant for a
// benchmark that runs on one thread.
std::int64_t LiveBytes();
std::int64_t PeakBytes();
void ResetPeak();

//   void BM_Read(benchmark::State& state) {
//     PeakMemoryMeter meter(state, inputBytes);   // also "peak_per_input_byte"
//     for (auto _ : state) { ... }
//   }
class PeakMemoryMeter {
 public:
  explicit PeakMemoryMeter(benchmark::State& state, std::int64_t inputBytes = 0)
      : state_(state), inputBytes_(inputBytes), start_(LiveBytes()) {
    ResetPeak();
  }
  PeakMemoryMeter(const PeakMemoryMeter&) = delete;
  PeakMemoryMeter& operator=(const PeakMemoryMeter&) = delete;
  ~PeakMemoryMeter() {
    const double peak = static_cast<double>(PeakBytes() - start_);
    state_.counters["peak_bytes"] = peak;
    if (inputBytes_ > 0) state_.counters["peak_per_input_byte"] = peak / static_cast<double>(inputBytes_);
  }

 private:
  benchmark::State& state_;
  std::int64_t inputBytes_;
  std::int64_t start_;
};

class AllocationMeter {
 public:
  explicit AllocationMeter(benchmark::State& state) : state_(state), start_(AllocationsSoFar()) {}
  AllocationMeter(const AllocationMeter&) = delete;
  AllocationMeter& operator=(const AllocationMeter&) = delete;
  ~AllocationMeter() {
    const AllocationCount end = AllocationsSoFar();
    const double iterations = state_.iterations() > 0 ? static_cast<double>(state_.iterations()) : 1.0;
    state_.counters["bytes_per_iter"] = static_cast<double>(end.bytes - start_.bytes) / iterations;
    state_.counters["allocs_per_iter"] = static_cast<double>(end.allocations - start_.allocations) / iterations;
  }

 private:
  benchmark::State& state_;
  AllocationCount start_;
};

}  // namespace OrvaForm::bench
