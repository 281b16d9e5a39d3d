#pragma once
// The controller-communication control and how a host plugs one in.
//
// IPlexaControl is the control that carries every request of the library to
// the robot controller. Each operation is one virtual function; its dispatch
// number, under which the control knows it, stands beside it as a constant
// (kDispSetVar == 18, ...). Outputs that the control fills are references.
// A failing operation throws OrvaForm::Error (normally ControlFailure).
//
// Requests return a job number (1..32767 for a running job; 0 or less when
// the request was refused). When a job changes state the control raises its
// job event: it posts the event to the host's message pump, and the pump
// later calls JobEvent on every connected PlexaControlEvents receiver on the
// host's thread (RaiseJobEvent). Codes: 0 finished, 1 failed (an error record
// is ready, GetJobError), 2 aborted, 50 a message was acknowledged, 70 a
// dialog was answered, 100 a synchronous dialog is requested, 400 a
// confirmation is requested; other codes are ignored. A control that works
// on a thread of its own posts from there (PostedMessageQueue::Post is safe
// from any thread) and never raises the event on that thread.
//
// Plugging in a controller: before the first command, the host tells the
// library how to make its control and which pump delivers the control's
// events. The library creates one channel per process on first use and
// connects the control then ("OrvaForm", "", 768).
//
//   auto pump = std::make_shared<OrvaForm::PostedMessageQueue>();
//   OrvaForm::SetMessagePump(pump);
//   OrvaForm::SetControlFactory([pump] { return std::make_shared<MyControl>(pump); });
//   ...
//   auto cmd = OrvaForm::Create<OrvaForm::CCmdFactory>()->DoShowVar(u"", u"$EX_AX_NUM");
//   pump->RunUntilIdle();                  // the host's loop delivers the events
//
// ResetChannel() unloads the channel (tests use it between cases); the next
// use creates it anew with the settings in force then.

#include <cstdint>
#include <functional>
#include <memory>

#include "OrvaForm/BoundedArray.h"
#include "OrvaForm/Events.h"
#include "OrvaForm/MessagePump.h"
#include "OrvaForm/Text.h"
#include "OrvaForm/TimeStamp.h"

namespace OrvaForm {

// Receiver of the control's job event (its ninth event).
class PlexaControlEvents {
 public:
  virtual ~PlexaControlEvents() = default;
  // Job nJob changed state; nCode as listed above.
  virtual void JobEvent(std::int16_t nJob, std::int32_t nCode) {}
};

// Job event codes.
inline constexpr std::int32_t kJobFinished = 0;
inline constexpr std::int32_t kJobFailed = 1;
inline constexpr std::int32_t kJobAborted = 2;
inline constexpr std::int32_t kJobMessageQuitted = 50;
inline constexpr std::int32_t kJobDialogAnswered = 70;
inline constexpr std::int32_t kJobSyncDialogRequest = 100;
inline constexpr std::int32_t kJobConfirmRequest = 400;

// The controller-communication control: the operations the library calls and the job event.
class IPlexaControl {
 public:
  using DispId = std::int32_t;  // the dispatch number of an operation, as a control that is reached by number knows it

  virtual ~IPlexaControl() = default;

  // Connects receivers of the job event (held weakly, see EventSource).
  void AdviseJobEvents(const std::shared_ptr<PlexaControlEvents>& receiver) { jobEvents_.Connect(receiver); }
  // Disconnects a receiver of the job event.
  void UnadviseJobEvents(const PlexaControlEvents* receiver) { jobEvents_.Disconnect(receiver); }
  // Connects a callable to the job event (see EventSource::On).
  template <class F>
  Connection On(void (PlexaControlEvents::*event)(std::int16_t, std::int32_t), F&& callable) {
    return jobEvents_.On(event, std::forward<F>(callable));
  }
  // Connects a callable until this object is gone (see EventSource::OnUntilGone).
  template <class F>
  void OnUntilGone(void (PlexaControlEvents::*event)(std::int16_t, std::int32_t), F&& callable) {
    jobEvents_.OnUntilGone(event, std::forward<F>(callable));
  }

  // Opens the connection for the application strAppTitle.
  static constexpr DispId kDispConnect = 117;
  virtual void Connect(TextView strAppTitle, TextView strReserved, std::int32_t nMode) = 0;
  // Closes the connection.
  static constexpr DispId kDispDisconnect = 118;
  virtual void Disconnect() = 0;

