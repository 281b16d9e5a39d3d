// A seeded storm of job events and faults against the channel on the
// virtual cell: unknown job numbers, repeated codes, codes in the wrong
// order, control operations that fail or refuse, operator actions at odd
// moments. Nothing may crash or leak, the channel's tables must agree with
// the cell afterwards, and the channel must still work.
//
// ORVAFORM_STORM_SEED=<n> runs that one seed only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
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

// Receives both kinds of AnswerEvent, so one spy can serve a variable read and a message: the
// overload with a text fills values, the one without counts ends.
class AnswerSpy : public CShowVarCmdEvents, public CAsyncAddMessageCmdEvents {
 public:
  void AnswerEvent(const Text& strValue) override { values.push_back(strValue); }
  void AnswerEvent() override { ++ends; }
  std::vector<Text> values;
  int ends = 0;
};

// Drives one storm on its own virtual cell. The calls belong in the order Run, Settle,
// ExpectConsistent, ExpectStillWorking, since the checks need the faults cleared and the operator
// rules that Settle adds. Every random choice is drawn from rng_, which is what makes a seed
// repeatable.
class Storm {
 public:
  explicit Storm(unsigned seed) : rng_(seed) {
    // factory_ and queue_ are created by their member initialisers before this line, so creating
    // them must not depend on an installed cell.
    sim_ = InstallVirtualCell();
    // Hundreds of steps would otherwise pile up in the call journal, which no check here reads.
    sim_->behaviour->RecordCalls(false);
    sim_->cell->Declare({u"/R1/PROG", u"COUNT", u"INT", u"0"});
    // BROKEN is declared and yet its jobs fail, which differs from NOPE, a name that is not
    // declared here.
    sim_->cell->FailJobsOn(u"BROKEN");
    sim_->cell->Declare({u"", u"BROKEN", u"INT", u"0"});
  }

  void Run(int steps) {
    for (int i = 0; i < steps; ++i) {
      // The try block sits inside the loop, so an Error ends one step and not the storm. Other
      // exception types are not caught and fail the test.
      try {
        Step();
      } catch (const Error&) {
        // failures the library passes on to its caller are fine here
      }
    }
  }

  // Ends every fault and lets the operator and the pump finish what can end.
  void Settle() {
    VirtualCell& cell = *sim_->cell;
    // Faults go first: one left over could make the removals below fail. Held events must be
    // released as well, or the pump would find nothing to deliver.
    sim_->behaviour->ClearFaults();
    cell.ReleaseEvents();
    cell.ClearFailingVariables();
    // These rules also outlive Settle: ExpectStillWorking relies on the first one to acknowledge
    // its message.
    cell.AddOperatorRule(u"acknowledge all");
    cell.AddOperatorRule(u"answer 1 to all");
    // Repeated because pumping can cause new work, such as removal jobs or further items, which a
    // later round then finishes.
    for (int round = 0; round < 5; ++round) {
      // Drops the caller's references, so from here on only the channel itself keeps commands
      // alive.
      held_.clear();
      for (const WindowItem& item : cell.MessageWindow()) {
        if (item.dialog) cell.AnswerDialog(item.handle, 1);
        else cell.Acknowledge(item.handle);
      }
      sim_->pump->RunUntilIdle();
    }
  }

