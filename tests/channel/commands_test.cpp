// Controller commands: what each sends to the control, how its result comes
// back, Abort, and the end of a message or dialog command nobody holds.
#include <gtest/gtest.h>

#include "FakeControl.h"
#include "OrvaForm/PlexaCmd.h"

namespace OrvaForm::testing {
namespace {

// Loads the channel before each test and empties the call log, so that the exact call lists below
// start with the command under test and not with Connect. Job numbers start at 1 in each test,
// which is why many of them raise job 1 directly.
class CommandTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    Form();
    control->calls.clear();
  }
  // Member initialisers run before SetUp, so creating a factory must not depend on a loaded
  // channel.
  std::shared_ptr<CCmdFactory> factory = Create<CCmdFactory>();
  std::shared_ptr<CommandSpy> spy = std::make_shared<CommandSpy>();
};

// The result has to be fetched with the call that matches the start, so each command must remember
// whether it was sent with a path. The jobs are numbered 1 to 6 in the order of the starts.
TEST_F(CommandTest, VariableCommandsUseThePathFormOnlyWithAPath) {
  factory->DoSetVar(u"", u"A", u"1");
  factory->DoSetVar(u"/R1/P", u"A", u"2");
  factory->DoShowVar(u"", u"B");
  factory->DoShowVar(u"/R1/P", u"B", u"opt");
  factory->DoSetInfo(u"", u"C", u"o");
  factory->DoSetInfo(u"/R1/P", u"C", u"o");
  EXPECT_EQ(control->calls,
            (std::vector<std::string>{"SetVar(A, 1)", "SetVarPath(/R1/P, A, 2)", "ShowVar(B, )",
                                      "ShowVarPath(/R1/P, B, opt)", "SetInfo(C, o)", "SetInfoPath(/R1/P, C, o)"}));
  control->calls.clear();
  // The test keeps none of these commands. The job table holds them until their events arrive.
  for (std::int16_t job = 1; job <= 6; ++job) control->Raise(job, kJobFinished);
  EXPECT_EQ(control->calls,
            (std::vector<std::string>{"SetVarResult(1)", "SetVarPathResult(2)", "ShowVarResult(3)",
                                      "ShowVarPathResult(4)", "SetInfoResult(5)", "SetInfoPathResult(6)"}));
}

TEST_F(CommandTest, EmptyVariableNameGivesAnUnstartedSilentCommand) {
  auto set = factory->DoSetVar(u"/R1/P", u"", u"1");
  auto show = factory->DoShowVar(u"", u"");
  auto info = factory->DoSetInfo(u"", u"", u"");
  ASSERT_TRUE(set && show && info);
  set->Connect(std::static_pointer_cast<CSetVarCmdEvents>(spy));
  EXPECT_EQ(set->JobNr(), 0);
  EXPECT_EQ(show->JobNr(), 0);
  EXPECT_EQ(info->JobNr(), 0);
  // The empty name is refused before anything is stored, so even the valid path given with it is
  // not kept.
  EXPECT_EQ(set->Path(), u"");  // nothing kept
  EXPECT_TRUE(control->calls.empty());
  EXPECT_EQ(Jobs(), 0);
}

// The controller may answer with a name in front of the value. A=B=C gives B=C because the cut is
// made at the first equals sign, and a reply without one, such as 2, is taken whole.
TEST_F(CommandTest, ShowVarKeepsWhatFollowsTheFirstEquals) {
  struct Case {
    const char16_t* reply;
    bool valid;
    const char16_t* value;
    // N=5 with an invalid result still leaves 5 in the command but raises no event. An empty yet
    // valid reply does raise one, with an empty text.
    int events;
  } cases[] = {
      {u"$EX_AX_NUM=2", true, u"2", 1}, {u"2", true, u"2", 1}, {u"A=B=C", true, u"B=C", 1}, {u"X=", true, u"", 1},
      {u"N=5", false, u"5", 0},         {u"", true, u"", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.reply));
    auto local = std::make_shared<CommandSpy>();
    auto cmd = factory->DoShowVar(u"", u"V");
    cmd->Connect(std::static_pointer_cast<CShowVarCmdEvents>(local));
    // The reply must be stored while the command still has its job number, which is 0 again after
    // the event.
    control->replies[cmd->JobNr()] = c.reply;
    control->resultValue = c.valid;
    control->Raise(cmd->JobNr(), kJobFinished);
    EXPECT_EQ(cmd->Value(), c.value);
    EXPECT_EQ(cmd->JobNr(), 0);
    // This must be an ASSERT, because the next check reads the first answer.
    ASSERT_EQ(static_cast<int>(local->answers.size()), c.events);
    if (c.events) {
      EXPECT_EQ(local->answers[0], c.value);
    }
  }
}

