#pragma once
// Controller commands: asynchronous requests to the robot controller, and
// the factory that starts them.
//
// A caller asks the factory for a command; the channel creates, initialises
// and starts it, and holds it while the controller works on it. The answer
// comes back later, when the host's pump delivers the control's job event,
// as an event of the command:
//
//   auto factory = OrvaForm::Create<OrvaForm::CCmdFactory>();
//   auto cmd = factory->DoShowVar(u"", u"$EX_AX_NUM");     // running job
//   Connection answered = cmd->On(&CShowVarCmdEvents::AnswerEvent,
//                                 [](const Text& value) { /* u"2" */ });
//   // or cmd->Connect(receiver), a CShowVarCmdEvents of several events
//   pump->RunUntilIdle();
//
// A Do... operation returns the started command, the unstarted command
// (JobNr 0, never started) when its arguments were refused, or none when the
// control did not start the job. A message or dialog command that nobody
// holds any more (neither its caller nor the channel) withdraws itself: its
// running add job is cancelled, its shown message or dialog removed.
// Commands cannot be created by callers, only through the factory.

#include <cstdint>
#include <memory>

#include "OrvaForm/CMsgData.h"
#include "OrvaForm/Clog.h"
#include "OrvaForm/Events.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/Variant.h"

namespace OrvaForm {

class frmPlexa;
class IPlexaControl;

// Only the channel makes commands.
class PlexaCmdKey {
  PlexaCmdKey() = default;
  friend class frmPlexa;
};

// The interface of all controller commands.
class IPlexaCmd : public Object {
 public:
  // Sends the request to the control and keeps the job number; does nothing
  // while a job runs. Control failures pass on.
  virtual void DoIt() = 0;
  // Fetches the finished job's result from the control (the channel calls it).
  virtual bool GetResult() = 0;
  // Cancels the running job or withdraws the shown message or dialog; true
  // unless the control refused to cancel.
  virtual bool Abort() = 0;
  // The running job's number; 0 when no job runs.
  std::int16_t JobNr() const noexcept { return jobNr_; }
  // The error record of the last failed job; none before.
  const CMsgDataPtr& ErrorMessage() const noexcept { return errorMessage_; }
  // Stores the error record of a failed job (set by the channel); some
  // commands raise their ErrorEvent with it.
  virtual void ErrorMessage(const CMsgDataPtr& objError) { errorMessage_ = objError; }

  // The interface's operations under its own name.
  void IPlexaCmd_DoIt() { DoIt(); }
  bool IPlexaCmd_GetResult() { return GetResult(); }
  bool IPlexaCmd_Abort() { return Abort(); }
  std::int16_t IPlexaCmd_JobNr() const noexcept { return JobNr(); }
  const CMsgDataPtr& IPlexaCmd_ErrorMessage() const noexcept { return ErrorMessage(); }
  void IPlexaCmd_ErrorMessage(const CMsgDataPtr& objError) { ErrorMessage(objError); }

 protected:
  IPlexaCmd() = default;
  // Keeps a job number that the control returned; Overflow outside 16 bits.
  void KeepJob(std::int32_t nJob);
  // Cancels the running job at the control and forgets it; true with no job.
  bool CancelRunningJob();
  // The channel that made this command; ControlFailure once it is unloaded.
  frmPlexa& Form() const;
  // The control of that channel.
  IPlexaControl& Plexa() const;
  // A shared reference to this command, which keeps it alive while it works.
  std::shared_ptr<IPlexaCmd> Self();
  // Enters the job table again for the result of a removal, when the control
  // started one (job number above 0).
  void RegisterRemoval(const std::shared_ptr<IPlexaCmd>& self);

  std::int16_t jobNr_ = 0;        // the running job, 0 when none
  CMsgDataPtr errorMessage_;      // the error record of the last failed job
  std::weak_ptr<frmPlexa> form_;  // the channel that made this command

