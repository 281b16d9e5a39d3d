// The virtual pendant's edit step without the network: one field change of
// the gripper form as the server's handler runs it (the request's JSON read,
// the value list applied, the new description read back into fields, the
// program line written, the answer's JSON written), beside the library's
// own share of it (the value list, the description and the program line).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/FormFile.h"
#include "Session.h"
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
  session.InsertForm({{"program", "R1/Program/pick.src"}, {"entry", 3}, {"form", "GRIPPER"}});
  std::size_t i = 0;
  for (auto _ : state) {
    const Json request = Json::parse(kRequests[i++ & 1]);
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
                                     options).form;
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

#if defined(ORVAFORM_BENCH_GRIPPER_DIR)
// The C++ gripper through the package interface: the gripper kind changes,
// so the package's ValueChanged sets the force limits and the dwell field
// before the form is read back, as the handler does.
void BM_PendantEditCppGripper(benchmark::State& state) {
  PendantOptions options = ExampleOptions();
  options.packages = ORVAFORM_BENCH_GRIPPER_DIR;
  PendantSession session(options);
  session.InsertForm({{"program", "R1/Program/pick.src"}, {"entry", 3}, {"form", "GRIPPER"}});
  const std::string requests[] = {R"({"list":"%P 9:SUCTION"})", R"({"list":"%P 9:FINGER"})"};
  std::size_t i = 0;
  for (auto _ : state) {
    const Json request = Json::parse(requests[i++ & 1]);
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
    session.InsertForm({{"program", "R1/Program/pick.src"}, {"entry", 3}, {"form", "GRIPPER"}});
    for (int v = 0; v < 6; ++v) session.SetValue({{"list", "%P 7:" + std::to_string(20 + 5 * v)}});
    session.Accept();
    session.PressKey({{"key", round % 2 ? "GRIP_OPEN" : "GRIP_CLOSE"}});
    actions += 9;
  }
  session.Cancel();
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
