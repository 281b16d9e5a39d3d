// A long run through the channel and the virtual cell: variable commands,
// operator messages and dialogs, watches that run for a while and are
// dropped, and touch-ups of a point that rewrite its data file; with
// faults of the control on demand. Reports the resident memory after the
// warm-up, after a third and two thirds of the run and at the end, and
// whether the channel's job table and the cell's jobs are empty once
// everything has settled, with the message table holding only what the cell
// still shows. What the control's faults leave behind on purpose
// (acknowledgements it lost, messages shown under a handle the library never
// got or could not remove) is counted apart and cleared now and then the way
// an operator or another client would; what is still shown at the end is
// reported as it is.
//
//   orvaform_soak [--operations N] [--faults PERCENT] [--fault-on DISPID] [--seed S] [--programs DIR]
//
// A fault makes one control operation (of a list, or the one given by its
// dispatch number) throw or refuse its next call.
// DIR is a copy of examples/programs (its data file is rewritten); the
// registry file named by ORVAFORM_REGISTRY gives the user level. Exit
// status 0 when the tables are empty, the memory at the end exceeds that
// after each third by at most 1 percent of the warm-up figure and that after
// the warm-up by at most 10 percent; 1 otherwise; 2 for a wrong call.
// Without faults nothing may be shown at the end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/CMsgData.h"
#include "OrvaForm/CTouchUp.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/PlexaCmd.h"
#include "channel/frmPlexa.h"
#include "simulator/VirtualControl.h"
#include "simulator/VirtualHost.h"

using namespace OrvaForm;

namespace {

struct Options {
  long operations = 1000000;
  int faultPercent = 0;
  int faultOn = 0;  // only this dispatch id fails; 0: any of the list
  unsigned seed = 1;
  std::string programs;
};

// Resident memory of this process in KB.
long ResidentKB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Counts {
  long commands = 0, messages = 0, dialogs = 0, watches = 0, touchUps = 0, touched = 0, faults = 0, failures = 0;
  long answers = 0;
};

class Receiver : public CShowVarCmdEvents, public CSetInfoCmdEvents, public ITouchUp {
 public:
  explicit Receiver(Counts& counts) : counts_(counts) {}
  void AnswerEvent(const Text&) override { ++counts_.answers; }
  void AnswerObject(CTouchUpAnswerPtr& answer) override {
    if (answer && answer->TouchUp()) ++counts_.touched;
  }

 private:
  Counts& counts_;
};

class Soak {
 public:
  explicit Soak(const Options& options) : options_(options), rng_(options.seed) {
    sim_ = InstallVirtualCell();
    sim_->behaviour->RecordCalls(false);
    VirtualCell& cell = *sim_->cell;
    // The cell keeps no history and only its latest logbook entries, so
    // that what grows is the library's.
    cell.HistoryLimit(0);
    cell.LogbookLimit(100);
    cell.Declare({u"/R1/PROG", u"COUNT", u"INT", u"0"});
    cell.AddOperatorRule(u"answer 5 to DlgYouAreSureTouchUpPoint");
    cell.AddOperatorRule(u"acknowledge all");
    cell.AddOperatorRule(u"answer 1 to all");
    host_ = std::make_shared<VirtualHost>(sim_->cell);
    if (!options.programs.empty()) host_->OpenProgramDirectory(options.programs);
    cell.SetValue(u"", u"CARTESIAN_TOL", u"5000");  // every pose is within reach of the point
    cell.SetValue(u"", u"ROTATION_ANGLE", u"360");
    receiver_ = std::make_shared<Receiver>(counts_);
  }
  ~Soak() { UninstallVirtualCell(); }

  void Step(long i) {
    try {
      if (options_.faultPercent > 0 && Pick(100) < options_.faultPercent) Fault();
      switch (i % 10) {
        case 0:
        case 1:
        case 2: Command(i); break;
        case 3:
        case 4: Message(i); break;
        case 5: Dialog(); break;
        case 6:
        case 7: Watch(); break;
        case 8: TouchUp(i); break;
        default: Command(i); break;
      }
    } catch (const Error&) {
      ++counts_.failures;  // failures the library passes on to its caller
    }
    sim_->pump->RunUntilIdle();
  }

  // What a control fault leaves behind on purpose: the channel is meant to
  // keep it, so it is counted apart and cleared now and then, the way an
  // operator or another client of the control would.
  struct Leftovers {
    long lostAcknowledgements = 0;  // quitt commands whose acknowledgement the control lost
    long stillShown = 0;            // messages the library can no longer withdraw
  };

