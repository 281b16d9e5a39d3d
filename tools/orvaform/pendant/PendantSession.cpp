#include "PendantSession.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <set>

#include "FormPreview.h"
#include "FormRun.h"
#include "OrvaForm/CFold.h"
#include "OrvaForm/CMsgData.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/Object.h"
#include "platform/FileAccess.h"

namespace orvaform_pendant {

namespace fs = std::filesystem;
using OrvaForm::Create;
using OrvaForm::FromUtf8;
using OrvaForm::Text;
using OrvaForm::ToUtf8;

namespace {

// The message-database module of the packages' own messages and dialogs.
constexpr char16_t kPackageModule[] = u"PENDANT";

// The longest watch list: each entry is a running watch job of the cell.
constexpr std::size_t kMaxWatches = 64;

fs::path MakeCopy(const fs::path& programs) {
  std::string pattern = (fs::temp_directory_path() / "orvaform-pendant-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory for the copy");
  fs::path copy = fs::path(pattern) / "programs";
  fs::copy(programs, copy, fs::copy_options::recursive | fs::copy_options::skip_symlinks);
  return copy;
}

std::string Utf8(const Text& text) { return ToUtf8(text); }

Json FieldJson(const orvaform_cli::PreviewField& f) {
  Json field = {{"number", f.number}, {"type", f.type},     {"value", Utf8(f.value)},
                {"enabled", f.enabled}, {"ascii", f.ascii}, {"shortCut", Utf8(f.shortCut)}};
  if (f.type == "LIST") {
    Json items = Json::array();
    for (const auto& item : f.items) items.push_back({{"value", Utf8(item.value)}, {"display", Utf8(item.display)}});
    field["items"] = std::move(items);
    field["chosen"] = f.chosen;
  }
  if (f.min) field["min"] = Utf8(*f.min);
  if (f.max) field["max"] = Utf8(*f.max);
  if (f.step) field["step"] = Utf8(*f.step);
  return field;
}

std::vector<std::string> CodeLines(const Text& code) {
  std::vector<std::string> lines;
  for (const auto& line : orvaform_cli::SplitCR(code)) lines.push_back(Utf8(line));
  return lines;
}

// The point a motion line moves to: "PTP XPICK" gives "PICK" (the name
// the touch-up takes is the point's data without its X); "" for no motion.
std::string MotionPoint(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  for (std::string_view motion : {"PTP ", "LIN ", "CIRC "}) {
    if (line.size() <= motion.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < motion.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(line[i])) != motion[i]) same = false;
    }
    if (!same) continue;
    std::string_view rest = line.substr(motion.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '_')) ++end;
    std::string_view point = rest.substr(0, end);
    if (point.size() > 1 && (point.front() == 'X' || point.front() == 'x')) return std::string(point.substr(1));
    return {};
  }
  return {};
}

std::string EntryMotion(const ProgramEntry& entry) {
  if (entry.kind == ProgramEntry::Kind::Line) return MotionPoint(entry.text);
  for (const auto& line : entry.code) {
    auto point = MotionPoint(line);
    if (!point.empty()) return point;
  }
  return {};
}

std::string LowerCopy(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The lines of every file below root, for showing what a touch-up changed.
std::map<std::string, std::vector<std::string>> FileLines(const fs::path& root) {
  std::map<std::string, std::vector<std::string>> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    files[fs::relative(entry.path(), root).generic_string()] = ProgramText::Parse(OrvaForm::platform::ReadFileBytes(entry.path())).Lines();
  }
  return files;
}