 private:
  friend class frmPlexa;
};

using PlexaCmdPtr = std::shared_ptr<IPlexaCmd>;

// Events of CSetVarCmd.
class CSetVarCmdEvents {
 public:
  virtual ~CSetVarCmdEvents() = default;
  // The job failed; objError is its error record.
  virtual void ErrorEvent(CMsgDataPtr& objError) {}  // the job failed; objError is its error record
};

// Events of CShowVarCmd.
class CShowVarCmdEvents {
 public:
  virtual ~CShowVarCmdEvents() = default;
  // The variable's value (the reply after its first "=").
  virtual void AnswerEvent(const Text& strValue) {}  // the variable's value (the reply after its first "=")
  virtual void ErrorEvent(CMsgDataPtr& objError) {}  // the job failed; objError is its error record
};

// Events of CSetInfoCmd: one AnswerEvent for every reported change.
class CSetInfoCmdEvents {
 public:
  virtual ~CSetInfoCmdEvents() = default;
  virtual void AnswerEvent(const Text& strValue) {}  // the variable's value (the reply after its first "=")
  virtual void ErrorEvent(CMsgDataPtr& objError) {}  // the job failed; objError is its error record
};

// Events of CAsyncAddMessageCmd.
class CAsyncAddMessageCmdEvents {
 public:
  virtual ~CAsyncAddMessageCmdEvents() = default;
  // The message was acknowledged or withdrawn.
  virtual void AnswerEvent() {}
};

// Events of CAsyncAddDialogCmd.
class CAsyncAddDialogCmdEvents {
 public:
  virtual ~CAsyncAddDialogCmdEvents() = default;
  // The dialog ended: Answer() is the operator's answer, -1 when it was
  // withdrawn without one.
  virtual void AnswerEvent() {}
};

// Writes a controller variable.
class CSetVarCmd : public IPlexaCmd {
 public:
  explicit CSetVarCmd(PlexaCmdKey) {}  // only the channel creates commands
  // Keeps the texts when strVarName is not empty; returns whether it is not.
  bool Init(TextView strPath, TextView strVarName, TextView strValue);
  void DoIt() override;
  bool GetResult() override;
  bool Abort() override;
  using IPlexaCmd::ErrorMessage;
  // Stores the record and raises ErrorEvent.
  void ErrorMessage(const CMsgDataPtr& objError) override;
  const Text& Path() const noexcept { return path_; }        // the module path given to Init, "" for a global variable
  const Text& VarName() const noexcept { return varName_; }  // the variable's name
  const Text& Value() const noexcept { return value_; }      // the value (to write, or the last one received)

  // Connects a receiver of this object's events (held weakly; twice is once).
  void Connect(const std::shared_ptr<CSetVarCmdEvents>& receiver) { events_.Connect(receiver); }
  // Connects a callable to one event (see EventSource::On).
  template <class... Params, class F>
  Connection On(void (CSetVarCmdEvents::*event)(Params...), F&& callable) {
    return events_.On(event, std::forward<F>(callable));
  }
  // Connects a callable until this object is gone (see EventSource::OnUntilGone).
  template <class... Params, class F>
  void OnUntilGone(void (CSetVarCmdEvents::*event)(Params...), F&& callable) {
    events_.OnUntilGone(event, std::forward<F>(callable));
  }
  // Disconnects a receiver; allowed while it is being called.
  void Disconnect(const CSetVarCmdEvents* receiver) { events_.Disconnect(receiver); }
  Text TypeName() const override { return u"CSetVarCmd"; }

 private:
  Text path_, varName_, value_;
  EventSource<CSetVarCmdEvents> events_;
};

// Reads a controller variable once.
class CShowVarCmd : public IPlexaCmd {
 public:
  explicit CShowVarCmd(PlexaCmdKey) {}  // only the channel creates commands
  // Keeps the texts when strVarName is not empty; returns whether it is not.
  bool Init(TextView strPath, TextView strVarName, TextView strOption = {});
  void DoIt() override;
  // Takes the reply, keeps what follows its first "=" and raises
  // AnswerEvent when the control says it is valid; the job ends.
  bool GetResult() override;
  bool Abort() override;
  using IPlexaCmd::ErrorMessage;
  void ErrorMessage(const CMsgDataPtr& objError) override;
  const Text& Path() const noexcept { return path_; }        // the module path given to Init, "" for a global variable
  const Text& VarName() const noexcept { return varName_; }  // the variable's name
  const Text& Opt() const noexcept { return option_; }       // the option given to Init
  // The last value received.
  const Text& Value() const noexcept { return value_; }  // the value (to write, or the last one received)

