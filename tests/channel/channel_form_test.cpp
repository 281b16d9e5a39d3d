// The channel form: loading and connecting, the start operations, the job
// table and message table, and the handling of every job event code.
#include <gtest/gtest.h>

#include "FakeControl.h"
#include "OrvaForm/PlexaCmd.h"

namespace OrvaForm::testing {
namespace {

// The channel loads itself on the first start, so neither call here opens it by hand. Both starts
// share one control and one Connect, and ResetChannel drops that control, so that the next start
// connects a new one.
TEST_F(ChannelTest, FirstUseConnectsOnceAndResetDisconnects) {
  auto factory = Create<CCmdFactory>();
  factory->DoShowVar(u"", u"A");
  factory->DoShowVar(u"", u"B");
  ASSERT_TRUE(control);
  // Connect has to be the very first call in the log, ahead of the ShowVar that caused the load.
  EXPECT_EQ(control->calls.front(), "Connect(OrvaForm, , 768)");
  EXPECT_EQ(control->CountOf("Connect"), 1u);
  // The extra pointer keeps the old control readable after the reset, because the next load puts a
  // new object into the fixture's pointer.
  auto first = control;
  ResetChannel();
  EXPECT_EQ(first->calls.back(), "Disconnect()");
  factory->DoShowVar(u"", u"C");
  EXPECT_NE(control, first);  // loaded anew with a new control
}

// A plain TEST without the fixture, so no fake control is installed. The start must fail with a
// code the caller can test, and a half-loaded form must not stay behind.
TEST(ChannelWithoutControl, FirstUseFailsClearlyAndLoadsNothing) {
  ResetChannel();
  SetControlFactory(nullptr);
  try {
    Create<CCmdFactory>()->DoShowVar(u"", u"A");
    FAIL() << "no failure";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::ControlFailure);
  }
  EXPECT_EQ(frmPlexa::Loaded(), nullptr);
}

// A form whose Connect throws must not remain as the loaded instance, or the next start would use
// a control that never connected.
TEST_F(ChannelTest, AFailingConnectLeavesTheChannelUnloadedForTheNextTry) {
  // The replacement factory marks Connect as failing before it hands the control over, and stores
  // the control in the fixture so that its calls can be read afterwards.
  SetControlFactory([this] {
    control = std::make_shared<FakeControl>(pump);
    control->failing.insert("Connect");
    return control;
  });
  EXPECT_THROW(Create<CCmdFactory>()->DoShowVar(u"", u"A"), Error);
  EXPECT_EQ(frmPlexa::Loaded(), nullptr);
  EXPECT_EQ(control->CountOf("ShowVar"), 0u);
  ChannelTest::SetUp();  // a control that connects
  EXPECT_TRUE(Create<CCmdFactory>()->DoShowVar(u"", u"A"));
}

// A start has three outcomes that callers must tell apart: a command with a job number, a command
// with job number 0 when Init refuses the input, and a null pointer when the control gives no job.
// Testing the pointer alone does not prove that something runs.
TEST_F(ChannelTest, StartOperationsReturnStartedUnstartedOrNone) {
  auto factory = Create<CCmdFactory>();
  auto started = factory->DoSetVar(u"", u"X", u"1");
  ASSERT_TRUE(started);
  EXPECT_EQ(started->JobNr(), 1);
  EXPECT_TRUE(InJobs(1));

  control->calls.clear();
  auto refused = factory->DoSetVar(u"", u"", u"1");  // Init refuses an empty name
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->JobNr(), 0);
  EXPECT_TRUE(control->calls.empty());

  control->refuseNextRequests = 1;  // the control gives job 0
  EXPECT_EQ(factory->DoShowVar(u"", u"Y"), nullptr);
  // Of the three attempts the first is the one that entered the job table.
  EXPECT_EQ(Jobs(), 1);
}

TEST_F(ChannelTest, AJobNumberAlreadyRegisteredFailsTheStart) {
  auto factory = Create<CCmdFactory>();
  auto first = factory->DoShowVar(u"", u"A");
  // Setting the counter back makes the control give job 1 a second time while the first command
  // still holds it.
  control->nextJob = 1;
  try {
    factory->DoShowVar(u"", u"B");
    FAIL() << "no failure";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::DuplicateKey);
  }
  // The table is keyed by the job number as text. The refused second start must not replace the
  // entry of the first.
  EXPECT_EQ(Form().JobTable().Item(u"1"), first);
}