  // The channel's tables agree with the cell.
  void ExpectConsistent() {
    VirtualCell& cell = *sim_->cell;
    EXPECT_EQ(cell.PendingEvents(), 0u);
    auto form = frmPlexa::Loaded();
    // A failed ASSERT leaves only this function; the test body goes on with its next call.
    ASSERT_NE(form, nullptr);
    for (const auto& [key, cmd] : form->JobTable()) {
      ASSERT_NE(cmd, nullptr);
      // Job table keys are job numbers written in decimal.
      const long number = std::stol(ToUtf8(key));
      // The channel waits only for jobs the controller still has, so that no
      // later job under a reused number can reach a stale command.
      if (number > 0) {
        EXPECT_TRUE(cell.IsJobInUse(static_cast<std::int16_t>(number))) << "job table key " << number;
      }
    }
    for (const auto& [key, cmd] : form->MessageTable()) {
      ASSERT_NE(cmd, nullptr);
      // Stays -1 for a command of an unexpected type, so the key comparison below fails along with
      // the ADD_FAILURE.
      std::int32_t handle = -1;
      if (auto m = As<CAsyncAddMessageCmd>(cmd)) handle = m->Message()->MsgHandle();
      else if (auto d = As<CAsyncAddDialogCmd>(cmd)) handle = d->Dialog()->MsgHandle();
      else ADD_FAILURE() << "a " << ToUtf8(cmd->TypeName()) << " in the message table";
      // A message must be filed under its current handle, for example handle 12 under "12", or an
      // answer for that handle would not find its command.
      EXPECT_EQ(key, FromAscii(std::to_string(handle)));
    }
  }

  // After the storm the channel still does its work.
  void ExpectStillWorking() {
    VirtualCell& cell = *sim_->cell;
    auto form = frmPlexa::Loaded();
    // Watches may rightly remain after the storm, so the counts are compared with their earlier
    // values and not with zero.
    const auto jobsBefore = form->JobTable().Count();
    const auto messagesBefore = form->MessageTable().Count();
    auto spy = std::make_shared<AnswerSpy>();
    auto show = factory_->DoShowVar(u"", u"$EX_AX_NUM");
    ASSERT_NE(show, nullptr);
    show->Connect(spy);
    auto msg = Create<CMsgData>();
    msg->DBMessage(u"AfterStorm");
    msg->MessageType(eMessageTypeQuitt);
    auto quit = factory_->DoAsyncAddMessage(msg);
    ASSERT_NE(quit, nullptr);
    quit->Connect(spy);
    sim_->pump->RunUntilIdle();  // the operator rule acknowledges it
    EXPECT_EQ(spy->values, std::vector<Text>{u"2"});
    EXPECT_EQ(spy->ends, 1);
    EXPECT_TRUE(cell.ItemsWithKey(u"AfterStorm").empty());
    EXPECT_EQ(form->JobTable().Count(), jobsBefore);
    EXPECT_EQ(form->MessageTable().Count(), messagesBefore);
  }

  // The body runs before the members are destroyed, so the cell is uninstalled while held_ and
  // factory_ still exist.
  ~Storm() { UninstallVirtualCell(); }

 private:
  // Gives 0 to n - 1. n must be positive, as the remainder by 0 is undefined, so callers check for
  // empty containers first. The standard fixes the output of mt19937 but not that of its
  // distributions, so a plain remainder keeps the numbers the same across libraries.
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
  // Chance(30) is true for the picks 0 to 29 out of 0 to 99.
  bool Chance(int percent) { return Pick(100) < percent; }

  Text VariableName() {
    static const char16_t* names[] = {u"$EX_AX_NUM",   u"COUNT",        u"NOPE", u"BROKEN",
                                      u"$SPEED_SCALE", u"$AXIS_VALUES", u""};
    // The 7 must match the length of the table, which ends with an empty name on purpose of the
    // mix.
    return names[Pick(7)];
  }

  std::int16_t JobNumber() {
    auto form = frmPlexa::Loaded();
    switch (Pick(4)) {
      case 0:
        // Takes a number the channel is really waiting for. KeyAt counts from 1, hence the 1 +
        // Pick. With an empty table the case falls through to the next.
        if (form && form->JobTable().Count() > 0)
          return static_cast<std::int16_t>(
              std::stol(ToUtf8(form->JobTable().KeyAt(1 + Pick(form->JobTable().Count())))));
        [[fallthrough]];
      // With lastJob_ at 10 this gives 1 to 15: numbers up to the highest one noted, and a few
      // beyond it.
      case 1: return static_cast<std::int16_t>(1 + Pick(lastJob_ + 5));
      // Covers the whole 16-bit range, -32768 to 32767, negative numbers included.
      case 2: return static_cast<std::int16_t>(static_cast<int>(rng_() % 65536) - 32768);
      default: return static_cast<std::int16_t>(Pick(3) - 1);  // -1, 0, 1
    }
  }

