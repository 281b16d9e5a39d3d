// The channel's job event at growing numbers of pending jobs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "OrvaForm/PlexaCmd.h"
#include "OrvaForm/PlexaControl.h"
#include "channel/frmPlexa.h"
#include "bench/bench_allocations.h"

using namespace OrvaForm;

namespace {

// Answers every request at once: job numbers 1..32767 in turn, every result
// valid with a short reply. Events are raised by the benchmark itself.
class InstantControl : public IPlexaControl {
 public:
  // Lets the benchmark decide when a job ends; the request methods below only hand out numbers and
  // raise nothing.
  void Raise(std::int16_t job, std::int32_t code) { RaiseJobEvent(job, code); }

  void Connect(TextView, TextView, std::int32_t) override {}
  void Disconnect() override {}
  std::int32_t SetVar(TextView, TextView) override { return Next(); }
  bool SetVarResult(std::int16_t) override { return true; }
  std::int32_t SetVarPath(TextView, TextView, TextView) override { return Next(); }
  bool SetVarPathResult(std::int16_t) override { return true; }
  std::int32_t ShowVar(TextView, TextView) override { return Next(); }
  bool ShowVarResult(std::int16_t, Text& v) override { return Reply(v); }
  std::int32_t ShowVarPath(TextView, TextView, TextView) override { return Next(); }
  bool ShowVarPathResult(std::int16_t, Text& v) override { return Reply(v); }
  std::int32_t SetInfo(TextView, TextView) override { return Next(); }
  bool SetInfoResult(std::int16_t, Text& v) override { return Reply(v); }
  std::int32_t SetInfoPath(TextView, TextView, TextView) override { return Next(); }
  bool SetInfoPathResult(std::int16_t, Text& v) override { return Reply(v); }
  std::int32_t LogAddItem(TextView, TextView, std::int32_t, std::int16_t, TextView, TextView, TextView,
                          const TextArray&, const BoolArray&, TextView, std::int32_t, std::int32_t) override {
    return Next();
  }
  bool LogAddItemResult(std::int16_t, std::int32_t&) override { return true; }
  std::int32_t AddMessage(const TimeStampPtr&, std::int32_t, std::int32_t, std::int32_t, TextView, TextView, TextView,
                          const TextArray&, const BoolArray&) override {
    return Next();
  }
  bool AddMessageResult(std::int16_t, std::int32_t&) override { return true; }
  std::int32_t AddDialog(const TimeStampPtr&, std::int32_t, std::int32_t, std::int32_t, TextView, TextView, TextView,
                         const TextArray&, const BoolArray&, const TextArray&, const BoolArray&) override {
    return Next();
  }
  bool AddDialogResult(std::int16_t, std::int32_t&) override { return true; }
  std::int32_t DelMessage(std::int32_t) override { return Next(); }
  bool DelMessageResult(std::int16_t) override { return true; }
  bool CancelJob(std::int16_t) override { return true; }
  // False here, as in the two queries below, reports that there is nothing to fetch, and the
  // output arguments stay untouched.
  bool GetJobError(std::int16_t, TimeStampPtr&, std::int32_t&, std::int32_t&, std::int32_t&, Text&, Text&, Text&,
                   TextArray&, BoolArray&) override {
    return false;
  }
  bool GetQuitInfo(std::int16_t, std::int32_t&) override { return false; }
  bool GetDialogAnswer(std::int16_t, std::int32_t&, std::int16_t&) override { return false; }
  void QueryDialog(std::int16_t, const TimeStampPtr&, std::int32_t, std::int32_t, std::int32_t, TextView, TextView,
                   TextView, const TextArray&, const BoolArray&, const TextArray&, const BoolArray&) override {}
  void AnswerSyncDialog(std::int16_t, std::int32_t, std::int16_t&) override {}
  void ConfirmJob(std::int16_t, std::int16_t&, Text&) override {}

 private:
  std::int32_t Next() {
    // Runs 1, 2, ... 32767 and then 1 again, so a number is never 0 and fits the std::int16_t that
    // the result methods take.
    next_ = next_ % 32767 + 1;
    return next_;
  }
  static bool Reply(Text& value) {
    value = u"$SPEED_SCALE=100";
    return true;
  }
  std::int32_t next_ = 0;
};

}  // namespace

// One job event (code 0: look-up, GetResult, removal) while range(0) jobs
// are pending. Events come in batches of at most range(0) (and at most
// 1000), oldest job first; only the batches are timed (Time is per batch,
// the counter "per_event" per event). The finished jobs are started anew
// between batches, outside the timing, so that the table holds between
// range(0) and range(0) plus a batch.
static void BM_JobEvent(benchmark::State& state) {
  const int pending = static_cast<int>(state.range(0));
  // Arg 10 gives batches of 10 and a table of 10 to 20 jobs; Arg 30000 gives batches of 1000 and
  // 30000 to 31000 jobs. That stays below the 32767 numbers of Next, so a number comes round again
  // only after its earlier job has finished.
  const int batch = std::min(pending, 1000);
  std::shared_ptr<InstantControl> control;
  ResetChannel();
  SetMessagePump(nullptr);
  // The factory stores the control it makes in the local variable, which is how the loop can raise
  // events on the same object the channel uses. The lambda holds a reference to that local, so it
  // must not outlive this function.
  SetControlFactory([&control] {
    control = std::make_shared<InstantControl>();
    return control;
  });
  auto form = frmPlexa::Instance();
  // One batch more than pending is started, so that the table shrinks to pending, and not below
  // it, while a batch is finished.
  for (int i = 0; i < pending + batch; ++i) form->StartShowVar(u"", u"$SPEED_SCALE", u"");
  std::int16_t oldest = 1;
  // The meter spans the whole loop, so its counts per iteration take in the untimed restarts as
  // well as the batch of events.
  OrvaForm::bench::AllocationMeter meter(state);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < batch; ++i) {
      control->Raise(oldest, kJobFinished);
      // Follows the same cycle as Next, 32767 being followed by 1, so that the events meet the
      // jobs in the order they were started.
      oldest = static_cast<std::int16_t>(oldest % 32767 + 1);
    }
    const auto stop = std::chrono::steady_clock::now();
    // With UseManualTime only this interval counts as the iteration's time, which leaves the
    // restarts below out of it.
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    for (int i = 0; i < batch; ++i) form->StartShowVar(u"", u"$SPEED_SCALE", u"");
  }
  // The rate is batch times iterations over the total time, and kInvert turns it into seconds per
  // event: batches of 1000 that take 2 ms each show 2 microseconds.
  state.counters["per_event"] = benchmark::Counter(batch, benchmark::Counter::kIsIterationInvariantRate |
                                                              benchmark::Counter::kInvert);
  // Each iteration removes a batch and starts a batch, so the count must end where it began.
  // Another count means that events did not remove their jobs or that starts failed, and the
  // timings would belong to another table size.
  if (form->JobTable().Count() != pending + batch) state.SkipWithError("the job table lost its size");
  form.reset();
  ResetChannel();
  // Drops the lambda before the local it refers to goes out of scope.
  SetControlFactory(nullptr);
}
BENCHMARK(BM_JobEvent)->Arg(10)->Arg(1000)->Arg(30000)->UseManualTime();