TEST_F(ChannelTest, CommandsStaySoLongAsTheirJobRunsAndGoAfterIt) {
  // The returned pointer is a temporary that ends with this statement, so from here on the test
  // itself holds no owner.
  std::weak_ptr<CShowVarCmd> weak = Create<CCmdFactory>()->DoShowVar(u"", u"A");
  EXPECT_FALSE(weak.expired());  // held by the job table alone
  control->Raise(1, kJobFinished);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(Jobs(), 0);
}

// With more than 100 jobs pending after a start, waiting events are delivered
// before the start returns.
TEST_F(ChannelTest, StartPumpsOnceOnlyAboveOneHundredPendingJobs) {
  auto factory = Create<CCmdFactory>();
  std::vector<std::shared_ptr<CShowVarCmd>> held;
  // The count steps over the limit one start at a time: 98 here, then 99 and 100 without delivery,
  // and 101 as the first value above 100.
  for (int i = 0; i < 98; ++i) held.push_back(factory->DoShowVar(u"", u"V"));
  bool delivered = false;
  // The test never runs the pump itself, so the flag can turn true only if a start does it.
  pump->Post([&] { delivered = true; });
  held.push_back(factory->DoShowVar(u"", u"V"));  // 99 pending
  held.push_back(factory->DoShowVar(u"", u"V"));  // 100 pending
  EXPECT_FALSE(delivered);
  held.push_back(factory->DoShowVar(u"", u"V"));  // 101 pending
  EXPECT_TRUE(delivered);
}

TEST_F(ChannelTest, AStartedCommandCanEndWhileItsStartRuns) {
  auto factory = Create<CCmdFactory>();
  std::vector<std::shared_ptr<CShowVarCmd>> held;
  // With 100 jobs pending, the next start is number 101 and therefore runs the waiting events
  // before it returns.
  for (int i = 0; i < 100; ++i) held.push_back(factory->DoShowVar(u"", u"V"));
  // The reply is stored under the number the next job will get, since the result is read while the
  // start is still running.
  control->replies[101] = u"N=3";
  control->Post(101, kJobFinished);  // the event of the job about to start waits already
  auto spy = std::make_shared<CommandSpy>();
  auto cmd = factory->DoShowVar(u"", u"N");
  ASSERT_TRUE(cmd);
  // The job must be registered before the pump runs; otherwise its event would count as one for an
  // unknown job and the value would stay empty. A caller can thus receive job number 0 from a
  // command that has already succeeded.
  EXPECT_EQ(cmd->JobNr(), 0);  // completed inside the start
  EXPECT_EQ(cmd->Value(), u"3");
  EXPECT_FALSE(InJobs(101));
}

TEST_F(ChannelTest, FinishedUnknownJobIsCancelledAndNothingElse) {
  Form();
  // Loading the form logs a Connect, which would spoil the exact comparison below.
  control->calls.clear();
  control->Raise(42, kJobFinished);
  EXPECT_EQ(control->calls, std::vector<std::string>{"CancelJob(42)"});
}

TEST_F(ChannelTest, FinishedJobGetsItsResultEvenWhenCancelFailsOrGetResultThrows) {
  auto cmd = Create<CCmdFactory>()->DoShowVar(u"", u"A");
  // Reading the result throws inside the event. The entry must still go, or a finished job would
  // stay in the table and count towards the pending limit.
  control->failing.insert("ShowVarResult");
  control->Raise(1, kJobFinished);  // guarded: the entry goes all the same
  EXPECT_EQ(Jobs(), 0);
  control->failing.insert("CancelJob");
  // Job 9 is unknown, so it takes the cancel path, where a failing CancelJob must not leave the
  // event either.
  EXPECT_NO_THROW(control->Raise(9, kJobFinished));
}

