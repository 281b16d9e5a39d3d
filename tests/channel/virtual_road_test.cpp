// Commands, messages, dialogs and log entries end to end: the library's
// channel over the virtual control, events delivered by the virtual pump.
#include <gtest/gtest.h>

#include <vector>

#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/CMsgData.h"
#include "OrvaForm/Clog.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/PlexaCmd.h"
#include "channel/frmPlexa.h"
#include "simulator/VirtualControl.h"

using namespace OrvaForm;

namespace {

// A single AnswerEvent serves all the interfaces that declare it, so one spy connected to several
// commands collects their answers in one list, in order of arrival.
class ValueSpy : public CShowVarCmdEvents, public CSetInfoCmdEvents, public CSetVarCmdEvents {
 public:
  void AnswerEvent(const Text& strValue) override { answers.push_back(strValue); }
  void ErrorEvent(CMsgDataPtr& objError) override { errors.push_back(objError); }
  std::vector<Text> answers;
  std::vector<CMsgDataPtr> errors;
};

// These commands report only that they have ended. The outcome itself is read elsewhere, from the
// command's Answer() or from the message data.
class EndSpy : public CAsyncAddMessageCmdEvents, public CAsyncAddDialogCmdEvents {
 public:
  void AnswerEvent() override { ++ends; }
  int ends = 0;
};

class VirtualRoadTest : public ::testing::Test {
 protected:
  // Each test gets its own installation, so faults, operator rules, the call journal and the
  // cell's variables do not carry over. The factory is built earlier, together with the fixture,
  // and needs the control only when a command starts.
  void SetUp() override { sim = InstallVirtualCell(); }
  void TearDown() override { UninstallVirtualCell(); }

  VirtualCell& Cell() { return *sim->cell; }
  std::size_t Pump() { return sim->pump->RunUntilIdle(); }
  // The result is used without a check, so call this once a command start or frmPlexa::Instance()
  // has brought up the form.
  std::shared_ptr<frmPlexa> Form() { return frmPlexa::Loaded(); }
  // Names only, in call order, so that a test can compare the whole course of a command with one
  // list.
  std::vector<Text> CallNames() {
    std::vector<Text> names;
    for (const ControlCall& c : sim->behaviour->Calls()) names.push_back(c.name);
    return names;
  }
  // The tables and the cell agree: nothing waits, nothing is left over.
  void ExpectSettled() {
    // Both sides have to be empty. An entry left in a table means the channel waits for an event
    // that will not come; a job left in use at the cell means its number was never given back.
    EXPECT_EQ(Form()->JobTable().Count(), 0);
    EXPECT_EQ(Form()->MessageTable().Count(), 0);
    EXPECT_EQ(Cell().JobsInUse(), 0u);
    EXPECT_EQ(Cell().PendingEvents(), 0u);
  }
  // Parameters are left to the caller, which may add them until the message is handed to a
  // command.
  CMsgDataPtr Message(TextView key, EMessageType type) {
    auto msg = Create<CMsgData>();
    msg->DBModule(u"TPBASIS");
    msg->DBCause(u"TPBASIS");
    msg->DBMessage(key);
    msg->MessageType(type);
    return msg;
  }

