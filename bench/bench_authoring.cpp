// Reading a large form file as the workbench does (read, built, checked):
// its time and the most heap in use at once, also per byte of the file, so
// that a reader that keeps more than it needs shows as a number.
//
// The file: parameters of long value lists and a fold of many template
// lines, made for the size asked for (1 MB and 10 MB).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/FormFile.h"
#include "bench/bench_allocations.h"
#include "simulator/VirtualControl.h"
#include "simulator/VirtualHost.h"

namespace OrvaForm {
namespace {

namespace fs = std::filesystem;

// A form file of about bytes: 200 list parameters sharing the items, then
// fold lines.
std::string LargeFormText(std::size_t bytes) {
  std::string text = "# A form of long value lists\nform STATION\nkeyword STATION\nstyle LIKE_UP\nseparator \",\"\n";
  const std::size_t lists = 200;
  const std::size_t items = bytes * 3 / 4 / lists / 56 + 1;
  for (std::size_t p = 0; p < lists; ++p) {
    text += "param SLOT" + std::to_string(p) + "\n  name Station slot " + std::to_string(p) + "\n  field {LIST:\n";
    for (std::size_t i = 1; i <= items; ++i) {
      text += "    ITEM[" + std::to_string(i) + "] {ITEM: VALUE[] \"S" + std::to_string(i) + "\", DISP[] \"Station " +
              std::to_string(i) + "\"},\n";
    }
    text += "    POS 1}\n";
  }
  text += "fold CODE\n";
  while (text.size() < bytes) text += "  line STATION_MOVE(%SLOT0/, %SLOT1/) ; keeps the slots in order\n";
  return text;
}

class LargeForm {
 public:
  explicit LargeForm(std::size_t bytes)
      : path_(fs::temp_directory_path() / ("orvaform-bench-" + std::to_string(bytes) + ".form")) {
    const std::string text = LargeFormText(bytes);
    std::ofstream(path_, std::ios::binary) << text;
    size_ = static_cast<std::int64_t>(text.size());
  }
  ~LargeForm() {
    std::error_code ec;
    fs::remove(path_, ec);
  }
  const fs::path& Path() const { return path_; }
  std::int64_t Size() const { return size_; }

 private:
  fs::path path_;
  std::int64_t size_ = 0;
};

void BM_ReadLargeFormFile(benchmark::State& state) {
  const LargeForm file(static_cast<std::size_t>(state.range(0)) << 20);
  auto sim = InstallVirtualCell();
  sim->behaviour->RecordCalls(false);
  FormFileOptions options;
  options.host = std::make_shared<VirtualHost>(sim->cell);
  options.queue = Create<CMessageQueue>();
  {
    bench::PeakMemoryMeter meter(state, file.Size());
    for (auto _ : state) {
      FormFile read = ReadFormFile(file.Path(), options);
      if (!read.Usable()) state.SkipWithError(read.diagnostics.front().Describe().c_str());
      benchmark::DoNotOptimize(read.form);
      sim->pump->RunUntilIdle();
    }
  }
  state.SetBytesProcessed(state.iterations() * file.Size());
  UninstallVirtualCell();
}
BENCHMARK(BM_ReadLargeFormFile)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace OrvaForm