// For a watch, a finished event means one more report and not the end of the job. Its entry
// therefore survives such events, and a failed or aborted event is what removes it.
TEST_F(ChannelTest, WatchStaysRegisteredThroughEveryReportUntilItsJobEnds) {
  struct Case {
    std::int32_t endCode;
  } cases[] = {{kJobFailed}, {kJobAborted}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endCode);
    auto spy = std::make_shared<CommandSpy>();
    auto watch = Create<CCmdFactory>()->DoSetInfo(u"", u"$SPEED_SCALE", u"");
    // The spy implements the event interfaces of several commands, so the cast picks the one this
    // command reports to.
    watch->Connect(std::static_pointer_cast<CSetInfoCmdEvents>(spy));
    // Both passes use the same control, so the number is taken from the command and not assumed to
    // be 1.
    const std::int16_t job = watch->JobNr();
    for (const char16_t* reply : {u"$SPEED_SCALE=10", u"$SPEED_SCALE=20", u"$SPEED_SCALE=30"}) {
      // The reply is changed before each event because the command fetches its result during the
      // event.
      control->replies[job] = reply;
      control->Raise(job, kJobFinished);
      EXPECT_TRUE(InJobs(job));
    }
    EXPECT_EQ(spy->answers, (std::vector<Text>{u"10", u"20", u"30"}));
    control->Raise(job, c.endCode);
    EXPECT_FALSE(InJobs(job));
  }
}

TEST_F(ChannelTest, FailedJobHandsItsErrorRecordToTheCommandAndEndsIt) {
  auto spy = std::make_shared<CommandSpy>();
  auto cmd = Create<CCmdFactory>()->DoShowVar(u"/R1/PROG", u"NOPE");
  cmd->Connect(std::static_pointer_cast<CShowVarCmdEvents>(spy));
  control->Raise(1, kJobFailed);
  ASSERT_EQ(spy->errors.size(), 1u);
  // The command keeps the same record that the event handed out, so a caller without a connected
  // sink can still read the error later.
  EXPECT_EQ(cmd->ErrorMessage(), spy->errors[0]);
  EXPECT_EQ(spy->errors[0]->DBMessage(), u"ErrKey");
  EXPECT_EQ(spy->errors[0]->DBModule(), u"SYS");  // "Orva" dropped on the way in
  EXPECT_EQ(Jobs(), 0);
  // A failure that a command has taken over is not also shown to the operator, unlike the failure
  // of an unknown job.
  EXPECT_EQ(control->CountOf("AddMessage"), 0u);
}

// No command can take this error, so the form reads the error record itself and sends it as a
// message of type 4 with number 4711.
TEST_F(ChannelTest, FailedUnknownJobIsShownToTheOperator) {
  Form();
  control->Raise(33, kJobFailed);
  EXPECT_EQ(control->Last("AddMessage"), "AddMessage(time, 0, 4, 4711, SYS, SYS, ErrKey, [P0|P1], [01])");
  EXPECT_EQ(Jobs(), 1);  // the message's add job
}

TEST_F(ChannelTest, AFailingErrorReadPassesOutOfTheEvent) {
  Form();
  control->failing.insert("GetJobError");
  // Raise delivers the event directly, so the exception reaches the caller. Unlike the result and
  // cancel calls, reading the error record is not guarded.
  EXPECT_THROW(control->Raise(5, kJobFailed), Error);
  // Through the pump the failure is counted there and the next message runs.
  control->Post(5, kJobFailed);
  bool next = false;
  pump->Post([&] { next = true; });
  pump->RunUntilIdle();
  EXPECT_EQ(pump->FailedDeliveries(), 1u);
  EXPECT_TRUE(next);
}

TEST_F(ChannelTest, AbortedJobLeavesTheTableWithoutTellingTheCommand) {
  auto spy = std::make_shared<CommandSpy>();
  auto cmd = Create<CCmdFactory>()->DoShowVar(u"", u"A");
  cmd->Connect(std::static_pointer_cast<CShowVarCmdEvents>(spy));
  control->Raise(1, kJobAborted);
  EXPECT_EQ(Jobs(), 0);
  // The table drops the entry without calling the command, so the command keeps its old number. A
  // nonzero JobNr is therefore no proof that the job still runs.
  EXPECT_EQ(cmd->JobNr(), 1);
  EXPECT_TRUE(spy->answers.empty());
  EXPECT_TRUE(spy->errors.empty());
}