  std::shared_ptr<VirtualCellInstallation> sim;
  std::shared_ptr<CCmdFactory> factory = Create<CCmdFactory>();
};

TEST_F(VirtualRoadTest, ShowVarOfTheExternalAxisCountEndsInAnswerEvent) {
  auto spy = std::make_shared<ValueSpy>();
  auto cmd = factory->DoShowVar(u"", u"$EX_AX_NUM");
  ASSERT_NE(cmd, nullptr);
  cmd->Connect(spy);
  // Kept in a variable because the command sets its own number back to 0 when it finishes.
  const std::int16_t job = cmd->JobNr();
  ASSERT_GT(job, 0);
  // Registered under its number; nothing answered before the pump runs.
  EXPECT_NE(Form()->JobTable().TryItem(FromAscii(std::to_string(job))), nullptr);
  EXPECT_TRUE(spy->answers.empty());
  ASSERT_NE(sim->Control(), nullptr);
  EXPECT_TRUE(sim->Control()->IsConnected());
  EXPECT_EQ(sim->Control()->AppTitle(), u"OrvaForm");
  EXPECT_EQ(sim->Control()->ConnectMode(), 768);

  Pump();
  // The control delivers $EX_AX_NUM=2; the command passes on only the part after the equals sign.
  EXPECT_EQ(spy->answers, std::vector<Text>{u"2"});
  EXPECT_EQ(cmd->Value(), u"2");
  EXPECT_EQ(cmd->JobNr(), 0);
  // The connection is made by the first command, and the result is fetched exactly once. That
  // fetch is also what ends the job at the cell.
  EXPECT_EQ(CallNames(), (std::vector<Text>{u"Connect", u"ShowVar", u"ShowVarResult"}));
  ExpectSettled();
}

// Three commands on one variable share a spy. The write was started first and takes effect at
// once, so the initial 7 never turns up among the answers.
TEST_F(VirtualRoadTest, VariablesAreWrittenReadAndWatchedUnderModulePaths) {
  Cell().Declare({u"/R1/PROG", u"COUNT", u"INT", u"7"});
  auto spy = std::make_shared<ValueSpy>();
  auto set = factory->DoSetVar(u"/R1/PROG", u"COUNT", u"8");
  auto show = factory->DoShowVar(u"/R1/PROG", u"COUNT");
  auto watch = factory->DoSetInfo(u"/R1/PROG", u"COUNT", u"");
  ASSERT_TRUE(set && show && watch);
  set->Connect(spy);
  show->Connect(spy);
  watch->Connect(spy);
  Pump();
  // Two changes before the next pump still give two answers, 9 and then 10: each event keeps the
  // value of its own change rather than reading the latest one.
  Cell().SetValue(u"/R1/PROG", u"COUNT", u"9");
  Cell().SetValue(u"/R1/PROG", u"COUNT", u"10");
  Pump();
  EXPECT_EQ(spy->answers, (std::vector<Text>{u"8", u"8", u"9", u"10"}));
  EXPECT_TRUE(spy->errors.empty());
  EXPECT_EQ(Form()->JobTable().Count(), 1);  // the watch stays registered

  // A watch does not end by itself; Abort has to take it out of the job table and out of the cell.
  // The change to 11 then finds no watch, and the number of answers stays at 4.
  EXPECT_TRUE(watch->Abort());
  Cell().SetValue(u"/R1/PROG", u"COUNT", u"11");
  Pump();
  EXPECT_EQ(spy->answers.size(), 4u);
  EXPECT_EQ(Cell().WatchCount(), 0u);
  ExpectSettled();
  // A module path makes the command use the operation that takes the path as a separate argument.
  // With an empty path, as in the test before, it is the plain one.
  const auto paths = sim->behaviour->CallsOf(IPlexaControl::kDispSetVarPath);
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].arguments, u"\"/R1/PROG\"; \"COUNT\"; \"8\"");
}

