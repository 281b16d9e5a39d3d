/*
 * Holds the state behind the pendant's page and turns its requests into work on one cell. An
 * action goes through Perform() and Run(), which names a source in source_, does the work in the
 * editor, operator or robot part and files the cell's new messages in the journal under that
 * source. Pump() runs between requests, lets the parts catch up and returns the events whose
 * content changed. No locks are taken here although the actions and Pump() share source_, journal_
 * and the journal mark, so calls must come one at a time, as SessionThread arranges.
 */
#include "PendantSession.h"

#include <ctime>

#include "OrvaForm/CMsgData.h"

#include "PendantCell.h"
#include "PendantEditor.h"
#include "PendantOperator.h"
#include "PendantPackages.h"
#include "PendantRobot.h"
#include "SessionActions.h"

namespace orvaform_pendant {

namespace {

// The most journal entries kept; older ones leave the page's list.
constexpr std::size_t kJournalLength = 500;
// How often the files on disk are looked at.
constexpr auto kFileLookInterval = std::chrono::milliseconds(250);

std::string NowText() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The remainder within the second: 1234007 ms since the epoch gives 7, printed as ".007".
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
#if defined(_WIN32)
  // The Windows function takes the result first, the POSIX one takes it last.
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char text[40];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  char withMs[48];
  std::snprintf(withMs, sizeof withMs, "%s.%03d", text, static_cast<int>(ms));
  return withMs;
}

// Types without a case of their own appear as "info", so the page gets a kind for unknown types
// too.
const char* KindOf(std::int32_t type) {
  switch (type) {
    case OrvaForm::eMessageTypeQuitt: return "quit";
    case OrvaForm::eMessageTypeState: return "state";
    case OrvaForm::eMessageTypeDialog: return "dialog";
    default: return "info";
  }
}

}  // namespace

// The cell comes first and the packages second because the later parts are built on references to
// them. The pump before Mark() puts the messages of start-up behind the mark, so the journal
// begins with what follows.
PendantSession::PendantSession(const PendantOptions& options) {
  cell_ = std::make_unique<PendantCell>(options);
  packages_ = std::make_unique<PendantPackages>(*cell_);
  editor_ = std::make_unique<PendantEditor>(*cell_, *packages_);
  operator_ = std::make_unique<PendantOperator>(*cell_, *packages_);
  robot_ = std::make_unique<PendantRobot>(*cell_);
  cell_->Workbench().Pump();
  journalMark_ = cell_->Workbench().Mark();
  if (!options.record.empty()) {
    // std::function needs a copyable callable, hence a shared pointer; the lambda's copy keeps the
    // recorder alive as long as the callback exists.
    auto recorder = std::make_shared<SessionRecorder>(options.record);
    Record([recorder](const RecordedAction& action) { recorder->Write(action); });
  }
}

PendantSession::~PendantSession() {
  // The commands and keys go before the cell they talk to.
  robot_.reset();
  // The operator and the editor were given packages_, so both go before it.
  operator_.reset();
  editor_.reset();
  packages_.reset();
  cell_.reset();
}

const std::filesystem::path& PendantSession::ProgramRoot() const { return cell_->Root(); }

// Collects once before the switch of source and once after the work, also when the work throws, so
// that messages raised ahead of an error are kept. source_ stays set afterwards: what later pumps
// bring is filed under the last action.
Json PendantSession::Run(std::string source, const std::function<Json()>& work) {
  CollectJournal();  // what came before belongs to the source before
  source_ = std::move(source);
  try {
    Json answer = work();
    CollectJournal();
    return answer;
  } catch (...) {
    CollectJournal();
    throw;
  }
}

