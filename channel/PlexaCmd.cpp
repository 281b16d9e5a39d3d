/*
 * Runs the channel's commands, each wrapping asynchronous jobs of the control. Init stores the
 * arguments, DoIt starts the job and keeps its number, and GetResult uses that number to fetch the
 * outcome; a number of 0 means that no job is running. Messages and dialogs live longer than their
 * first job: they stay active until withdrawn or answered, and their removal is a second job under
 * the same job number field. CCmdFactory holds no commands itself and passes its calls to the
 * frmPlexa instance.
 */
#include "OrvaForm/PlexaCmd.h"

#include <limits>
#include <utility>

#include "OrvaForm/Error.h"
#include "channel/frmPlexa.h"

namespace OrvaForm {
namespace {

// A reply "name=value" leaves "value"; everything after the first "=" stays.
void KeepAfterFirstEquals(Text& value) {
  const auto pos = value.find(u'=');
  if (pos != Text::npos) value.erase(0, pos + 1);
}

// Keeps a failed job's error record and raises ErrorEvent with it; the
// receivers get a reference of their own that they may change.
template <class Events>
void StoreAndRaiseError(CMsgDataPtr& stored, EventSource<Events>& events, const CMsgDataPtr& objError) {
  // Stored before the event goes out, so the command already holds the record while the receivers
  // run.
  stored = objError;
  CMsgDataPtr record = objError;
  events.Raise(&Events::ErrorEvent, record);
}

}  // namespace

// ---- IPlexaCmd ------------------------------------------------------------

void IPlexaCmd::KeepJob(std::int32_t nJob) {
  // The control's number is 32-bit but the field is 16-bit: 40000 throws and leaves the old number
  // in place, while a negative number down to -32768 is kept.
  if (nJob < std::numeric_limits<std::int16_t>::min() || nJob > std::numeric_limits<std::int16_t>::max())
    throw Error(ErrorCode::Overflow, "the control returned a job number outside 16 bits");
  jobNr_ = static_cast<std::int16_t>(nJob);
}

// Having nothing to cancel counts as success. The number is cleared even when the control answers
// false, so DoIt can start a new job afterwards.
bool IPlexaCmd::CancelRunningJob() {
  if (jobNr_ == 0) return true;
  const bool cancelled = Plexa().CancelJob(jobNr_);
  jobNr_ = 0;
  return cancelled;
}

// The command holds the form only weakly and so does not keep it loaded. The returned reference
// does not either, because the locked pointer ends with this method.
frmPlexa& IPlexaCmd::Form() const {
  auto form = form_.lock();
  if (!form) throw Error(ErrorCode::ControlFailure, "the channel this command was started on is unloaded");
  return *form;
}

IPlexaControl& IPlexaCmd::Plexa() const { return Form().Plexa(); }

// Only a running removal job (number above 0) has an end that takes the
// command out of the job table again; a refused one is not waited for.
void IPlexaCmd::RegisterRemoval(const std::shared_ptr<IPlexaCmd>& self) {
  if (jobNr_ > 0) Form().RegisterJob(self);
}

// Works only while a shared pointer owns the command, so it cannot be used from a destructor;
// Withdraw has a separate branch for that case.
std::shared_ptr<IPlexaCmd> IPlexaCmd::Self() { return std::static_pointer_cast<IPlexaCmd>(shared_from_this()); }

// ---- CSetVarCmd -----------------------------------------------------------

bool CSetVarCmd::Init(TextView strPath, TextView strVarName, TextView strValue) {
  // An empty name is refused before any field changes, so the values of an earlier Init remain.
  if (strVarName.empty()) return false;
  path_ = Text(strPath);
  varName_ = Text(strVarName);
  value_ = Text(strValue);
  return true;
}

void CSetVarCmd::DoIt() {
  // A second call while a job is running does nothing, which keeps the number of the first job
  // from being overwritten.
  if (jobNr_ != 0) return;
  KeepJob(path_.empty() ? Plexa().SetVar(varName_, value_) : Plexa().SetVarPath(path_, varName_, value_));
}

bool CSetVarCmd::GetResult() {
  // Must choose by path_ just as DoIt did, since each start call has its own result call. Calling
  // Init with another path while the job runs would break that pairing.
  const bool written = path_.empty() ? Plexa().SetVarResult(jobNr_) : Plexa().SetVarPathResult(jobNr_);
  jobNr_ = 0;
  return written;
}

bool CSetVarCmd::Abort() { return CancelRunningJob(); }

void CSetVarCmd::ErrorMessage(const CMsgDataPtr& objError) { StoreAndRaiseError(errorMessage_, events_, objError); }

// ---- CShowVarCmd ----------------------------------------------------------

bool CShowVarCmd::Init(TextView strPath, TextView strVarName, TextView strOption) {
  if (strVarName.empty()) return false;
  path_ = Text(strPath);
  varName_ = Text(strVarName);
  option_ = Text(strOption);
  return true;
}

void CShowVarCmd::DoIt() {
  if (jobNr_ != 0) return;
  KeepJob(path_.empty() ? Plexa().ShowVar(varName_, option_) : Plexa().ShowVarPath(path_, varName_, option_));
}

bool CShowVarCmd::GetResult() {
  const bool valid = path_.empty() ? Plexa().ShowVarResult(jobNr_, value_) : Plexa().ShowVarPathResult(jobNr_, value_);
  // The reply is cut even if it is not valid; validity only decides whether the event is raised.
  KeepAfterFirstEquals(value_);
  if (valid) {
    // Receivers get a copy, so the text they see stays the same even if the command's own value
    // changes during the event.
    const Text value = value_;
    events_.Raise(&CShowVarCmdEvents::AnswerEvent, value);
  }
  // Cleared only after the event, so a DoIt called by a receiver still finds the job number set
  // and returns without starting.
  jobNr_ = 0;
  return valid;
}

bool CShowVarCmd::Abort() { return CancelRunningJob(); }

void CShowVarCmd::ErrorMessage(const CMsgDataPtr& objError) { StoreAndRaiseError(errorMessage_, events_, objError); }

// ---- CSetInfoCmd ----------------------------------------------------------

bool CSetInfoCmd::Init(TextView strPath, TextView strVarName, TextView strOption) {
  if (strVarName.empty()) return false;
  path_ = Text(strPath);
  varName_ = Text(strVarName);
  option_ = Text(strOption);
  return true;
}

void CSetInfoCmd::DoIt() {
  if (jobNr_ != 0) return;
  // An empty path selects the call without a path; GetResult repeats this choice from the same
  // field.
  KeepJob(path_.empty() ? Plexa().SetInfo(varName_, option_) : Plexa().SetInfoPath(path_, varName_, option_));
}

bool CSetInfoCmd::GetResult() {
  const bool valid = path_.empty() ? Plexa().SetInfoResult(jobNr_, value_) : Plexa().SetInfoPathResult(jobNr_, value_);
  KeepAfterFirstEquals(value_);
  if (valid) {
    const Text value = value_;
    events_.Raise(&CSetInfoCmdEvents::AnswerEvent, value);
  }
  return valid;
}

bool CSetInfoCmd::Abort() { return CancelRunningJob(); }

void CSetInfoCmd::ErrorMessage(const CMsgDataPtr& objError) { StoreAndRaiseError(errorMessage_, events_, objError); }

// ---- CLogAddItemCmd -------------------------------------------------------

bool CLogAddItemCmd::Init(TextView strSource, TextView strInstance, std::int32_t nMessage, std::int16_t nLogLevel,
                          TextView strDBModule, TextView strDBKey, TextView strDBShortKey, const Variant& astrParams,
                          const Variant& abDBParams, TextView strOptional, ELogClass enLogClass, ELogType enLogType) {
  source_ = Text(strSource);
  instance_ = Text(strInstance);
  message_ = nMessage;
  logLevel_ = nLogLevel;
  dbModule_ = Text(strDBModule);
  dbKey_ = Text(strDBKey);
  dbShortKey_ = Text(strDBShortKey);
  params_ = astrParams;
  dbParams_ = abDBParams;
  optional_ = Text(strOptional);
  logClass_ = enLogClass;
  logType_ = enLogType;
  // All fields are replaced before this test, so a false result for an empty key does not bring
  // the earlier values back.
  return !dbKey_.empty();
}

void CLogAddItemCmd::DoIt() {
  if (jobNr_ != 0) return;
  // Both arrays are converted before the control is called, so a conversion that throws leaves no
  // job started.
  const TextArray params = params_.ToTextArray();
  const BoolArray flags = VariantToBoolArray(dbParams_);
  KeepJob(Plexa().LogAddItem(source_, instance_, message_, logLevel_, dbModule_, dbKey_, dbShortKey_, params, flags,
                             optional_, logClass_, logType_));
}

bool CLogAddItemCmd::GetResult() {
  const bool added = Plexa().LogAddItemResult(jobNr_, resultValue_);
  jobNr_ = 0;
  return added;
}

bool CLogAddItemCmd::Abort() { return CancelRunningJob(); }

// ---- CAsyncAddMessageCmd --------------------------------------------------

CAsyncAddMessageCmd::~CAsyncAddMessageCmd() { Withdraw(true); }  // NOLINT(bugprone-exception-escape)

// Keeps the caller's record rather than a copy: the handle that GetResult stores later appears in
// that same record. With a null record DoIt does nothing.
bool CAsyncAddMessageCmd::Init(const CMsgDataPtr& objMsg) {
  msg_ = objMsg;
  return msg_ != nullptr;
}

void CAsyncAddMessageCmd::DoIt() {
  if (jobNr_ != 0 || !msg_) return;
  KeepJob(Plexa().AddMessage(msg_->Time(), msg_->MsgHandle(), msg_->MessageType(), msg_->Message(), msg_->DBModule(),
                             msg_->DBCause(), msg_->DBMessage(), msg_->ParamsArray(), msg_->DBParamsArray()));
  // From here on GetResult treats the job as an addition, and Withdraw has something to take back.
  active_ = true;
}

bool CAsyncAddMessageCmd::GetResult() {
  bool ok = false;
  // One job number serves two kinds of job: while active the finished job is the addition,
  // afterwards it is the removal.
  if (active_) {
    std::int32_t handle = 0;
    ok = Plexa().AddMessageResult(jobNr_, handle);
    if (ok) {
      // The handle is what a later DelMessage needs. The command stays active after a successful
      // addition, because the message still has to be withdrawn.
      msg_->MsgHandle(handle);
      // Waits in the message table for the operator's acknowledgement.
      if (msg_->MessageType() == eMessageTypeQuitt) Form().RegisterMessageCmd(Self(), handle);
    }
  } else {
    ok = Plexa().DelMessageResult(jobNr_);
  }
  jobNr_ = 0;
  return ok;
}

bool CAsyncAddMessageCmd::Abort() { return Withdraw(false); }

// Called from the destructor, nobody holds the command any more: it takes
// back what it started without registering again (the removal job then ends
// unknown to the channel, which cancels it) and raises no event.
bool CAsyncAddMessageCmd::Withdraw(bool fromDestructor) {
  if (!active_) return true;
  if (fromDestructor) {
    // An exception leaving a destructor would end the program, so failures of the control are
    // dropped here.
    try {
      auto form = form_.lock();
      if (!form) return true;
      if (jobNr_ != 0) form->Plexa().CancelJob(jobNr_);
      else if (msg_ && msg_->MsgHandle() != 0) form->Plexa().DelMessage(msg_->MsgHandle());
    } catch (...) {
    }
    return true;
  }
  // While the addition is still running it has delivered no handle to delete by, so the job itself
  // is cancelled.
  if (jobNr_ != 0) return CancelRunningJob();
  if (!msg_ || msg_->MsgHandle() == 0) return true;
  auto self = Self();  // leaving the message table may drop the last other reference
  const std::int32_t handle = msg_->MsgHandle();
  // Only messages of this type were entered in the table. If the table does not give the command
  // up, the withdrawal ends here without a removal job or an event.
  if (msg_->MessageType() == eMessageTypeQuitt && !Form().UnregisterMessageCmd(handle)) return true;
  // Cleared before the removal starts, so that GetResult reads the coming job as a removal.
  active_ = false;
  KeepJob(Plexa().DelMessage(handle));
  // Has to follow KeepJob, because registration looks at the number of the removal job.
  RegisterRemoval(self);
  events_.Raise(&CAsyncAddMessageCmdEvents::AnswerEvent);
  return true;
}

// ---- CAsyncAddDialogCmd ---------------------------------------------------

CAsyncAddDialogCmd::~CAsyncAddDialogCmd() { Withdraw(true); }  // NOLINT(bugprone-exception-escape)

// nSyncJob decides how SetAnswer reports: 0 raises AnswerEvent, any other number passes the answer
// to that job in the control.
bool CAsyncAddDialogCmd::Init(const CDlgDataPtr& objDlg, std::int16_t nSyncJob) {
  dlg_ = objDlg;
  syncJob_ = nSyncJob;
  return dlg_ != nullptr;
}

void CAsyncAddDialogCmd::DoIt() {
  if (jobNr_ != 0 || !dlg_) return;
  KeepJob(Plexa().AddDialog(dlg_->Time(), dlg_->MsgHandle(), dlg_->MessageType(), dlg_->Message(), dlg_->DBModule(),
                            dlg_->DBCause(), dlg_->DBMessage(), dlg_->ParamsArray(), dlg_->DBParamsArray(),
                            dlg_->AnswersArray(), dlg_->DBAnswersArray()));
  active_ = true;
}

bool CAsyncAddDialogCmd::GetResult() {
  bool ok = false;
  if (active_) {
    std::int32_t handle = 0;
    ok = Plexa().AddDialogResult(jobNr_, handle);
    if (ok) {
      dlg_->MsgHandle(handle);
      // Unlike messages, dialogs enter the table whatever their type, since each waits for an
      // answer.
      Form().RegisterMessageCmd(Self(), handle);
    }
  } else {
    ok = Plexa().DelMessageResult(jobNr_);
  }
  jobNr_ = 0;
  return ok;
}

bool CAsyncAddDialogCmd::Abort() { return Withdraw(false); }

// Follows the same steps as the message version, except that the table entry is required for every
// type of dialog.
bool CAsyncAddDialogCmd::Withdraw(bool fromDestructor) {
  if (!active_) return true;
  if (fromDestructor) {
    try {
      auto form = form_.lock();
      if (!form) return true;
      if (jobNr_ != 0) form->Plexa().CancelJob(jobNr_);
      else if (dlg_ && dlg_->MsgHandle() != 0) form->Plexa().DelMessage(dlg_->MsgHandle());
    } catch (...) {
    }
    return true;
  }
  if (jobNr_ != 0) return CancelRunningJob();
  if (!dlg_ || dlg_->MsgHandle() == 0) return true;
  auto self = Self();
  const std::int32_t handle = dlg_->MsgHandle();
  if (!Form().UnregisterMessageCmd(handle)) return true;
  active_ = false;
  KeepJob(Plexa().DelMessage(handle));
  RegisterRemoval(self);
  events_.Raise(&CAsyncAddDialogCmdEvents::AnswerEvent);
  return true;
}

// Without a record the result is -1.
std::int16_t CAsyncAddDialogCmd::Answer() const { return dlg_ ? dlg_->Answer() : std::int16_t{-1}; }

// Records the answer, starts the removal of the dialog, leaves the message table and then reports
// the answer by one of two routes. A missing record throws before anything changes.
void CAsyncAddDialogCmd::SetAnswer(std::int16_t nAnswer) {
  if (!dlg_) throw Error(ErrorCode::ObjectRequired, "the dialog command holds no dialog record");
  // Keeps the command alive to the end of this method, as leaving the message table may drop the
  // last other reference.
  auto self = Self();
  const std::int32_t handle = dlg_->MsgHandle();
  dlg_->Answer(nAnswer);
  // A removal that fails passes on and leaves the command in the message
  // table, still active: the controller still shows the dialog, and the
  // operator's next answer to it comes here again.
  KeepJob(Plexa().DelMessage(handle));
  // Cleared only once the removal has started, so its result is read with DelMessageResult and a
  // later Abort finds nothing to withdraw.
  active_ = false;
  RegisterRemoval(self);
  Form().UnregisterMessageCmd(handle);
  if (syncJob_ == 0) {
    events_.Raise(&CAsyncAddDialogCmdEvents::AnswerEvent);
  } else {
    std::int16_t answer = nAnswer;
    Plexa().AnswerSyncDialog(syncJob_, 0, answer);
  }
}

// ---- CCmdFactory ----------------------------------------------------------

std::shared_ptr<CAsyncAddMessageCmd> CCmdFactory::DoAsyncAddMessage(const CMsgDataPtr& objMsg) {
  return frmPlexa::Instance()->StartAsyncAddMessage(objMsg);
}

std::shared_ptr<CAsyncAddDialogCmd> CCmdFactory::DoAsyncAddDialog(const CDlgDataPtr& objDlg) {
  return frmPlexa::Instance()->StartAsyncAddDialog(objDlg, 0);
}

std::shared_ptr<CLogAddItemCmd> CCmdFactory::DoLogAddItem(TextView strSource, TextView strInstance,
                                                          std::int32_t nMessage, std::int16_t nLogLevel,
                                                          TextView strDBModule, TextView strDBKey,
                                                          TextView strDBShortKey, const Variant& astrParams,
                                                          const Variant& abDBParams, TextView strOptional,
                                                          ELogClass enLogClass, ELogType enLogType) {
  return frmPlexa::Instance()->StartLogAddItem(strSource, strInstance, nMessage, nLogLevel, strDBModule, strDBKey,
                                               strDBShortKey, astrParams, abDBParams, strOptional, enLogClass,
                                               enLogType);
}

std::shared_ptr<CSetVarCmd> CCmdFactory::DoSetVar(TextView strPath, TextView strVarName, TextView strValue) {
  return frmPlexa::Instance()->StartSetVar(strPath, strVarName, strValue);
}

std::shared_ptr<CShowVarCmd> CCmdFactory::DoShowVar(TextView strPath, TextView strVarName, TextView strOption) {
  return frmPlexa::Instance()->StartShowVar(strPath, strVarName, strOption);
}

std::shared_ptr<CSetInfoCmd> CCmdFactory::DoSetInfo(TextView strPath, TextView strVarName, TextView strOption) {
  return frmPlexa::Instance()->StartSetInfo(strPath, strVarName, strOption);
}

// Starts no job: it passes the number and the caller's record reference to ReadJobError and
// returns its result.
bool CCmdFactory::GetSyncAddMessage(std::int16_t nJob, CMsgDataPtr& objMsgData) {
  return frmPlexa::Instance()->ReadJobError(nJob, objMsgData);
}

}  // namespace OrvaForm
