// The virtual cell's message window and dialogs, their texts, the scripted
// operator and the logbook.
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

// A flag marks the first item, not an empty result, so that empty items keep their place: "", "b"
// joined with "|" gives "|b".
Text JoinTexts(const TextArray& items, TextView separator) {
  Text out;
  bool first = true;
  for (const Text& t : items) {
    if (!first) out += separator;
    out += t;
    first = false;
  }
  return out;
}

// An empty rule key matches every message; otherwise case is ignored.
bool MatchesKey(TextView ruleKey, TextView key) { return ruleKey.empty() || EqualsNoCase(ruleKey, key); }
}  // namespace

// Lowering the limit drops the oldest items at once, and 0 empties the history. StartAddMessage
// then stores nothing in it.
void VirtualCell::HistoryLimit(std::size_t limit) {
  historyLimit_ = limit;
  while (history_.size() > historyLimit_) history_.pop_front();
}

void VirtualCell::LogbookLimit(std::size_t limit) {
  logbookLimit_ = limit;
  while (logbook_.size() > logbookLimit_) logbook_.pop_front();
}

Text VirtualCell::DescribeLogbook() const {
  Text out;
  for (const LogEntry& e : logbook_)
    out += Number(e.number) + u" class " + Number(e.logClass) + u" type " + Number(e.logType) + u" " + e.module + u" " +
           e.key + u" [" + JoinTexts(e.params, u"|") + u"]: " + e.text + u"\n";
  return out;
}

// ---- message texts --------------------------------------------------------

void VirtualCell::SetTextSource(MessageTextSource source) { textSource_ = std::move(source); }

void VirtualCell::AddMessageText(TextView module, TextView key, TextView text) {
  // Upper-casing both parts makes the lookup independent of case. Adding a text for the same
  // module and key replaces the earlier one.
  catalogue_[Upper(module) + kKeySeparator + Upper(key)] = Text(text);
}

std::optional<Text> VirtualCell::LookupText(TextView module, TextView key) const {
  // Texts added to the cell come first, then the text source, then the message database.
  if (key.empty()) return std::nullopt;
  auto it = catalogue_.find(Upper(module) + kKeySeparator + Upper(key));
  if (it != catalogue_.end()) return it->second;
  try {
    // Once a source is set its answer is final: the database is not asked, even when the source
    // has no text.
    if (textSource_) return textSource_(module, key);
    if (auto database = MessageDatabase()) return database->Lookup(module, key);
  } catch (const std::exception&) {
    // a failing database shows the key instead of a text
  }
  return std::nullopt;
}

Text VirtualCell::FormatText(const CellMessage& message) const {
  // Database-key parameters are translated first, in the message's module.
  TextArray params = message.params;
  // The loop uses the array's own bounds, and dbParams may cover a different range, so each index
  // is checked before it is read. A parameter without a translation stays as it is.
  for (std::int32_t i = params.LBound(); i <= params.UBound(); ++i)
    if (message.dbParams.InBounds(i) && message.dbParams(i))
      if (auto translated = LookupText(message.module, params(i))) params(i) = *translated;
  if (const auto text = LookupText(message.module, message.key)) return FormatMessageText(*text, params);
  // Without a text the key stands in, followed by the parameters if at least one is not empty: key
  // K with "a" and "" gives "K (a, )", while two empty parameters give just "K".
  bool any = false;
  for (const Text& p : params) any = any || !p.empty();
  if (!any) return message.key;
  return message.key + u" (" + JoinTexts(params, u", ") + u")";
}

// ---- message window -------------------------------------------------------

std::vector<WindowItem> VirtualCell::MessageWindow() const {
  std::vector<WindowItem> out;
  out.reserve(window_.size());
  for (const auto& [handle, item] : window_) out.push_back(item);
  return out;
}

// The pointer refers to the item in the window and is valid until that item is removed.
// MessageWindow and ItemsWithKey return copies instead.
const WindowItem* VirtualCell::FindItem(std::int32_t handle) const {
  auto it = window_.find(handle);
  return it == window_.end() ? nullptr : &it->second;
}

std::vector<WindowItem> VirtualCell::ItemsWithKey(TextView key) const {
  std::vector<WindowItem> out;
  for (const auto& [handle, item] : window_)
    if (EqualsNoCase(item.message.key, key)) out.push_back(item);
  return out;
}