TEST_F(VirtualRoadTest, AFailedJobHandsItsErrorRecordToTheCommand) {
  // This variable exists, but jobs on it now fail, whereas NOPE is not declared at all. The two
  // keys below tell these causes apart.
  Cell().FailJobsOn(u"$SPEED_SCALE");
  const struct {
    const char16_t* name;
    const char16_t* key;
  } cases[] = {{u"NOPE", u"VarUnknown"}, {u"$SPEED_SCALE", u"VarFault"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name));
    // A new spy for each case, so the single error counted below belongs to this command and not
    // to the one before.
    auto spy = std::make_shared<ValueSpy>();
    auto cmd = factory->DoShowVar(u"", c.name);
    ASSERT_NE(cmd, nullptr);
    cmd->Connect(spy);
    Pump();
    EXPECT_TRUE(spy->answers.empty());
    ASSERT_EQ(spy->errors.size(), 1u);
    EXPECT_EQ(spy->errors[0]->DBMessage(), c.key);
    EXPECT_EQ(spy->errors[0]->DBModule(), kCellMessageModule);
    EXPECT_EQ(spy->errors[0]->Params().ToTextArray()(0), c.name);
    // Reading the error record ends a failed job, just as fetching the result ends a successful
    // one.
    ExpectSettled();
  }
  // A write to a protected variable fails the same way.
  auto spy = std::make_shared<ValueSpy>();
  // The command is started normally and the refusal comes back as an error record. The value
  // checked at the end is still the original 2.
  auto set = factory->DoSetVar(u"", u"$EX_AX_NUM", u"4");
  set->Connect(spy);
  Pump();
  ASSERT_EQ(spy->errors.size(), 1u);
  EXPECT_EQ(spy->errors[0]->DBMessage(), u"VarWriteProtected");
  EXPECT_EQ(Cell().Value(u"", u"$EX_AX_NUM"), u"2");
}

TEST_F(VirtualRoadTest, AQuitMessageStaysUntilAcknowledged) {
  auto spy = std::make_shared<EndSpy>();
  auto msg = Message(u"MsgQuit", eMessageTypeQuitt);
  msg->AddParam(u"P1");
  {
    auto cmd = factory->DoAsyncAddMessage(msg);
    ASSERT_NE(cmd, nullptr);
    cmd->Connect(spy);
  }  // the caller lets go: the message table holds the command
  Pump();
  ASSERT_EQ(Cell().MessageWindow().size(), 1u);
  // A copy, since the item leaves the window after the acknowledgement while its handle is still
  // needed to check the DelMessage call.
  const WindowItem shown = Cell().MessageWindow()[0];
  EXPECT_EQ(shown.message.key, u"MsgQuit");
  EXPECT_EQ(shown.message.type, eMessageTypeQuitt);
  EXPECT_EQ(shown.text, u"MsgQuit (P1)");
  // The handle given out by the cell is written into the caller's own message object once the add
  // job's event has been handled.
  EXPECT_EQ(msg->MsgHandle(), shown.handle);
  EXPECT_EQ(Form()->MessageTable().Count(), 1);
  Pump();  // nothing more happens by itself
  EXPECT_EQ(Cell().MessageWindow().size(), 1u);

  // Acknowledging only queues an event. The pump has to run before the command ends, tells its
  // receiver and removes the message with a single DelMessage.
  ASSERT_TRUE(Cell().Acknowledge(shown.handle));
  Pump();
  EXPECT_EQ(spy->ends, 1);
  EXPECT_TRUE(Cell().MessageWindow().empty());
  const auto deletes = sim->behaviour->CallsOf(IPlexaControl::kDispDelMessage);
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].arguments, FromAscii(std::to_string(shown.handle)));
  ExpectSettled();
}

TEST_F(VirtualRoadTest, AnInfoMessageFromTheQueueIsWithdrawnOnceShown) {
  Cell().AddMessageText(u"TPBASIS", u"MsgInfo", u"Parameter %1 of %2 adjusted");
  auto queue = Create<CMessageQueue>();
  EXPECT_EQ(queue->Add(nullptr, u"MsgInfo", 12, u"A|FOLD1", u"ORVATPBASIS"), 1);
  ASSERT_EQ(Cell().MessageWindow().size(), 1u);  // shown by the add job
  Pump();
  EXPECT_TRUE(Cell().MessageWindow().empty());
  ASSERT_EQ(Cell().History().size(), 1u);
  const WindowItem& seen = Cell().History().back();
  EXPECT_EQ(seen.text, u"Parameter A of FOLD1 adjusted");
  EXPECT_EQ(seen.message.module, u"TPBASIS");
  EXPECT_EQ(seen.message.cause, u"TPBASIS");
  EXPECT_EQ(seen.message.number, 12);
  EXPECT_EQ(seen.message.type, eMessageTypeInfo);
  // The command withdraws itself as it ends; its removal job then finishes
  // unknown to the channel and is cancelled.
  EXPECT_EQ(CallNames(),
            (std::vector<Text>{u"Connect", u"AddMessage", u"AddMessageResult", u"DelMessage", u"CancelJob"}));
  ExpectSettled();
}