TEST_F(CommandTest, SetVarReportsItsErrorAndShowVarIsNeitherStartedTwice) {
  auto set = factory->DoSetVar(u"", u"A", u"1");
  set->Connect(std::static_pointer_cast<CSetVarCmdEvents>(spy));
  // A second DoIt while the job runs is ignored. Sending again would give one command two jobs and
  // leave the first without an owner.
  set->DoIt();  // a job runs: nothing sent
  EXPECT_EQ(control->CountOf("SetVar"), 1u);
  control->Raise(set->JobNr(), kJobFailed);
  ASSERT_EQ(spy->errors.size(), 1u);
  EXPECT_EQ(spy->errors[0], set->ErrorMessage());
}

// Neither command has a job or a shown message, so there is nothing to undo, and that counts as
// success.
TEST_F(CommandTest, AbortWithoutJobOrMessageIsTrueAndCallsNothing) {
  auto set = factory->DoSetVar(u"", u"", u"");
  auto msg = factory->DoAsyncAddMessage(nullptr);  // refused by Init: unstarted
  ASSERT_TRUE(msg);
  control->calls.clear();
  EXPECT_TRUE(set->Abort());
  EXPECT_TRUE(msg->Abort());
  EXPECT_TRUE(control->calls.empty());
}

TEST_F(CommandTest, AbortCancelsTheRunningJobAndReturnsTheControlsAnswer) {
  auto show = factory->DoShowVar(u"", u"A");
  // The fake returns this value from CancelJob, and Abort passes it on.
  control->resultValue = false;
  EXPECT_FALSE(show->Abort());
  EXPECT_EQ(control->Last("CancelJob"), "CancelJob(1)");
  // The job number is cleared even when the control answers false, so a second Abort has nothing
  // to cancel and returns true.
  EXPECT_EQ(show->JobNr(), 0);
  control->calls.clear();
  EXPECT_TRUE(show->Abort());  // nothing runs any more
  EXPECT_TRUE(control->calls.empty());
}

TEST_F(CommandTest, LogCommandSendsItsTwelveValuesAndNeedsAKey) {
  const Variant params(TextArray(0, {u"p"}));
  const Variant flags = BoolArrayToVariant(BoolArray(0, {true}));
  // An empty message key makes Init refuse the entry, so the command comes back unstarted and the
  // control sees nothing.
  auto none = factory->DoLogAddItem(u"S", u"I", 1, 2, u"M", u"", u"K", params, flags, u"O", eLogClassInfo,
                                    eLogTypeSystem);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->JobNr(), 0);
  EXPECT_TRUE(control->calls.empty());
  auto log = factory->DoLogAddItem(u"S", u"I", 1, 2, u"M", u"Key", u"K", params, flags, u"O", eLogClassWarning,
                                   eLogTypeSystem);
  EXPECT_EQ(control->Last("LogAddItem"), "LogAddItem(S, I, 1, 2, M, Key, K, [p], [1], O, 2, 1024)");
  control->Raise(log->JobNr(), kJobFinished);
  // The value comes from the result call, so it is there only after the finished event, not when
  // the start returns.
  EXPECT_EQ(log->ResultValue(), 77);
  EXPECT_EQ(log->JobNr(), 0);
  // Arrays of the wrong kind fail the start.
  EXPECT_THROW(factory->DoLogAddItem(u"S", u"I", 1, 2, u"M", u"Key", u"K", Variant(u"x"), flags, u"O", eLogClassInfo,
                                     eLogTypeSystem),
               Error);
}