Text VirtualCell::DescribeWindow() const {
  Text out;
  for (const auto& [handle, item] : window_) {
    const CellMessage& m = item.message;
    Text kind;
    // Dialogs are told apart by their flag before the message type is looked at, and they alone
    // list their answers below.
    if (item.dialog) kind = u"dialog";
    else if (m.type == eMessageTypeQuitt) kind = u"quitt";
    else if (m.type == eMessageTypeState) kind = u"state";
    else if (m.type == eMessageTypeInfo) kind = u"info";
    else kind = u"type " + Number(m.type);
    out += Number(handle) + u" " + kind + u" " + m.module + u" " + m.key + u" [" + JoinTexts(m.params, u"|") + u"]";
    if (item.dialog) out += u" {" + JoinTexts(m.answers, u"|") + u"}";
    out += u": " + item.text + u"\n";
  }
  return out;
}

std::int32_t VirtualCell::AllocateHandle() {
  // Handles are positive and wrap from the largest value to 1, skipping those still shown. Handle
  // 0 is thus free for the notice of AcknowledgeAll. With 7 and 8 shown and 7 next, the result is
  // 9.
  while (window_.count(nextHandle_) != 0 || nextHandle_ <= 0)
    nextHandle_ = nextHandle_ >= std::numeric_limits<std::int32_t>::max() || nextHandle_ <= 0 ? 1 : nextHandle_ + 1;
  const std::int32_t handle = nextHandle_;
  nextHandle_ = handle == std::numeric_limits<std::int32_t>::max() ? 1 : handle + 1;
  return handle;
}

// Accepts just messages of the quitt type that are not dialogs. The message leaves the window
// before the notice is queued, so it is already gone when the client hears of it.
bool VirtualCell::Acknowledge(std::int32_t handle) {
  auto it = window_.find(handle);
  if (it == window_.end() || it->second.dialog || it->second.message.type != eMessageTypeQuitt) return false;
  window_.erase(it);
  RaiseNotice(JobKind::QuitNotice, kJobMessageQuitted, handle, 0);
  return true;
}

bool VirtualCell::AcknowledgeAll() {
  bool any = false;
  for (auto it = window_.begin(); it != window_.end();) {
    if (!it->second.dialog && it->second.message.type == eMessageTypeQuitt) {
      // Erasing invalidates the iterator, so the loop goes on from the one returned.
      it = window_.erase(it);
      any = true;
    } else {
      ++it;
    }
  }
  // One notice stands for all removed messages; its handle 0 tells the client that no single
  // message is meant.
  if (any) RaiseNotice(JobKind::QuitNotice, kJobMessageQuitted, 0, 0);
  return any;
}

// Because the dialog stays in the window, a second answer to the same handle is accepted as well
// and raises its own notice.
bool VirtualCell::AnswerDialog(std::int32_t handle, std::int16_t answer) {
  auto it = window_.find(handle);
  if (it == window_.end() || !it->second.dialog) return false;
  // The dialog stays shown until the client that showed it removes it.
  RaiseNotice(JobKind::AnswerNotice, kJobDialogAnswered, handle, answer);
  return true;
}

// Starts a job on the cell's side, with its data filled in before the event is queued. Quit and
// answer notices expire with the delivery of their event, whereas sync dialogs and confirmations
// stay open until they are answered or cancelled.
std::int16_t VirtualCell::RaiseNotice(JobKind kind, std::int32_t code, std::int32_t handle, std::int16_t answer) {
  const std::int16_t job = AllocateJob(kind);
  if (job == 0) return 0;
  Job& j = jobs_[job];
  j.number = handle;
  j.answer = answer;
  Raise(job, code);
  return job;
}

std::int16_t VirtualCell::RequestSyncDialog() {
  const std::int16_t job = RaiseNotice(JobKind::SyncDialog, kJobSyncDialogRequest, 0, 0);
  // Has to follow the allocation, which erases the entry for this number. The empty entry marks a
  // request that has no answer yet.
  if (job) syncAnswers_[job] = std::nullopt;
  return job;
}

std::int16_t VirtualCell::RequestConfirmation() { return RaiseNotice(JobKind::Confirm, kJobConfirmRequest, 0, 0); }

// Returns nothing both for an unanswered request and for an unknown number.
std::optional<std::int16_t> VirtualCell::SyncAnswer(std::int16_t job) const {
  auto it = syncAnswers_.find(job);
  return it == syncAnswers_.end() ? std::nullopt : it->second;
}

// ---- scripted operator ----------------------------------------------------

