// What a durable write costs: the atomic replacement of a file (temporary
// file flushed to the disk, rename, directory flushed), beside a plain
// overwrite of the same bytes that reaches the disk whenever the system
// likes, over growing file sizes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/FileAccess.h"
#include "bench/bench_allocations.h"

namespace {

namespace fs = std::filesystem;

// A fresh directory for the written file, removed at the end.
class BenchDir {
 public:
  BenchDir() : path_(fs::temp_directory_path() / ("orvaform-bench-" + std::to_string(std::random_device{}()))) {
    fs::create_directories(path_);
  }
  ~BenchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path File() const { return path_ / "prog.dat"; }

 private:
  fs::path path_;
};

void BM_WriteFileAtomically(benchmark::State& state) {
  BenchDir dir;
  const std::string bytes(static_cast<std::size_t>(state.range(0)), 'x');
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) OrvaForm::platform::WriteFileAtomically(dir.File(), bytes);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteFileAtomically)->Arg(1 << 10)->Arg(16 << 10)->Arg(256 << 10);

// Baseline: the file overwritten in place, neither atomic nor flushed.
void BM_WriteFileAtomically_PlainOverwrite(benchmark::State& state) {
  BenchDir dir;
  const std::string bytes(static_cast<std::size_t>(state.range(0)), 'x');
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) {
    std::ofstream out(dir.File(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteFileAtomically_PlainOverwrite)->Arg(1 << 10)->Arg(16 << 10)->Arg(256 << 10);

}  // namespace