TEST_F(VirtualRoadTest, ADialogIsAnsweredByTheScriptedOperator) {
  Cell().AddOperatorRule(u"answer 2 to MsgAsk");
  auto dlg = Create<CDlgData>();
  dlg->DBModule(u"TPBASIS");
  dlg->DBMessage(u"MsgAsk");
  dlg->AddAnswer(u"Yes");
  dlg->AddAnswer(u"No");
  auto spy = std::make_shared<EndSpy>();
  auto cmd = factory->DoAsyncAddDialog(dlg);
  ASSERT_NE(cmd, nullptr);
  cmd->Connect(spy);
  // Until the dialog is answered the command reports -1, which cannot be confused with an answer
  // number, as those start at 1.
  EXPECT_EQ(cmd->Answer(), -1);
  Pump();
  EXPECT_EQ(spy->ends, 1);
  EXPECT_EQ(cmd->Answer(), 2);
  EXPECT_TRUE(Cell().MessageWindow().empty());
  ASSERT_EQ(Cell().History().size(), 1u);
  EXPECT_EQ(Cell().History()[0].message.answers, TextArray(0, {Text(u"Yes"), Text(u"No")}));
  // The test's own reference goes first and the pump runs once more, so that whatever the end of
  // the command sets off is delivered before the tables are compared.
  cmd.reset();
  Pump();
  ExpectSettled();
}

// Callables connected to a command's events get what a receiver gets, the
// error record writable; one whose connection ended hears nothing.
TEST_F(VirtualRoadTest, CallablesAnswerCommandsAsReceiversDo) {
  Cell().Declare({u"/R1/PROG", u"COUNT", u"INT", u"7"});
  auto read = factory->DoShowVar(u"/R1/PROG", u"COUNT");
  ASSERT_NE(read, nullptr);
  std::vector<Text> answers;
  Connection answered = read->On(&CShowVarCmdEvents::AnswerEvent, [&](const Text& v) { answers.push_back(v); });
  Connection ended = read->On(&CShowVarCmdEvents::AnswerEvent, [&](const Text&) { answers.push_back(u"late"); });
  ended.Disconnect();
  Pump();
  EXPECT_EQ(answers, std::vector<Text>{u"7"});

  Cell().FailJobsOn(u"COUNT");
  auto write = factory->DoSetVar(u"/R1/PROG", u"COUNT", u"8");
  ASSERT_NE(write, nullptr);
  CMsgDataPtr record;
  Connection failed = write->On(&CSetVarCmdEvents::ErrorEvent, [&](CMsgDataPtr& error) {
    record = error;
    error = nullptr;  // the raised reference is writable
  });
  auto spy = std::make_shared<ValueSpy>();
  write->Connect(spy);
  Pump();
  ASSERT_NE(record, nullptr);
  ASSERT_EQ(spy->errors.size(), 1u);
  EXPECT_EQ(spy->errors[0], nullptr);  // the receiver after the callable saw the change
  ExpectSettled();
}

