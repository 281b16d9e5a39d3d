#pragma once
// The controller-communication control over the virtual cell, its message
// pump, and the one call that plugs both into the library's channel.
//
//   auto sim = OrvaForm::InstallVirtualCell();          // control + pump for this process
//   sim->cell->Declare({u"", u"COUNT", u"INT", u"5"});
//   sim->cell->AddOperatorRule(u"acknowledge all");
//   auto cmd = OrvaForm::Create<OrvaForm::CCmdFactory>()->DoShowVar(u"", u"COUNT");
//   sim->pump->RunUntilIdle();                          // AnswerEvent("5")
//   sim->behaviour->FailOperation(IPlexaControl::kDispGetQuitInfo);   // next call throws
//   OrvaForm::UninstallVirtualCell();
//
// VirtualControl never calls the library inside a request: every job event
// waits in the cell's queue until the pump delivers it, so callers see the
// asynchronous order of a real controller.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "OrvaForm/MessagePump.h"
#include "OrvaForm/PlexaControl.h"
#include "simulator/VirtualCell.h"

namespace OrvaForm {

// How an operation fails on demand.
enum class OperationFault {
  Throw,   // the call throws Error(ControlFailure)
  Refuse,  // a request returns job 0, a result or query false; other calls do nothing
};

// One call the control received, for tests and the tool.
struct ControlCall {
  IPlexaControl::DispId id = 0;
  Text name;       // "ShowVar", ...
  Text arguments;  // the arguments as text, separated by "; "
};

// What the virtual controls of one installation share: operation faults on
// demand and the journal of calls.
class ControlBehaviour {
 public:
  // Operation id fails the next times calls (-1: every call until cleared).
  // times 0 takes back a failure asked for earlier.
  void FailOperation(IPlexaControl::DispId id, OperationFault fault = OperationFault::Throw, std::int32_t times = 1);
  // Lets every operation go through again.
  void ClearFaults() { faults_.clear(); }
  // Consumes one failure of id; nullopt when the call goes through.
  std::optional<OperationFault> TakeFault(IPlexaControl::DispId id);

  // Calls are recorded while recording is on (the default), at most
  // CallLimit of them; the oldest are dropped beyond that.
  void RecordCalls(bool on) { recording_ = on; }
  // Records one call (the control does this for every call it receives).
  void Record(IPlexaControl::DispId id, TextView arguments);
  // The recorded calls, oldest first.
  const std::deque<ControlCall>& Calls() const { return calls_; }
  // Recorded calls of one operation.
  std::vector<ControlCall> CallsOf(IPlexaControl::DispId id) const;
  // Forgets the recorded calls.
  void ClearCalls() { calls_.clear(); }
  // How many calls are kept (100000 at first).
  std::size_t CallLimit() const { return limit_; }
  void CallLimit(std::size_t limit);

  // Name of an operation ("ShowVar"); "" for an unknown id.
  static Text OperationName(IPlexaControl::DispId id);

 private:
  struct Fault {
    OperationFault kind;
    std::int32_t times;
  };
  std::map<IPlexaControl::DispId, Fault> faults_;
  std::deque<ControlCall> calls_;
  std::size_t limit_ = 100000;
  bool recording_ = true;
};

// The control over a virtual cell. It becomes the cell's event target: the
// events the pump delivers reach the receivers advised on this control.
class VirtualControl : public IPlexaControl {
 public:
  // A control over cell (ObjectRequired without one), sharing behaviour.
  explicit VirtualControl(std::shared_ptr<VirtualCell> cell,
                          std::shared_ptr<ControlBehaviour> behaviour = std::make_shared<ControlBehaviour>());
  ~VirtualControl() override;
  VirtualControl(const VirtualControl&) = delete;
  VirtualControl& operator=(const VirtualControl&) = delete;

  // The cell the control works on.
  VirtualCell& Cell() const { return *cell_; }
  // Faults and journal of this control.
  ControlBehaviour& Behaviour() const { return *behaviour_; }
  // True between Connect and Disconnect.
  bool IsConnected() const { return connected_; }
  // The values of the last Connect.
  const Text& AppTitle() const { return appTitle_; }
  std::int32_t ConnectMode() const { return connectMode_; }
  // The values of the last QueryDialog call, as a dialog record.
  const CellMessage& LastQueriedDialog() const { return lastQuery_; }

