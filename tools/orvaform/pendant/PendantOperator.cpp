/*
 * Serves the operator's side of the pendant: acknowledging messages, answering dialogs, and
 * keeping a list of watched variables. Requests arrive as JSON, are checked here, and then go to
 * the cell, while key presses and the key list pass straight to the packages. A refused request
 * leaves as a RequestError carrying an HTTP-style status. Starting a watch connects a receiver
 * that writes each answer into the watch's own state, so the watch part reads stored text and does
 * not ask the cell. The message and logbook parts are built from the cell anew on each call.
 */
#include "PendantOperator.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <functional>

#include "OrvaForm/CMsgData.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"

namespace orvaform_pendant {

using OrvaForm::Create;
using OrvaForm::FromUtf8;
using OrvaForm::Text;
using OrvaForm::ToUtf8;

namespace {

// The longest watch list: each entry is a running watch job of the cell.
constexpr std::size_t kMaxWatches = 64;

std::string Utf8(const Text& text) { return ToUtf8(text); }

}  // namespace

// One entry of the watch list. The receiver holds references to value and error, so the entry must
// stay at one address while answers can arrive; it is therefore allocated on its own and the list
// holds only a pointer to it.
struct PendantOperator::WatchState {
  std::string name;
  std::string program;  // whose data file the name is looked up in; "" for the global data
  std::string value;
  std::string error;
  std::shared_ptr<OrvaForm::CSetInfoCmd> command;
  std::shared_ptr<WatchReceiver> receiver;
};

class PendantOperator::WatchReceiver : public OrvaForm::CSetInfoCmdEvents {
 public:
  WatchReceiver(std::string& value, std::string& error, std::function<void()> changed = {})
      : value_(value), error_(error), changed_(std::move(changed)) {}
  void AnswerEvent(const Text& strValue) override {
    value_ = ToUtf8(strValue);
    error_.clear();
    // An empty std::function throws when called, and StartWatch passes no callback, so the test is
    // needed.
    if (changed_) changed_();
  }
  // Only the error text changes here: the last value stays beside it until the next answer
  // replaces the value and clears the error.
  void ErrorEvent(OrvaForm::CMsgDataPtr& objError) override {
    error_ = objError ? ToUtf8(objError->DBMessage()) : "failed";
  }