void VirtualCell::AddOperatorRule(OperatorRule rule) {
  rule.key = TrimBlanks(rule.key);
  rules_.push_back(std::move(rule));
}

void VirtualCell::AddOperatorRule(TextView text) {
  std::vector<Text> words;
  Text rest = TrimBlanks(text);
  while (!rest.empty()) {
    // With no further blank the whole rest is the last word. Trimming after each word lets several
    // blanks stand between words.
    const auto end = rest.find(kBlank);
    words.push_back(rest.substr(0, end));
    rest = end == Text::npos ? Text() : TrimBlanks(rest.substr(end + 1));
  }
  auto fail = [&]() -> void {
    throw Error(ErrorCode::ParseError, u"operator rule \"" + Text(text) +
                                           u"\": expected \"acknowledge all|KEY\" or \"answer N to all|KEY\", "
                                           u"optionally followed by \"once\" or \"N times\"");
  };
  auto number = [&](const Text& w, std::int32_t lo, std::int32_t hi) -> std::int32_t {
    try {
      if (!IsNumeric(w)) fail();
      const double d = ParseNumber(w);
      // Fractions and values out of range are refused before the cast, which would be undefined
      // for a double that does not fit.
      if (d != std::floor(d) || d < lo || d > hi) fail();
      return static_cast<std::int32_t>(d);
    } catch (const Error& e) {
      // The failures raised in the block above already carry the full rule message and pass
      // through; an Error with another code is turned into that message.
      if (e.Code() == ErrorCode::ParseError) throw;
      fail();
    }
    return 0;
  };
  OperatorRule rule;
  std::size_t next = 0;
  if (words.size() >= 2 && EqualsNoCase(words[0], u"acknowledge")) {
    rule.action = OperatorRule::Action::Acknowledge;
    rule.key = words[1];
    next = 2;
  } else if (words.size() >= 4 && EqualsNoCase(words[0], u"answer") && EqualsNoCase(words[2], u"to")) {
    rule.action = OperatorRule::Action::Answer;
    rule.answer = static_cast<std::int16_t>(
        number(words[1], std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max()));
    rule.key = words[3];
    next = 4;
  } else {
    fail();
  }
  // Both words become the empty key, which MatchesKey takes as a match for every message.
  if (EqualsNoCase(rule.key, u"all") || EqualsNoCase(rule.key, u"every")) rule.key.clear();
  // Here next is the index just behind the key, and the words left must form a complete count. For
  // "answer 2 to all 3 times" there are 6 words and next is 4, so words[4] gives 3 times. Without
  // a count the rule keeps its default.
  if (next + 1 == words.size() && EqualsNoCase(words[next], u"once")) {
    rule.times = 1;
  } else if (next + 2 == words.size() && EqualsNoCase(words[next + 1], u"times")) {
    rule.times = number(words[next], 1, std::numeric_limits<std::int32_t>::max());
  } else if (next != words.size()) {
    fail();
  }
  AddOperatorRule(std::move(rule));
}

// Actions already queued still run, since they carry their own copy of the action and answer.
void VirtualCell::ClearOperatorRules() { rules_.clear(); }

// The first rule that matches and fits is used, so the order in which rules were added decides. A
// rule for the wrong kind of item is passed over without using up one of its times.
void VirtualCell::ApplyOperatorRules(const WindowItem& item) {
  for (OperatorRule& rule : rules_) {
    if (rule.times == 0 || !MatchesKey(rule.key, item.message.key)) continue;
    const bool fits = rule.action == OperatorRule::Action::Answer
                          ? item.dialog
                          : !item.dialog && item.message.type == eMessageTypeQuitt;
    if (!fits) continue;
    // A negative count is left alone and so means without limit; a positive one counts down to 0,
    // after which the rule is skipped.
    if (rule.times > 0) --rule.times;
    QueueItem action;
    action.kind = QueueItem::Kind::Operator;
    action.handle = item.handle;
    action.action = rule.action;
    action.answer = rule.answer;
    // Queued instead of carried out here, so the reaction takes its turn among the events.
    queue_.push_back(action);
    return;
  }
}

// The item may have been removed since the action was queued. Both calls then return false and
// raise no notice.
void VirtualCell::RunOperatorAction(const QueueItem& item) {
  if (item.action == OperatorRule::Action::Answer) AnswerDialog(item.handle, item.answer);
  else Acknowledge(item.handle);
}

}  // namespace OrvaForm