  // Connects a receiver of this object's events (held weakly; twice is once).
  void Connect(const std::shared_ptr<CShowVarCmdEvents>& receiver) { events_.Connect(receiver); }
  // Connects a callable to one event (see EventSource::On).
  template <class... Params, class F>
  Connection On(void (CShowVarCmdEvents::*event)(Params...), F&& callable) {
    return events_.On(event, std::forward<F>(callable));
  }
  // Connects a callable until this object is gone (see EventSource::OnUntilGone).
  template <class... Params, class F>
  void OnUntilGone(void (CShowVarCmdEvents::*event)(Params...), F&& callable) {
    events_.OnUntilGone(event, std::forward<F>(callable));
  }
  // Disconnects a receiver; allowed while it is being called.
  void Disconnect(const CShowVarCmdEvents* receiver) { events_.Disconnect(receiver); }
  Text TypeName() const override { return u"CShowVarCmd"; }

 private:
  Text path_, varName_, option_, value_;
  EventSource<CShowVarCmdEvents> events_;
};

// Watches a controller variable: every change comes as an AnswerEvent
// under the same job until the command is aborted or its job fails.
class CSetInfoCmd : public IPlexaCmd {
 public:
  explicit CSetInfoCmd(PlexaCmdKey) {}  // only the channel creates commands
  // Keeps the texts when strVarName is not empty; returns whether it is not.
  bool Init(TextView strPath, TextView strVarName, TextView strOption = {});
  void DoIt() override;
  // As CShowVarCmd, but the job keeps running.
  bool GetResult() override;
  bool Abort() override;
  using IPlexaCmd::ErrorMessage;
  void ErrorMessage(const CMsgDataPtr& objError) override;
  const Text& Path() const noexcept { return path_; }        // the module path given to Init, "" for a global variable
  const Text& VarName() const noexcept { return varName_; }  // the variable's name
  const Text& Opt() const noexcept { return option_; }       // the option given to Init
  const Text& Value() const noexcept { return value_; }      // the value (to write, or the last one received)

  // Connects a receiver of this object's events (held weakly; twice is once).
  void Connect(const std::shared_ptr<CSetInfoCmdEvents>& receiver) { events_.Connect(receiver); }
  // Connects a callable to one event (see EventSource::On).
  template <class... Params, class F>
  Connection On(void (CSetInfoCmdEvents::*event)(Params...), F&& callable) {
    return events_.On(event, std::forward<F>(callable));
  }
  // Connects a callable until this object is gone (see EventSource::OnUntilGone).
  template <class... Params, class F>
  void OnUntilGone(void (CSetInfoCmdEvents::*event)(Params...), F&& callable) {
    events_.OnUntilGone(event, std::forward<F>(callable));
  }
  // Disconnects a receiver; allowed while it is being called.
  void Disconnect(const CSetInfoCmdEvents* receiver) { events_.Disconnect(receiver); }
  Text TypeName() const override { return u"CSetInfoCmd"; }

 private:
  Text path_, varName_, option_, value_;
  EventSource<CSetInfoCmdEvents> events_;
};

// Adds an entry to the controller's logbook.
class CLogAddItemCmd : public IPlexaCmd {
 public:
  explicit CLogAddItemCmd(PlexaCmdKey) {}  // only the channel creates commands
  // Keeps the twelve values; returns whether strDBKey is not empty.
  // astrParams and abDBParams are variants holding arrays of texts and
  // booleans (checked when the command is started: TypeMismatch).
  bool Init(TextView strSource, TextView strInstance, std::int32_t nMessage, std::int16_t nLogLevel,
            TextView strDBModule, TextView strDBKey, TextView strDBShortKey, const Variant& astrParams,
            const Variant& abDBParams, TextView strOptional, ELogClass enLogClass, ELogType enLogType);
  void DoIt() override;
  bool GetResult() override;
  bool Abort() override;
  // The control's own value from the result; read by nothing in the library.
  std::int32_t ResultValue() const noexcept { return resultValue_; }