  // Ends every fault and watch and lets the operator and the pump finish;
  // clears the leftovers too unless asked to keep them for the report.
  void Settle(bool clearLeftovers) {
    sim_->behaviour->ClearFaults();
    // The channel asks again for the cancels the control refused with its
    // next command.
    factory_->DoShowVar(u"/R1/PROG", u"COUNT");
    for (const auto& watch : watches_) watch->Abort();
    watches_.clear();
    touchUp_.reset();
    OperatorRounds();
    if (clearLeftovers) ClearLeftovers();
  }

  // Counts and clears what the control's faults left behind.
  void ClearLeftovers() {
    const long lost = WaitingWithoutMessage();
    left_.lostAcknowledgements += lost;
    // An acknowledgement that the control failed to hand over (GetQuitInfo)
    // never reaches its command, whose message is no longer shown; the
    // operator's acknowledge-all (code 50 with handle 0) ends every such
    // command. Done here with one more quitt message.
    if (lost > 0) {
      auto msg = Create<CMsgData>();
      msg->DBMessage(u"SoakSettle");
      msg->MessageType(eMessageTypeQuitt);
      try {
        factory_->DoAsyncAddMessage(msg);
      } catch (const Error&) {
        // a fault asked for struck here: the next clearing tries again
      }
      sim_->cell->AcknowledgeAll();  // before the operator's rule takes it alone
      sim_->pump->RunUntilIdle();
      left_.lostAcknowledgements -= WaitingWithoutMessage();  // not cleared: counted again next time
    }
    // Messages whose handle never came back (a failed AddMessageResult) and
    // messages or answered dialogs whose removal the control refused stay
    // shown: the library holds no command for them any more. Another client
    // of the control clears them.
    // A dialog whose removal failed is still shown and its command waits:
    // the operator answers it again.
    auto control = sim_->Control();
    for (const WindowItem& item : sim_->cell->MessageWindow()) {
      if (item.dialog && Held(item.handle)) sim_->cell->AnswerDialog(item.handle, 1);
      if (item.message.type == eMessageTypeQuitt || Held(item.handle) || !control) continue;
      try {
        if (control->DelMessage(item.handle) > 0) ++left_.stillShown;
      } catch (const Error&) {
        // as above
      }
    }
    sim_->pump->RunUntilIdle();
  }

  const Leftovers& Left() const { return left_; }

  // The operator answers every dialog and acknowledges every quitt message.
  void OperatorRounds() {
    for (int round = 0; round < 5; ++round) {
      for (const WindowItem& item : sim_->cell->MessageWindow()) {
        if (item.dialog) sim_->cell->AnswerDialog(item.handle, 1);
        else sim_->cell->Acknowledge(item.handle);
      }
      sim_->pump->RunUntilIdle();
    }
  }

  // Whether a command in the message table waits for this handle.
  static bool Held(std::int32_t handle) {
    return frmPlexa::Instance()->MessageTable().TryItem(FromAscii(std::to_string(handle))) != nullptr;
  }

  // What the cell still shows, and how much of it has a command waiting.
  struct Shown {
    long messages = 0, dialogs = 0, held = 0;
  };
  Shown StillShown() const {
    Shown shown;
    for (const WindowItem& item : sim_->cell->MessageWindow()) {
      ++(item.dialog ? shown.dialogs : shown.messages);
      if (Held(item.handle)) ++shown.held;
    }
    return shown;
  }

  // Commands in the message table whose message the cell no longer shows.
  long WaitingWithoutMessage() const {
    long waiting = 0;
    for (const auto& entry : frmPlexa::Instance()->MessageTable()) {
      auto cmd = std::dynamic_pointer_cast<CAsyncAddMessageCmd>(entry.value);
      if (cmd && cmd->Message() && !sim_->cell->FindItem(cmd->Message()->MsgHandle())) ++waiting;
    }
    return waiting;
  }

  const Counts& Totals() const { return counts_; }
  std::int32_t JobTable() const { return frmPlexa::Instance()->JobTable().Count(); }
  std::int32_t MessageTable() const { return frmPlexa::Instance()->MessageTable().Count(); }
  std::size_t ToLetGo() const { return frmPlexa::Instance()->JobsToLetGo(); }
  std::size_t CellJobs() const { return sim_->cell->JobsInUse(); }
  std::size_t Window() const { return sim_->cell->MessageWindow().size(); }

 private:
  int Pick(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }

