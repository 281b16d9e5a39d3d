#include "channel/frmPlexa.h"

#include <string>
#include <utility>
#include <vector>

#include "OrvaForm/Error.h"
#include "OrvaForm/ThreadCheck.h"
#include "channel/ChannelPlatform.h"

namespace OrvaForm {
namespace {

constexpr const char16_t* kAppTitle = u"OrvaForm";
constexpr std::int32_t kConnectMode = 768;
// More jobs than this pending at a start: the host's pump runs once.
constexpr std::int32_t kPumpAbovePendingJobs = 100;

// Runs one statement whose failure the job event skips.
template <class Statement>
void Guarded(Statement&& statement) noexcept {
  try {
    statement();
  } catch (...) {
  }
}

Text KeyOf(std::int32_t number) { return FromAscii(std::to_string(number)); }

// The process-wide form. Unloaded when the process ends, so that the control
// is disconnected then.
struct TheForm {
  std::shared_ptr<frmPlexa> form;
  ~TheForm() { frmPlexa::Unload(); }
};

TheForm& Holder() {
  static TheForm holder;
  return holder;
}

// The channel, its tables and the job event belong to the host's thread: the
// one that first used the channel after it was (re)loaded.
ThreadCheck& HostThread() {
  static ThreadCheck check;
  return check;
}

}  // namespace

frmPlexa::frmPlexa(PlexaCmdKey, PlexaControlPtr control) : control_(std::move(control)) {}

frmPlexa::~frmPlexa() = default;

std::shared_ptr<frmPlexa> frmPlexa::Instance() {
  HostThread().Check("the channel");
  TheForm& holder = Holder();
  if (holder.form) return holder.form;
  auto form = std::make_shared<frmPlexa>(PlexaCmdKey(), channel::MakeControl());
  form->control_->Connect(kAppTitle, u"", kConnectMode);
  form->control_->AdviseJobEvents(std::static_pointer_cast<frmPlexa>(form->shared_from_this()));
  holder.form = form;
  return form;
}

std::shared_ptr<frmPlexa> frmPlexa::Loaded() noexcept { return Holder().form; }

void frmPlexa::Unload() noexcept {
  std::shared_ptr<frmPlexa> form = std::move(Holder().form);
  Holder().form.reset();
  if (!form) {
    HostThread().Release();
    return;
  }
  // Commands that only the tables held end here and withdraw what they show;
  // they still reach the control through the form kept alive meanwhile.
  KeyedCollection<PlexaCmdPtr> jobs = std::move(form->jobs_);
  KeyedCollection<PlexaCmdPtr> messages = std::move(form->messages_);
  form->jobs_.Clear();
  form->messages_.Clear();
  Guarded([&] { jobs.Clear(); });
  Guarded([&] { messages.Clear(); });
  form->control_->UnadviseJobEvents(form.get());
  Guarded([&] { form->control_->Disconnect(); });
  HostThread().Release();
}

void ResetChannel() noexcept { frmPlexa::Unload(); }

template <class T>
std::shared_ptr<T> frmPlexa::NewCommand() {
  auto cmd = std::make_shared<T>(PlexaCmdKey());
  cmd->form_ = std::static_pointer_cast<frmPlexa>(shared_from_this());
  return cmd;
}

template <class T, class... Args>
std::shared_ptr<T> frmPlexa::Start(const Args&... args) {
  auto cmd = NewCommand<T>();
  if (cmd->Init(args...) && !StartCommand(cmd)) return nullptr;
  return cmd;
}

std::shared_ptr<CAsyncAddMessageCmd> frmPlexa::StartAsyncAddMessage(const CMsgDataPtr& objMsg) {
  return Start<CAsyncAddMessageCmd>(objMsg);
}

std::shared_ptr<CAsyncAddDialogCmd> frmPlexa::StartAsyncAddDialog(const CDlgDataPtr& objDlg, std::int16_t nSyncJob) {
  return Start<CAsyncAddDialogCmd>(objDlg, nSyncJob);
}

std::shared_ptr<CLogAddItemCmd> frmPlexa::StartLogAddItem(TextView strSource, TextView strInstance,
                                                          std::int32_t nMessage, std::int16_t nLogLevel,
                                                          TextView strDBModule, TextView strDBKey,
                                                          TextView strDBShortKey, const Variant& astrParams,
                                                          const Variant& abDBParams, TextView strOptional,
                                                          ELogClass enLogClass, ELogType enLogType) {
  return Start<CLogAddItemCmd>(strSource, strInstance, nMessage, nLogLevel, strDBModule, strDBKey, strDBShortKey,
                               astrParams, abDBParams, strOptional, enLogClass, enLogType);
}

std::shared_ptr<CSetVarCmd> frmPlexa::StartSetVar(TextView strPath, TextView strVarName, TextView strValue) {
  return Start<CSetVarCmd>(strPath, strVarName, strValue);
}

std::shared_ptr<CShowVarCmd> frmPlexa::StartShowVar(TextView strPath, TextView strVarName, TextView strOption) {
  return Start<CShowVarCmd>(strPath, strVarName, strOption);
}

std::shared_ptr<CSetInfoCmd> frmPlexa::StartSetInfo(TextView strPath, TextView strVarName, TextView strOption) {
  return Start<CSetInfoCmd>(strPath, strVarName, strOption);
}

bool frmPlexa::StartCommand(const PlexaCmdPtr& cmd) {
  if (!cmd) return false;
  LetGoRefused();
  cmd->DoIt();
  const bool started = cmd->JobNr() > 0;
  if (started) jobs_.Add(cmd, KeyOf(cmd->JobNr()));
  if (jobs_.Count() > kPumpAbovePendingJobs) {
    // Keeps this form alive should an event handler unload the channel.
    auto self = shared_from_this();
    if (auto pump = GetMessagePump()) pump->ProcessPendingMessages();
  }
  return started;
}

void frmPlexa::RegisterJob(const PlexaCmdPtr& cmd) {
  if (!cmd) throw Error(ErrorCode::ObjectRequired, "no command to register");
  jobs_.Add(cmd, KeyOf(cmd->JobNr()));
}

void frmPlexa::RegisterMessageCmd(const PlexaCmdPtr& cmd, std::int32_t nMsgHandle) {
  if (!cmd) throw Error(ErrorCode::ObjectRequired, "no command to register");
  messages_.Add(cmd, KeyOf(nMsgHandle));
}

bool frmPlexa::UnregisterMessageCmd(std::int32_t nMsgHandle) noexcept {
  try {
    const Text key = KeyOf(nMsgHandle);
    if (!messages_.Contains(key)) return false;
    // The entry may hold the command's last reference; it ends after the removal.
    PlexaCmdPtr keep = messages_.Item(key);
    messages_.Remove(key);
    return true;
  } catch (...) {
    return false;
  }
}

bool frmPlexa::ReadJobError(std::int16_t nJob, CMsgDataPtr& record) {
  if (!record) record = Create<CMsgData>();
  TimeStampPtr time;
  std::int32_t handle = 0;
  std::int32_t type = 0;
  std::int32_t number = 0;
  Text module, cause, message;
  TextArray params;
  BoolArray flags;
  const bool read = control_->GetJobError(nJob, time, handle, type, number, module, cause, message, params, flags);
  record->Time(time);
  record->MsgHandle(handle);
  record->MessageType(type);
  record->Message(number);
  record->DBModule(module);
  record->DBCause(cause);
  record->DBMessage(message);
  for (std::int32_t i = 0; i <= params.UBound(); ++i) record->AddParam(params(i), flags(i));
  return read;
}

PlexaCmdPtr frmPlexa::RegisteredJob(std::int16_t nJob) const {
  const PlexaCmdPtr* found = jobs_.TryItem(KeyOf(nJob));
  return found ? *found : nullptr;
}

// Removes the job's entry when it still is this command: an event handler
// run meanwhile may have ended the job and registered another under it.
void frmPlexa::RemoveJob(std::int16_t nJob, const PlexaCmdPtr& cmd) {
  const Text key = KeyOf(nJob);
  const PlexaCmdPtr* found = jobs_.TryItem(key);
  if (found && *found == cmd) jobs_.Remove(key);
}

void frmPlexa::JobEvent(std::int16_t nJob, std::int32_t nCode) {
  // A control that raises its event on its own thread instead of posting it
  // to the pump ends here in a debug build.
  HostThread().Check("the job event of the channel");
  // Keeps this form alive should a command's event handler unload the channel.
  auto self = shared_from_this();
  LetGoRefused();
  switch (nCode) {
    case kJobFinished: OnFinished(nJob); break;
    case kJobFailed: OnFailed(nJob); break;
    case kJobAborted: OnAborted(nJob); break;
    case kJobMessageQuitted: OnQuitted(nJob); break;
    case kJobDialogAnswered: OnDialogAnswered(nJob); break;
    case kJobSyncDialogRequest: OnSyncDialogRequest(nJob); break;
    case kJobConfirmRequest: OnConfirmRequest(nJob); break;
    default: break;
  }
}

void frmPlexa::OnFinished(std::int16_t nJob) {
  PlexaCmdPtr cmd;
  Guarded([&] { cmd = RegisteredJob(nJob); });
  // A command whose Abort the control refused has given up the job but is
  // still registered under it; a watch would stay so for good while its
  // reports pile up at the control. It waits for nothing: the entry goes and
  // the job is cancelled once more.
  if (cmd && cmd->JobNr() != nJob) {
    Guarded([&] { RemoveJob(nJob, cmd); });
    cmd.reset();
  }
  if (!cmd) {
    // A job nobody waits for (its command is gone): the control may let it go.
    LetGo(nJob);
    return;
  }
  Guarded([&] { cmd->GetResult(); });
  // A watch reports every later change under the same job.
  if (dynamic_cast<CSetInfoCmd*>(cmd.get())) return;
  Guarded([&] { RemoveJob(nJob, cmd); });
}

// How often a job nobody waits for is offered to the control for cancelling.
constexpr int kLetGoAttempts = 5;

// A finished job the control was not allowed to cancel would stay at the
// control for good (its number and its result held there): it is asked
// again later, a few times at most, since false may also mean that the
// control has let the job go on its own.
void frmPlexa::LetGo(std::int16_t nJob, int attempt) noexcept {
  bool cancelled = false;
  Guarded([&] { cancelled = control_->CancelJob(nJob); });
  if (cancelled || attempt >= kLetGoAttempts) return;
  Guarded([&] { toLetGo_.push_back({nJob, attempt + 1}); });
}

void frmPlexa::LetGoRefused() noexcept {
  if (toLetGo_.empty() || !control_) return;
  std::vector<Refused> again;
  again.swap(toLetGo_);
  for (const Refused& r : again) {
    // A number handed out again belongs to a command now: not ours to cancel.
    if (RegisteredJob(r.job)) continue;
    LetGo(r.job, r.attempts);
  }
}

void frmPlexa::OnFailed(std::int16_t nJob) {
  auto record = Create<CMsgData>();
  ReadJobError(nJob, record);
  PlexaCmdPtr cmd;
  Guarded([&] { cmd = RegisteredJob(nJob); });
  if (cmd) {
    Guarded([&] { cmd->ErrorMessage(record); });
    Guarded([&] { RemoveJob(nJob, cmd); });
  } else {
    // Nobody waits for it: the operator sees it instead.
    Guarded([&] { StartAsyncAddMessage(record); });
  }
}

void frmPlexa::OnAborted(std::int16_t nJob) {
  PlexaCmdPtr cmd;
  Guarded([&] { cmd = RegisteredJob(nJob); });
  if (cmd) Guarded([&] { RemoveJob(nJob, cmd); });
}

void frmPlexa::OnQuitted(std::int16_t nJob) {
  std::int32_t handle = 0;
  if (!control_->GetQuitInfo(nJob, handle)) return;
  if (handle != 0) {
    std::shared_ptr<CAsyncAddMessageCmd> cmd;
    Guarded([&] {
      if (const PlexaCmdPtr* found = messages_.TryItem(KeyOf(handle)))
        cmd = std::dynamic_pointer_cast<CAsyncAddMessageCmd>(*found);
    });
    if (cmd) Guarded([&] { cmd->Abort(); });
    return;
  }
  // Handle 0: every acknowledge-type message goes. Collected first, since
  // each Abort removes its command from the message table.
  std::vector<std::shared_ptr<CAsyncAddMessageCmd>> quitted;
  Guarded([&] {
    for (const auto& entry : messages_) {
      auto cmd = std::dynamic_pointer_cast<CAsyncAddMessageCmd>(entry.value);
      if (cmd && cmd->Message() && cmd->Message()->MessageType() == eMessageTypeQuitt) quitted.push_back(cmd);
    }
  });
  for (const auto& cmd : quitted) Guarded([&] { cmd->Abort(); });
}

void frmPlexa::OnDialogAnswered(std::int16_t nJob) {
  std::int32_t handle = 0;
  std::int16_t answer = 0;
  if (!control_->GetDialogAnswer(nJob, handle, answer)) return;
  std::shared_ptr<CAsyncAddDialogCmd> cmd;
  Guarded([&] {
    if (const PlexaCmdPtr* found = messages_.TryItem(KeyOf(handle)))
      cmd = std::dynamic_pointer_cast<CAsyncAddDialogCmd>(*found);
  });
  if (cmd) Guarded([&] { cmd->SetAnswer(answer); });
}

void frmPlexa::OnSyncDialogRequest(std::int16_t nJob) {
  auto record = Create<CDlgData>();
  control_->QueryDialog(nJob, record->Time(), record->MsgHandle(), record->MessageType(), record->Message(),
                        record->DBModule(), record->DBCause(), record->DBMessage(), record->ParamsArray(),
                        record->DBParamsArray(), record->AnswersArray(), record->DBAnswersArray());
  StartAsyncAddDialog(record, nJob);
}

void frmPlexa::OnConfirmRequest(std::int16_t nJob) {
  std::int16_t value = 0;
  Text text;
  control_->ConfirmJob(nJob, value, text);
}

}  // namespace OrvaForm
