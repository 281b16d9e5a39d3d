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
  const auto formId = session.InsertForm({{"program", "R1/Program/pick.src"}, {"entry", 3}, {"form", "GRIPPER"}})["formId"];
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

}  // namespace
}  // namespace orvaform_pendant