// Brings messages and dialogs into the shown state by starting the add job and then finishing it,
// which is the point where the control's handle reaches the record.
class QuitTest : public ChannelTest {
 protected:
  // Starts and shows a message of the type; the caller keeps the command.
  std::shared_ptr<CAsyncAddMessageCmd> Show(std::int32_t type) {
    auto msg = Create<CMsgData>();
    msg->MessageType(type);
    auto cmd = Create<CCmdFactory>()->DoAsyncAddMessage(msg);
    control->Raise(cmd->JobNr(), kJobFinished);
    return cmd;
  }
  std::shared_ptr<CAsyncAddDialogCmd> ShowDialog() {
    auto cmd = Create<CCmdFactory>()->DoAsyncAddDialog(Create<CDlgData>());
    control->Raise(cmd->JobNr(), kJobFinished);
    return cmd;
  }
};

TEST_F(QuitTest, AcknowledgeAllAbortsOnlyAcknowledgeTypeMessages) {
  auto quitA = Show(eMessageTypeQuitt);
  auto info = Show(eMessageTypeInfo);
  auto quitB = Show(eMessageTypeQuitt);
  auto dialog = ShowDialog();
  // The info message is shown and active too but is not counted, because it does not enter the
  // message table.
  ASSERT_EQ(Shown(), 3);  // the two quit messages and the dialog
  control->calls.clear();
  // Handle 0 stands for all acknowledge-type messages. The 77 below is just the job number of the
  // event and belongs to no command.
  control->quitHandle = 0;
  control->Raise(77, kJobMessageQuitted);
  EXPECT_FALSE(quitA->Active());
  EXPECT_FALSE(quitB->Active());
  EXPECT_TRUE(info->Active());
  EXPECT_TRUE(dialog->Active());
  EXPECT_EQ(Shown(), 1);
  EXPECT_EQ(control->CountOf("DelMessage"), 2u);
  // The table is walked in the order of showing, so quitB is deleted last.
  EXPECT_EQ(control->Last("DelMessage"), "DelMessage(" + std::to_string(quitB->Message()->MsgHandle()) + ")");
}

// Messages and dialogs share one table, so the handle is found here, but its entry is a dialog and
// must be left alone. Reading the quit info is the one call made.
TEST_F(QuitTest, AcknowledgementOfADialogHandleTouchesNothing) {
  auto dialog = ShowDialog();
  control->calls.clear();
  control->quitHandle = dialog->Dialog()->MsgHandle();
  control->Raise(77, kJobMessageQuitted);
  EXPECT_TRUE(dialog->Active());
  EXPECT_EQ(control->calls, std::vector<std::string>{"GetQuitInfo(77)"});
}

TEST_F(QuitTest, AcknowledgedMessageIsRemovedAndReportsOnce) {
  auto spy = std::make_shared<CommandSpy>();
  auto quit = Show(eMessageTypeQuitt);
  quit->Connect(std::static_pointer_cast<CAsyncAddMessageCmdEvents>(spy));
  const std::int32_t handle = quit->Message()->MsgHandle();
  control->quitHandle = handle;
  control->Raise(77, kJobMessageQuitted);
  EXPECT_EQ(spy->answerEvents, 1);
  // JobNr now names the removal job and no longer the finished add job. The message has left the
  // message table, and the job table holds the command until the removal ends.
  const std::int16_t removal = quit->JobNr();
  EXPECT_TRUE(InJobs(removal));
  control->Raise(77, kJobMessageQuitted);  // a repeated acknowledgement finds nothing
  EXPECT_EQ(spy->answerEvents, 1);
  control->Raise(removal, kJobFinished);
  EXPECT_EQ(control->Last("DelMessageResult"), "DelMessageResult(" + std::to_string(removal) + ")");
  EXPECT_EQ(quit->JobNr(), 0);
  EXPECT_EQ(Jobs(), 0);
  EXPECT_EQ(Shown(), 0);
}

TEST_F(QuitTest, FailingQuitInfoPassesOutAndGuardedAbortDoesNot) {
  auto quit = Show(eMessageTypeQuitt);
  control->failing.insert("GetQuitInfo");
  EXPECT_THROW(control->Raise(77, kJobMessageQuitted), Error);
  // The assignment replaces the whole set, so GetQuitInfo works again and the failure moves to the
  // abort of the found message, which is guarded.
  control->failing = {"DelMessage"};
  control->quitHandle = quit->Message()->MsgHandle();
  EXPECT_NO_THROW(control->Raise(77, kJobMessageQuitted));
}

