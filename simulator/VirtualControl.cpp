#include "simulator/VirtualControl.h"

#include <exception>
#include <utility>

#include "OrvaForm/Error.h"

namespace OrvaForm {

namespace {

// Takes 64 bits so that job numbers, handles and levels of any narrower signed type widen without
// loss.
Text Num(std::int64_t n) { return FromAscii(std::to_string(n)); }

Text Quoted(TextView t) { return u"\"" + Text(t) + u"\""; }

// Journal form of a text array: the elements a and b give {a|b}, an empty array gives {}. The
// first flag keeps a bar from being written ahead of the first element.
Text List(const TextArray& a) {
  Text out = u"{";
  bool first = true;
  for (const Text& t : a) {
    if (!first) out += u"|";
    out += t;
    first = false;
  }
  return out + u"}";
}

// Journal form of a flag array, one digit per element: true, false, true gives {101}.
Text Flags(const BoolArray& a) {
  Text out = u"{";
  for (bool b : a) out += b ? u'1' : u'0';
  return out + u"}";
}

// A flag array with an element for each text, missing ones false.
BoolArray FlagsFor(const TextArray& texts, const BoolArray& flags) {
  // The bounds come from the texts, so both arrays can be walked with one index. Texts at 0 to 2
  // with flags true, true at 0 to 1 give true, true, false; flags beyond the last text are
  // dropped.
  BoolArray out(texts.LBound(), texts.UBound());
  // InBounds has to be tested first: the short circuit keeps a missing flag from being read.
  for (std::int32_t i = texts.LBound(); i <= texts.UBound(); ++i) out(i) = flags.InBounds(i) && flags(i);
  return out;
}

CellMessage MessageOf(const TimeStampPtr& time, std::int32_t type, std::int32_t number, TextView module, TextView cause,
                      TextView key, const TextArray& params, const BoolArray& dbParams) {
  CellMessage m;
  m.time = time;
  m.type = type;
  m.number = number;
  m.module = module;
  m.cause = cause;
  m.key = key;
  m.params = params;
  m.dbParams = FlagsFor(params, dbParams);
  return m;
}

}  // namespace

// ---- behaviour --------------------------------------------------------------

void ControlBehaviour::FailOperation(IPlexaControl::DispId id, OperationFault fault, std::int32_t times) {
  if (times == 0) {
    faults_.erase(id);
    return;
  }
  // Replaces an earlier fault for the same id instead of adding to it: asking for 3 failures and
  // then for 1 leaves 1.
  faults_[id] = Fault{fault, times};
}

std::optional<OperationFault> ControlBehaviour::TakeFault(IPlexaControl::DispId id) {
  auto it = faults_.find(id);
  if (it == faults_.end()) return std::nullopt;
  // The kind is copied out because the erase on the next line would invalidate the iterator.
  const OperationFault kind = it->second.kind;
  // Only positive counts run down. With times 2 the first call leaves 1, the second reaches 0 and
  // removes the entry, and the third goes through. A count of -1 is never decremented, so it lasts
  // until it is cleared.
  if (it->second.times > 0 && --it->second.times == 0) faults_.erase(it);
  return kind;
}

void ControlBehaviour::Record(IPlexaControl::DispId id, TextView arguments) {
  // The test for limit 0 is needed: the loop below would otherwise find size 0 >= 0 true and pop
  // from an empty deque.
  if (!recording_ || limit_ == 0) return;
  while (calls_.size() >= limit_) calls_.pop_front();
  calls_.push_back(ControlCall{id, OperationName(id), Text(arguments)});
}

void ControlBehaviour::CallLimit(std::size_t limit) {
  // A lower limit takes effect at once: with 5 calls kept, a limit of 3 drops the 2 oldest.
  limit_ = limit;
  while (calls_.size() > limit_) calls_.pop_front();
}

std::vector<ControlCall> ControlBehaviour::CallsOf(IPlexaControl::DispId id) const {
  // Returns copies, which stay valid when later calls push the originals out of the journal.
  std::vector<ControlCall> out;
  for (const ControlCall& c : calls_)
    if (c.id == id) out.push_back(c);
  return out;
}

// Serves both the journal and the message of a thrown fault, so an operation added to the control
// needs a case here to show up by name in either.
Text ControlBehaviour::OperationName(IPlexaControl::DispId id) {
  using C = IPlexaControl;
  switch (id) {
    case C::kDispConnect: return u"Connect";
    case C::kDispDisconnect: return u"Disconnect";
    case C::kDispSetVar: return u"SetVar";
    case C::kDispSetVarResult: return u"SetVarResult";
    case C::kDispSetVarPath: return u"SetVarPath";
    case C::kDispSetVarPathResult: return u"SetVarPathResult";
    case C::kDispShowVar: return u"ShowVar";
    case C::kDispShowVarResult: return u"ShowVarResult";
    case C::kDispShowVarPath: return u"ShowVarPath";
    case C::kDispShowVarPathResult: return u"ShowVarPathResult";
    case C::kDispSetInfo: return u"SetInfo";
    case C::kDispSetInfoResult: return u"SetInfoResult";
    case C::kDispSetInfoPath: return u"SetInfoPath";
    case C::kDispSetInfoPathResult: return u"SetInfoPathResult";
    case C::kDispLogAddItem: return u"LogAddItem";
    case C::kDispLogAddItemResult: return u"LogAddItemResult";
    case C::kDispAddMessage: return u"AddMessage";
    case C::kDispAddMessageResult: return u"AddMessageResult";
    case C::kDispAddDialog: return u"AddDialog";
    case C::kDispAddDialogResult: return u"AddDialogResult";
    case C::kDispDelMessage: return u"DelMessage";
    case C::kDispDelMessageResult: return u"DelMessageResult";
    case C::kDispCancelJob: return u"CancelJob";
    case C::kDispGetJobError: return u"GetJobError";
    case C::kDispGetQuitInfo: return u"GetQuitInfo";
    case C::kDispGetDialogAnswer: return u"GetDialogAnswer";
    case C::kDispQueryDialog: return u"QueryDialog";
    case C::kDispAnswerSyncDialog: return u"AnswerSyncDialog";
    case C::kDispConfirmJob: return u"ConfirmJob";
    default: return {};
  }
}

// ---- control ----------------------------------------------------------------

VirtualControl::VirtualControl(std::shared_ptr<VirtualCell> cell, std::shared_ptr<ControlBehaviour> behaviour)
    : cell_(std::move(cell)), behaviour_(std::move(behaviour)), alive_(std::make_shared<bool>(true)) {
  if (!cell_) throw Error(ErrorCode::ObjectRequired, "a virtual control needs a cell");
  if (!behaviour_) behaviour_ = std::make_shared<ControlBehaviour>();
  // The cell is shared and may outlive the control, and the destructor does not take the event
  // target back. The target therefore holds a weak reference to the token: once the control is
  // gone the lock fails and the captured this is not touched.
  std::weak_ptr<bool> alive = alive_;
  cell_->SetEventTarget([this, alive](std::int16_t job, std::int32_t code) {
    if (alive.lock()) DeliverEvent(job, code);
  });
}

VirtualControl::~VirtualControl() = default;

// Reached through the event target set in the constructor, so receivers hear of a job when the
// cell delivers, not inside the request that started it.
void VirtualControl::DeliverEvent(std::int16_t job, std::int32_t code) { RaiseJobEvent(job, code); }

bool VirtualControl::Enter(DispId id, TextView arguments) {
  // Recorded before the fault is looked up, so calls that throw or are refused appear in the
  // journal too.
  behaviour_->Record(id, arguments);
  // Uses up one failure, so each operation must come through Enter exactly once per call.
  auto fault = behaviour_->TakeFault(id);
  if (!fault) return false;
  if (*fault == OperationFault::Throw)
    throw Error(ErrorCode::ControlFailure, u"the control failed in " + ControlBehaviour::OperationName(id));
  return true;
}

// A result call reads the job's result at the cell before a fault on
// demand strikes: as on a real control, asking for a result ends the job (a
// watch's only reply), also when the answer never reaches the caller.
// Without that, every failed result call would keep a job number taken for
// good. The caller's value is left as it was on a fault.
bool VirtualControl::TakeValueOnce(DispId id, std::int16_t nJob, Text& strValue) {
  Text value;
  const bool valid = cell_->TakeValue(nJob, value);
  if (Enter(id, Num(nJob))) return false;
  // Without a fault the caller's text is replaced even when valid is false, unlike the handle and
  // entry results below, which are stored only on success.
  strValue = std::move(value);
  return valid;
}

void VirtualControl::Connect(TextView strAppTitle, TextView strReserved, std::int32_t nMode) {
  // A refused Connect changes nothing: the flag, title and mode of an earlier one remain. The
  // reserved text goes to the journal only.
  if (Enter(kDispConnect, Quoted(strAppTitle) + u"; " + Quoted(strReserved) + u"; " + Num(nMode))) return;
  connected_ = true;
  appTitle_ = strAppTitle;
  connectMode_ = nMode;
}

void VirtualControl::Disconnect() {
  if (Enter(kDispDisconnect, u"")) return;
  // Only the flag changes. The title and mode stay readable, and the cell is not told, so this
  // cancels no jobs there.
  connected_ = false;
}

std::int32_t VirtualControl::SetVar(TextView strVarName, TextView strValue) {
  // Requests check for a fault before touching the cell, so a refused one starts no job and
  // returns 0.
  if (Enter(kDispSetVar, Quoted(strVarName) + u"; " + Quoted(strValue))) return 0;
  return cell_->StartSetVar(u"", strVarName, strValue);
}

bool VirtualControl::SetVarResult(std::int16_t nJob) {
  // Collected ahead of Enter for the reason given at TakeValueOnce: the job has to end even if the
  // call then throws or is refused.
  const bool written = cell_->TakeSetVarResult(nJob);
  if (Enter(kDispSetVarResult, Num(nJob))) return false;
  return written;
}

std::int32_t VirtualControl::SetVarPath(TextView strPath, TextView strVarName, TextView strValue) {
  if (Enter(kDispSetVarPath, Quoted(strPath) + u"; " + Quoted(strVarName) + u"; " + Quoted(strValue))) return 0;
  return cell_->StartSetVar(strPath, strVarName, strValue);
}

bool VirtualControl::SetVarPathResult(std::int16_t nJob) {
  const bool written = cell_->TakeSetVarResult(nJob);
  if (Enter(kDispSetVarPathResult, Num(nJob))) return false;
  return written;
}

std::int32_t VirtualControl::ShowVar(TextView strVarName, TextView strOption) {
  if (Enter(kDispShowVar, Quoted(strVarName) + u"; " + Quoted(strOption))) return 0;
  return cell_->StartShowVar(u"", strVarName, strOption);
}

bool VirtualControl::ShowVarResult(std::int16_t nJob, Text& strValue) {
  return TakeValueOnce(kDispShowVarResult, nJob, strValue);
}

std::int32_t VirtualControl::ShowVarPath(TextView strPath, TextView strVarName, TextView strOption) {
  if (Enter(kDispShowVarPath, Quoted(strPath) + u"; " + Quoted(strVarName) + u"; " + Quoted(strOption))) return 0;
  return cell_->StartShowVar(strPath, strVarName, strOption);
}

bool VirtualControl::ShowVarPathResult(std::int16_t nJob, Text& strValue) {
  return TakeValueOnce(kDispShowVarPathResult, nJob, strValue);
}

std::int32_t VirtualControl::SetInfo(TextView strVarName, TextView strOption) {
  if (Enter(kDispSetInfo, Quoted(strVarName) + u"; " + Quoted(strOption))) return 0;
  return cell_->StartWatch(u"", strVarName, strOption);
}

bool VirtualControl::SetInfoResult(std::int16_t nJob, Text& strValue) {
  return TakeValueOnce(kDispSetInfoResult, nJob, strValue);
}

std::int32_t VirtualControl::SetInfoPath(TextView strPath, TextView strVarName, TextView strOption) {
  if (Enter(kDispSetInfoPath, Quoted(strPath) + u"; " + Quoted(strVarName) + u"; " + Quoted(strOption))) return 0;
  return cell_->StartWatch(strPath, strVarName, strOption);
}

bool VirtualControl::SetInfoPathResult(std::int16_t nJob, Text& strValue) {
  return TakeValueOnce(kDispSetInfoPathResult, nJob, strValue);
}

std::int32_t VirtualControl::LogAddItem(TextView strSource, TextView strInstance, std::int32_t nMessage,
                                        std::int16_t nLogLevel, TextView strDBModule, TextView strDBKey,
                                        TextView strDBShortKey, const TextArray& astrParams,
                                        const BoolArray& abDBParams, TextView strOptional, std::int32_t nLogClass,
                                        std::int32_t nLogType) {
  if (Enter(kDispLogAddItem, Quoted(strSource) + u"; " + Quoted(strInstance) + u"; " + Num(nMessage) + u"; " +
                                 Num(nLogLevel) + u"; " + Quoted(strDBModule) + u"; " + Quoted(strDBKey) + u"; " +
                                 Quoted(strDBShortKey) + u"; " + List(astrParams) + u"; " + Flags(abDBParams) + u"; " +
                                 Quoted(strOptional) + u"; " + Num(nLogClass) + u"; " + Num(nLogType)))
    return 0;
  LogEntry e;
  e.source = strSource;
  e.instance = strInstance;
  e.message = nMessage;
  e.level = nLogLevel;
  e.module = strDBModule;
  e.key = strDBKey;
  e.shortKey = strDBShortKey;
  e.params = astrParams;
  e.dbParams = FlagsFor(astrParams, abDBParams);
  e.optional = strOptional;
  e.logClass = nLogClass;
  e.logType = nLogType;
  return cell_->StartLogAddItem(std::move(e));
}

bool VirtualControl::LogAddItemResult(std::int16_t nJob, std::int32_t& nValue) {
  // The local keeps nValue unchanged both on a fault and when the cell reports no entry.
  std::int32_t entry = 0;
  const bool added = cell_->TakeLogResult(nJob, entry);
  if (Enter(kDispLogAddItemResult, Num(nJob))) return false;
  if (added) nValue = entry;
  return added;
}

std::int32_t VirtualControl::AddMessage(const TimeStampPtr& objTime, std::int32_t nMsgHandle, std::int32_t nMessageType,
                                        std::int32_t nMessage, TextView strDBModule, TextView strDBCause,
                                        TextView strDBMessage, const TextArray& astrParams,
                                        const BoolArray& abDBParams) {
  if (Enter(kDispAddMessage, Num(nMsgHandle) + u"; " + Num(nMessageType) + u"; " + Num(nMessage) + u"; " +
                                 Quoted(strDBModule) + u"; " + Quoted(strDBCause) + u"; " + Quoted(strDBMessage) +
                                 u"; " + List(astrParams) + u"; " + Flags(abDBParams)))
    return 0;
  return cell_->StartAddMessage(MessageOf(objTime, nMessageType, nMessage, strDBModule, strDBCause, strDBMessage,
                                          astrParams, abDBParams),
                                false);
}

bool VirtualControl::AddMessageResult(std::int16_t nJob, std::int32_t& nMsgHandle) {
  std::int32_t handle = 0;
  const bool shown = cell_->TakeAddResult(nJob, handle);
  if (Enter(kDispAddMessageResult, Num(nJob))) return false;
  if (shown) nMsgHandle = handle;
  return shown;
}

std::int32_t VirtualControl::AddDialog(const TimeStampPtr& objTime, std::int32_t nMsgHandle, std::int32_t nMessageType,
                                       std::int32_t nMessage, TextView strDBModule, TextView strDBCause,
                                       TextView strDBMessage, const TextArray& astrParams, const BoolArray& abDBParams,
                                       const TextArray& astrAnswers, const BoolArray& abDBAnswers) {
  if (Enter(kDispAddDialog, Num(nMsgHandle) + u"; " + Num(nMessageType) + u"; " + Num(nMessage) + u"; " +
                                Quoted(strDBModule) + u"; " + Quoted(strDBCause) + u"; " + Quoted(strDBMessage) +
                                u"; " + List(astrParams) + u"; " + Flags(abDBParams) + u"; " + List(astrAnswers) +
                                u"; " + Flags(abDBAnswers)))
    return 0;
  CellMessage m = MessageOf(objTime, nMessageType, nMessage, strDBModule, strDBCause, strDBMessage, astrParams,
                            abDBParams);
  m.answers = astrAnswers;
  m.dbAnswers = FlagsFor(astrAnswers, abDBAnswers);
  return cell_->StartAddMessage(std::move(m), true);
}

bool VirtualControl::AddDialogResult(std::int16_t nJob, std::int32_t& nMsgHandle) {
  std::int32_t handle = 0;
  const bool shown = cell_->TakeAddResult(nJob, handle);
  if (Enter(kDispAddDialogResult, Num(nJob))) return false;
  if (shown) nMsgHandle = handle;
  return shown;
}

std::int32_t VirtualControl::DelMessage(std::int32_t nMsgHandle) {
  if (Enter(kDispDelMessage, Num(nMsgHandle))) return 0;
  return cell_->StartDelMessage(nMsgHandle);
}

bool VirtualControl::DelMessageResult(std::int16_t nJob) {
  const bool removed = cell_->TakeDelResult(nJob);
  if (Enter(kDispDelMessageResult, Num(nJob))) return false;
  return removed;
}

bool VirtualControl::CancelJob(std::int16_t nJob) {
  // Here the fault comes first, unlike in the result calls: a refused cancel leaves the job as it
  // was at the cell.
  if (Enter(kDispCancelJob, Num(nJob))) return false;
  return cell_->CancelJob(nJob);
}

bool VirtualControl::GetJobError(std::int16_t nJob, TimeStampPtr& objTime, std::int32_t& nMsgHandle,
                                 std::int32_t& nMessageType, std::int32_t& nMessage, Text& strDBModule,
                                 Text& strDBCause, Text& strDBMessage, TextArray& astrParams, BoolArray& abDBParams) {
  const bool refused = Enter(kDispGetJobError, Num(nJob));
  CellMessage error;
  const bool read = !refused && cell_->TakeJobError(nJob, error);
  objTime = std::dynamic_pointer_cast<TimeStamp>(error.time);
  if (!objTime) objTime = Create<TimeStamp>();
  nMsgHandle = 0;
  nMessageType = error.type;
  nMessage = error.number;
  strDBModule = error.module;
  strDBCause = error.cause;
  strDBMessage = error.key;
  astrParams = error.params;
  abDBParams = FlagsFor(error.params, error.dbParams);
  return read;
}

bool VirtualControl::GetQuitInfo(std::int16_t nJob, std::int32_t& nMsgHandle) {
  // Refused before the cell is asked, so the quit information is not taken and nMsgHandle keeps
  // its value.
  if (Enter(kDispGetQuitInfo, Num(nJob))) return false;
  return cell_->TakeQuitInfo(nJob, nMsgHandle);
}

bool VirtualControl::GetDialogAnswer(std::int16_t nJob, std::int32_t& nMsgHandle, std::int16_t& nAnswer) {
  if (Enter(kDispGetDialogAnswer, Num(nJob))) return false;
  return cell_->TakeDialogAnswer(nJob, nMsgHandle, nAnswer);
}

void VirtualControl::QueryDialog(std::int16_t nJob, const TimeStampPtr& objTime, std::int32_t nMsgHandle,
                                 std::int32_t nMessageType, std::int32_t nMessage, TextView strDBModule,
                                 TextView strDBCause, TextView strDBMessage, const TextArray& astrParams,
                                 const BoolArray& abDBParams, const TextArray& astrAnswers,
                                 const BoolArray& abDBAnswers) {
  if (Enter(kDispQueryDialog, Num(nJob) + u"; " + Num(nMsgHandle) + u"; " + Num(nMessageType) + u"; " + Num(nMessage) +
                                  u"; " + Quoted(strDBModule) + u"; " + Quoted(strDBCause) + u"; " +
                                  Quoted(strDBMessage)))
    return;
  lastQuery_ = MessageOf(objTime, nMessageType, nMessage, strDBModule, strDBCause, strDBMessage, astrParams,
                         abDBParams);
  lastQuery_.answers = astrAnswers;
  lastQuery_.dbAnswers = FlagsFor(astrAnswers, abDBAnswers);
  cell_->QuerySyncDialog(nJob);
}

void VirtualControl::AnswerSyncDialog(std::int16_t nSyncJob, std::int32_t nReserved, std::int16_t& nAnswer) {
  // Written before the cell is called, so the journal holds the nAnswer the caller passed in.
  if (Enter(kDispAnswerSyncDialog, Num(nSyncJob) + u"; " + Num(nReserved) + u"; " + Num(nAnswer))) return;
  cell_->AnswerSyncDialog(nSyncJob, nAnswer);
}

void VirtualControl::ConfirmJob(std::int16_t nJob, std::int16_t& nValue, Text& strValue) {
  if (Enter(kDispConfirmJob, Num(nJob) + u"; " + Num(nValue) + u"; " + Quoted(strValue))) return;
  // nValue goes in as an argument and comes back as 1 or 0. A refusal leaves the caller's number
  // in place, and strValue is only journalled.
  nValue = cell_->ConfirmJob(nJob) ? 1 : 0;
}

// ---- pump -------------------------------------------------------------------

VirtualMessagePump::VirtualMessagePump(std::shared_ptr<VirtualCell> cell) : cell_(std::move(cell)) {
  if (!cell_) throw Error(ErrorCode::ObjectRequired, "a virtual message pump needs a cell");
}

bool VirtualMessagePump::DeliverOne() {
  try {
    return cell_->DeliverNext();
  } catch (const Error& e) {
    ++failed_;
    lastFailure_ = e.Message();
  } catch (const std::exception& e) {
    ++failed_;
    lastFailure_ = FromUtf8(e.what());
  } catch (...) {
    ++failed_;
    lastFailure_ = u"unknown failure";
  }
  return true;  // the failing event was taken off the queue
}

void VirtualMessagePump::ProcessPendingMessages() {
  // The count is taken once, before the first delivery. With 3 events due that each queue another,
  // 3 run and 3 wait for the next call. A false from DeliverOne ends the loop early.
  for (std::size_t due = cell_->PendingEvents(); due > 0 && DeliverOne(); --due) {
  }
}

// Unlike ProcessPendingMessages this also runs what deliveries queue meanwhile, so the limit is
// what stops events that keep causing new ones. Failed deliveries count as run, and a result equal
// to limit can mean that work is still waiting.
std::size_t VirtualMessagePump::RunUntilIdle(std::size_t limit) {
  std::size_t ran = 0;
  while (ran < limit && DeliverOne()) ++ran;
  return ran;
}

}  // namespace OrvaForm