  std::int32_t Code() {
    static const std::int32_t codes[] = {0, 1, 2, 50, 70, 100, 400, 3, -1, 99999};
    // The 10 must match the number of codes in the table.
    return codes[Pick(10)];
  }

  void Keep(const PlexaCmdPtr& cmd) {
    // A refused start returns no command.
    if (!cmd) return;
    // Noted before the draw below, so commands that are let go at once count too. The maximum
    // keeps the value when a command already reports a lower number.
    lastJob_ = std::max<int>(lastJob_, cmd->JobNr());
    // About four in ten commands are let go at once, like those of a caller that does not wait.
    // Beyond 40 the oldest is released.
    if (Chance(60)) held_.push_back(cmd);
    if (held_.size() > 40) held_.erase(held_.begin());
  }

  void Step() {
    VirtualCell& cell = *sim_->cell;
    // Picks 0 to 16: the first sixteen have a case of their own and 16 goes to default.
    switch (Pick(17)) {
      case 0: Keep(factory_->DoShowVar(Chance(30) ? u"/R1/PROG" : u"", VariableName())); break;
      case 1:
        Keep(factory_->DoSetVar(Chance(30) ? u"/R1/PROG" : u"", VariableName(), FromAscii(std::to_string(Pick(5)))));
        break;
      case 2: Keep(factory_->DoSetInfo(Chance(50) ? u"/R1/PROG" : u"", VariableName(), u"")); break;
      case 3: {
        auto msg = Create<CMsgData>();
        msg->DBMessage(Chance(90) ? u"StormMsg" : u"");
        // Half the messages are of the Quitt type, and a quarter each are Info and State.
        msg->MessageType(Chance(50) ? eMessageTypeQuitt : (Chance(50) ? eMessageTypeInfo : eMessageTypeState));
        for (int i = Pick(3); i > 0; --i) msg->AddParam(u"p", Chance(30));
        // One call in twenty passes no message at all.
        Keep(factory_->DoAsyncAddMessage(Chance(95) ? msg : nullptr));
        break;
      }
      case 4: {
        auto dlg = Create<CDlgData>();
        dlg->DBMessage(u"StormAsk");
        // Adds 0 to 3 answers, so some dialogs offer none.
        for (int i = Pick(4); i > 0; --i) dlg->AddAnswer(u"a");
        Keep(factory_->DoAsyncAddDialog(dlg));
        break;
      }
      case 5:
        queue_->Add(nullptr, Chance(90) ? u"QueueMsg" : u"", 1, u"a|b", u"TPBASIS",
                    Chance(50) ? eMessageTypeQuitt : eMessageTypeInfo);
        break;
      case 6:
        Create<Clog>()->WriteLog(u"StormLog", u"x", u"TPBASIS", u"", Chance(90) ? u"1" : u"x", u"", 1, CLOG_INFO);
        break;
      case 7:
        // Remembered so that the next case can repeat the same event one to three times.
        last_ = {JobNumber(), Code()};
        cell.InjectEvent(last_.job, last_.code);
        break;
      case 8:
        for (int i = 1 + Pick(3); i > 0; --i) cell.InjectEvent(last_.job, last_.code);
        break;
      case 9: {
        static const IPlexaControl::DispId ops[] = {
            IPlexaControl::kDispShowVar,           IPlexaControl::kDispShowVarResult,
            IPlexaControl::kDispSetVarResult,      IPlexaControl::kDispSetInfoResult,
            IPlexaControl::kDispSetInfoPathResult, IPlexaControl::kDispAddMessage,
            IPlexaControl::kDispAddMessageResult,  IPlexaControl::kDispAddDialogResult,
            IPlexaControl::kDispDelMessage,        IPlexaControl::kDispDelMessageResult,
            IPlexaControl::kDispCancelJob,         IPlexaControl::kDispGetJobError,
            IPlexaControl::kDispGetQuitInfo,       IPlexaControl::kDispGetDialogAnswer,
            IPlexaControl::kDispQueryDialog,       IPlexaControl::kDispAnswerSyncDialog,
            IPlexaControl::kDispConfirmJob,        IPlexaControl::kDispLogAddItem,
            IPlexaControl::kDispLogAddItemResult};
        // Each fault hits one or two calls. The pick follows the table's size, so operations can
        // be added without changing a number here.
        sim_->behaviour->FailOperation(ops[Pick(std::size(ops))],
                                       Chance(50) ? OperationFault::Throw : OperationFault::Refuse, 1 + Pick(2));
        break;
      }
      case 10:
        // Only single rounds, never RunUntilIdle, so events can stay queued while later steps
        // interfere.
        if (Chance(50)) sim_->pump->ProcessPendingMessages();
        else
          for (int i = Pick(4); i > 0; --i) sim_->pump->ProcessPendingMessages();
        break;
      case 11: {
        // A copy, so the picked item stays valid while the cell changes its window.
        auto window = cell.MessageWindow();
        if (Chance(20)) cell.AcknowledgeAll();
        else if (!window.empty()) {
          const WindowItem& item = window[static_cast<std::size_t>(Pick(static_cast<int>(window.size())))];
          // Answers range from -1 to 2 whatever the dialog offers, so some match none of its
          // answers.
          if (item.dialog) cell.AnswerDialog(item.handle, static_cast<std::int16_t>(Pick(4) - 1));
          else cell.Acknowledge(item.handle);
        }
        break;
      }
      case 12:
        if (Chance(50)) cell.RequestSyncDialog();
        else cell.RequestConfirmation();
        break;
      case 13:
        // Also keeps Pick from being called with 0.
        if (!held_.empty()) {
          const auto at = held_.begin() + Pick(static_cast<int>(held_.size()));
          // An aborted command stays in held_ and may be aborted again; the other branch just lets
          // the command go.
          if (Chance(50)) (*at)->Abort();
          else held_.erase(at);
        }
        break;
      case 14: cell.SetValue(u"/R1/PROG", u"COUNT", FromAscii(std::to_string(Pick(100)))); break;
      case 15:
        // Once held, events wait until this case is drawn again or Settle releases them.
        if (cell.EventsHeld()) cell.ReleaseEvents();
        else if (Chance(30)) cell.HoldEvents();
        break;
      default:
        // The rules added here run out after a few uses, so later messages and dialogs stay open
        // for the other steps.
        if (Chance(5)) cell.AddOperatorRule(Chance(50) ? u"acknowledge all 3 times" : u"answer 2 to StormAsk once");
        else sim_->pump->ProcessPendingMessages();
        break;
    }
  }

