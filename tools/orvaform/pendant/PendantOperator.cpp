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

// The message-database module of the packages' own messages and dialogs.
constexpr char16_t kPackageModule[] = u"PENDANT";

// The longest watch list: each entry is a running watch job of the cell.
constexpr std::size_t kMaxWatches = 64;

std::string Utf8(const Text& text) { return ToUtf8(text); }

}  // namespace

struct PendantOperator::KeyState {
  const PackageKey* definition = nullptr;
  std::string package;
  OrvaForm::CUsrStatKeyPtr key;
  std::shared_ptr<KeyReceiver> receiver;
  std::shared_ptr<OrvaForm::CSetInfoCmd> watch;
  std::shared_ptr<WatchReceiver> watchReceiver;
  std::string shown;  // the shown variable's value
  std::string shownError;
  std::shared_ptr<OrvaForm::CAsyncAddDialogCmd> dialog;
  std::shared_ptr<OrvaForm::CAsyncAddDialogCmdEvents> dialogReceiver;  // events hold receivers weakly
  std::shared_ptr<OrvaForm::CAsyncAddMessageCmd> message;
};

struct PendantOperator::WatchState {
  std::string name;
  std::string program;  // whose data file the name is looked up in; "" for the global data
  std::string value;
  std::string error;
  std::shared_ptr<OrvaForm::CSetInfoCmd> command;
  std::shared_ptr<WatchReceiver> receiver;
};

class PendantOperator::KeyReceiver : public OrvaForm::CUsrStatKeyEvents {
 public:
  KeyReceiver(PendantOperator& side, std::size_t index) : side_(side), index_(index) {}
  void KeyDown(bool) override { side_.OnKeyDown(index_); }

 private:
  PendantOperator& side_;
  std::size_t index_;
};

class PendantOperator::WatchReceiver : public OrvaForm::CSetInfoCmdEvents {
 public:
  WatchReceiver(std::string& value, std::string& error, std::function<void()> changed = {})
      : value_(value), error_(error), changed_(std::move(changed)) {}
  void AnswerEvent(const Text& strValue) override {
    value_ = ToUtf8(strValue);
    error_.clear();
    if (changed_) changed_();
  }
  void ErrorEvent(OrvaForm::CMsgDataPtr& objError) override {
    error_ = objError ? ToUtf8(objError->DBMessage()) : "failed";
  }

 private:
  std::string& value_;
  std::string& error_;
  std::function<void()> changed_;
};

PendantOperator::PendantOperator(PendantCell& cell, PendantPackages& packages) : cell_(cell), packages_(packages) {
  LoadKeys();
}

PendantOperator::~PendantOperator() {
  // The watches and keys go before the cell they talk to.
  watches_.clear();
  keys_.clear();
  bars_.clear();
}

void PendantOperator::ReloadKeys() {
  keys_.clear();
  bars_.clear();
  LoadKeys();
}

void PendantOperator::LoadKeys() {
  auto& cell = cell_.Workbench().Cell();
  for (const auto& package : packages_.All()) {
    OrvaForm::CUsrStatKeyBarPtr bar;
    std::int16_t slot = 0;
    for (const auto& definition : package.keys) {
      auto state = std::make_unique<KeyState>();
      state->definition = &definition;
      state->package = package.name;
      state->key = Create<OrvaForm::CUsrStatKey>();
      state->receiver = std::make_shared<KeyReceiver>(*this, keys_.size());
      state->key->Connect(state->receiver);
      state->key->Create(FromUtf8(definition.name), u"", FromUtf8(definition.text), u"");
      if (!definition.picture.empty()) {
        OrvaForm::Picture::Bytes bytes(definition.picture.begin(), definition.picture.end());
        state->key->Picture(Create<OrvaForm::Picture>(std::move(bytes), Text(u"svg")));
      }
      if (definition.press.kind == KeyPress::Kind::Dialog || definition.press.kind == KeyPress::Kind::Message) {
        cell.AddMessageText(kPackageModule, FromUtf8(definition.name), FromUtf8(definition.press.text));
      }
      if (!bar || slot == 4) {
        bar = Create<OrvaForm::CUsrStatKeyBar>();
        bar->Create(FromUtf8(package.name), state->key);
        bars_.push_back(bar);
        slot = 1;
      } else {
        bar->Item(slot++, state->key);
      }
      KeyState* raw = state.get();
      keys_.push_back(std::move(state));
      if (!definition.shows.empty()) {
        raw->watchReceiver = std::make_shared<WatchReceiver>(raw->shown, raw->shownError, [raw] {
          raw->key->BottomText(FromUtf8(raw->shown));
        });
        raw->watch = Create<OrvaForm::CCmdFactory>()->DoSetInfo(u"", FromUtf8(definition.shows), u"");
        if (raw->watch) raw->watch->Connect(raw->watchReceiver);
      }
    }
  }
}