// The removal that follows an answer or an acknowledgement is refused by the
// control (job 0): the commands leave the message table and are not waited
// for in the job table. Twice, since a second refusal used to collide with
// the first under job "0". The refused dialog stays shown at the controller.
TEST_F(VirtualRoadTest, RefusedRemovalsAreNotWaitedFor) {
  Cell().AddOperatorRule(u"answer 1 to all");
  Cell().AddOperatorRule(u"acknowledge all");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    auto dlg = Create<CDlgData>();
    dlg->DBMessage(u"MsgAsk");
    dlg->AddAnswer(u"Yes");
    auto dialog = factory->DoAsyncAddDialog(dlg);
    ASSERT_NE(dialog, nullptr);
    int answers = 0;
    Connection answered = dialog->On(&CAsyncAddDialogCmdEvents::AnswerEvent, [&] { ++answers; });
    auto quitt = factory->DoAsyncAddMessage(Message(u"MsgQuit", eMessageTypeQuitt));
    ASSERT_NE(quitt, nullptr);
    quitt.reset();
    sim->behaviour->FailOperation(IPlexaControl::kDispDelMessage, OperationFault::Refuse, 2);
    Pump();
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(dlg->Answer(), 1);
    ASSERT_EQ(Cell().MessageWindow().size(), 1u);  // the operator took the message away
    EXPECT_TRUE(Cell().MessageWindow()[0].dialog);
    ExpectSettled();
    sim->Control()->DelMessage(dlg->MsgHandle());
    Pump();
  }
}

// A cancel the control refuses leaves the job running there. The channel
// cancels it again when it reports next (a watch) or at its next activity
// (a finished job nobody reads): neither the tables nor the cell keep it.
TEST_F(VirtualRoadTest, JobsWhoseCancelTheControlRefusedAreCancelledAgain) {
  Cell().Declare({u"/R1/PROG", u"COUNT", u"INT", u"7"});
  for (const OperationFault fault : {OperationFault::Refuse, OperationFault::Throw}) {
    SCOPED_TRACE(fault == OperationFault::Throw ? "thrown" : "refused");
    auto spy = std::make_shared<ValueSpy>();
    auto watch = factory->DoSetInfo(u"/R1/PROG", u"COUNT", u"");
    ASSERT_TRUE(watch);
    watch->Connect(spy);
    Pump();
    sim->behaviour->FailOperation(IPlexaControl::kDispCancelJob, fault);
    if (fault == OperationFault::Throw) {
      EXPECT_THROW(watch->Abort(), Error);
      EXPECT_TRUE(watch->Abort());  // the caller asks again
    } else {
      EXPECT_FALSE(watch->Abort());
      EXPECT_EQ(Cell().WatchCount(), 1u);
    }
    const std::size_t answers = spy->answers.size();
    for (const char16_t* value : {u"8", u"9"}) {
      Cell().SetValue(u"/R1/PROG", u"COUNT", value);
      Pump();
    }
    EXPECT_EQ(spy->answers.size(), answers);  // an ended watch tells nothing more
    EXPECT_EQ(Cell().WatchCount(), 0u);
    ExpectSettled();
  }

  // The removal job of a withdrawn message ends unknown to the channel;
  // its cancel is refused twice and asked again with the next commands.
  auto queue = Create<CMessageQueue>();
  sim->behaviour->FailOperation(IPlexaControl::kDispCancelJob, OperationFault::Refuse, 2);
  EXPECT_EQ(queue->Add(nullptr, u"MsgInfo", 12, u"A|FOLD1", u"ORVATPBASIS"), 1);
  Pump();
  EXPECT_EQ(Cell().JobsInUse(), 1u);
  EXPECT_EQ(Form()->JobsToLetGo(), 1u);
  for (int i = 0; i < 2; ++i) {
    factory->DoSetVar(u"/R1/PROG", u"COUNT", u"1");
    Pump();
  }
  EXPECT_EQ(Form()->JobsToLetGo(), 0u);
  ExpectSettled();
}