  const Text& Source() const noexcept { return source_; }           // the source given to Init
  const Text& Instance() const noexcept { return instance_; }       // the instance given to Init
  std::int32_t MessageNumber() const noexcept { return message_; }  // the message number
  std::int16_t LogLevel() const noexcept { return logLevel_; }      // the log level
  const Text& DBModule() const noexcept { return dbModule_; }       // the module of the database key
  const Text& DBKey() const noexcept { return dbKey_; }             // the database key of the entry's text
  const Text& DBShortKey() const noexcept { return dbShortKey_; }   // the database key of its short text
  const Variant& Params() const noexcept { return params_; }        // the parameter texts (an array)
  const Variant& DBParams() const noexcept { return dbParams_; }    // which parameters are database keys (an array)
  const Text& Optional() const noexcept { return optional_; }       // the optional text
  ELogClass LogClass() const noexcept { return logClass_; }         // the entry's class
  ELogType LogType() const noexcept { return logType_; }            // the entry's type

  Text TypeName() const override { return u"CLogAddItemCmd"; }

 private:
  Text source_, instance_;
  std::int32_t message_ = 0;
  std::int16_t logLevel_ = 0;
  Text dbModule_, dbKey_, dbShortKey_;
  Variant params_, dbParams_;
  Text optional_;
  ELogClass logClass_ = eLogClassUnknown;
  ELogType logType_ = eLogTypeUnknown;
  std::int32_t resultValue_ = 0;
};

// Shows an operator message.
class CAsyncAddMessageCmd : public IPlexaCmd {
 public:
  explicit CAsyncAddMessageCmd(PlexaCmdKey) {}  // only the channel creates commands
  // Withdraws the message (or cancels its add job) when nobody holds the
  // command any more.
  ~CAsyncAddMessageCmd() override;  // NOLINT(bugprone-exception-escape): what the control throws is caught
  // Keeps the record (shared with the caller); returns whether there is one.
  bool Init(const CMsgDataPtr& objMsg);
  void DoIt() override;
  // Add job: takes the handle; an acknowledge-type message then waits in
  // the channel's message table. Removal job: takes its result.
  bool GetResult() override;
  // Cancels the add job, or removes the shown message and raises AnswerEvent.
  bool Abort() override;
  // The message record.
  const CMsgDataPtr& Message() const noexcept { return msg_; }
  // False once the removal of the message was asked for.
  bool Active() const noexcept { return active_; }

  // Connects a receiver of this object's events (held weakly; twice is once).
  void Connect(const std::shared_ptr<CAsyncAddMessageCmdEvents>& receiver) { events_.Connect(receiver); }
  // Connects a callable to one event (see EventSource::On).
  template <class... Params, class F>
  Connection On(void (CAsyncAddMessageCmdEvents::*event)(Params...), F&& callable) {
    return events_.On(event, std::forward<F>(callable));
  }
  // Connects a callable until this object is gone (see EventSource::OnUntilGone).
  template <class... Params, class F>
  void OnUntilGone(void (CAsyncAddMessageCmdEvents::*event)(Params...), F&& callable) {
    events_.OnUntilGone(event, std::forward<F>(callable));
  }
  // Disconnects a receiver; allowed while it is being called.
  void Disconnect(const CAsyncAddMessageCmdEvents* receiver) { events_.Disconnect(receiver); }
  Text TypeName() const override { return u"CAsyncAddMessageCmd"; }

 private:
  bool Withdraw(bool fromDestructor);

