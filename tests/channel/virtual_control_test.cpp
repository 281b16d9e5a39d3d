// The virtual control through the control interface, with its pump: what a
// channel sees of the virtual cell.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "OrvaForm/Error.h"
#include "simulator/VirtualControl.h"

using namespace OrvaForm;

namespace {

// One delivered job event as the spy saw it. The defaulted comparison covers both members, so
// comparing whole vectors checks number, order and values of the events at once.
struct Event {
  std::int16_t job;
  std::int32_t code;
  bool operator==(const Event&) const = default;
};

// Records each event and then lets the test react to it through onEvent, which may be left empty.
class Spy : public PlexaControlEvents {
 public:
  void JobEvent(std::int16_t nJob, std::int32_t nCode) override {
    // Recorded before the hook runs, so an event whose hook throws is still counted.
    // AFailingReceiverDoesNotStopThePump expects two events although one delivery throws.
    events.push_back({nJob, nCode});
    if (onEvent) onEvent(nJob, nCode);
  }
  std::vector<Event> events;
  std::function<void(std::int16_t, std::int32_t)> onEvent;
};

class VirtualControlTest : public ::testing::Test {
 protected:
  // The body runs after all members below are initialised, so control and spy exist here although
  // they are declared later.
  VirtualControlTest() { control->AdviseJobEvents(spy); }