// A removal that fails outright leaves the answered dialog shown, and its
// command in the message table without an answer event; the operator's next
// answer reaches it. An acknowledged message has left the table already.
TEST_F(VirtualRoadTest, ADialogWhoseRemovalFailsIsAnsweredAgain) {
  Cell().AddOperatorRule(u"answer 1 to all");
  Cell().AddOperatorRule(u"acknowledge all");
  auto dlg = Create<CDlgData>();
  dlg->DBMessage(u"MsgAsk");
  dlg->AddAnswer(u"Yes");
  dlg->AddAnswer(u"No");
  auto dialog = factory->DoAsyncAddDialog(dlg);
  ASSERT_NE(dialog, nullptr);
  std::vector<std::int16_t> answers;
  Connection answered = dialog->On(&CAsyncAddDialogCmdEvents::AnswerEvent,
                                   [&] { answers.push_back(dialog->Answer()); });
  auto quitt = factory->DoAsyncAddMessage(Message(u"MsgQuit", eMessageTypeQuitt));
  ASSERT_NE(quitt, nullptr);
  quitt.reset();
  sim->behaviour->FailOperation(IPlexaControl::kDispDelMessage, OperationFault::Throw, 2);
  Pump();
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(dialog->Active());
  EXPECT_EQ(Form()->MessageTable().Count(), 1);
  EXPECT_NE(Form()->MessageTable().TryItem(FromAscii(std::to_string(dlg->MsgHandle()))), nullptr);
  EXPECT_EQ(Form()->JobTable().Count(), 0);
  ASSERT_EQ(Cell().MessageWindow().size(), 1u);
  EXPECT_EQ(Cell().MessageWindow()[0].handle, dlg->MsgHandle());

  ASSERT_TRUE(Cell().AnswerDialog(dlg->MsgHandle(), 2));
  Pump();
  EXPECT_EQ(answers, std::vector<std::int16_t>{2});
  EXPECT_FALSE(dialog->Active());
  EXPECT_TRUE(Cell().MessageWindow().empty());
  ExpectSettled();
}

TEST_F(VirtualRoadTest, SynchronousDialogAndConfirmationRequestsOfTheController) {
  // The rule also applies to the dialog requested by the controller and supplies the 1 that the
  // channel sends back for it.
  Cell().AddOperatorRule(u"answer 1 to all");
  ASSERT_NE(frmPlexa::Instance(), nullptr);  // the channel listens once it is loaded
  const std::int16_t sync = Cell().RequestSyncDialog();
  const std::int16_t confirm = Cell().RequestConfirmation();
  Pump();
  EXPECT_EQ(Cell().SyncAnswer(sync), std::optional<std::int16_t>(1));
  EXPECT_EQ(sim->behaviour->CallsOf(IPlexaControl::kDispQueryDialog).size(), 1u);
  const auto confirms = sim->behaviour->CallsOf(IPlexaControl::kDispConfirmJob);
  ASSERT_EQ(confirms.size(), 1u);
  // The journal shows the arguments as they were passed in: 0 and an empty text, before the
  // control writes its decision into them.
  EXPECT_EQ(confirms[0].arguments, FromAscii(std::to_string(confirm)) + u"; 0; \"\"");
  ExpectSettled();
}

TEST_F(VirtualRoadTest, LogEntriesReachTheLogbook) {
  auto log = Create<Clog>();
  log->LogKey(u"TouchUpDone");
  // The texts are collected until FlushLog, which sends them as one parameter joined by " , ". The
  // entry therefore has a parameter array of one element, not two.
  log->AddToParam(u"XP1");
  log->AddToParam(u"BASE 2");
  log->FlushLog(u"TPBASIS", u"Inst", 3, u"short", eLogClassError, CLOG_WARNING);
  log->WriteLog(u"Other", u"P", u"TPBASIS", u"", u"7", u"", eLogClassInfo, CLOG_ERROR);
  Pump();
  ASSERT_EQ(Cell().Logbook().size(), 2u);
  const LogEntry& e = Cell().Logbook()[0];
  EXPECT_EQ(e.key, u"TouchUpDone");
  EXPECT_EQ(e.params, TextArray(0, {Text(u"XP1 , BASE 2")}));
  EXPECT_EQ(e.level, 10);
  EXPECT_EQ(e.logClass, 2);
  EXPECT_EQ(e.logType, 512);
  EXPECT_EQ(e.source, u"TPBASIS");
  EXPECT_EQ(e.instance, u"Inst");
  // The second entry has its own class, 4 for information against 2 for the error before it, so
  // nothing is carried over from the flushed entry.
  EXPECT_EQ(Cell().Logbook()[1].logClass, 4);
  ExpectSettled();
}

