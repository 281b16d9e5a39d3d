// The virtual pendant's edit step without the network: one field change of
// the gripper form as the server's handler runs it (the request's JSON read,
// the value list applied, the new description read back into fields, the
// program line written, the answer's JSON written), beside the library's
// own share of it (the value list, the description and the program line);
// and the most heap in use at once while the session reads and edits a
// program of 100,000 lines.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/FormFile.h"
#include "Session.h"
#include "bench/bench_allocations.h"
#include "pendant/PendantSession.h"
#include "pendant/ReplaySession.h"
#include "pendant/SessionRecord.h"

namespace orvaform_pendant {
namespace {

namespace fs = std::filesystem;

PendantOptions ExampleOptions() {
  PendantOptions options;
  options.programs = fs::path(ORVAFORM_BENCH_SOURCE_DIR) / "examples/programs";
  options.packages = fs::path(ORVAFORM_BENCH_SOURCE_DIR) / "examples/packages";
  return options;
}

const std::string kRequests[] = {R"({"list":"%P 7:55"})", R"({"list":"%P 7:60"})"};

void BM_PendantEdit(benchmark::State& state) {
  PendantSession session(ExampleOptions());
  const auto formId = session.InsertForm(
      {{"program", "R1/Program/pick.src"}, {"entry", 3}, {"form", "GRIPPER"}})["formId"];
  std::size_t i = 0;
  for (auto _ : state) {
    Json request = Json::parse(kRequests[i++ & 1]);
    request["formId"] = formId;
    std::string answer = session.SetValue(request).dump();
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_PendantEdit)->Unit(benchmark::kMicrosecond);

// The baseline: the same change made on the form directly, with the texts
// the handler answers (description and program line).
void BM_PendantEditLibraryShare(benchmark::State& state) {
  orvaform_cli::Session cell;
  OrvaForm::FormFileOptions options;
  options.host = cell.Host();
  options.queue = cell.Queue();
  auto form = OrvaForm::ReadFormFile(fs::path(ORVAFORM_BENCH_SOURCE_DIR) / "examples/packages/gripper/gripper.form",
                                     options)
                  .form;
  form->GetFormated(false, 100);
  const OrvaForm::Text lists[] = {u"%P 7:55", u"%P 7:60"};
  std::size_t i = 0;
  for (auto _ : state) {
    std::int32_t flags = 0;
    benchmark::DoNotOptimize(form->SetValue(lists[i++ & 1], flags));
    benchmark::DoNotOptimize(form->GetFormated(false, 100));
    benchmark::DoNotOptimize(form->GetValue());
  }
}
BENCHMARK(BM_PendantEditLibraryShare)->Unit(benchmark::kMicrosecond);

// A long program for the server's share of the program view: lines lines,
// one entry in ten a gripper command (a fold of three lines), the rest
// motions and assignments.
struct LongProgram {
  explicit LongProgram(std::size_t lines) {
    dir = fs::temp_directory_path() / ("bench-pendant-" + std::to_string(lines));
    fs::remove_all(dir);
    fs::copy(fs::path(ORVAFORM_BENCH_SOURCE_DIR) / "examples/programs", dir, fs::copy_options::recursive);
    std::ofstream out(dir / "R1/Program/long.src", std::ios::binary);
    out << "DEF long( )\n";
    std::size_t written = 1, n = 0;
    while (written + 4 < lines) {
      if (++n % 10 == 0) {
        out << ";FOLD GRIPPER(CLOSE," << n % 101 << ",0.5)\nGRIPPER_CLOSE(" << n % 101 << ", 0.5)\n;ENDFOLD\n";
        written += 3;
      } else {
        out << (n % 2 ? "PTP XPICK\n" : "COUNT=COUNT+1\n");
        ++written;
      }
    }
    out << "END\n";
  }
  ~LongProgram() { fs::remove_all(dir); }
  PendantOptions Options() const {
    PendantOptions options = ExampleOptions();
    options.programs = dir;
    return options;
  }
  fs::path dir;
};

void BM_PendantListLongProgram(benchmark::State& state) {
  LongProgram program(static_cast<std::size_t>(state.range(0)));
  PendantSession session(program.Options());
  for (auto _ : state) {
    std::string answer = session.Program("R1/Program/long.src").dump();
    benchmark::DoNotOptimize(answer);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PendantListLongProgram)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Complexity();

// Inserting a command near the end and writing it, with the answer the page
// gets (the whole program again).
void BM_PendantAcceptIntoLongProgram(benchmark::State& state) {
  LongProgram program(static_cast<std::size_t>(state.range(0)));
  PendantSession session(program.Options());
  const Json entries = session.Program("R1/Program/long.src")["entries"];
  const std::int64_t entry = static_cast<std::int64_t>(entries.size()) - 2;
  for (auto _ : state) {
    const auto formId = session.InsertForm(
        {{"program", "R1/Program/long.src"}, {"entry", entry}, {"form", "GRIPPER"}})["formId"];
    std::string answer = session.Accept({{"formId", formId}}).dump();
    benchmark::DoNotOptimize(answer);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PendantAcceptIntoLongProgram)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity()
    ->Iterations(5);

// A copy of the example programs with R1/Program/long.src: 100,000 lines of
// gripper commands (a fold of three lines each) and motions between them.
class LongProgramCopy {
 public:
  LongProgramCopy() : root_(fs::temp_directory_path() / "orvaform-bench-long-program") {
    fs::remove_all(root_);
    fs::copy(fs::path(ORVAFORM_BENCH_SOURCE_DIR) / "examples/programs", root_, fs::copy_options::recursive);
    std::ofstream out(root_ / "R1/Program/long.src", std::ios::binary);
    out << "DEF long( )\n";
    for (int line = 2; line + 4 <= kLines; line += 4) {
      out << ";FOLD GRIPPER(OPEN,40,0.5)\nGRIPPER_OPEN(40, 0.5)\n;ENDFOLD\nPTP XPICK\n";
    }
    out << "END\n";
  }
  ~LongProgramCopy() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  const fs::path& Root() const { return root_; }
  static constexpr int kLines = 100000;

 private:
  fs::path root_;
};

// One edit in the middle of the long program: the program read, a command
// opened, changed and accepted (the file written anew).
void BM_PendantLongProgramEdit(benchmark::State& state) {
  const LongProgramCopy copy;
  PendantOptions options = ExampleOptions();
  options.programs = copy.Root();
  PendantSession session(options);
  const Json open = {{"program", "R1/Program/long.src"}, {"entry", 2 + 2 * 12000}};
  std::size_t i = 0;
  {
    OrvaForm::bench::PeakMemoryMeter meter(state, static_cast<std::int64_t>(
                                                      fs::file_size(copy.Root() / "R1/Program/long.src")));
    for (auto _ : state) {
      Json program = session.Program("R1/Program/long.src");
      benchmark::DoNotOptimize(program);
      const auto formId = session.OpenForm(open)["formId"];
      Json request = Json::parse(kRequests[i++ & 1]);
      request["formId"] = formId;
      session.SetValue(request);
      Json written = session.Accept({{"formId", formId}});
      benchmark::DoNotOptimize(written);
    }
  }
}
BENCHMARK(BM_PendantLongProgramEdit)->Unit(benchmark::kMillisecond);

#if defined(ORVAFORM_BENCH_GRIPPER_DIR)
// The C++ gripper through the package interface: the gripper kind changes,
// so the package's ValueChanged sets the force limits and the dwell field
// before the form is read back, as the handler does.
void BM_PendantEditCppGripper(benchmark::State& state) {
  PendantOptions options = ExampleOptions();
  options.packages = ORVAFORM_BENCH_GRIPPER_DIR;
  PendantSession session(options);
  const auto formId = session.InsertForm(
      {{"program", "R1/Program/pick.src"}, {"entry", 3}, {"form", "GRIPPER"}})["formId"];
  const std::string requests[] = {R"({"list":"%P 9:SUCTION"})", R"({"list":"%P 9:FINGER"})"};
  std::size_t i = 0;
  for (auto _ : state) {
    Json request = Json::parse(requests[i++ & 1]);
    request["formId"] = formId;
    std::string answer = session.SetValue(request).dump();
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_PendantEditCppGripper)->Unit(benchmark::kMicrosecond);
#endif

// A recorded session of 1,000 actions (form changes, accepts, key presses,
// dialogs answered) replayed on a fresh cell, each outcome compared.
std::string ThousandActions() {
  std::string text = std::string(kSessionHeader) + "\n";
  PendantSession session(ExampleOptions());
  session.Record([&text](const RecordedAction& action) { text += FormatAction(action); });
  int actions = 0;
  for (int round = 0; actions < 1000; ++round) {
    const auto id = session.InsertForm(
        {{"program", "R1/Program/pick.src"}, {"entry", 3}, {"form", "GRIPPER"}})["formId"];
    for (int v = 0; v < 6; ++v) session.SetValue({{"formId", id}, {"list", "%P 7:" + std::to_string(20 + 5 * v)}});
    session.Accept({{"formId", id}});
    session.PressKey({{"key", round % 2 ? "GRIP_OPEN" : "GRIP_CLOSE"}});
    actions += 9;
  }
  return text;
}

void BM_ReplayThousandActions(benchmark::State& state) {
  const std::string text = ThousandActions();
  ReplayOptions options;
  options.session = ExampleOptions();
  for (auto _ : state) {
    auto report = ReplaySession(text, "bench.session", options);
    if (report.differences) state.SkipWithError("the replay found differences");
    benchmark::DoNotOptimize(report);
  }
  state.counters["actions"] = 1000;
}
BENCHMARK(BM_ReplayThousandActions)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace orvaform_pendant