  // The control and the pump are both built from the cell, so the cell must stay declared before
  // them.
  std::shared_ptr<VirtualCell> cell = std::make_shared<VirtualCell>();
  std::shared_ptr<VirtualControl> control = std::make_shared<VirtualControl>(cell);
  // The pump is tied to the cell and not to the control, so a test can drop the control and still
  // pump.
  VirtualMessagePump pump{cell};
  std::shared_ptr<Spy> spy = std::make_shared<Spy>();
  TextArray noTexts;
  BoolArray noFlags;
};

TEST_F(VirtualControlTest, EventsArriveOnlyThroughThePumpInOrder) {
  // A start call returns the job number. It is narrowed because events and result calls carry it
  // as a 16-bit value.
  const auto a = static_cast<std::int16_t>(control->ShowVar(u"$EX_AX_NUM", u""));
  const auto b = static_cast<std::int16_t>(control->SetVarPath(u"/R1/PROG", u"$SPEED_SCALE", u"20"));
  EXPECT_TRUE(spy->events.empty());
  // A delivery that starts another job: its event waits for the next round.
  spy->onEvent = [this, a](std::int16_t job, std::int32_t) {
    // Only the event of job a starts a further job. Without the condition the follow-up job would
    // start another one in turn, and RunUntilIdle would always find a new event.
    if (job == a) control->ShowVar(u"$EX_AX_NUM", u"");
  };
  // One call handles one round: the two events queued before it. The event of the job started
  // during delivery stays behind, hence one pending and one more delivered by RunUntilIdle.
  pump.ProcessPendingMessages();
  EXPECT_EQ(spy->events, (std::vector<Event>{{a, 0}, {b, 0}}));
  EXPECT_EQ(pump.Pending(), 1u);
  EXPECT_EQ(pump.RunUntilIdle(), 1u);

  Text value;
  // The event only says that the job is done; the value is fetched by job number afterwards and
  // comes as "name=value".
  EXPECT_TRUE(control->ShowVarResult(a, value));
  EXPECT_EQ(value, u"$EX_AX_NUM=2");
  EXPECT_TRUE(control->SetVarPathResult(b));
  // Written under /R1/PROG but read under the empty path: for $SPEED_SCALE both reach the same
  // variable.
  EXPECT_EQ(cell->Value(u"", u"$SPEED_SCALE"), u"20");
}

TEST_F(VirtualControlTest, AFailedJobHandsOutItsErrorRecordOnce) {
  const auto job = static_cast<std::int16_t>(control->ShowVarPath(u"/R1/PROG", u"NOPE", u""));
  pump.RunUntilIdle();
  // Code 1 reports a failed job, where a finished one reports 0.
  EXPECT_EQ(spy->events, (std::vector<Event>{{job, 1}}));
  TimeStampPtr time;
  std::int32_t handle = -1, type = 0, number = -1;
  Text module, cause, key;
  TextArray params;
  BoolArray flags;
  ASSERT_TRUE(control->GetJobError(job, time, handle, type, number, module, cause, key, params, flags));
  EXPECT_NE(time, nullptr);
  EXPECT_EQ(module, kCellMessageModule);
  EXPECT_EQ(key, u"VarUnknown");
  EXPECT_EQ(type, eMessageTypeQuitt);
  // An ASSERT, because params(0) below needs the element to exist.
  ASSERT_EQ(params.Count(), 1);
  EXPECT_EQ(params(0), u"NOPE");
  EXPECT_EQ(flags.Count(), 1);
  // The record is gone after the first reading. The second call also clears key and params, so a
  // caller reusing its variables does not see the old error again.
  EXPECT_FALSE(control->GetJobError(job, time, handle, type, number, module, cause, key, params, flags));
  EXPECT_EQ(key, u"");
  EXPECT_EQ(params.Count(), 0);
}

TEST_F(VirtualControlTest, MessagesDialogsAndTheOperator) {
  // The rule has to be in place before the pump runs, since nothing else in this test answers the
  // dialog.
  cell->AddOperatorRule(u"answer 2 to Ask");
  std::int32_t answered = 0;
  std::int16_t answer = 0;
  bool valid = false;
  spy->onEvent = [&](std::int16_t job, std::int32_t code) {
    // Code 70 announces an answer. It is fetched inside the delivery, as a receiver would do it,
    // and the outcome is kept for the checks below.
    if (code == 70) valid = control->GetDialogAnswer(job, answered, answer);
  };
  TextArray answers(0, {Text(u"Yes"), Text(u"No")});
  BoolArray answerFlags(0, {false, false});
  TextArray params(0, {Text(u"P")});
  auto time = Create<TimeStamp>();
  const auto job = static_cast<std::int16_t>(
      control->AddDialog(time, 0, 256, 7, u"TPBASIS", u"TPBASIS", u"Ask", params, noFlags, answers, answerFlags));
  pump.RunUntilIdle();
  // Two events are due: the dialog job's own completion and then the answer. The ASSERT protects
  // the access to events[1].
  ASSERT_EQ(spy->events.size(), 2u);
  std::int32_t handle = 0;
  EXPECT_TRUE(control->AddDialogResult(job, handle));
  EXPECT_GT(handle, 0);
  EXPECT_EQ(spy->events[1].code, 70);
  EXPECT_TRUE(valid);
  EXPECT_EQ(answered, handle);
  EXPECT_EQ(answer, 2);
  ASSERT_EQ(cell->MessageWindow().size(), 1u);  // shown until it is removed
  // A removal is a job of its own, with its own number and result; the answer alone did not take
  // the dialog away.
  const auto removal = static_cast<std::int16_t>(control->DelMessage(handle));
  pump.RunUntilIdle();
  EXPECT_TRUE(control->DelMessageResult(removal));
  EXPECT_TRUE(cell->MessageWindow().empty());

  // A message with a short flag array gets false for the missing flags.
  const auto msg = static_cast<std::int16_t>(control->AddMessage(time, 0, 1, 0, u"TPBASIS", u"TPBASIS", u"Info",
                                                                 TextArray(0, {Text(u"a"), Text(u"b")}),
                                                                 BoolArray(0, {true})));
  ASSERT_GT(msg, 0);
  // Read before any pumping: the message is shown by the start call and only its event waits. The
  // item is copied because the removal below empties the window.
  const WindowItem item = cell->MessageWindow().front();
  EXPECT_EQ(item.message.dbParams, BoolArray(0, {true, false}));
  EXPECT_EQ(item.message.time, time);
  const auto del = static_cast<std::int16_t>(control->DelMessage(item.handle));
  pump.RunUntilIdle();
  EXPECT_TRUE(control->DelMessageResult(del));
  EXPECT_TRUE(cell->MessageWindow().empty());
}

TEST_F(VirtualControlTest, SynchronousRequestsAreQueriedAndAnswered) {
  // These two jobs begin at the cell, not at the control, and reach the channel only as events:
  // code 100 asks for a dialog, 400 for a confirmation.
  const std::int16_t sync = cell->RequestSyncDialog();
  const std::int16_t confirm = cell->RequestConfirmation();
  pump.RunUntilIdle();
  EXPECT_EQ(spy->events, (std::vector<Event>{{sync, 100}, {confirm, 400}}));
  control->QueryDialog(sync, Create<TimeStamp>(), 0, 256, 0, u"", u"", u"", noTexts, noFlags, noTexts, noFlags);
  EXPECT_EQ(control->LastQueriedDialog().type, 256);
  std::int16_t answer = 3;
  control->AnswerSyncDialog(sync, 0, answer);
  EXPECT_EQ(cell->SyncAnswer(sync), std::optional<std::int16_t>(3));
  std::int16_t value = 0;
  Text text;
  // The confirmation writes its outcome back through value, which goes from 0 to 1.
  control->ConfirmJob(confirm, value, text);
  EXPECT_EQ(value, 1);
  // The answer and the confirmation each ended their job, so no number stays taken.
  EXPECT_EQ(cell->JobsInUse(), 0u);
}

TEST_F(VirtualControlTest, OperationsFailOnDemand) {
  ControlBehaviour& b = control->Behaviour();
  b.FailOperation(IPlexaControl::kDispShowVar);  // once, throwing
  EXPECT_THROW(control->ShowVar(u"$EX_AX_NUM", u""), Error);
  EXPECT_GT(control->ShowVar(u"$EX_AX_NUM", u""), 0);

  // The last argument is the number of calls to fail: the next two are refused with job number 0
  // and the third starts normally.
  b.FailOperation(IPlexaControl::kDispSetVar, OperationFault::Refuse, 2);
  EXPECT_EQ(control->SetVar(u"$SPEED_SCALE", u"1"), 0);
  EXPECT_EQ(control->SetVar(u"$SPEED_SCALE", u"1"), 0);
  EXPECT_GT(control->SetVar(u"$SPEED_SCALE", u"1"), 0);

  // A count of -1 sets no limit; the refusals go on until ClearFaults.
  b.FailOperation(IPlexaControl::kDispCancelJob, OperationFault::Refuse, -1);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(control->CancelJob(1));
  b.ClearFaults();
  EXPECT_TRUE(control->CancelJob(1));
  // The pump never runs in this test, so the write took effect in the start call itself.
  EXPECT_EQ(cell->Value(u"", u"$SPEED_SCALE"), u"1");
}

// A result call that fails, thrown or refused, still ends its job at the
// cell: nothing else would ever give the job number back. A watch goes on.
// (An error record whose reading failed stays readable: the channel keeps
// waiting for that job.)
TEST_F(VirtualControlTest, AFailedResultCallStillEndsItsJob) {
  // One pair of calls to test: start begins a job and returns its number, take fetches the result,
  // and result names the operation that is made to fail.
  struct Case {
    const char* name;
    IPlexaControl::DispId result;
    std::function<std::int32_t()> start;
    std::function<bool(std::int16_t)> take;
  };
  // Marker values. The lambdas below capture both by reference, so a failed result call that wrote
  // anything would change them.
  Text value = u"kept";
  std::int32_t number = -7;
  const Case cases[] = {
      {"set", IPlexaControl::kDispSetVarPathResult, [&] { return control->SetVarPath(u"", u"$SPEED_SCALE", u"5"); },
       [&](std::int16_t job) { return control->SetVarPathResult(job); }},
      {"show", IPlexaControl::kDispShowVarPathResult, [&] { return control->ShowVarPath(u"", u"$EX_AX_NUM", u""); },
       [&](std::int16_t job) { return control->ShowVarPathResult(job, value); }},
      {"log", IPlexaControl::kDispLogAddItemResult,
       [&] { return control->LogAddItem(u"S", u"I", 1, 1, u"M", u"K", u"", noTexts, noFlags, u"", 0, 0); },
       [&](std::int16_t job) { return control->LogAddItemResult(job, number); }},
      {"message", IPlexaControl::kDispAddMessageResult,
       [&] { return control->AddMessage(Create<TimeStamp>(), 0, 1, 0, u"", u"", u"Key", noTexts, noFlags); },
       [&](std::int16_t job) { return control->AddMessageResult(job, number); }},
      {"dialog", IPlexaControl::kDispAddDialogResult,
       [&] {
         return control->AddDialog(Create<TimeStamp>(), 0, 256, 0, u"", u"", u"Ask", noTexts, noFlags, noTexts,
                                   noFlags);
       },
       [&](std::int16_t job) { return control->AddDialogResult(job, number); }},
      {"removal", IPlexaControl::kDispDelMessageResult, [&] { return control->DelMessage(12345); },
       [&](std::int16_t job) { return control->DelMessageResult(job); }},
  };
  for (const Case& c : cases) {
    for (const OperationFault fault : {OperationFault::Throw, OperationFault::Refuse}) {
      SCOPED_TRACE(std::string(c.name) + (fault == OperationFault::Throw ? " thrown" : " refused"));
      // A new job for each fault, since the failed result call before it has already used up the
      // last one.
      const auto job = static_cast<std::int16_t>(c.start());
      ASSERT_GT(job, 0);
      pump.RunUntilIdle();
      // Set after pumping and for one call only, so the job finishes normally and the fault meets
      // exactly the take call.
      control->Behaviour().FailOperation(c.result, fault);
      if (fault == OperationFault::Throw) EXPECT_THROW(c.take(job), Error);
      else EXPECT_FALSE(c.take(job));
      EXPECT_FALSE(cell->IsJobInUse(job));
      EXPECT_EQ(value, u"kept");  // nothing reaches the caller
      EXPECT_EQ(number, -7);
    }
  }
  // The exception to the rule above: a watch must survive a failed result call, because it has
  // later changes to report.
  cell->Declare({u"", u"WATCHED", u"INT", u"1"});
  const auto watch = static_cast<std::int16_t>(control->SetInfoPath(u"", u"WATCHED", u""));
  pump.RunUntilIdle();
  control->Behaviour().FailOperation(IPlexaControl::kDispSetInfoPathResult);
  EXPECT_THROW(control->SetInfoPathResult(watch, value), Error);
  EXPECT_TRUE(cell->IsJobRunning(watch));
  // The change raises a new event for the same job, and its result can be read as "WATCHED=2"
  // despite the earlier failure.
  cell->SetValue(u"", u"WATCHED", u"2");
  pump.RunUntilIdle();
  EXPECT_TRUE(control->SetInfoPathResult(watch, value));
  EXPECT_EQ(value, u"WATCHED=2");
}

TEST_F(VirtualControlTest, EventsAreHeldBackAndReleased) {
  cell->HoldEvents();
  const auto job = static_cast<std::int16_t>(control->ShowVar(u"$EX_AX_NUM", u""));
  pump.ProcessPendingMessages();
  // Returns 0 although an event is waiting: held events do not count as work, so RunUntilIdle
  // comes to an end.
  EXPECT_EQ(pump.RunUntilIdle(), 0u);
  EXPECT_TRUE(spy->events.empty());
  cell->ReleaseEvents();
  pump.ProcessPendingMessages();
  // The event was kept while held, not lost, and arrives once with its original code.
  EXPECT_EQ(spy->events, (std::vector<Event>{{job, 0}}));
}

TEST_F(VirtualControlTest, AFailingReceiverDoesNotStopThePump) {
  spy->onEvent = [](std::int16_t, std::int32_t code) {
    // Only the read of the unknown NOPE reports code 1, so the first delivery throws and the
    // second must still arrive.
    if (code == 1) throw Error(ErrorCode::ControlFailure, "receiver failed");
  };
  control->ShowVar(u"NOPE", u"");
  control->ShowVar(u"$EX_AX_NUM", u"");
  // A delivery that throws counts as delivered too; FailedDeliveries counts it separately.
  EXPECT_EQ(pump.RunUntilIdle(), 2u);
  EXPECT_EQ(spy->events.size(), 2u);
  EXPECT_EQ(pump.FailedDeliveries(), 1u);
  EXPECT_EQ(pump.LastFailure(), u"receiver failed");
}

TEST_F(VirtualControlTest, TheJournalRecordsEveryCall) {
  control->Connect(u"OrvaForm", u"", 768);
  control->SetVar(u"$SPEED_SCALE", u"5");
  std::int16_t answer = 1;
  control->AnswerSyncDialog(9, 0, answer);
  // A reference, not a copy, so the size checks further down follow the live journal.
  const auto& calls = control->Behaviour().Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].name, u"Connect");
  // Texts are quoted, numbers are plain, and "; " separates the arguments.
  EXPECT_EQ(calls[0].arguments, u"\"OrvaForm\"; \"\"; 768");
  EXPECT_EQ(calls[1].arguments, u"\"$SPEED_SCALE\"; \"5\"");
  EXPECT_EQ(calls[2].id, IPlexaControl::kDispAnswerSyncDialog);
  EXPECT_TRUE(control->IsConnected());
  EXPECT_EQ(control->ConnectMode(), 768);
  // The limit cuts the three recorded calls to two at once. After that a new call pushes out an
  // earlier one, so Disconnect is recorded while the size stays 2.
  control->Behaviour().CallLimit(2);
  EXPECT_EQ(calls.size(), 2u);
  control->Disconnect();
  EXPECT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls.back().name, u"Disconnect");
  EXPECT_FALSE(control->IsConnected());
}

TEST_F(VirtualControlTest, EventsOfAControlThatIsGoneAreDropped) {
  control->ShowVar(u"$EX_AX_NUM", u"");
  // The event is already queued when the control goes. The pump still takes it off the queue and
  // counts it, but the spy hears nothing.
  control.reset();
  EXPECT_EQ(pump.RunUntilIdle(), 1u);
  EXPECT_TRUE(spy->events.empty());
}

}  // namespace