  std::mt19937 rng_;
  std::shared_ptr<VirtualCellInstallation> sim_;
  std::shared_ptr<CCmdFactory> factory_ = Create<CCmdFactory>();
  std::shared_ptr<CMessageQueue> queue_ = Create<CMessageQueue>();
  std::vector<PlexaCmdPtr> held_;
  QueuedEvent last_{1, 0};
  int lastJob_ = 1;
};

std::vector<unsigned> Seeds() {
  // A value that is not a number makes stoul throw, which fails the test instead of running other
  // seeds.
  if (const char* one = std::getenv("ORVAFORM_STORM_SEED")) return {static_cast<unsigned>(std::stoul(one))};
  std::vector<unsigned> seeds;
  for (unsigned s = 1; s <= 30; ++s) seeds.push_back(s);
  return seeds;
}

TEST(VirtualJobEventStorm, NoCrashNoLeakTablesConsistentChannelStillWorks) {
  for (unsigned seed : Seeds()) {
    SCOPED_TRACE("storm seed " + std::to_string(seed) + " (rerun with ORVAFORM_STORM_SEED=" + std::to_string(seed) +
                 ")");
    // Lives for one pass of the loop, so its cell is uninstalled before the next seed installs a
    // new one.
    Storm storm(seed);
    storm.Run(800);
    storm.Settle();
    storm.ExpectConsistent();
    storm.ExpectStillWorking();
    if (::testing::Test::HasFailure()) break;  // the first failing seed is the one to look at
  }
}

}  // namespace