 private:
  std::string& value_;
  std::string& error_;
  std::function<void()> changed_;
};

PendantOperator::PendantOperator(PendantCell& cell, PendantPackages& packages) : cell_(cell), packages_(packages) {}

PendantOperator::~PendantOperator() {
  // The watches go before the cell they talk to.
  watches_.clear();
}

Json PendantOperator::Acknowledge(const Json& request) {
  const auto handle = NumberMember(request, "handle");
  // The range is checked before the cast to 32 bits below, which could otherwise turn a large
  // number into the handle of another message. 0 is let through because it stands for all
  // messages.
  if (handle < 0 || handle > INT32_MAX) throw RequestError(400, "no such message");
  auto& cell = cell_.Workbench().Cell();
  const bool done = handle == 0 ? cell.AcknowledgeAll() : cell.Acknowledge(static_cast<std::int32_t>(handle));
  if (!done) throw RequestError(404, "no message " + std::to_string(handle) + " to acknowledge");
  return {{"acknowledged", handle}};
}

Json PendantOperator::AnswerDialog(const Json& request) {
  const auto handle = NumberMember(request, "handle");
  const auto answer = NumberMember(request, "answer");
  // Handles start at 1 here, as there is no "all" for dialogs, and 32767 is the largest answer
  // that fits the 16-bit cast.
  if (handle < 1 || handle > INT32_MAX || answer < 0 || answer > 32767) throw RequestError(400, "no such answer");
  if (!cell_.Workbench().Cell().AnswerDialog(static_cast<std::int32_t>(handle), static_cast<std::int16_t>(answer))) {
    throw RequestError(404, "no dialog " + std::to_string(handle) + " to answer");
  }
  return {{"answered", handle}, {"answer", answer}};
}

Json PendantOperator::PressKey(const Json& request) { return packages_.PressKey(request); }

namespace {

// The program a watch request names: "" for none (no member, null or "").
std::string WatchedProgram(const Json& request) {
  if (!request.is_object() || !request.contains("program") || request["program"].is_null()) return {};
  return TextMember(request, "program");
}

// The program a watch request names and its module.
std::pair<std::string, Text> WatchProgram(const PendantCell& cell, const Json& request) {
  // Without a program the module stays empty too, and the name is then looked up in the global
  // data.
  const auto program = WatchedProgram(request);
  if (program.empty()) return {};
  return {program, cell.FindProgram(program).module};
}

}  // namespace

Json PendantOperator::Watch(const Json& request) {
  const auto name = TextMember(request, "name");
  if (name.empty() || name.size() > 200) throw RequestError(400, "a variable name has 1 to 200 characters");
  const auto [program, module] = WatchProgram(cell_, request);
  for (const auto& w : watches_) {
    // Variable names match regardless of case, program names only exactly. A repeated request
    // starts no second job, and since this comes before the limit check it succeeds even when the
    // list is full.
    if (LowerCopy(w->name) == LowerCopy(name) && w->program == program) return WatchPart();
  }
  if (watches_.size() >= kMaxWatches) {
    throw RequestError(400, "the watch list holds " + std::to_string(kMaxWatches) + " variables at most");
  }
  // A trial evaluation, used only for whether it succeeds, so an unknown name is refused before a
  // job starts. The value shown comes later, through the receiver.
  const auto known = cell_.Workbench().Cell().Evaluate(module, FromUtf8(name));
  if (!known.ok) {
    throw RequestError(404, "no variable " + name + (program.empty() ? "" : " in the data of " + program) +
                                " or the global data (" + Utf8(known.error.key) + ")");
  }
  StartWatch(name, program, module);
  return WatchPart();
}

Json PendantOperator::Unwatch(const Json& request) {
  const auto name = TextMember(request, "name");
  const auto program = WatchedProgram(request);  // the program may be gone from disk meanwhile
  const auto found = std::find_if(watches_.begin(), watches_.end(), [&](const auto& w) {
    return LowerCopy(w->name) == LowerCopy(name) && w->program == program;
  });
  if (found == watches_.end()) throw RequestError(404, "the watch list has no " + name);
  // The channel keeps a watch job running until it is aborted (a job that
  // ended already has nothing to abort).
  if ((*found)->command) (void)(*found)->command->Abort();
  watches_.erase(found);
  return WatchPart();
}

void PendantOperator::StartWatch(const std::string& name, const std::string& program, const Text& module) {
  auto state = std::make_unique<WatchState>();
  state->name = name;
  state->program = program;
  // The references stay valid after the push_back below, because moving the pointer does not move
  // the state it points to.
  state->receiver = std::make_shared<WatchReceiver>(state->value, state->error);
  state->command = Create<OrvaForm::CCmdFactory>()->DoSetInfo(module, FromUtf8(name), u"");
  // Thrown before the entry joins the list, so a failed start leaves the list as it was.
  if (!state->command) throw RequestError(400, "the variable " + name + " cannot be watched");
  state->command->Connect(state->receiver);
  watches_.push_back(std::move(state));
}

Json PendantOperator::MessagesPart() const {
  Json items = Json::array();
  for (const auto& item : cell_.Workbench().Cell().MessageWindow()) {
    Json answers = Json::array();
    if (item.dialog) {
      const auto& a = item.message.answers;
      // The array brings its own lower bound, and answers are reported counting from 0. Empty
      // slots are skipped without renumbering: bounds 1 to 3 holding "Yes", "" and "No" give
      // answers 0 and 2.
      for (std::int32_t i = a.LBound(); i <= a.UBound(); ++i) {
        if (!a(i).empty()) answers.push_back({{"answer", i - a.LBound()}, {"text", Utf8(a(i))}});
      }
    }
    // The dialog test comes first, so a dialog is reported as such whatever its message type;
    // types not named here fall through to "info".
    const char* kind = item.dialog                                        ? "dialog"
                       : item.message.type == OrvaForm::eMessageTypeQuitt ? "quit"
                       : item.message.type == OrvaForm::eMessageTypeState ? "state"
                                                                          : "info";
    items.push_back({{"handle", item.handle},
                     {"kind", kind},
                     {"key", Utf8(item.message.key)},
                     {"module", Utf8(item.message.module)},
                     {"text", Utf8(item.text)},
                     {"answers", std::move(answers)}});
  }
  return items;
}

Json PendantOperator::LogbookPart() const {
  Json entries = Json::array();
  const auto& log = cell_.Workbench().Cell().Logbook();
  // Keeps the newest 50 entries, oldest first: with 120 entries it starts at index 70. The
  // comparison also prevents the unsigned subtraction from wrapping on a shorter log.
  const std::size_t first = log.size() > 50 ? log.size() - 50 : 0;
  for (std::size_t i = first; i < log.size(); ++i) {
    entries.push_back({{"number", log[i].number},
                       {"key", Utf8(log[i].key)},
                       {"module", Utf8(log[i].module)},
                       {"text", Utf8(log[i].text)}});
  }
  return entries;
}

Json PendantOperator::KeysPart() const { return packages_.KeysPart(); }

Json PendantOperator::WatchPart() const {
  Json items = Json::array();
  for (const auto& w : watches_) {
    items.push_back({{"name", w->name},
                     {"program", w->program.empty() ? Json() : Json(w->program)},
                     {"value", w->value},
                     {"error", w->error}});
  }
  return items;
}

}  // namespace orvaform_pendant