Json LineChanges(const std::map<std::string, std::vector<std::string>>& before,
                 const std::map<std::string, std::vector<std::string>>& after) {
  Json changes = Json::array();
  for (const auto& [name, lines] : after) {
    auto old = before.find(name);
    const std::vector<std::string> empty;
    const auto& was = old == before.end() ? empty : old->second;
    if (was == lines) continue;
    Json change = {{"file", name}, {"removed", Json::array()}, {"added", Json::array()}};
    const std::multiset<std::string> wasSet(was.begin(), was.end()), nowSet(lines.begin(), lines.end());
    for (const auto& l : was) {
      if (!nowSet.count(l)) change["removed"].push_back(l);
    }
    for (const auto& l : lines) {
      if (!wasSet.count(l)) change["added"].push_back(l);
    }
    changes.push_back(std::move(change));
  }
  return changes;
}

}  // namespace

std::string TextMember(const Json& request, const char* name) {
  if (!request.is_object() || !request.contains(name) || !request[name].is_string()) {
    throw RequestError(400, std::string("the request needs the text \"") + name + "\"");
  }
  const auto& text = request[name].get_ref<const std::string&>();
  try {
    (void)FromUtf8(text, OrvaForm::InvalidSequence::Throw);
  } catch (const OrvaForm::Error&) {
    throw RequestError(400, std::string("\"") + name + "\" is no valid UTF-8 text");
  }
  return text;
}

std::int64_t NumberMember(const Json& request, const char* name) {
  if (!request.is_object() || !request.contains(name) || !request[name].is_number_integer()) {
    throw RequestError(400, std::string("the request needs the whole number \"") + name + "\"");
  }
  return request[name].get<std::int64_t>();
}

// ---- parts of the session ----------------------------------------------------

struct PendantSession::OpenedForm {
  const PackageForm* form = nullptr;
  std::shared_ptr<OrvaForm::CInlineForm> inlineForm;
  std::string program;
  std::size_t entry = 0;     // 1-based: the entry edited, or the one the new command follows
  std::string originalText;  // the entry's text when it was opened ("" for a new command)
  bool isNew = false;
  Text result;
  std::int32_t callbackFlags = 0;
};

struct PendantSession::KeyState {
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

struct PendantSession::WatchState {
  std::string name;
  std::string value;
  std::string error;
  std::shared_ptr<OrvaForm::CSetInfoCmd> command;
  std::shared_ptr<WatchReceiver> receiver;
};

struct PendantSession::TouchUpRun {
  std::string program;
  std::string point;
  std::shared_ptr<OrvaForm::CTouchUp> touchUp;
  std::shared_ptr<TouchUpReceiver> receiver;
  std::map<std::string, std::vector<std::string>> before;
};

class PendantSession::KeyReceiver : public OrvaForm::CUsrStatKeyEvents {
 public:
  KeyReceiver(PendantSession& session, std::size_t index) : session_(session), index_(index) {}
  void KeyDown(bool) override { session_.OnKeyDown(index_); }