Json PendantOperator::Acknowledge(const Json& request) {
  const auto handle = NumberMember(request, "handle");
  if (handle < 0 || handle > INT32_MAX) throw RequestError(400, "no such message");
  auto& cell = cell_.Workbench().Cell();
  const bool done = handle == 0 ? cell.AcknowledgeAll() : cell.Acknowledge(static_cast<std::int32_t>(handle));
  if (!done) throw RequestError(404, "no message " + std::to_string(handle) + " to acknowledge");
  return {{"acknowledged", handle}};
}

Json PendantOperator::AnswerDialog(const Json& request) {
  const auto handle = NumberMember(request, "handle");
  const auto answer = NumberMember(request, "answer");
  if (handle < 1 || handle > INT32_MAX || answer < 0 || answer > 32767) throw RequestError(400, "no such answer");
  if (!cell_.Workbench().Cell().AnswerDialog(static_cast<std::int32_t>(handle), static_cast<std::int16_t>(answer))) {
    throw RequestError(404, "no dialog " + std::to_string(handle) + " to answer");
  }
  return {{"answered", handle}, {"answer", answer}};
}

Json PendantOperator::PressKey(const Json& request) {
  const auto name = TextMember(request, "key");
  for (const auto& state : keys_) {
    if (state->definition->name != name) continue;
    if (!state->key->Enable()) throw RequestError(409, "the key " + name + " is disabled");
    state->key->FireEvent(OrvaForm::EVNT_USKB_KEY_DOWN, true);
    state->key->FireEvent(OrvaForm::EVNT_USKB_KEY_UP, true);
    return {{"pressed", name}};
  }
  throw RequestError(404, "no status key " + name);
}

void PendantOperator::OnKeyDown(std::size_t index) {
  auto& state = *keys_[index];
  const auto& press = state.definition->press;
  auto factory = Create<OrvaForm::CCmdFactory>();
  switch (press.kind) {
    case KeyPress::Kind::Set:
      factory->DoSetVar(u"", FromUtf8(press.variable), FromUtf8(press.value));
      break;
    case KeyPress::Kind::Toggle: {
      const auto now = cell_.Workbench().Cell().Evaluate(u"", FromUtf8(press.variable));
      const bool on = now.ok && OrvaForm::EqualsNoCase(OrvaForm::TrimBlanks(now.value), u"TRUE");
      factory->DoSetVar(u"", FromUtf8(press.variable), on ? u"FALSE" : u"TRUE");
      break;
    }
    case KeyPress::Kind::Dialog: {
      auto dialog = Create<OrvaForm::CDlgData>();
      dialog->DBModule(kPackageModule);
      dialog->DBCause(FromUtf8(state.package));
      dialog->DBMessage(FromUtf8(state.definition->name));
      for (const auto& answer : press.answers) dialog->AddAnswer(FromUtf8(answer), false);
      state.dialog = factory->DoAsyncAddDialog(dialog);
      if (state.dialog) {
        struct Answered : OrvaForm::CAsyncAddDialogCmdEvents {
          Answered(KeyState& s) : state(s) {}
          void AnswerEvent() override {
            const auto answer = state.dialog ? state.dialog->Answer() : -1;
            const auto& answers = state.definition->press.answers;
            if (answer >= 0 && static_cast<std::size_t>(answer) < answers.size()) {
              Create<OrvaForm::CCmdFactory>()->DoSetVar(u"", FromUtf8(state.definition->press.variable),
                                                       u"\"" + FromUtf8(answers[static_cast<std::size_t>(answer)]) + u"\"");
            }
          }
          KeyState& state;
        };
        state.dialogReceiver = std::make_shared<Answered>(state);
        state.dialog->Connect(state.dialogReceiver);
      }
      break;
    }
    case KeyPress::Kind::Message: {
      auto message = Create<OrvaForm::CMsgData>();
      message->MessageType(OrvaForm::eMessageTypeQuitt);
      message->DBModule(kPackageModule);
      message->DBCause(FromUtf8(state.package));
      message->DBMessage(FromUtf8(state.definition->name));
      state.message = factory->DoAsyncAddMessage(message);
      break;
    }
    case KeyPress::Kind::None:
      break;
  }
}

