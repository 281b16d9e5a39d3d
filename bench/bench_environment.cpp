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
#include <utility>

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
    std::snprintf(line, sizeof line, "[HKEY_LOCAL_MACHINE\\Software\\Bench%02d\\Module %04d\\Settings]\r\n", k % 37, k);
    out += line;
    for (int v = 0; v < 5; ++v) {
      std::snprintf(line, sizeof line, "\"Text%d\"=\"C:\\\\Programs\\\\Module %04d\\\\data\\\\file %d.dat\"\r\n", v, k,
                    v);
      out += line;
    }
    std::snprintf(line, sizeof line, "\"Count\"=dword:%08x\r\n", k);
    out += line;
    out +=
        "\"Pattern\"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff,00,11,22,33,44,55,\\\r\n"
        "  66,77,88,99,aa,bb,cc,dd,ee,ff\r\n\r\n";
  }
  return out;
}

// A store of about 5 MB as the platform's registry editor exports it:
// UTF-16LE with a byte-order mark, the version 5.00 header, hex lines of 25
// bytes continued in lines indented by two blanks, expandable texts as
// UTF-16 hex(2) data. Half the keys of the REGEDIT4 store fill the same bytes.
constexpr int kExportKeys = 4060;

std::string GeneratedUtf16Export() {
  std::string text = "Windows Registry Editor Version 5.00\r\n\r\n";
  char line[256];
  for (int k = 0; k < kExportKeys; ++k) {
    std::snprintf(line, sizeof line, "[HKEY_LOCAL_MACHINE\\Software\\Bench%02d\\Module %04d\\Settings]\r\n", k % 37, k);
    text += line;
    for (int v = 0; v < 5; ++v) {
      std::snprintf(line, sizeof line, "\"Text%d\"=\"C:\\\\Programs\\\\Module %04d\\\\data\\\\file %d.dat\"\r\n", v, k,
                    v);
      text += line;
    }
    std::snprintf(line, sizeof line, "\"Count\"=dword:%08x\r\n", k);
    text += line;
    text +=
        "\"Home\"=hex(2):25,00,55,00,53,00,45,00,52,00,50,00,52,00,4f,00,46,00,49,00,4c,00,45,00,25,\\\r\n"
        "  00,5c,00,62,00,65,00,6e,00,63,00,68,00,00,00\r\n";
    text +=
        "\"Pattern\"=hex:00,11,22,33,44,55,66,77,88,99,aa,bb,cc,dd,ee,ff,00,11,22,33,44,55,66,\\\r\n"
        "  77,88,99,aa,bb,cc,dd,ee,ff\r\n\r\n";
  }
  std::string out = "\xFF\xFE";
  out.reserve(2 + text.size() * 2);
  for (char c : text) {
    out += c;
    out += '\0';
  }
  return out;
}

// The generated store in a file of its own, named by the registry setting
// while the benchmark runs.
class RegistryStore {
 public:
  explicit RegistryStore(std::string bytes = GeneratedRegistry())
      : path_(fs::temp_directory_path() / ("orvaform-bench-" + std::to_string(std::rand()) + ".reg")),
        bytes_(std::move(bytes)) {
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

Text QueryMiddleKey(const char16_t* middle = u"Software\\Bench16\\Module 5159\\Settings") {
  std::int32_t root = kHKeyLocalMachine;
  Text key = middle, field = u"Text3", value;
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

constexpr char16_t kExportMiddleKey[] = u"Software\\Bench32\\Module 2030\\Settings";

// The same two queries on the UTF-16 export of the registry editor.
static void BM_RegistryExportQuery(benchmark::State& state) {
  RegistryStore store(GeneratedUtf16Export());
  WaitUntilSettled();
  if (QueryMiddleKey(kExportMiddleKey).empty()) state.SkipWithError("the generated key was not found");
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) benchmark::DoNotOptimize(QueryMiddleKey(kExportMiddleKey));
  state.counters["store_bytes"] = static_cast<double>(store.Size());
}
BENCHMARK(BM_RegistryExportQuery)->Unit(benchmark::kMicrosecond);

static void BM_RegistryExportQueryAfterChange(benchmark::State& state) {
  RegistryStore store(GeneratedUtf16Export());
  if (QueryMiddleKey(kExportMiddleKey).empty()) state.SkipWithError("the generated key was not found");
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) {
    state.PauseTiming();
    store.Write();
    state.ResumeTiming();
    benchmark::DoNotOptimize(QueryMiddleKey(kExportMiddleKey));
  }
  state.counters["store_bytes"] = static_cast<double>(store.Size());
}
BENCHMARK(BM_RegistryExportQueryAfterChange)->Unit(benchmark::kMillisecond);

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