 private:
  PendantSession& session_;
  std::size_t index_;
};

class PendantSession::WatchReceiver : public OrvaForm::CSetInfoCmdEvents {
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

class PendantSession::TouchUpReceiver : public OrvaForm::ITouchUp {
 public:
  void AnswerObject(OrvaForm::CTouchUpAnswerPtr& objAnswer) override { answer = objAnswer; }
  OrvaForm::CTouchUpAnswerPtr answer;
};

// ---- construction --------------------------------------------------------------

PendantSession::PendantSession(const PendantOptions& options) : options_(options) {
  std::error_code ec;
  if (!fs::is_directory(options.programs, ec)) {
    throw std::runtime_error(options.programs.string() + ": no program directory");
  }
  if (options.inPlace) {
    root_ = fs::canonical(options.programs);
  } else {
    copy_ = MakeCopy(options.programs);
    root_ = fs::canonical(copy_);
  }
  userLevel_ = std::make_unique<orvaform_cli::UserLevelRegistry>(options.userLevel);
  session_ = std::make_unique<orvaform_cli::Session>();
  session_->Host()->OpenProgramDirectory(root_);
  if (!options.packages.empty()) packages_ = ReadPackages(options.packages);
  LoadKeys();
  session_->Pump();
}

PendantSession::~PendantSession() {
  // The commands and keys go before the cell they talk to.
  touchUp_.reset();
  watches_.clear();
  keys_.clear();
  bars_.clear();
  open_.reset();
  session_.reset();
  userLevel_.reset();
  if (!copy_.empty()) {
    std::error_code ec;
    fs::remove_all(copy_.parent_path(), ec);
  }
}

void PendantSession::LoadKeys() {
  auto& cell = session_->Cell();
  for (const auto& package : packages_) {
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

// ---- programs --------------------------------------------------------------------

const OrvaForm::ProgramFile& PendantSession::FindProgram(const Json& request, const char* member) const {
  return FindProgram(TextMember(request, member));
}

const OrvaForm::ProgramFile& PendantSession::FindProgram(const std::string& name) const {
  const fs::path asked(name);
  if (name.empty() || asked.is_absolute() || name.find('\\') != std::string::npos ||
      std::any_of(asked.begin(), asked.end(), [](const fs::path& part) { return part == ".."; })) {
    throw RequestError(400, "the program \"" + name + "\" lies outside the program directory");
  }
  const auto* programs = session_->Host()->Programs();
  for (const auto& file : programs->Files()) {
    if (file.kind != OrvaForm::ProgramFile::Kind::Source) continue;
    if (Utf8(file.relative) != name) continue;
    // The file itself must still lie below the root: no link leads out.
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(root_ / file.path, ec);
    const auto rel = real.lexically_relative(root_);
    if (ec || rel.empty() || *rel.begin() == "..") {
      throw RequestError(400, "the program \"" + name + "\" lies outside the program directory");
    }
    return file;
  }
  throw RequestError(404, "no program \"" + name + "\" in the program directory");
}

ProgramText PendantSession::ReadProgram(const OrvaForm::ProgramFile& file) const {
  return ProgramText::Parse(OrvaForm::platform::ReadFileBytes(root_ / file.path));
}

const PackageForm* PendantSession::FindForm(const std::string& keyword) const {
  const std::string wanted = LowerCopy(keyword);
  for (const auto& package : packages_) {
    for (const auto& form : package.forms) {
      if (LowerCopy(Utf8(form.definition.keyword)) == wanted || LowerCopy(Utf8(form.definition.key)) == wanted) {
        return &form;
      }
    }
  }
  return nullptr;
}

std::shared_ptr<OrvaForm::CInlineForm> PendantSession::Build(const PackageForm& form) {
  OrvaForm::FormFileOptions options;
  options.host = session_->Host();
  options.queue = session_->Queue();
  options.appTitle = Text(session_->AppTitle());
  options.check = false;  // checked when the package was loaded
  auto built = OrvaForm::ReadFormText(form.text, form.file, options);
  if (!built.Usable()) throw RequestError(500, "the form " + form.file + " cannot be built");
  // The editor draws the form once before anything else; this also enters
  // the style parameters that the field numbers of a value list count.
  built.form->GetFormated(false, options_.userMode);
  return built.form;
}

std::string PendantSession::DisplayOf(const std::string& programLine) {
  auto cached = displayCache_.find(programLine);
  if (cached != displayCache_.end()) return cached->second;
  std::string display = programLine;
  if (const auto* form = FindForm(ProgramText::Keyword(programLine))) {
    try {
      auto inlineForm = Build(*form);
      inlineForm->SetParams(FromUtf8(programLine));
      display = Utf8(inlineForm->GetDisplay());
    } catch (const std::exception&) {
      // A line its form cannot read is shown as it stands.
    }
  }
  if (displayCache_.size() > 1000) displayCache_.clear();
  displayCache_[programLine] = display;
  return display;
}

Json PendantSession::Program(const std::string& name) {
  const auto& file = FindProgram(name);
  const auto text = ReadProgram(file);
  Json entries = Json::array();
  for (const auto& entry : text.Entries()) {
    Json e = {{"kind", entry.kind == ProgramEntry::Kind::Form ? "form" : "line"}, {"text", entry.text}};
    if (entry.kind == ProgramEntry::Kind::Form) {
      e["display"] = DisplayOf(entry.text);
      e["code"] = entry.code;
      const auto* form = FindForm(ProgramText::Keyword(entry.text));
      e["form"] = form ? Json(Utf8(form->definition.key)) : Json();
    }
    const auto motion = EntryMotion(entry);
    if (!motion.empty()) e["motion"] = motion;
    entries.push_back(std::move(e));
  }
  return {{"program", name}, {"entries", std::move(entries)}};
}

// ---- the editor ------------------------------------------------------------------

Json PendantSession::FormView() const {
  auto& form = *open_->inlineForm;
  const Text description = form.GetFormated(false, options_.userMode);
  const auto preview = orvaform_cli::ReadFormDescription(description, &fieldCache_);
  Json fields = Json::array();
  for (const auto& f : preview.fields) fields.push_back(FieldJson(f));
  return {{"form", Utf8(form.Key())},
          {"program", open_->program},
          {"entry", open_->entry},
          {"isNew", open_->isNew},
          {"fields", std::move(fields)},
          {"defaultFocus", preview.defaultFocus},
          {"programLine", Utf8(form.GetValue())},
          {"result", Utf8(open_->result)},
          {"callbackFlags", open_->callbackFlags}};
}

Json PendantSession::OpenForm(const Json& request) {
  const auto& file = FindProgram(request);
  const auto index = NumberMember(request, "entry");
  const auto text = ReadProgram(file);
  if (index < 1 || index > static_cast<std::int64_t>(text.Entries().size())) {
    throw RequestError(400, "the program has no line " + std::to_string(index));
  }
  const auto& entry = text.Entries()[static_cast<std::size_t>(index - 1)];
  if (entry.kind != ProgramEntry::Kind::Form) throw RequestError(400, "line " + std::to_string(index) + " is no inline form");
  const auto* form = FindForm(ProgramText::Keyword(entry.text));
  if (!form) throw RequestError(404, "no package has a form for \"" + ProgramText::Keyword(entry.text) + "\"");
  auto opened = std::make_unique<OpenedForm>();
  opened->form = form;
  opened->inlineForm = Build(*form);
  try {
    opened->inlineForm->SetParams(FromUtf8(entry.text));
  } catch (const OrvaForm::Error& e) {
    throw RequestError(400, std::string("the form cannot read this line: ") + e.what());
  }
  opened->program = Utf8(file.relative);
  opened->entry = static_cast<std::size_t>(index);
  opened->originalText = entry.text;
  open_ = std::move(opened);
  session_->Host()->SetInlineFormOpen(true);
  return FormView();
}

Json PendantSession::InsertForm(const Json& request) {
  const auto& file = FindProgram(request);
  const auto index = NumberMember(request, "entry");
  const auto formName = TextMember(request, "form");
  const auto text = ReadProgram(file);
  if (index < 1 || index > static_cast<std::int64_t>(text.Entries().size())) {
    throw RequestError(400, "the program has no line " + std::to_string(index));
  }
  const auto* form = FindForm(formName);
  if (!form) throw RequestError(404, "no package has the form \"" + formName + "\"");
  auto opened = std::make_unique<OpenedForm>();
  opened->form = form;
  opened->inlineForm = Build(*form);
  opened->program = Utf8(file.relative);
  opened->entry = static_cast<std::size_t>(index);
  opened->originalText = text.Entries()[static_cast<std::size_t>(index - 1)].text;
  opened->isNew = true;
  open_ = std::move(opened);
  session_->Host()->SetInlineFormOpen(true);
  return FormView();
}

Json PendantSession::SetValue(const Json& request) {
  if (!open_) throw RequestError(409, "no inline form is open");
  const auto list = TextMember(request, "list");
  const auto start = list.find_first_not_of(' ');
  if (start == std::string::npos || list.compare(start, 2, "%P") != 0) {
    throw RequestError(400, "a value list begins with \"%P \" (\"%P 4:OPEN\")");
  }
  std::int32_t flags = 0;
  open_->result = open_->inlineForm->SetValue(FromUtf8(list), flags);
  open_->callbackFlags = flags;
  return FormView();
}

Json PendantSession::Accept() {
  if (!open_) throw RequestError(409, "no inline form is open");
  auto& form = *open_->inlineForm;
  const auto& file = FindProgram(open_->program);
  const auto text = ReadProgram(file);
  // Another page may have changed the program since the form was opened.
  if (open_->entry > text.Entries().size() || text.Entries()[open_->entry - 1].text != open_->originalText) {
    throw RequestError(409, "the program changed since the form was opened; open it again");
  }
  std::vector<std::string> code;
  for (const auto& fold : open_->form->definition.folds) {
    auto cfold = form.Fold(OrvaForm::Variant(fold.key));
    if (!cfold) continue;
    Text foldCode;
    if (!cfold->GetFormated(open_->inlineForm, foldCode, session_->Queue(), session_->AppTitle(), session_->Host())) {
      throw RequestError(400, "the fold " + Utf8(fold.key) + " cannot write its code");
    }
    for (auto& line : CodeLines(foldCode)) code.push_back(std::move(line));
  }
  const std::string programLine = Utf8(form.GetValue());
  const std::string bytes = text.WithForm(open_->entry - 1, !open_->isNew, programLine, code);
  OrvaForm::platform::WriteFileAtomically(root_ / file.path, bytes);
  const std::string program = open_->program;
  open_.reset();
  session_->Host()->SetInlineFormOpen(false);
  ++programVersion_;
  Json answer = Program(program);
  answer["programLine"] = programLine;
  return answer;
}

Json PendantSession::Cancel() {
  open_.reset();
  session_->Host()->SetInlineFormOpen(false);
  return {{"closed", true}};
}

// ---- the operator's side -----------------------------------------------------------

Json PendantSession::Acknowledge(const Json& request) {
  const auto handle = NumberMember(request, "handle");
  if (handle < 0 || handle > INT32_MAX) throw RequestError(400, "no such message");
  const bool done = handle == 0 ? session_->Cell().AcknowledgeAll()
                                : session_->Cell().Acknowledge(static_cast<std::int32_t>(handle));
  if (!done) throw RequestError(404, "no message " + std::to_string(handle) + " to acknowledge");
  return {{"acknowledged", handle}};
}

Json PendantSession::AnswerDialog(const Json& request) {
  const auto handle = NumberMember(request, "handle");
  const auto answer = NumberMember(request, "answer");
  if (handle < 1 || handle > INT32_MAX || answer < 0 || answer > 32767) throw RequestError(400, "no such answer");
  if (!session_->Cell().AnswerDialog(static_cast<std::int32_t>(handle), static_cast<std::int16_t>(answer))) {
    throw RequestError(404, "no dialog " + std::to_string(handle) + " to answer");
  }
  return {{"answered", handle}, {"answer", answer}};
}

Json PendantSession::PressKey(const Json& request) {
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

void PendantSession::OnKeyDown(std::size_t index) {
  auto& state = *keys_[index];
  const auto& press = state.definition->press;
  auto factory = Create<OrvaForm::CCmdFactory>();
  switch (press.kind) {
    case KeyPress::Kind::Set:
      factory->DoSetVar(u"", FromUtf8(press.variable), FromUtf8(press.value));
      break;
    case KeyPress::Kind::Toggle: {
      const auto now = session_->Cell().Evaluate(u"", FromUtf8(press.variable));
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

Json PendantSession::Jog(const Json& request) {
  if (!request.is_object() || !request.contains("axes") || !request["axes"].is_array() ||
      request["axes"].size() != 6) {
    throw RequestError(400, "the request needs \"axes\": six numbers in degrees");
  }
  OrvaForm::AxisPosition position = session_->Cell().Axes();
  for (std::size_t i = 0; i < 6; ++i) {
    const auto& v = request["axes"][i];
    if (!v.is_number() || !std::isfinite(v.get<double>()) || std::abs(v.get<double>()) > 360) {
      throw RequestError(400, "axis A" + std::to_string(i + 1) + " needs a number from -360 to 360");
    }
    position.axes[i] = v.get<double>();
  }
  session_->Cell().MoveAxes(position);
  return RobotPart();
}

Json PendantSession::TouchUp(const Json& request) {
  const auto& file = FindProgram(request);
  const auto index = NumberMember(request, "entry");
  const auto text = ReadProgram(file);
  if (index < 1 || index > static_cast<std::int64_t>(text.Entries().size())) {
    throw RequestError(400, "the program has no line " + std::to_string(index));
  }
  const auto point = EntryMotion(text.Entries()[static_cast<std::size_t>(index - 1)]);
  if (point.empty()) throw RequestError(400, "line " + std::to_string(index) + " is no motion to a point");
  if (touchUp_) throw RequestError(409, "a touch-up is waiting for its answer");
  Text path = u"C:\\" + file.relative;
  for (auto& c : path) {
    if (c == u'/') c = u'\\';
  }
  auto run = std::make_unique<TouchUpRun>();
  run->program = Utf8(file.relative);
  run->point = point;
  run->before = FileLines(root_);
  run->touchUp = Create<OrvaForm::CTouchUp>();
  run->receiver = std::make_shared<TouchUpReceiver>();
  run->touchUp->m_AnswerObject(run->receiver);
  // The motion runs in the cell's current tool, base and interpolation mode.
  const auto ipoMode = session_->Cell().Evaluate(u"", u"$IPO_MODE");
  run->touchUp->Init(path, FromUtf8(point), u"$TOOL", u"$BASE", ipoMode.ok ? ipoMode.value : Text(), 2, 1);
  touchUp_ = std::move(run);
  bool shown = false;
  try {
    shown = touchUp_->touchUp->Fire(u"OrvaTPBASIS", session_->Host());
  } catch (...) {
    touchUp_.reset();  // a failed start leaves no touch-up waiting
    throw;
  }
  if (!shown) {
    session_->Pump();
    FinishTouchUp();
  }
  return {{"point", point}, {"dialogShown", shown}};
}

void PendantSession::FinishTouchUp() {
  if (!touchUp_ || !touchUp_->receiver->answer) return;
  const auto& answer = touchUp_->receiver->answer;
  Json result = {{"program", touchUp_->program},
                 {"point", touchUp_->point},
                 {"touchedUp", answer->TouchUp()},
                 {"newPosition", Utf8(answer->NewPos())},
                 {"oldPosition", Utf8(answer->OldPos())},
                 {"changes", LineChanges(touchUp_->before, FileLines(root_))}};
  lastTouchUp_ = std::move(result);
  touchUp_.reset();
}

Json PendantSession::Watch(const Json& request) {
  const auto name = TextMember(request, "name");
  if (name.empty() || name.size() > 200) throw RequestError(400, "a variable name has 1 to 200 characters");
  for (const auto& w : watches_) {
    if (LowerCopy(w->name) == LowerCopy(name)) return WatchPart();
  }
  if (watches_.size() >= kMaxWatches) {
    throw RequestError(400, "the watch list holds " + std::to_string(kMaxWatches) + " variables at most");
  }
  StartWatch(name);
  return WatchPart();
}

void PendantSession::StartWatch(const std::string& name) {
  auto state = std::make_unique<WatchState>();
  state->name = name;
  state->receiver = std::make_shared<WatchReceiver>(state->value, state->error);
  state->command = Create<OrvaForm::CCmdFactory>()->DoSetInfo(u"", FromUtf8(name), u"");
  if (!state->command) throw RequestError(400, "the variable " + name + " cannot be watched");
  state->command->Connect(state->receiver);
  watches_.push_back(std::move(state));
}

// ---- what the page shows -------------------------------------------------------------

Json PendantSession::ProgramsPart() const {
  Json programs = Json::array();
  for (const auto& file : session_->Host()->Programs()->Files()) {
    if (file.kind == OrvaForm::ProgramFile::Kind::Source) programs.push_back(Utf8(file.relative));
  }
  return {{"programs", std::move(programs)}, {"version", programVersion_}};
}

Json PendantSession::FormsPart() const {
  Json forms = Json::array();
  for (const auto& package : packages_) {
    for (const auto& form : package.forms) {
      forms.push_back({{"package", package.name}, {"form", Utf8(form.definition.key)},
                       {"keyword", Utf8(form.definition.keyword)}, {"file", form.file}});
    }
  }
  return forms;
}

Json PendantSession::MessagesPart() const {
  Json items = Json::array();
  for (const auto& item : session_->Cell().MessageWindow()) {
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

Json PendantSession::LogbookPart() const {
  Json entries = Json::array();
  const auto& log = session_->Cell().Logbook();
  const std::size_t first = log.size() > 50 ? log.size() - 50 : 0;
  for (std::size_t i = first; i < log.size(); ++i) {
    entries.push_back({{"number", log[i].number}, {"key", Utf8(log[i].key)}, {"module", Utf8(log[i].module)},
                       {"text", Utf8(log[i].text)}});
  }
  return entries;
}

Json PendantSession::RobotPart() const {
  auto& cell = session_->Cell();
  auto value = [&cell](const char16_t* name) {
    const auto e = cell.Evaluate(u"", name);
    return e.ok ? Utf8(e.value) : std::string();
  };
  Json axes = Json::array();
  for (double a : cell.Axes().axes) axes.push_back(a);
  return {{"axes", std::move(axes)}, {"position", value(u"$POS_ACT")}, {"tool", value(u"$TOOL")},
          {"base", value(u"$BASE")}, {"ipoMode", value(u"$IPO_MODE")}};
}

Json PendantSession::KeysPart() const {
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

Json PendantSession::WatchPart() const {
  Json items = Json::array();
  for (const auto& w : watches_) items.push_back({{"name", w->name}, {"value", w->value}, {"error", w->error}});
  return items;
}

Json PendantSession::State() {
  Json state = ProgramsPart();
  state["forms"] = FormsPart();
  state["messages"] = MessagesPart();
  state["logbook"] = LogbookPart();
  state["robot"] = RobotPart();
  state["keys"] = KeysPart();
  state["watch"] = WatchPart();
  state["form"] = open_ ? FormView() : Json();
  return state;
}

std::vector<PendantEvent> PendantSession::Snapshot() {
  std::vector<PendantEvent> events;
  events.push_back({"programs", ProgramsPart()});
  events.push_back({"messages", MessagesPart()});
  events.push_back({"logbook", LogbookPart()});
  events.push_back({"robot", RobotPart()});
  events.push_back({"keys", KeysPart()});
  events.push_back({"watch", WatchPart()});
  if (lastTouchUp_) events.push_back({"touchup", *lastTouchUp_});
  return events;
}

std::vector<PendantEvent> PendantSession::Pump() {
  session_->Pump();
  FinishTouchUp();
  std::vector<PendantEvent> changed;
  for (auto& event : Snapshot()) {
    std::string text = event.data.dump();
    auto& last = sent_[event.name];
    if (last == text) continue;
    last = std::move(text);
    changed.push_back(std::move(event));
  }
  return changed;
}

}  // namespace orvaform_pendant