  // Writes a variable; returns the job number.
  static constexpr DispId kDispSetVar = 18;
  virtual std::int32_t SetVar(TextView strVarName, TextView strValue) = 0;
  // True when the variable of job nJob was written.
  static constexpr DispId kDispSetVarResult = 19;
  virtual bool SetVarResult(std::int16_t nJob) = 0;
  // Writes a variable under a module path; returns the job number.
  static constexpr DispId kDispSetVarPath = 131;
  virtual std::int32_t SetVarPath(TextView strPath, TextView strVarName, TextView strValue) = 0;
  // True when the variable of job nJob was written.
  static constexpr DispId kDispSetVarPathResult = 132;
  virtual bool SetVarPathResult(std::int16_t nJob) = 0;

  // Reads a variable once; returns the job number.
  static constexpr DispId kDispShowVar = 16;
  virtual std::int32_t ShowVar(TextView strVarName, TextView strOption) = 0;
  // Fills strValue with the reply of job nJob; true when it is valid.
  static constexpr DispId kDispShowVarResult = 17;
  virtual bool ShowVarResult(std::int16_t nJob, Text& strValue) = 0;
  // Reads a variable under a module path once; returns the job number.
  static constexpr DispId kDispShowVarPath = 129;
  virtual std::int32_t ShowVarPath(TextView strPath, TextView strVarName, TextView strOption) = 0;
  // As ShowVarResult.
  static constexpr DispId kDispShowVarPathResult = 130;
  virtual bool ShowVarPathResult(std::int16_t nJob, Text& strValue) = 0;

  // Watches a variable: the job reports every later change; returns the job number.
  static constexpr DispId kDispSetInfo = 20;
  virtual std::int32_t SetInfo(TextView strVarName, TextView strOption) = 0;
  // Fills strValue with the latest report of job nJob; true when a value came.
  static constexpr DispId kDispSetInfoResult = 21;
  virtual bool SetInfoResult(std::int16_t nJob, Text& strValue) = 0;
  // Watches a variable under a module path; returns the job number.
  static constexpr DispId kDispSetInfoPath = 283;
  virtual std::int32_t SetInfoPath(TextView strPath, TextView strVarName, TextView strOption) = 0;
  // As SetInfoResult.
  static constexpr DispId kDispSetInfoPathResult = 284;
  virtual bool SetInfoPathResult(std::int16_t nJob, Text& strValue) = 0;

  // Adds a logbook entry; returns the job number.
  static constexpr DispId kDispLogAddItem = 309;
  virtual std::int32_t LogAddItem(TextView strSource, TextView strInstance, std::int32_t nMessage,
                                  std::int16_t nLogLevel, TextView strDBModule, TextView strDBKey,
                                  TextView strDBShortKey, const TextArray& astrParams, const BoolArray& abDBParams,
                                  TextView strOptional, std::int32_t nLogClass, std::int32_t nLogType) = 0;
  // True when the entry of job nJob was added; nValue is the control's own.
  static constexpr DispId kDispLogAddItemResult = 310;
  virtual bool LogAddItemResult(std::int16_t nJob, std::int32_t& nValue) = 0;

  // Shows an operator message; returns the job number.
  static constexpr DispId kDispAddMessage = 335;
  virtual std::int32_t AddMessage(const TimeStampPtr& objTime, std::int32_t nMsgHandle, std::int32_t nMessageType,
                                  std::int32_t nMessage, TextView strDBModule, TextView strDBCause,
                                  TextView strDBMessage, const TextArray& astrParams, const BoolArray& abDBParams) = 0;
  // Fills nMsgHandle with the handle of the message of job nJob; true when it is shown.
  static constexpr DispId kDispAddMessageResult = 336;
  virtual bool AddMessageResult(std::int16_t nJob, std::int32_t& nMsgHandle) = 0;
  // Shows a dialog (a message with answer buttons); returns the job number.
  static constexpr DispId kDispAddDialog = 337;
  virtual std::int32_t AddDialog(const TimeStampPtr& objTime, std::int32_t nMsgHandle, std::int32_t nMessageType,
                                 std::int32_t nMessage, TextView strDBModule, TextView strDBCause,
                                 TextView strDBMessage, const TextArray& astrParams, const BoolArray& abDBParams,
                                 const TextArray& astrAnswers, const BoolArray& abDBAnswers) = 0;
  // Fills nMsgHandle with the handle of the dialog of job nJob; true when it is shown.
  static constexpr DispId kDispAddDialogResult = 338;
  virtual bool AddDialogResult(std::int16_t nJob, std::int32_t& nMsgHandle) = 0;
  // Removes a shown message or dialog; returns the job number.
  static constexpr DispId kDispDelMessage = 339;
  virtual std::int32_t DelMessage(std::int32_t nMsgHandle) = 0;
  // True when the message of removal job nJob was removed.
  static constexpr DispId kDispDelMessageResult = 340;
  virtual bool DelMessageResult(std::int16_t nJob) = 0;

