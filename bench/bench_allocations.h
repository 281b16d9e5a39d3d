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