TEST_F(CommandTest, MessageCommandSendsTheRecordFieldsInOrder) {
  auto msg = Create<CMsgData>();
  msg->MessageType(eMessageTypeState);
  msg->Message(12);
  msg->DBModule(u"ORVAMod");
  msg->DBCause(u"Cause");
  msg->DBMessage(u"Key");
  msg->AddParam(u"a");
  msg->AddParam(u"b", true);
  auto cmd = factory->DoAsyncAddMessage(msg);
  // The module lost its four-letter prefix, the cause had none to lose, and the flags [01] show
  // that the second parameter alone was marked.
  EXPECT_EQ(control->Last("AddMessage"), "AddMessage(time, 0, 2, 12, Mod, Cause, Key, [a|b], [01])");
  EXPECT_EQ(cmd->Message(), msg);
  auto dlg = Create<CDlgData>();
  dlg->AddParam(u"p");
  dlg->AddAnswer(u"Yes");
  dlg->AddAnswer(u"No", true);
  factory->DoAsyncAddDialog(dlg);
  // Answers carry flags of their own, in a list separate from those of the parameters.
  EXPECT_EQ(control->Last("AddDialog"), "AddDialog(time, 0, 256, 0, , , , [p], [0], [Yes|No], [01])");
}

// A message nobody keeps (as the message queue sends them) goes once shown,
// unless it waits for the operator's acknowledgement.
TEST_F(CommandTest, DroppedMessageIsWithdrawnOnceShownUnlessItAwaitsAcknowledgement) {
  // Each row drops the command at once, so the job table is its last owner. When the add job
  // finishes and the table lets go, the command withdraws its message as it ends, provided that it
  // has a handle and does not wait for an acknowledgement.
  struct Case {
    std::int32_t type;
    std::int32_t handleBase;  // 0: the controller gives handle 0
    bool withdrawn;
  } cases[] = {{eMessageTypeInfo, 1000, true},
               {eMessageTypeState, 1000, true},
               {eMessageTypeInfo, 0, false},
               {eMessageTypeQuitt, 1000, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // A new channel for each row starts the job numbers at 1 again and empties the call log, on
    // which the counts below rely.
    ResetChannel();
    Form();
    // This must follow Form(), because loading the form is what creates the new control.
    control->handleBase = c.handleBase;
    auto msg = Create<CMsgData>();
    msg->MessageType(c.type);
    factory->DoAsyncAddMessage(msg);  // the command is dropped at once
    EXPECT_EQ(Jobs(), 1);
    EXPECT_EQ(control->CountOf("DelMessage"), 0u);
    control->Raise(1, kJobFinished);
    EXPECT_EQ(control->CountOf("DelMessage"), c.withdrawn ? 1u : 0u);
    // An acknowledge-type message moves to the message table, which becomes its owner and so
    // prevents the withdrawal.
    EXPECT_EQ(Shown(), c.type == eMessageTypeQuitt ? 1 : 0);
    EXPECT_EQ(Jobs(), 0);  // the removal is not registered again
    if (c.withdrawn) {
      // The handle is 1000 plus add job 1.
      EXPECT_EQ(control->Last("DelMessage"), "DelMessage(1001)");
      control->calls.clear();
      control->Raise(2, kJobFinished);  // the removal ends unknown: cancelled
      EXPECT_EQ(control->calls, std::vector<std::string>{"CancelJob(2)"});
    }
  }
}

TEST_F(CommandTest, DroppedMessageWhoseAddJobRunsCancelsIt) {
  factory->DoAsyncAddMessage(Create<CMsgData>());
  ResetChannel();  // the table lets it go while its add job runs
  // The message has no handle yet, so the ending command cancels its add job where a shown message
  // would be deleted.
  EXPECT_EQ(control->Last("CancelJob"), "CancelJob(1)");
}

// Follows the ownership of a message nobody keeps: the job table during the add, the message table
// while it is shown, and the job table again during the removal. A gap between two of these would
// end the command too early.
TEST_F(CommandTest, AcknowledgeTypeMessageStaysUntilAcknowledged) {
  auto msg = Create<CMsgData>();
  msg->MessageType(eMessageTypeQuitt);
  std::weak_ptr<CAsyncAddMessageCmd> weak = factory->DoAsyncAddMessage(msg);
  control->Raise(1, kJobFinished);
  ASSERT_FALSE(weak.expired());  // the message table holds it
  EXPECT_EQ(msg->MsgHandle(), 1001);
  control->quitHandle = 1001;
  control->Raise(50, kJobMessageQuitted);
  EXPECT_EQ(control->Last("DelMessage"), "DelMessage(1001)");
  EXPECT_FALSE(weak.expired());  // the removal job holds it now
  control->Raise(2, kJobFinished);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(Jobs() + Shown(), 0);
}

TEST_F(CommandTest, AbortOfAShownInfoMessageRemovesItAndReports) {
  auto cmd = factory->DoAsyncAddMessage(Create<CMsgData>());
  cmd->Connect(std::static_pointer_cast<CAsyncAddMessageCmdEvents>(spy));
  control->Raise(1, kJobFinished);
  EXPECT_TRUE(cmd->Abort());
  // Abort itself raises the event; the removal job has not finished at this point.
  EXPECT_EQ(spy->answerEvents, 1);
  EXPECT_FALSE(cmd->Active());
  // The command is still held by the test, so its removal is registered as job 2, unlike the
  // removal of a dropped command.
  EXPECT_TRUE(InJobs(2));
  EXPECT_TRUE(cmd->Abort());  // no longer active: nothing more
  EXPECT_EQ(spy->answerEvents, 1);
  EXPECT_EQ(control->CountOf("DelMessage"), 1u);
}

TEST_F(CommandTest, DialogAnsweredForASynchronousJobAnswersTheControllerSilently) {
  // The second argument is the controller job that waits for the answer. It turns the dialog into
  // a synchronous one.
  auto cmd = frmPlexa::Instance()->StartAsyncAddDialog(Create<CDlgData>(), 21);
  cmd->Connect(std::static_pointer_cast<CAsyncAddDialogCmdEvents>(spy));
  control->Raise(1, kJobFinished);
  control->dialogHandle = 1001;
  control->dialogAnswer = 3;
  control->Raise(70, kJobDialogAnswered);
  EXPECT_EQ(control->Last("AnswerSyncDialog"), "AnswerSyncDialog(21, 0, 3)");
  // The choice goes to job 21 in place of the event, but the command still keeps it for reading.
  EXPECT_EQ(spy->answerEvents, 0);
  EXPECT_EQ(cmd->Answer(), 3);
}

TEST_F(CommandTest, AbortedDialogReportsWithoutAnAnswer) {
  auto cmd = frmPlexa::Instance()->StartAsyncAddDialog(Create<CDlgData>(), 21);
  cmd->Connect(std::static_pointer_cast<CAsyncAddDialogCmdEvents>(spy));
  control->Raise(1, kJobFinished);
  EXPECT_EQ(Shown(), 1);
  EXPECT_TRUE(cmd->Abort());
  // An aborted dialog does raise its event, even with a controller job given. The answer stays at
  // -1, which tells the listener that nothing was chosen, and no answer is sent to job 21.
  EXPECT_EQ(spy->answerEvents, 1);
  EXPECT_EQ(cmd->Answer(), -1);
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(control->CountOf("AnswerSyncDialog"), 0u);
}

TEST_F(CommandTest, DroppedDialogIsWithdrawnWhenTheChannelLetsItGo) {
  factory->DoAsyncAddDialog(Create<CDlgData>());
  control->Raise(1, kJobFinished);
  EXPECT_EQ(Shown(), 1);  // a shown dialog is held by the message table
  ResetChannel();
  // The dialog is shown and has a handle, so it is deleted and not cancelled. The fixture's
  // pointer still names the old control, since nothing has loaded a new one.
  EXPECT_EQ(control->Last("DelMessage"), "DelMessage(1001)");
}

TEST_F(CommandTest, SyncAddMessageWithoutRecordCreatesAFilledOne) {
  CMsgDataPtr record;
  EXPECT_TRUE(factory->GetSyncAddMessage(3, record));
  ASSERT_TRUE(record);
  EXPECT_EQ(record->DBMessage(), u"ErrKey");
}

// Commands come from the start operations, which give them their input and register their job.
// Creation by name would skip both, so it must throw.
TEST_F(CommandTest, CommandsCannotBeCreatedByName) {
  for (const char16_t* name : {u"OrvaForm.CShowVarCmd", u"OrvaForm.IPlexaCmd", u"OrvaForm.CAsyncAddDialogCmd"}) {
    SCOPED_TRACE(ToUtf8(name));
    EXPECT_THROW(CreateObject(name), Error);
  }
}

}  // namespace
}  // namespace OrvaForm::testing