  void Command(long i) {
    ++counts_.commands;
    if (i % 2 == 0) {
      factory_->DoSetVar(u"/R1/PROG", u"COUNT", FromAscii(std::to_string(i % 1000)));
    } else if (auto cmd = factory_->DoShowVar(u"/R1/PROG", u"COUNT")) {
      cmd->Connect(std::static_pointer_cast<CShowVarCmdEvents>(receiver_));
    }
  }

  void Message(long i) {
    ++counts_.messages;
    if (i % 2 == 0) {
      queue_->Add(nullptr, u"SoakInfo", 12, u"A|B", u"TPBASIS");  // shown, then withdrawn
    } else {
      auto msg = Create<CMsgData>();
      msg->DBMessage(u"SoakQuitt");
      msg->MessageType(eMessageTypeQuitt);
      factory_->DoAsyncAddMessage(msg);  // acknowledged by the operator
    }
  }

  void Dialog() {
    ++counts_.dialogs;
    auto dlg = Create<CDlgData>();
    dlg->DBMessage(u"SoakQuestion");
    dlg->AddAnswer(u"Yes");
    dlg->AddAnswer(u"No");
    factory_->DoAsyncAddDialog(dlg);
  }

  // A watch runs for some steps, then its holder drops it and it ends.
  void Watch() {
    ++counts_.watches;
    if (auto cmd = factory_->DoSetInfo(u"/R1/PROG", u"COUNT", u"")) {
      cmd->Connect(std::static_pointer_cast<CSetInfoCmdEvents>(receiver_));
      watches_.push_back(cmd);
    }
    // A watch runs until it is ended; one whose Abort failed is asked again.
    while (watches_.size() > 20) {
      watches_.front()->Abort();
      watches_.erase(watches_.begin());
    }
  }

  void TouchUp(long i) {
    if (options_.programs.empty()) return Command(i);
    ++counts_.touchUps;
    AxisPosition at;
    at.axes = {static_cast<double>(i % 20), -90, 90, 0, static_cast<double>(i % 7), 0};
    sim_->cell->MoveAxes(at);
    touchUp_ = Create<CTouchUp>();  // held while its dialog is shown
    touchUp_->m_AnswerObject(std::static_pointer_cast<ITouchUp>(receiver_));
    touchUp_->Init(u"D:\\CELL\\R1\\Program\\pick.src", u"PICK", u"TOOL_FRAMES[1]", u"BASE_FRAMES[1]", u"#ARM_TOOL", 2,
                   1);
    touchUp_->Fire(u"OrvaTPBASIS", host_);
  }

  // A control operation that throws or refuses its next call, or a
  // variable whose jobs fail for a while.
  void Fault() {
    ++counts_.faults;
    static const IPlexaControl::DispId ids[] = {IPlexaControl::kDispSetVarPath,        IPlexaControl::kDispShowVarPath,
                                                IPlexaControl::kDispSetInfoPath,       IPlexaControl::kDispAddMessage,
                                                IPlexaControl::kDispAddMessageResult,  IPlexaControl::kDispAddDialog,
                                                IPlexaControl::kDispDelMessage,        IPlexaControl::kDispGetQuitInfo,
                                                IPlexaControl::kDispGetJobError,       IPlexaControl::kDispLogAddItem,
                                                IPlexaControl::kDispShowVarPathResult, IPlexaControl::kDispCancelJob};
    const auto id = options_.faultOn != 0 ? options_.faultOn : ids[Pick(sizeof ids / sizeof ids[0])];
    sim_->behaviour->FailOperation(id, Pick(2) == 0 ? OperationFault::Throw : OperationFault::Refuse);
  }

