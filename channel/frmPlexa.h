#pragma once
// The channel form: the one object per process through which every command
// reaches the controller.
//
// It hosts the controller-communication control (made by the factory the
// host set, connected on first use), keeps the job table (running commands
// by job number) and the message table (shown acknowledge-type messages and
// dialogs by handle), and hands each job event to the command it belongs
// to. Tables hold the commands, so a command lives while its job runs or its
// message is shown, whoever else drops it.

#include <cstdint>
#include <memory>
#include <vector>

#include "OrvaForm/CMsgData.h"
#include "OrvaForm/KeyedCollection.h"
#include "OrvaForm/PlexaCmd.h"
#include "OrvaForm/PlexaControl.h"

namespace OrvaForm {

class frmPlexa : public Object, public PlexaControlEvents {
 public:
  // Use Instance(); public only for make_shared.
  frmPlexa(PlexaCmdKey, PlexaControlPtr control);
  ~frmPlexa() override;

  // The form, loaded on first use: the control is made and connected
  // ("OrvaForm", "", 768). ControlFailure when no control is installed;
  // a failing Connect passes on and leaves the form unloaded.
  static std::shared_ptr<frmPlexa> Instance();
  // The form when it is loaded, else none; never loads it.
  static std::shared_ptr<frmPlexa> Loaded() noexcept;
  // Drops both tables, disconnects the control and forgets the form.
  static void Unload() noexcept;

  // The hosted control.
  IPlexaControl& Plexa() const noexcept { return *control_; }

  // The six start operations: a new command, its Init with the arguments,
  // and StartCommand when Init took them. They return the command, or none
  // when StartCommand gave false; failures of Init, DoIt and the tables pass on.
  std::shared_ptr<CAsyncAddMessageCmd> StartAsyncAddMessage(const CMsgDataPtr& objMsg);
  std::shared_ptr<CAsyncAddDialogCmd> StartAsyncAddDialog(const CDlgDataPtr& objDlg, std::int16_t nSyncJob);
  std::shared_ptr<CLogAddItemCmd> StartLogAddItem(TextView strSource, TextView strInstance, std::int32_t nMessage,
                                                  std::int16_t nLogLevel, TextView strDBModule, TextView strDBKey,
                                                  TextView strDBShortKey, const Variant& astrParams,
                                                  const Variant& abDBParams, TextView strOptional, ELogClass enLogClass,
                                                  ELogType enLogType);
  std::shared_ptr<CSetVarCmd> StartSetVar(TextView strPath, TextView strVarName, TextView strValue);
  std::shared_ptr<CShowVarCmd> StartShowVar(TextView strPath, TextView strVarName, TextView strOption);
  std::shared_ptr<CSetInfoCmd> StartSetInfo(TextView strPath, TextView strVarName, TextView strOption);

  // Starts the command and registers its job; false for none or when the
  // control gave no job. With more than 100 jobs pending afterwards the
  // host's pump runs once. A job number already registered is DuplicateKey.
  bool StartCommand(const PlexaCmdPtr& cmd);
  // Adds the command to the job table under its JobNr; DuplicateKey when taken.
  void RegisterJob(const PlexaCmdPtr& cmd);
  // Adds the command to the message table under the handle; DuplicateKey when taken.
  void RegisterMessageCmd(const PlexaCmdPtr& cmd, std::int32_t nMsgHandle);
  // Removes the handle's entry; false when there was none. Never fails.
  bool UnregisterMessageCmd(std::int32_t nMsgHandle) noexcept;
  // Fills the record (a new one when none) with the error record of job
  // nJob, whatever the control answers; returns the control's answer.
  bool ReadJobError(std::int16_t nJob, CMsgDataPtr& record);

  // The control's job event.
  void JobEvent(std::int16_t nJob, std::int32_t nCode) override;

  const KeyedCollection<PlexaCmdPtr>& JobTable() const noexcept { return jobs_; }
  const KeyedCollection<PlexaCmdPtr>& MessageTable() const noexcept { return messages_; }
  // Jobs nobody waits for whose cancelling the control refused; asked again
  // at the next job event or started command.
  std::size_t JobsToLetGo() const noexcept { return toLetGo_.size(); }

  Text TypeName() const override { return u"frmPlexa"; }

 private:
  template <class T>
  std::shared_ptr<T> NewCommand();
  template <class T, class... Args>
  std::shared_ptr<T> Start(const Args&... args);

  void OnFinished(std::int16_t nJob);
  void OnFailed(std::int16_t nJob);
  void OnAborted(std::int16_t nJob);
  void OnQuitted(std::int16_t nJob);
  void OnDialogAnswered(std::int16_t nJob);
  void OnSyncDialogRequest(std::int16_t nJob);
  void OnConfirmRequest(std::int16_t nJob);

  PlexaCmdPtr RegisteredJob(std::int16_t nJob) const;
  void RemoveJob(std::int16_t nJob, const PlexaCmdPtr& cmd);
  void LetGo(std::int16_t nJob, int attempt = 1) noexcept;
  void LetGoRefused() noexcept;

  PlexaControlPtr control_;
  KeyedCollection<PlexaCmdPtr> jobs_;
  KeyedCollection<PlexaCmdPtr> messages_;
  struct Refused {
    std::int16_t job;
    int attempts;
  };
  std::vector<Refused> toLetGo_;
};

using frmPlexaPtr = std::shared_ptr<frmPlexa>;

}  // namespace OrvaForm