  // Cancels a job; true when it was cancelled.
  static constexpr DispId kDispCancelJob = 95;
  virtual bool CancelJob(std::int16_t nJob) = 0;
  // Reads the error record of failed job nJob into the outputs; true when one was read.
  static constexpr DispId kDispGetJobError = 327;
  virtual bool GetJobError(std::int16_t nJob, TimeStampPtr& objTime, std::int32_t& nMsgHandle,
                           std::int32_t& nMessageType, std::int32_t& nMessage, Text& strDBModule, Text& strDBCause,
                           Text& strDBMessage, TextArray& astrParams, BoolArray& abDBParams) = 0;
  // Fills nMsgHandle with the acknowledged message of job nJob (0: all
  // acknowledge-type messages); true when valid.
  static constexpr DispId kDispGetQuitInfo = 333;
  virtual bool GetQuitInfo(std::int16_t nJob, std::int32_t& nMsgHandle) = 0;
  // Fills the answered dialog's handle and the chosen answer; true when valid.
  static constexpr DispId kDispGetDialogAnswer = 334;
  virtual bool GetDialogAnswer(std::int16_t nJob, std::int32_t& nMsgHandle, std::int16_t& nAnswer) = 0;
  // Asks for the dialog of synchronous job nJob; the values are passed as they are.
  static constexpr DispId kDispQueryDialog = 328;
  virtual void QueryDialog(std::int16_t nJob, const TimeStampPtr& objTime, std::int32_t nMsgHandle,
                           std::int32_t nMessageType, std::int32_t nMessage, TextView strDBModule, TextView strDBCause,
                           TextView strDBMessage, const TextArray& astrParams, const BoolArray& abDBParams,
                           const TextArray& astrAnswers, const BoolArray& abDBAnswers) = 0;
  // Answers the controller's waiting synchronous job with the operator's answer.
  static constexpr DispId kDispAnswerSyncDialog = 329;
  virtual void AnswerSyncDialog(std::int16_t nSyncJob, std::int32_t nReserved, std::int16_t& nAnswer) = 0;
  // Confirms job nJob; the values that come back are the control's own.
  static constexpr DispId kDispConfirmJob = 156;
  virtual void ConfirmJob(std::int16_t nJob, std::int16_t& nValue, Text& strValue) = 0;

 protected:
  // Calls JobEvent on every connected receiver, now. A control calls this
  // from the message it posted to the pump, never inside a request.
  void RaiseJobEvent(std::int16_t nJob, std::int32_t nCode) {
    jobEvents_.Raise(&PlexaControlEvents::JobEvent, nJob, nCode);
  }

 private:
  EventSource<PlexaControlEvents> jobEvents_;
};

using PlexaControlPtr = std::shared_ptr<IPlexaControl>;
using PlexaControlFactory = std::function<PlexaControlPtr()>;  // makes the channel's control

// Sets how the channel makes its control when it is created; an empty
// factory leaves the library without a control (the first command then
// fails with ControlFailure). Takes effect at the next creation.
void SetControlFactory(PlexaControlFactory factory);
// Sets the host's message pump that the channel runs when more than 100
// jobs are pending; none means the channel never pumps itself.
void SetMessagePump(MessagePumpPtr pump);
// The pump set last, or none.
MessagePumpPtr GetMessagePump();

// Unloads the channel: drops its job and message tables (commands that
// nobody else holds end then), disconnects the control and releases it.
// The next use creates the channel anew. Never fails.
void ResetChannel() noexcept;

}  // namespace OrvaForm