namespace {

// The program a watch request names: "" for none (no member, null or "").
std::string WatchedProgram(const Json& request) {
  if (!request.is_object() || !request.contains("program") || request["program"].is_null()) return {};
  return TextMember(request, "program");
}

// The program a watch request names and its module.
std::pair<std::string, Text> WatchProgram(const PendantCell& cell, const Json& request) {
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
    if (LowerCopy(w->name) == LowerCopy(name) && w->program == program) return WatchPart();
  }
  if (watches_.size() >= kMaxWatches) {
    throw RequestError(400, "the watch list holds " + std::to_string(kMaxWatches) + " variables at most");
  }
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
  state->receiver = std::make_shared<WatchReceiver>(state->value, state->error);
  state->command = Create<OrvaForm::CCmdFactory>()->DoSetInfo(module, FromUtf8(name), u"");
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
      for (std::int32_t i = a.LBound(); i <= a.UBound(); ++i) {
        if (!a(i).empty()) answers.push_back({{"answer", i - a.LBound()}, {"text", Utf8(a(i))}});
      }
    }
    const char* kind = item.dialog ? "dialog"
                       : item.message.type == OrvaForm::eMessageTypeQuitt ? "quit"
                       : item.message.type == OrvaForm::eMessageTypeState ? "state"
                                                                           : "info";
    items.push_back({{"handle", item.handle}, {"kind", kind}, {"key", Utf8(item.message.key)},
                     {"module", Utf8(item.message.module)}, {"text", Utf8(item.text)},
                     {"answers", std::move(answers)}});
  }
  return items;
}

Json PendantOperator::LogbookPart() const {
  Json entries = Json::array();
  const auto& log = cell_.Workbench().Cell().Logbook();
  const std::size_t first = log.size() > 50 ? log.size() - 50 : 0;
  for (std::size_t i = first; i < log.size(); ++i) {
    entries.push_back({{"number", log[i].number}, {"key", Utf8(log[i].key)}, {"module", Utf8(log[i].module)},
                       {"text", Utf8(log[i].text)}});
  }
  return entries;
}

Json PendantOperator::KeysPart() const {
  Json bars = Json::array();
  for (const auto& bar : bars_) {
    Json keys = Json::array();
    for (std::int16_t slot = 0; slot < 4; ++slot) {
      auto key = bar->Item(slot);
      if (!key) continue;
      Json k = {{"key", Utf8(key->Key())},       {"top", Utf8(key->TopText())},
                {"center", Utf8(key->CenterText())}, {"bottom", Utf8(key->BottomText())},
                {"enabled", key->Enable()},       {"pressed", static_cast<int>(key->IsKeyPressed())}};
      if (auto picture = key->Picture(); picture && !picture->IsEmpty()) {
        k["picture"] = std::string(picture->Data().begin(), picture->Data().end());
      }
      keys.push_back(std::move(k));
    }
    bars.push_back({{"bar", Utf8(bar->Key())}, {"keys", std::move(keys)}});
  }
  return bars;
}

Json PendantOperator::WatchPart() const {
  Json items = Json::array();
  for (const auto& w : watches_) {
    items.push_back({{"name", w->name}, {"program", w->program.empty() ? Json() : Json(w->program)},
                     {"value", w->value}, {"error", w->error}});
  }
  return items;
}

}  // namespace orvaform_pendant