  void Connect(TextView strAppTitle, TextView strReserved, std::int32_t nMode) override;
  void Disconnect() override;
  std::int32_t SetVar(TextView strVarName, TextView strValue) override;
  bool SetVarResult(std::int16_t nJob) override;
  std::int32_t SetVarPath(TextView strPath, TextView strVarName, TextView strValue) override;
  bool SetVarPathResult(std::int16_t nJob) override;
  std::int32_t ShowVar(TextView strVarName, TextView strOption) override;
  bool ShowVarResult(std::int16_t nJob, Text& strValue) override;
  std::int32_t ShowVarPath(TextView strPath, TextView strVarName, TextView strOption) override;
  bool ShowVarPathResult(std::int16_t nJob, Text& strValue) override;
  std::int32_t SetInfo(TextView strVarName, TextView strOption) override;
  bool SetInfoResult(std::int16_t nJob, Text& strValue) override;
  std::int32_t SetInfoPath(TextView strPath, TextView strVarName, TextView strOption) override;
  bool SetInfoPathResult(std::int16_t nJob, Text& strValue) override;
  std::int32_t LogAddItem(TextView strSource, TextView strInstance, std::int32_t nMessage, std::int16_t nLogLevel,
                          TextView strDBModule, TextView strDBKey, TextView strDBShortKey, const TextArray& astrParams,
                          const BoolArray& abDBParams, TextView strOptional, std::int32_t nLogClass,
                          std::int32_t nLogType) override;
  bool LogAddItemResult(std::int16_t nJob, std::int32_t& nValue) override;
  std::int32_t AddMessage(const TimeStampPtr& objTime, std::int32_t nMsgHandle, std::int32_t nMessageType,
                          std::int32_t nMessage, TextView strDBModule, TextView strDBCause, TextView strDBMessage,
                          const TextArray& astrParams, const BoolArray& abDBParams) override;
  bool AddMessageResult(std::int16_t nJob, std::int32_t& nMsgHandle) override;
  std::int32_t AddDialog(const TimeStampPtr& objTime, std::int32_t nMsgHandle, std::int32_t nMessageType,
                         std::int32_t nMessage, TextView strDBModule, TextView strDBCause, TextView strDBMessage,
                         const TextArray& astrParams, const BoolArray& abDBParams, const TextArray& astrAnswers,
                         const BoolArray& abDBAnswers) override;
  bool AddDialogResult(std::int16_t nJob, std::int32_t& nMsgHandle) override;
  std::int32_t DelMessage(std::int32_t nMsgHandle) override;
  bool DelMessageResult(std::int16_t nJob) override;
  bool CancelJob(std::int16_t nJob) override;
  bool GetJobError(std::int16_t nJob, TimeStampPtr& objTime, std::int32_t& nMsgHandle, std::int32_t& nMessageType,
                   std::int32_t& nMessage, Text& strDBModule, Text& strDBCause, Text& strDBMessage,
                   TextArray& astrParams, BoolArray& abDBParams) override;
  bool GetQuitInfo(std::int16_t nJob, std::int32_t& nMsgHandle) override;
  bool GetDialogAnswer(std::int16_t nJob, std::int32_t& nMsgHandle, std::int16_t& nAnswer) override;
  void QueryDialog(std::int16_t nJob, const TimeStampPtr& objTime, std::int32_t nMsgHandle, std::int32_t nMessageType,
                   std::int32_t nMessage, TextView strDBModule, TextView strDBCause, TextView strDBMessage,
                   const TextArray& astrParams, const BoolArray& abDBParams, const TextArray& astrAnswers,
                   const BoolArray& abDBAnswers) override;
  void AnswerSyncDialog(std::int16_t nSyncJob, std::int32_t nReserved, std::int16_t& nAnswer) override;
  void ConfirmJob(std::int16_t nJob, std::int16_t& nValue, Text& strValue) override;

 private:
  // Records the call and applies a fault on demand: throws for Throw, and
  // returns true when the call is to be refused.
  bool Enter(DispId id, TextView arguments);
  // A read or watch reply, taken at the cell also when a fault strikes.
  bool TakeValueOnce(DispId id, std::int16_t nJob, Text& strValue);
  void DeliverEvent(std::int16_t job, std::int32_t code);

  std::shared_ptr<VirtualCell> cell_;
  std::shared_ptr<ControlBehaviour> behaviour_;
  std::shared_ptr<bool> alive_;  // lets the cell's event target outlive the control safely
  bool connected_ = false;
  Text appTitle_;
  std::int32_t connectMode_ = 0;
  CellMessage lastQuery_;
};

// The host's message pump over the virtual cell: delivers the cell's queued
// events (and the scripted operator's actions) in order.
class VirtualMessagePump : public IMessagePump {
 public:
  // A pump over the cell's queue; throws ObjectRequired without a cell.
  explicit VirtualMessagePump(std::shared_ptr<VirtualCell> cell);

  // Delivers what is pending at the call; what deliveries queue meanwhile
  // waits. Nothing while the cell holds its events back. A delivery that
  // throws is counted (FailedDeliveries, LastFailure) and the next one runs.
  void ProcessPendingMessages() override;
  // Pumps until nothing is pending (or held) or limit deliveries ran;
  // returns how many ran.
  std::size_t RunUntilIdle(std::size_t limit = 1000000);
  // Number of events and operator actions waiting.
  std::size_t Pending() const { return cell_->PendingEvents(); }
  // Number of deliveries that threw, and the message of the last one.
  std::size_t FailedDeliveries() const noexcept { return failed_; }
  const Text& LastFailure() const noexcept { return lastFailure_; }

 private:
  bool DeliverOne();

  std::shared_ptr<VirtualCell> cell_;
  std::size_t failed_ = 0;
  Text lastFailure_;
};

// The virtual cell as installed for the process: the cell, the pump the
// channel runs, and the faults and journal shared by every control the
// channel makes (a new one each time it is loaded).
struct VirtualCellInstallation {
  std::shared_ptr<VirtualCell> cell;
  std::shared_ptr<VirtualMessagePump> pump;
  std::shared_ptr<ControlBehaviour> behaviour;
  // The control the channel made last; null before the channel's first use.
  std::shared_ptr<VirtualControl> Control() const { return control.lock(); }
  std::weak_ptr<VirtualControl> control;
};

// Makes the channel use a virtual control over cell (a new preloaded cell
// when none is given) and the virtual pump, and unloads a channel that was
// already loaded so that the next command connects to this cell.
std::shared_ptr<VirtualCellInstallation> InstallVirtualCell(std::shared_ptr<VirtualCell> cell = nullptr);
// Unloads the channel and leaves the library without a control and a pump.
void UninstallVirtualCell();

}  // namespace OrvaForm