Json PendantSession::Program(const std::string& program) {
  return Perform("program", {{"program", program}}, [&]() -> Json {
    // Drawing the display lines reads every command with its form.
    return Run("program " + program, [&] { return editor_->Program(program); });
  });
}
Json PendantSession::OpenForm(const Json& request) {
  return Perform("form/open", request, [&]() -> Json {
    return Run("form", [&] {
      Json view = editor_->OpenForm(request);
      // The key is known only once the form is open. Setting it here is still in time for the
      // collection at the end of Run(); if opening throws, the messages stay under plain "form".
      source_ = "form " + editor_->OpenKey();
      return view;
    });
  });
}
Json PendantSession::InsertForm(const Json& request) {
  return Perform("form/insert", request, [&]() -> Json {
    return Run("form", [&] {
      Json view = editor_->InsertForm(request);
      source_ = "form " + editor_->OpenKey();
      return view;
    });
  });
}
Json PendantSession::SetValue(const Json& request) {
  return Perform("form/set", request, [&]() -> Json {
    return Run("form " + editor_->OpenKey(), [&] { return editor_->SetValue(request); });
  });
}
Json PendantSession::Accept(const Json& request) {
  return Perform("form/accept", request, [&]() -> Json {
    // The key is read before the work starts, so the source names the form that was open when the
    // request came.
    return Run("folds of " + editor_->OpenKey(), [&] { return editor_->Accept(request); });
  });
}
Json PendantSession::Cancel(const Json& request) {
  return Perform("form/cancel", request,
                 [&]() -> Json { return Run("form " + editor_->OpenKey(), [&] { return editor_->Cancel(request); }); });
}

Json PendantSession::Acknowledge(const Json& request) {
  // Passing source_ itself keeps the current source, so acknowledging doesn't claim messages of
  // the action before it.
  return Perform("messages/ack", request,
                 [&]() -> Json { return Run(source_, [&] { return operator_->Acknowledge(request); }); });
}
Json PendantSession::AnswerDialog(const Json& request) {
  return Perform("dialogs/answer", request, [&]() -> Json {
    // The messages an answer brings belong to what asked the question.
    std::string source = source_;
    // A handle that is missing, no integer or not known falls back to the current source; the
    // request is still passed on, and judging it is left to the operator part.
    if (request.is_object() && request.contains("handle") && request["handle"].is_number_integer()) {
      const auto asked = dialogSources_.find(request["handle"].get<std::int64_t>());
      // Copied, because Run() collects first and that replaces the whole map.
      if (asked != dialogSources_.end()) source = asked->second;
    }
    return Run(std::move(source), [&] { return operator_->AnswerDialog(request); });
  });
}
Json PendantSession::PressKey(const Json& request) {
  return Perform("keys/press", request, [&]() -> Json {
    // Without a string under "key" the source is just "key " and the request still reaches
    // PressKey().
    const std::string key = request.is_object() && request.contains("key") && request["key"].is_string()
                                ? request["key"].get<std::string>()
                                : std::string();
    return Run("key " + key, [&] { return operator_->PressKey(request); });
  });
}
Json PendantSession::Watch(const Json& request) {
  return Perform("watch", request, [&]() -> Json { return Run("watch", [&] { return operator_->Watch(request); }); });
}
Json PendantSession::Unwatch(const Json& request) {
  return Perform("unwatch", request,
                 [&]() -> Json { return Run("watch", [&] { return operator_->Unwatch(request); }); });
}
Json PendantSession::SetUserMode(const Json& request) {
  return Perform("form/usermode", request, [&]() -> Json {
    return Run("form " + editor_->OpenKey(), [&] { return editor_->SetUserMode(request); });
  });
}

Json PendantSession::Jog(const Json& request) {
  return Perform("robot/jog", request, [&]() -> Json { return Run("jog", [&] { return robot_->Jog(request); }); });
}
Json PendantSession::TouchUp(const Json& request) {
  return Perform("robot/touchup", request, [&]() -> Json {
    return Run("touch-up", [&] {
      Json answer = robot_->TouchUp(request);
      source_ = "touch-up of " + answer.value("point", std::string());
      return answer;
    });
  });
}

// Files each message since the last mark once, under the current source. It must run before
// source_ changes, or messages get the wrong origin.
void PendantSession::CollectJournal() {
  const auto& workbench = cell_->Workbench();
  // Each open dialog remembers what asked it; answered ones are forgotten.
  std::map<std::int64_t, std::string> open;
  for (const auto& item : workbench.Cell().MessageWindow()) {
    if (!item.dialog) continue;
    const auto known = dialogSources_.find(item.handle);
    // A dialog keeps the source it was first seen with. If "program A" raised dialog 7 and a jog
    // follows, 7 still maps to "program A", and its answer runs under that name.
    open[item.handle] = known != dialogSources_.end() ? known->second : source_;
  }
  dialogSources_ = std::move(open);
  const auto messages = workbench.MessagesSince(journalMark_, {source_, 0, 0});
  // Moved before the early return and the loop, so the next call starts after this batch.
  journalMark_ = workbench.Mark();
  if (messages.empty()) return;
  // One time for the batch: it tells when the messages were collected, not when each was raised.
  const std::string now = NowText();
  for (const auto& m : messages) {
    Json parameters = Json::array();
    for (const auto& p : m.parameters) parameters.push_back(OrvaForm::ToUtf8(p));
    // The number keeps counting when old entries are dropped, so an entry's number never shifts.
    journal_.push_back({{"number", ++journaled_},
                        {"time", now},
                        {"source", source_},
                        {"kind", KindOf(m.type)},
                        {"key", OrvaForm::ToUtf8(m.key)},
                        {"module", OrvaForm::ToUtf8(m.module)},
                        {"parameters", std::move(parameters)},
                        {"text", orvaform_cli::OneLine(m.text)}});
  }
  while (journal_.size() > kJournalLength) journal_.pop_front();
}