TEST_F(QuitTest, DialogAnswerReachesItsCommand) {
  auto spy = std::make_shared<CommandSpy>();
  auto dialog = ShowDialog();
  dialog->Connect(std::static_pointer_cast<CAsyncAddDialogCmdEvents>(spy));
  // The dialog is found by this handle. The event's own job number, 88, serves to fetch the
  // answer.
  control->dialogHandle = dialog->Dialog()->MsgHandle();
  control->dialogAnswer = 2;
  control->Raise(88, kJobDialogAnswered);
  EXPECT_EQ(dialog->Answer(), 2);
  EXPECT_EQ(spy->answerEvents, 1);
  EXPECT_EQ(Shown(), 0);
  EXPECT_TRUE(InJobs(dialog->JobNr()));  // the removal runs
  // An answer for a handle that is not shown, or of a message, does nothing.
  auto quit = Show(eMessageTypeQuitt);
  // This handle is in the message table as well, but it belongs to a message command, which must
  // not take a dialog answer.
  control->dialogHandle = quit->Message()->MsgHandle();
  control->Raise(88, kJobDialogAnswered);
  EXPECT_TRUE(quit->Active());
}

// Follows the whole round trip: job 12 asks for a dialog, the form queries its content, adds it
// under a job of its own, and sends the operator's choice back to job 12.
TEST_F(ChannelTest, SynchronousDialogRequestShowsADialogThatAnswersTheJob) {
  Form();
  control->Raise(12, kJobSyncDialogRequest);
  EXPECT_EQ(control->Last("QueryDialog"), "QueryDialog(12, 0, 256, 0, , , [], [])");
  EXPECT_EQ(control->CountOf("AddDialog"), 1u);
  // The form keeps no command of its own: the tables hold it.
  const std::int16_t addJob = static_cast<std::int16_t>(control->nextJob - 1);
  control->Raise(addJob, kJobFinished);
  ASSERT_EQ(Shown(), 1);
  // The fake builds a handle from the base 1000 plus the add job's number.
  control->dialogHandle = 1000 + addJob;
  control->dialogAnswer = 1;
  control->Raise(89, kJobDialogAnswered);
  EXPECT_EQ(control->Last("AnswerSyncDialog"), "AnswerSyncDialog(12, 0, 1)");
}

TEST_F(ChannelTest, ConfirmationRequestConfirmsAndOtherCodesAreIgnored) {
  Form();
  control->calls.clear();
  control->Raise(14, kJobConfirmRequest);
  EXPECT_EQ(control->calls, std::vector<std::string>{"ConfirmJob(14, 0, )"});
  control->calls.clear();
  // Unlisted codes, a negative one among them, must cause no call at all, not even a cancel.
  for (std::int32_t code : {3, 49, 51, 99, 401, -1}) control->Raise(14, code);
  EXPECT_TRUE(control->calls.empty());
}

TEST_F(ChannelTest, ReadJobErrorFillsTheRecordAndCreatesOneWhenNone) {
  Form();
  // The prefix is dropped whatever its case: ORVAMOD becomes MOD, in the module and in the cause.
  control->errorModule = u"ORVAMOD";
  CMsgDataPtr record;
  EXPECT_TRUE(Create<CCmdFactory>()->GetSyncAddMessage(7, record));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->DBModule(), u"MOD");
  EXPECT_EQ(record->DBCause(), u"MOD");
  EXPECT_EQ(record->Message(), 4711);
  EXPECT_EQ(record->MessageType(), eMessageTypeQuitt);
  EXPECT_EQ(record->Params().ToTextArray(), TextArray(0, {u"P0", u"P1"}));
  EXPECT_EQ(VariantToBoolArray(record->DBParams()), BoolArray(0, {false, true}));
  // A given record is filled in place; its parameters are appended.
  auto given = Create<CMsgData>();
  given->AddParam(u"mine");
  CMsgDataPtr same = given;
  Form().ReadJobError(7, same);
  // The caller's pointer must still name its own record, with the earlier parameter ahead of the
  // two from the control.
  EXPECT_EQ(same, given);
  EXPECT_EQ(given->Params().ToTextArray(), TextArray(0, {u"mine", u"P0", u"P1"}));
}

// A handle that is not in the table and a null command are answered with false, not with an
// exception.
TEST_F(ChannelTest, UnregisterOfAMissingHandleIsFalse) {
  EXPECT_FALSE(Form().UnregisterMessageCmd(5));
  EXPECT_FALSE(Form().StartCommand(nullptr));
}

}  // namespace
}  // namespace OrvaForm::testing
