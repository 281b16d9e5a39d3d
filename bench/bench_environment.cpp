// Registry and profile queries of the file back ends at the size of a full
// machine export: each query is checked against the file on disk, and the
// file is parsed again only when it changed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "OrvaForm/CApiRegModul.h"
#include "bench/bench_allocations.h"

using namespace OrvaForm;

namespace {

namespace fs = std::filesystem;

constexpr int kRegistryKeys = 10318;

void SetSetting(const char* name, const char* value) {
#if defined(_WIN32)
  _putenv_s(name, value);
#else
  if (*value) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
#endif
}

// A REGEDIT4 store of about 5 MB: kRegistryKeys keys below a few branches,
// each with strings, numbers and binary values over continued lines.
std::string GeneratedRegistry() {
  std::string out = "REGEDIT4\r\n\r\n";
  char line[256];
  for (int k = 0; k < kRegistryKeys; ++k) {
    std::snprintf(line, sizeof line, "[HKEY_LOCAL_MACHINE\\Software\\Bench%02d\\Module %04d\\Settings]\r\n", k % 37,
                  k);
    out += line;
    for (int v = 0; v < 5; ++v) {
      std::snprintf(line, sizeof line, "\"Text%d\"=\"C:\\\\Programs\\\\Module %04d\\\\data\\\\file %d.dat\"\r\n", v, k,
                    v);
      out += line;
    }
    std::snprintf(line, sizeof line, "\"Count\"=dword:%08x\r\n", k);
    out += line;
    out += "\"Pattern\"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff,00,11,22,33,44,55,\\\r\n"
           "  66,77,88,99,aa,bb,cc,dd,ee,ff\r\n\r\n";
  }
  return out;
}

// The generated store in a file of its own, named by the registry setting
// while the benchmark runs.
class RegistryStore {
 public:
  RegistryStore() : path_(fs::temp_directory_path() / ("orvaform-bench-" + std::to_string(std::rand()) + ".reg")) {
    bytes_ = GeneratedRegistry();
    Write();
    SetSetting(kRegistryFileSetting, path_.string().c_str());
  }
  ~RegistryStore() {
    SetSetting(kRegistryFileSetting, "");
    std::error_code ec;
    fs::remove(path_, ec);
  }
  // Writes the same bytes again: a new modification time, a changed file.
  void Write() const { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes_; }
  std::size_t Size() const { return bytes_.size(); }

 private:
  fs::path path_;
  std::string bytes_;
};

// A file just written is read again on each query until its times lie a
// file-system tick in the past; the queries of an unchanged file start then.
void WaitUntilSettled() { std::this_thread::sleep_for(std::chrono::milliseconds(3100)); }

Text QueryMiddleKey() {
  std::int32_t root = kHKeyLocalMachine;
  Text key = u"Software\\Bench16\\Module 5159\\Settings", field = u"Text3", value;
  SharedApiRegModul()->GetString(root, key, field, value);
  return value;
}

}  // namespace

// One GetString on an unchanged store (the file's times more than a tick in
// the past).
static void BM_RegistryQuery(benchmark::State& state) {
  RegistryStore store;
  WaitUntilSettled();
  if (QueryMiddleKey().empty()) state.SkipWithError("the generated key was not found");
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) benchmark::DoNotOptimize(QueryMiddleKey());
  state.counters["store_bytes"] = static_cast<double>(store.Size());
}
BENCHMARK(BM_RegistryQuery)->Unit(benchmark::kMicrosecond);

// The first GetString after the store changed on disk (the write itself is
// not timed).
static void BM_RegistryQueryAfterChange(benchmark::State& state) {
  RegistryStore store;
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) {
    state.PauseTiming();
    store.Write();
    state.ResumeTiming();
    benchmark::DoNotOptimize(QueryMiddleKey());
  }
}
BENCHMARK(BM_RegistryQueryAfterChange)->Unit(benchmark::kMillisecond);

// One GetProfileString on an unchanged INI file of a few hundred lines.
static void BM_ProfileQuery(benchmark::State& state) {
  const fs::path path = fs::temp_directory_path() / ("orvaform-bench-" + std::to_string(std::rand()) + ".ini");
  {
    std::ofstream out(path, std::ios::binary);
    for (int s = 0; s < 40; ++s) {
      out << "[Section" << s << "]\r\n";
      for (int k = 0; k < 10; ++k) out << "Key" << k << " = value " << s << "." << k << "\r\n";
    }
  }
  const Text file = FromUtf8(path.string());
  WaitUntilSettled();
  Text buffer;
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state)
    benchmark::DoNotOptimize(SharedApiRegModul()->GetProfileString(u"Section39", u"Key9", u"", buffer, 255, file));
  std::error_code ec;
  fs::remove(path, ec);
}
BENCHMARK(BM_ProfileQuery)->Unit(benchmark::kMicrosecond);