  Options options_;
  std::mt19937 rng_;
  std::shared_ptr<VirtualCellInstallation> sim_;
  std::shared_ptr<VirtualHost> host_;
  std::shared_ptr<CCmdFactory> factory_ = Create<CCmdFactory>();
  std::shared_ptr<CMessageQueue> queue_ = Create<CMessageQueue>();
  Counts counts_;
  std::shared_ptr<Receiver> receiver_;
  std::vector<std::shared_ptr<CSetInfoCmd>> watches_;
  std::shared_ptr<CTouchUp> touchUp_;
  Leftovers left_;
};

// How often the operator clears what control faults left behind.
constexpr long kClearEvery = 1000;

bool ReadOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const char* value = argv[++i];
    if (arg == "--operations") options.operations = std::strtol(value, nullptr, 10);
    else if (arg == "--faults") options.faultPercent = std::atoi(value);
    else if (arg == "--fault-on") options.faultOn = std::atoi(value);
    else if (arg == "--seed") options.seed = static_cast<unsigned>(std::strtoul(value, nullptr, 10));
    else if (arg == "--programs") options.programs = value;
    else return false;
  }
  return options.operations > 0 && options.faultPercent >= 0 && options.faultPercent <= 100;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ReadOptions(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: orvaform_soak [--operations N] [--faults PERCENT] [--fault-on DISPID] [--seed S] [--programs DIR]\n");
    return 2;
  }
  Soak soak(options);
  const long warmUp = std::max(1L, options.operations / 20);
  const long thirds[] = {options.operations / 3, 2 * options.operations / 3};
  long warmRss = 0;
  long thirdRss[2] = {0, 0};
  for (long i = 0; i < options.operations; ++i) {
    soak.Step(i);
    if ((i + 1) % kClearEvery == 0) soak.ClearLeftovers();
    if (i + 1 == warmUp) {
      soak.Settle(true);
      warmRss = ResidentKB();
      std::printf("soak: resident memory after the warm-up (%ld operations): %ld KB\n", warmUp, warmRss);
      std::fflush(stdout);
    }
    for (int t = 0; t < 2; ++t) {
      if (i + 1 != thirds[t] || i + 1 <= warmUp) continue;
      soak.Settle(true);
      thirdRss[t] = ResidentKB();
      std::printf("soak: resident memory after %d/3 (%ld operations): %ld KB\n", t + 1, thirds[t], thirdRss[t]);
      std::fflush(stdout);
    }
  }
  soak.Settle(false);
  const Soak::Leftovers& left = soak.Left();
  const long endRss = ResidentKB();
  const Counts& c = soak.Totals();
  const double growth = warmRss > 0 ? 100.0 * static_cast<double>(endRss - warmRss) / static_cast<double>(warmRss) : 0;
  // Memory that grows with the work done shows in the later thirds: from
  // each third to the end at most 1 percent of the warm-up figure.
  const long allowed = warmRss / 100;
  bool flat = true;
  for (long at : thirdRss) {
    if (at > 0 && endRss - at > allowed) flat = false;
  }
  std::printf(
      "soak: %ld operations: %ld commands, %ld messages, %ld dialogs, %ld watches, %ld touch-ups (%ld touched "
      "up), %ld faults asked for, %ld failures passed on, %ld answers\n",
      options.operations, c.commands, c.messages, c.dialogs, c.watches, c.touchUps, c.touched, c.faults, c.failures,
      c.answers);
  std::printf(
      "soak: resident memory at the end: %ld KB (%+.1f%% against the warm-up; %+ld KB since 2/3, %+ld KB "
      "since 1/3, at most %ld KB allowed)\n",
      endRss, growth, thirdRss[1] > 0 ? endRss - thirdRss[1] : 0, thirdRss[0] > 0 ? endRss - thirdRss[0] : 0, allowed);
  if (!flat) std::printf("soak: the memory grew in the later thirds of the run\n");
  std::printf(
      "soak: left by control faults as meant, cleared every %ld operations: %ld acknowledgements lost "
      "(their commands waited in the message table for an acknowledge-all), %ld messages and dialogs left shown that "
      "no command held\n",
      kClearEvery, left.lostAcknowledgements, left.stillShown);
  const Soak::Shown shown = soak.StillShown();
  std::printf(
      "soak: at the end: job table %d, message table %d, jobs at the cell %zu, message window %zu, refused "
      "cancels to ask again %zu\n",
      soak.JobTable(), soak.MessageTable(), soak.CellJobs(), soak.Window(), soak.ToLetGo());
  std::printf(
      "soak: still shown at the end: %ld messages, %ld dialogs; %ld of them wait in the message table, "
      "%ld commands there wait for a message no longer shown\n",
      shown.messages, shown.dialogs, shown.held, soak.WaitingWithoutMessage());
  // The message table mirrors what the cell shows, but for the commands whose
  // acknowledgement a fault lost; without faults the cell shows nothing.
  const bool mirrored = soak.MessageTable() == shown.held + soak.WaitingWithoutMessage();
  const bool empty = soak.JobTable() == 0 && soak.CellJobs() == 0 && mirrored &&
                     (options.faultPercent > 0 || soak.Window() == 0) && soak.ToLetGo() == 0;
  // Touch-ups that never touch up measure nothing: the sample program or its names changed.
  const bool touching = c.touchUps == 0 || c.touched > 0;
  if (!touching) std::printf("soak: no touch-up touched its point up\n");
  return empty && touching && flat && growth <= 10.0 ? 0 : 1;
}