  CMsgDataPtr msg_;
  bool active_ = true;
  EventSource<CAsyncAddMessageCmdEvents> events_;
};

// Shows a dialog and reports the operator's answer.
class CAsyncAddDialogCmd : public IPlexaCmd {
 public:
  explicit CAsyncAddDialogCmd(PlexaCmdKey) {}  // only the channel creates commands
  ~CAsyncAddDialogCmd() override;              // NOLINT(bugprone-exception-escape): as above
  // Keeps the record and the synchronous job the answer goes to (0: the
  // answer is raised as AnswerEvent); returns whether there is a record.
  bool Init(const CDlgDataPtr& objDlg, std::int16_t nSyncJob = 0);
  void DoIt() override;
  bool GetResult() override;
  bool Abort() override;
  // The operator's answer, -1 until one came.
  std::int16_t Answer() const;
  // Takes the operator's answer (the channel calls it): removes the dialog
  // and raises AnswerEvent, or answers the synchronous job. When the removal
  // fails, the failure passes on before anything else happens: the command
  // stays in the message table, as the dialog stays shown, for the next answer.
  void SetAnswer(std::int16_t nAnswer);
  const CDlgDataPtr& Dialog() const noexcept { return dlg_; }  // the dialog record
  std::int16_t SyncJob() const noexcept { return syncJob_; }   // the synchronous job the answer goes to, 0 for none
  bool Active() const noexcept { return active_; }             // false once the removal of the dialog was asked for

  // Connects a receiver of this object's events (held weakly; twice is once).
  void Connect(const std::shared_ptr<CAsyncAddDialogCmdEvents>& receiver) { events_.Connect(receiver); }
  // Connects a callable to one event (see EventSource::On).
  template <class... Params, class F>
  Connection On(void (CAsyncAddDialogCmdEvents::*event)(Params...), F&& callable) {
    return events_.On(event, std::forward<F>(callable));
  }
  // Connects a callable until this object is gone (see EventSource::OnUntilGone).
  template <class... Params, class F>
  void OnUntilGone(void (CAsyncAddDialogCmdEvents::*event)(Params...), F&& callable) {
    events_.OnUntilGone(event, std::forward<F>(callable));
  }
  // Disconnects a receiver; allowed while it is being called.
  void Disconnect(const CAsyncAddDialogCmdEvents* receiver) { events_.Disconnect(receiver); }
  Text TypeName() const override { return u"CAsyncAddDialogCmd"; }

 private:
  bool Withdraw(bool fromDestructor);

  CDlgDataPtr dlg_;
  std::int16_t syncJob_ = 0;
  bool active_ = true;
  EventSource<CAsyncAddDialogCmdEvents> events_;
};

// Starts commands through the channel (creating it on first use).
class CCmdFactory : public Object {
 public:
  // Each Do... returns the started command, the unstarted one (JobNr 0) when
  // the arguments were refused, or none when the control gave no job.
  // Failures of the channel and the control pass on.

  // Shows the message record; refused without a record.
  std::shared_ptr<CAsyncAddMessageCmd> DoAsyncAddMessage(const CMsgDataPtr& objMsg);
  // Shows the dialog record, its answer raised as AnswerEvent; refused without a record.
  std::shared_ptr<CAsyncAddDialogCmd> DoAsyncAddDialog(const CDlgDataPtr& objDlg);
  // Adds a logbook entry; refused with an empty strDBKey.
  std::shared_ptr<CLogAddItemCmd> DoLogAddItem(TextView strSource, TextView strInstance, std::int32_t nMessage,
                                               std::int16_t nLogLevel, TextView strDBModule, TextView strDBKey,
                                               TextView strDBShortKey, const Variant& astrParams,
                                               const Variant& abDBParams, TextView strOptional, ELogClass enLogClass,
                                               ELogType enLogType);
  // Writes a variable (under strPath when not empty); refused with an empty name.
  std::shared_ptr<CSetVarCmd> DoSetVar(TextView strPath, TextView strVarName, TextView strValue);
  // Reads a variable once; refused with an empty name.
  std::shared_ptr<CShowVarCmd> DoShowVar(TextView strPath, TextView strVarName, TextView strOption = {});
  // Watches a variable; refused with an empty name.
  std::shared_ptr<CSetInfoCmd> DoSetInfo(TextView strPath, TextView strVarName, TextView strOption);
  // Fills objMsgData (a new record when none) with the controller's error
  // record of job nJob; returns the control's answer.
  bool GetSyncAddMessage(std::int16_t nJob, CMsgDataPtr& objMsgData);

  Text TypeName() const override { return u"CCmdFactory"; }
};

}  // namespace OrvaForm
