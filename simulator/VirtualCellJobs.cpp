// The virtual cell's jobs, their results and the queue of events.
#include "simulator/VirtualCell.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "OrvaForm/Error.h"
#include "OrvaForm/MessageDatabase.h"
#include "OrvaForm/Variant.h"
#include "simulator/VirtualCellText.h"

namespace OrvaForm {

using cell_text::kKeySeparator;
using cell_text::Number;
using cell_text::Upper;

namespace {

// Highest job number handed out, 32767. Numbers cycle from 1 to this value, so 0 is free to mean
// that no job could be created.
constexpr std::int16_t kMaxJob = std::numeric_limits<std::int16_t>::max();

}  // namespace

// ---- jobs -----------------------------------------------------------------

std::int16_t VirtualCell::AllocateJob(JobKind kind) {
  // Returns 0 when every number is taken. The test also guarantees that the search below ends,
  // because a table with fewer than 32767 entries has a free number.
  if (jobs_.size() >= static_cast<std::size_t>(kMaxJob)) return 0;
  while (jobs_.count(nextJob_) != 0)
    nextJob_ = nextJob_ == kMaxJob ? std::int16_t{1} : static_cast<std::int16_t>(nextJob_ + 1);
  const std::int16_t job = nextJob_;
  // Moves on past the number just given, so that a freed number is not reused at once: after job 5
  // the search starts at 6, even when 5 has already been freed, and after 32767 it starts at 1.
  nextJob_ = job == kMaxJob ? std::int16_t{1} : static_cast<std::int16_t>(job + 1);
  Job& j = jobs_[job];
  j.kind = kind;
  // Tells apart two jobs that hold the same number one after the other; DeliverNext compares it
  // after calling the target.
  j.serial = ++serial_;
  // An answer kept from an earlier sync dialog with this number must not be read as the answer of
  // the new job.
  syncAnswers_.erase(job);
  return job;
}

// A job that is over can still be found while events for it are queued, so callers that need a
// live job must test the over flag too.
VirtualCell::Job* VirtualCell::FindJob(std::int16_t job) {
  auto it = jobs_.find(job);
  return it == jobs_.end() ? nullptr : &it->second;
}

const VirtualCell::Job* VirtualCell::FindJob(std::int16_t job) const {
  auto it = jobs_.find(job);
  return it == jobs_.end() ? nullptr : &it->second;
}

// Queues an event and counts it on its job, which keeps the number reserved until the event is
// delivered. An event for an unknown number is queued uncounted, so its delivery does not disturb
// a job that gets the number in the meantime.
void VirtualCell::Raise(std::int16_t job, std::int32_t code) {
  QueueItem item;
  item.job = job;
  item.code = code;
  if (Job* j = FindJob(job)) {
    ++j->queued;
    item.counted = true;
  }
  queue_.push_back(item);
}

// Ends a job without necessarily freeing its number. If the result is taken before the finish
// event is delivered, queued is still 1 and DeliverNext frees the entry later; if it is taken
// inside the target, queued is already 0 and the entry goes at once.
void VirtualCell::EndJob(std::int16_t job) {
  if (Job* j = FindJob(job)) {
    j->over = true;
    FreeIfDone(job);
  }
}

void VirtualCell::FreeIfDone(std::int16_t job) {
  auto it = jobs_.find(job);
  if (it != jobs_.end() && it->second.over && it->second.queued == 0) jobs_.erase(it);
}

// A finished or failed job still counts as running until its result or error is taken or it is
// cancelled.
bool VirtualCell::IsJobRunning(std::int16_t job) const {
  const Job* j = FindJob(job);
  return j && !j->over;
}

std::size_t VirtualCell::WatchCount() const {
  return static_cast<std::size_t>(std::count_if(jobs_.begin(), jobs_.end(), [](const auto& entry) {
    return entry.second.kind == JobKind::Watch && !entry.second.over;
  }));
}

// The assignment is carried out before the number is returned; just the event waits in the queue.
// A failed job has finished unset, so TakeSetVarResult refuses it and TakeJobError has to end it.
std::int16_t VirtualCell::StartSetVar(TextView module, TextView name, TextView value) {
  const std::int16_t job = AllocateJob(JobKind::SetVar);
  if (job == 0) return 0;
  auto error = Assign(module, name, value);
  Job& j = jobs_[job];
  j.module = module;
  j.name = name;
  if (error) {
    j.error = std::move(error);
    j.failed = true;
    Raise(job, kJobFailed);
  } else {
    j.written = true;
    j.finished = true;
    Raise(job, kJobFinished);
  }
  return job;
}

std::int16_t VirtualCell::StartShowVar(TextView module, TextView name, TextView option) {
  const std::int16_t job = AllocateJob(JobKind::ShowVar);
  if (job == 0) return 0;
  Evaluation e = Evaluate(module, name);
  Job& j = jobs_[job];
  j.module = module;
  j.name = name;
  if (e.ok) {
    // The value is handed out as one text with the name in front, such as "N=5".
    j.values.push_back(e.name + u"=" + e.value);
    j.finished = true;
    Raise(job, kJobFinished);
  } else {
    j.error = std::move(e.error);
    j.failed = true;
    Raise(job, kJobFailed);
  }
  return job;
}

std::int16_t VirtualCell::StartWatch(TextView module, TextView name, TextView option) {
  const std::int16_t job = AllocateJob(JobKind::Watch);
  if (job == 0) return 0;
  Job& j = jobs_[job];
  j.module = module;
  j.name = name;
  // An injected fault leaves v null, so the watch fails below whatever the evaluation gives.
  const Variable* v = InjectedFault(name) ? nullptr : Resolve(module, name);
  Evaluation e = Evaluate(module, name);
  if (!v || !e.ok) {
    // An expression can evaluate well without naming a variable. There is no evaluation error to
    // pass on then, so one is built from the name.
    j.error = e.ok ? CellError(u"VarUnknown", {TrimBlanks(name)}) : std::move(e.error);
    j.failed = true;
    Raise(job, kJobFailed);
    return job;
  }
  // The key comes from the declaration that was found, not from the module and name as the caller
  // wrote them.
  j.variableKey = VariableKey(v->decl.module, v->decl.name);
  // The current value is the first entry, so TakeValue has something to return before the variable
  // changes.
  j.values.push_back(e.name + u"=" + e.value);
  j.finished = true;
  Raise(job, kJobFinished);
  return job;
}

std::int16_t VirtualCell::StartLogAddItem(LogEntry entry) {
  const std::int16_t job = AllocateJob(JobKind::LogAddItem);
  if (job == 0) return 0;
  // Numbers count on even when the logbook keeps no entries or has dropped old ones.
  entry.number = ++logbookWritten_;
  CellMessage m;
  m.module = entry.module;
  m.key = entry.key;
  m.params = entry.params;
  m.dbParams = entry.dbParams;
  // The text is fixed when the entry is written; texts added later do not change it.
  entry.text = FormatText(m);
  Job& j = jobs_[job];
  j.number = entry.number;
  j.finished = true;
  // Makes room before adding: with a limit of 3 and 3 entries, one is dropped. A limit of 0 must
  // skip this block, since the loop condition would hold even for an empty list.
  if (logbookLimit_ > 0) {
    while (logbook_.size() >= logbookLimit_) logbook_.pop_front();
    logbook_.push_back(std::move(entry));
  }
  Raise(job, kJobFinished);
  return job;
}

std::int16_t VirtualCell::StartAddMessage(CellMessage message, bool dialog) {
  const std::int16_t job = AllocateJob(dialog ? JobKind::AddDialog : JobKind::AddMessage);
  if (job == 0) return 0;
  WindowItem item;
  item.handle = AllocateHandle();
  item.dialog = dialog;
  // Must come before the message is moved into the item.
  item.text = FormatText(message);
  item.message = std::move(message);
  Job& j = jobs_[job];
  j.number = item.handle;
  j.finished = true;
  ++shownCount_;
  if (historyLimit_ > 0) {
    while (history_.size() >= historyLimit_) history_.pop_front();
    history_.push_back(item);
  }
  auto [it, inserted] = window_.emplace(item.handle, std::move(item));
  Raise(job, kJobFinished);
  // Comes after the finish event, so the operator's reaction is queued behind it and the client
  // can learn the handle first. The item has been moved from, hence the reference into the window.
  ApplyOperatorRules(it->second);
  return job;
}

std::int16_t VirtualCell::StartDelMessage(std::int32_t handle) {
  const std::int16_t job = AllocateJob(JobKind::DelMessage);
  if (job == 0) return 0;
  Job& j = jobs_[job];
  j.number = handle;
  // The job finishes whether or not the handle was shown; TakeDelResult reports which it was.
  j.written = window_.erase(handle) != 0;
  j.finished = true;
  Raise(job, kJobFinished);
  return job;
}

bool VirtualCell::TakeSetVarResult(std::int16_t job) {
  Job* j = FindJob(job);
  if (!j || j->over || j->kind != JobKind::SetVar || !j->finished) return false;
  // Copied first because EndJob may erase the entry that j points to.
  const bool written = j->written;
  EndJob(job);
  return written;
}

bool VirtualCell::TakeValue(std::int16_t job, Text& value) {
  value.clear();
  Job* j = FindJob(job);
  if (!j || j->over || (j->kind != JobKind::ShowVar && j->kind != JobKind::Watch) || j->values.empty()) return false;
  value = std::move(j->values.front());
  j->values.pop_front();
  // A ShowVar job ends with its single value, while a watch stays alive and gives its values
  // oldest first, one for each call.
  if (j->kind == JobKind::ShowVar) EndJob(job);
  return true;
}

bool VirtualCell::TakeLogResult(std::int16_t job, std::int32_t& entryNumber) {
  Job* j = FindJob(job);
  if (!j || j->over || j->kind != JobKind::LogAddItem || !j->finished) return false;
  entryNumber = j->number;
  EndJob(job);
  return true;
}

bool VirtualCell::TakeAddResult(std::int16_t job, std::int32_t& handle) {
  Job* j = FindJob(job);
  if (!j || j->over || (j->kind != JobKind::AddMessage && j->kind != JobKind::AddDialog) || !j->finished) return false;
  handle = j->number;
  EndJob(job);
  return true;
}

bool VirtualCell::TakeDelResult(std::int16_t job) {
  Job* j = FindJob(job);
  if (!j || j->over || j->kind != JobKind::DelMessage || !j->finished) return false;
  const bool removed = j->written;
  EndJob(job);
  return removed;
}

bool VirtualCell::TakeJobError(std::int16_t job, CellMessage& error) {
  error = CellMessage{};
  Job* j = FindJob(job);
  if (!j || j->over || !j->failed || !j->error) return false;
  error = std::move(*j->error);
  j->error.reset();
  EndJob(job);
  return true;
}

bool VirtualCell::TakeQuitInfo(std::int16_t job, std::int32_t& handle) {
  Job* j = FindJob(job);
  if (!j || j->over || j->kind != JobKind::QuitNotice) return false;
  handle = j->number;
  EndJob(job);
  return true;
}

bool VirtualCell::TakeDialogAnswer(std::int16_t job, std::int32_t& handle, std::int16_t& answer) {
  Job* j = FindJob(job);
  if (!j || j->over || j->kind != JobKind::AnswerNotice) return false;
  handle = j->number;
  answer = j->answer;
  EndJob(job);
  return true;
}

bool VirtualCell::QuerySyncDialog(std::int16_t job) {
  const Job* j = FindJob(job);
  return j && !j->over && j->kind == JobKind::SyncDialog;
}

bool VirtualCell::AnswerSyncDialog(std::int16_t job, std::int16_t answer) {
  Job* j = FindJob(job);
  if (!j || j->over || j->kind != JobKind::SyncDialog) return false;
  // The answer stays readable until the number is handed out again.
  syncAnswers_[job] = answer;
  EndJob(job);
  return true;
}

bool VirtualCell::ConfirmJob(std::int16_t job) {
  Job* j = FindJob(job);
  if (!j || j->over || j->kind != JobKind::Confirm) return false;
  EndJob(job);
  return true;
}

bool VirtualCell::CancelJob(std::int16_t job) {
  Job* j = FindJob(job);
  if (!j || j->over) return false;
  // Cancelling before the result is taken also removes the shown message. After TakeAddResult the
  // job is over, and the call returns false above.
  if (j->kind == JobKind::AddMessage || j->kind == JobKind::AddDialog) window_.erase(j->number);
  // Set directly instead of through EndJob, which could free the entry before the abort event is
  // counted. This way the number stays reserved until that event is delivered.
  j->over = true;
  Raise(job, kJobAborted);
  return true;
}

// ---- events ---------------------------------------------------------------

void VirtualCell::InjectEvent(std::int16_t job, std::int32_t code) { Raise(job, code); }

std::vector<QueuedEvent> VirtualCell::QueuedEvents() const {
  std::vector<QueuedEvent> out;
  for (const QueueItem& item : queue_)
    if (item.kind == QueueItem::Kind::Event) out.push_back({item.job, item.code});
  return out;
}

bool VirtualCell::DeliverNext() {
  if (held_ || queue_.empty()) return false;
  // Copied and removed before anything runs, because the target may start jobs or deliver further
  // events itself.
  const QueueItem item = queue_.front();
  queue_.pop_front();
  // An operator action uses up one call; the notice it may raise is queued and delivered by a
  // later call.
  if (item.kind == QueueItem::Kind::Operator) {
    RunOperatorAction(item);
    return true;
  }
  bool notice = false;
  std::uint64_t serial = 0;
  if (item.counted) {
    if (Job* j = FindJob(item.job)) {
      // Counted down before the target is called, so a result taken inside the target can free the
      // job immediately.
      --j->queued;
      notice = j->kind == JobKind::QuitNotice || j->kind == JobKind::AnswerNotice;
      serial = j->serial;
    }
  }
  // After the delivery, also when the target throws: a notice is read while
  // its event is delivered or never, and a job that is over gives up its number.
  struct AfterDelivery {
    VirtualCell& cell;
    std::int16_t job;
    bool notice;
    std::uint64_t serial;
    // The serial is compared because the target may have freed the job and started another under
    // the same number. For an uncounted event the serial stays 0, so a job found under its number
    // is left alone.
    ~AfterDelivery() {
      const Job* j = cell.FindJob(job);
      if (!j || j->serial != serial) return;  // freed (and perhaps handed out again) meanwhile
      if (notice) cell.EndJob(job);
      else cell.FreeIfDone(job);
    }
  } after{*this, item.job, notice, serial};
  if (target_) target_(item.job, item.code);
  return true;
}

}  // namespace OrvaForm