Json PendantSession::JournalPart() const {
  Json entries = Json::array();
  for (const auto& e : journal_) entries.push_back(e);
  return entries;
}

void PendantSession::FollowFiles() {
  const auto now = std::chrono::steady_clock::now();
  // Pump() comes here every cycle, but the disk is looked at less often: with pumps every 100 ms,
  // a look at 0 is followed by one at 300. The steady clock keeps this independent of changes to
  // the system time.
  if (now - lastLook_ < kFileLookInterval) return;
  lastLook_ = now;
  editor_->FollowDisk();
}

Json PendantSession::State() {
  Json state = editor_->ProgramsPart();
  state["forms"] = packages_->FormsPart();
  state["messages"] = operator_->MessagesPart();
  state["logbook"] = operator_->LogbookPart();
  state["robot"] = robot_->RobotPart();
  state["keys"] = operator_->KeysPart();
  state["watch"] = operator_->WatchPart();
  state["journal"] = JournalPart();
  state["packages"] = packages_->PackagesPart();
  // Null when no form is open; otherwise the full view, whereas the "form" event of Snapshot()
  // carries just the id and key.
  state["form"] = editor_->IsOpen() ? editor_->FormView() : Json();
  state["userMode"] = cell_->Options().userMode;
  return state;
}

// Leaves sent_ alone, so bringing a new page up to date doesn't hide a change from the next
// Pump(). Event names must be unique, since Pump() remembers the last content by name.
std::vector<PendantEvent> PendantSession::Snapshot() {
  std::vector<PendantEvent> events;
  events.push_back({"programs", editor_->ProgramsPart()});
  events.push_back({"messages", operator_->MessagesPart()});
  events.push_back({"logbook", operator_->LogbookPart()});
  events.push_back({"robot", robot_->RobotPart()});
  events.push_back({"keys", operator_->KeysPart()});
  events.push_back({"watch", operator_->WatchPart()});
  events.push_back({"journal", JournalPart()});
  events.push_back({"packages", packages_->PackagesPart()});
  // Which form is open, so that every page knows whether its own still is.
  events.push_back({"form", editor_->IsOpen() ? Json{{"formId", editor_->OpenId()}, {"form", editor_->OpenKey()}}
                                              : Json{{"formId", nullptr},
                                                     {"closedBecause", editor_->EditorPart()["closedBecause"]}}});
  if (robot_->LastTouchUp()) events.push_back({"touchup", *robot_->LastTouchUp()});
  return events;
}

std::vector<PendantEvent> PendantSession::Pump() {
  cell_->Workbench().Pump();
  robot_->FinishTouchUp();
  AfterPackages();
  FollowFiles();
  // Comes after the steps that may raise messages and before Snapshot(), so their entries go out
  // in this same pump.
  CollectJournal();
  std::vector<PendantEvent> changed;
  for (auto& event : Snapshot()) {
    std::string text = event.data.dump();
    // A new name starts with an empty text, which no dumped JSON equals, so the first pump reports
    // every part. Later a part is sent only if its text differs from the last one sent.
    auto& last = sent_[event.name];
    if (last == text) continue;
    last = std::move(text);
    changed.push_back(std::move(event));
  }
  return changed;
}

void PendantSession::AfterPackages() {
  // Read before AfterPump(), so that a change of generation during the next step shows in the
  // comparison and the editor is told a second time.
  const auto generation = packages_->Generation();
  editor_->PackagesChanged(packages_->Set().AfterPump());
  if (packages_->Generation() != generation) editor_->PackagesChanged();
}

}  // namespace orvaform_pendant