TEST_F(VirtualRoadTest, WithMoreThan100JobsPendingAStartLetsTheWaitingEventsRun) {
  auto spy = std::make_shared<ValueSpy>();
  std::vector<std::shared_ptr<CShowVarCmd>> cmds;
  // None of these starts runs the pump: the limit is more than 100 pending jobs, and the loop
  // stops exactly at 100.
  for (int i = 0; i < 100; ++i) {
    cmds.push_back(factory->DoShowVar(u"", u"$EX_AX_NUM"));
    cmds.back()->Connect(spy);
  }
  EXPECT_TRUE(spy->answers.empty());  // 100 pending: no pumping yet
  cmds.push_back(factory->DoShowVar(u"", u"$EX_AX_NUM"));
  // The 101st start ran the pump once, which also completed the 101st
  // command before its start returned.
  EXPECT_EQ(spy->answers.size(), 100u);
  // The last command finished before the caller could connect a receiver, so its answer is missing
  // from the 100 and can only be read from Value().
  EXPECT_EQ(cmds.back()->Value(), u"2");
  ExpectSettled();
}

TEST_F(VirtualRoadTest, HeldEventsArriveWhenReleased) {
  auto spy = std::make_shared<ValueSpy>();
  Cell().HoldEvents();
  auto cmd = factory->DoShowVar(u"", u"$EX_AX_NUM");
  cmd->Connect(spy);
  EXPECT_EQ(Pump(), 0u);
  EXPECT_TRUE(spy->answers.empty());
  // While the event is held the command stays registered and keeps waiting; it does not give up by
  // itself.
  EXPECT_EQ(Form()->JobTable().Count(), 1);
  Cell().ReleaseEvents();
  Pump();
  EXPECT_EQ(spy->answers, std::vector<Text>{u"2"});
  ExpectSettled();
}

TEST_F(VirtualRoadTest, AFailingOrRefusingControlOperation) {
  sim->behaviour->FailOperation(IPlexaControl::kDispShowVar);
  // A fault thrown at the start reaches the caller, while a refusal gives a null command. Neither
  // leaves an entry in the job table, as the count below shows.
  EXPECT_THROW(factory->DoShowVar(u"", u"$EX_AX_NUM"), Error);
  sim->behaviour->FailOperation(IPlexaControl::kDispShowVar, OperationFault::Refuse);
  EXPECT_EQ(factory->DoShowVar(u"", u"$EX_AX_NUM"), nullptr);  // not started
  EXPECT_EQ(Form()->JobTable().Count(), 0);

  // The result operation fails inside the job event: the event handling
  // skips it, the job leaves the table and the control's job is over.
  auto spy = std::make_shared<ValueSpy>();
  sim->behaviour->FailOperation(IPlexaControl::kDispShowVarResult);
  auto cmd = factory->DoShowVar(u"", u"$EX_AX_NUM");
  ASSERT_NE(cmd, nullptr);
  cmd->Connect(spy);
  // Noted before the pump runs, as the number is needed afterwards to ask the cell whether the job
  // is really over.
  const std::int16_t job = cmd->JobNr();
  Pump();
  EXPECT_TRUE(spy->answers.empty());
  EXPECT_EQ(Form()->JobTable().Count(), 0);
  EXPECT_FALSE(Cell().IsJobInUse(job));
}

}  // namespace
