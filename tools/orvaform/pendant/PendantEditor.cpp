#include "PendantEditor.h"

#include <cctype>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "FormRun.h"
#include "OrvaForm/CFold.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/FormReport.h"
#include "OrvaForm/Text.h"
#include "platform/FileAccess.h"
#include "simulator/CellGeometry.h"
#include "simulator/VirtualCell.h"

namespace orvaform_pendant {

namespace fs = std::filesystem;
using OrvaForm::FromUtf8;
using OrvaForm::Text;

namespace {

// The places findings are given at, as "orvaform form --set" and "--read"
// give them, so that the page shows the texts the tool prints.
const OrvaForm::FormFilePlace kSetPlace{"--set", 1, 0};
const OrvaForm::FormFilePlace kReadPlace{"--read", 0, 0};

// The deepest folder below the program directory looked at for programs.
constexpr int kMaxProgramDepth = 8;

std::string Utf8(const Text& text) { return OrvaForm::ToUtf8(text); }

Json FieldJson(const orvaform_cli::PreviewField& f) {
  Json field = {{"number", f.number},   {"type", f.type},   {"value", Utf8(f.value)},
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

// The user mode a request asks the form to be drawn for ("userMode"), or
// fallback without one; RequestError(400) for no 16-bit whole number.
std::int16_t UserModeMember(const Json& request, std::int16_t fallback) {
  if (!request.is_object() || !request.contains("userMode")) return fallback;
  const auto mode = NumberMember(request, "userMode");
  if (mode < INT16_MIN || mode > INT16_MAX)
    throw RequestError(400, "a user mode is a whole number from -32768 to 32767");
  return static_cast<std::int16_t>(mode);
}

// The taught points the program's motions move to, as the cell reads them
// in the program's module: [{"name": "XPICK", "x", "y", "z"}], each point
// once; a point the cell cannot read as a position is left out.
Json TaughtPoints(const OrvaForm::VirtualCell& cell, const OrvaForm::ProgramFile& file,
                  const std::vector<std::string>& motions) {
  constexpr std::size_t kMaxPoints = 500;  // what a drawing can show
  Json points = Json::array();
  std::set<std::string> seen;
  for (const auto& motion : motions) {
    if (!seen.insert("X" + motion).second) continue;
    if (seen.size() > kMaxPoints) break;
    const auto value = cell.Evaluate(file.module, FromUtf8("X" + motion));
    const auto frame = value.ok ? OrvaForm::ParseFrame(value.value) : std::nullopt;
    if (!frame) continue;
    points.push_back({{"name", "X" + motion}, {"x", frame->x}, {"y", frame->y}, {"z", frame->z}});
  }
  return points;
}

// The field number of the value-list item at a 1-based byte column: the
// number after the "%P" or "," that begins the item. A piece without a
// number belongs to the item before it ("%P 11:1,5": the "5" is field 11's).
// -1 when there is none.
int FieldAt(const std::string& list, int column) {
  if (column < 1) return -1;
  const std::size_t marker = list.find("%P");
  const std::size_t first = marker == std::string::npos ? 0 : marker + 2;
  std::size_t end = std::min(static_cast<std::size_t>(column - 1), list.size());
  while (true) {
    std::size_t start = first;
    const std::size_t comma = end == 0 ? std::string::npos : list.rfind(',', end - 1);
    if (comma != std::string::npos && comma >= first) start = comma + 1;
    std::size_t at = start;
    while (at < list.size() && list[at] == ' ') ++at;
    int number = 0;
    std::size_t digits = 0;
    while (at < list.size() && std::isdigit(static_cast<unsigned char>(list[at])) && digits < 6) {
      number = number * 10 + (list[at++] - '0');
      ++digits;
    }
    if (digits > 0 && at < list.size() && list[at] == ':') return number;
    if (start == first || comma == std::string::npos || comma < first) return -1;
    end = comma;  // the piece joins the item before the comma
  }
}

// A finding as the page shows it: its code, its text as the tool prints it
// and, for a value list, the field it is about.
Json FindingJson(const OrvaForm::FormDiagnostic& d, const std::string* list) {
  Json finding = {{"code", d.code},
                  {"severity", d.severity == OrvaForm::FormDiagnostic::Severity::Error ? "error" : "warning"},
                  {"message", d.message},
                  {"text", d.Describe()}};
  const int field = list ? FieldAt(*list, d.place.column) : -1;
  finding["field"] = field > 0 ? Json(field) : Json();
  return finding;
}

// A line to write must stay one line: whatever a value brought in, a line
// break never adds program lines.
void RefuseLineBreaks(const std::string& line, const std::string& what) {
  if (line.find_first_of("\r\n") != std::string::npos) {
    throw RequestError(400, "the form would write a " + what + " with a line break; nothing was written");
  }
}

bool IsEndLine(const ProgramEntry& entry) {
  if (entry.kind != ProgramEntry::Kind::Line) return false;
  std::string_view text = entry.text;
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  if (text.size() < 3) return false;
  for (std::size_t i = 0; i < 3; ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != "END"[i]) return false;
  }
  return text.size() == 3 || text[3] == ' ' || text[3] == '\t' || text[3] == ';';
}

bool IsProgramFile(const fs::path& path) {
  std::string ext = path.extension().string();
  for (auto& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".src" || ext == ".dat";
}

std::string NewIdPrefix() {
  std::random_device random;
  std::uniform_int_distribution<int> digit(0, 15);
  std::string prefix;
  for (int i = 0; i < 8; ++i) prefix += "0123456789abcdef"[digit(random)];
  return prefix;
}

}  // namespace

struct PendantEditor::OpenedForm {
  std::string id;
  PackageSet::Found command;  // its package's command; a reload of the package closes the form
  std::shared_ptr<OrvaForm::CInlineForm> inlineForm;
  std::string program;
  std::size_t entry = 0;     // 1-based: the entry edited, or the one the new command follows
  std::string originalText;  // the entry's text when it was opened (for a new command: the one it follows)
  bool isNew = false;
  bool changed = false;  // a value list was applied
  Text result;
  std::int32_t callbackFlags = 0;
  Json findings = Json::array();       // of the last value list
  Json readFindings = Json::array();   // of the line read back at opening
  Json writeFindings = Json::array();  // of the line it would write, read back
  std::int16_t userMode = 100;         // the user mode the form is drawn for
};

PendantEditor::PendantEditor(PendantCell& cell, PendantPackages& packages)
    : cell_(cell), packages_(packages), idPrefix_(NewIdPrefix()) {
  stamps_ = ProgramStamps();
}

PendantEditor::~PendantEditor() = default;

const PendantEditor::Display& PendantEditor::DisplayOf(const std::string& programLine) {
  auto cached = displayCache_.find(programLine);
  if (cached != displayCache_.end()) return cached->second;
  Display display{programLine, {}};
  if (const auto command = packages_.Find(ProgramText::Keyword(programLine))) {
    try {
      auto inlineForm = packages_.Build(*command);
      const auto findings = OrvaForm::SetParamsReported(*inlineForm, FromUtf8(programLine), kReadPlace);
      // A line that reads back as another one is shown as it stands, never
      // as the other one.
      if (findings.empty()) display.line = Utf8(inlineForm->GetDisplay());
      else display.finding = findings.front().Describe();
    } catch (const std::exception& e) {
      display.finding = std::string("the form cannot read this line: ") + e.what();
    }
  }
  if (displayCache_.size() > 1000) displayCache_.clear();
  return displayCache_[programLine] = std::move(display);
}

Json PendantEditor::Program(const std::string& name) {
  const auto& file = cell_.FindProgram(name);
  const auto text = cell_.ReadProgram(file);
  Json entries = Json::array();
  std::vector<std::string> motions;  // the points the entries move to, in order
  for (const auto& entry : text.Entries()) {
    Json e = {{"kind", entry.kind == ProgramEntry::Kind::Form ? "form" : "line"}, {"text", entry.text}};
    if (entry.kind == ProgramEntry::Kind::Form) {
      const auto& display = DisplayOf(entry.text);
      e["display"] = display.line;
      if (!display.finding.empty()) e["readFinding"] = display.finding;
      e["code"] = entry.code;
      const auto command = packages_.Find(ProgramText::Keyword(entry.text));
      e["form"] = command ? Json(Utf8(command->command.formKey)) : Json();
    }
    auto motion = EntryMotion(entry);
    if (!motion.empty()) {
      e["motion"] = motion;
      motions.push_back(std::move(motion));
    }
    entries.push_back(std::move(e));
  }
  return {{"program", name},
          {"entries", std::move(entries)},
          {"points", TaughtPoints(cell_.Workbench().Cell(), file, motions)}};
}

Json PendantEditor::FormView() const {
  auto& form = *open_->inlineForm;
  const Text description = form.GetFormated(false, open_->userMode);
  const auto preview = orvaform_cli::ReadFormDescription(description, &fieldCache_);
  Json fields = Json::array();
  for (const auto& f : preview.fields) {
    Json field = FieldJson(f);
    // The parameter's name and unit, for the field's accessible name.
    if (f.type != "STATIC") {
      if (auto param = form.GetVisibleParamByIndex(OrvaForm::Variant(f.number))) {
        field["name"] = Utf8(param->Name());
        field["unit"] = Utf8(param->Unit());
      }
    }
    fields.push_back(std::move(field));
  }
  Json readFindings = open_->readFindings;
  for (const auto& f : open_->writeFindings) readFindings.push_back(f);
  return {{"form", Utf8(form.Key())},
          {"formId", open_->id},
          {"program", open_->program},
          {"entry", open_->entry},
          {"line", open_->originalText},
          {"isNew", open_->isNew},
          {"findings", open_->findings},
          {"readFindings", readFindings},
          {"fields", std::move(fields)},
          {"defaultFocus", preview.defaultFocus},
          {"programLine", Utf8(form.GetValue())},
          {"result", Utf8(open_->result)},
          {"callbackFlags", open_->callbackFlags},
          {"userMode", open_->userMode}};
}

Json PendantEditor::OpenForm(const Json& request) {
  const auto& file = cell_.FindProgram(request);
  const auto index = NumberMember(request, "entry");
  const auto text = cell_.ReadProgram(file);
  if (index < 1 || index > static_cast<std::int64_t>(text.Entries().size())) {
    throw RequestError(400, "the program has no line " + std::to_string(index));
  }
  const auto& entry = text.Entries()[static_cast<std::size_t>(index - 1)];
  CheckLineText(request, entry, index);
  const auto userMode = UserModeMember(request, cell_.Options().userMode);
  if (entry.kind != ProgramEntry::Kind::Form)
    throw RequestError(400, "line " + std::to_string(index) + " is no inline form");
  const auto command = packages_.Find(ProgramText::Keyword(entry.text));
  if (!command) throw RequestError(404, "no package has a form for \"" + ProgramText::Keyword(entry.text) + "\"");
  auto opened = std::make_unique<OpenedForm>();
  opened->command = *command;
  // The package reads the line into the form it edits; whether the line
  // reads back as it stands is judged on a new form of the command.
  opened->inlineForm = packages_.Read(*command, entry.text);
  try {
    for (const auto& d : OrvaForm::SetParamsReported(*packages_.Build(*command), FromUtf8(entry.text), kReadPlace)) {
      opened->readFindings.push_back(FindingJson(d, nullptr));
    }
  } catch (const OrvaForm::Error& e) {
    throw RequestError(400, std::string("the form cannot read this line: ") + e.what());
  }
  opened->program = Utf8(file.relative);
  opened->entry = static_cast<std::size_t>(index);
  opened->originalText = entry.text;
  opened->userMode = userMode;
  opened->id = idPrefix_ + "-" + std::to_string(++forms_);
  open_ = std::move(opened);
  closedBecause_.clear();
  cell_.Workbench().Host()->SetInlineFormOpen(true);
  return FormView();
}

Json PendantEditor::InsertForm(const Json& request) {
  const auto& file = cell_.FindProgram(request);
  const auto index = NumberMember(request, "entry");
  const auto formName = TextMember(request, "form");
  const auto text = cell_.ReadProgram(file);
  if (index < 1 || index > static_cast<std::int64_t>(text.Entries().size())) {
    throw RequestError(400, "the program has no line " + std::to_string(index));
  }
  const auto& entry = text.Entries()[static_cast<std::size_t>(index - 1)];
  CheckLineText(request, entry, index);
  for (std::size_t i = 0; i < static_cast<std::size_t>(index); ++i) {
    if (IsEndLine(text.Entries()[i])) {
      throw RequestError(400, "no command goes on or after END (line " + std::to_string(i + 1) + ")");
    }
  }
  const auto userMode = UserModeMember(request, cell_.Options().userMode);
  const auto command = packages_.Find(formName);
  if (!command) throw RequestError(404, "no package has the form \"" + formName + "\"");
  auto opened = std::make_unique<OpenedForm>();
  opened->command = *command;
  opened->inlineForm = packages_.Build(*command);
  opened->program = Utf8(file.relative);
  opened->entry = static_cast<std::size_t>(index);
  opened->originalText = entry.text;
  opened->isNew = true;
  opened->userMode = userMode;
  opened->id = idPrefix_ + "-" + std::to_string(++forms_);
  open_ = std::move(opened);
  closedBecause_.clear();
  cell_.Workbench().Host()->SetInlineFormOpen(true);
  return FormView();
}

Json PendantEditor::SetUserMode(const Json& request) {
  CheckFormId(request);
  if (!request.contains("userMode")) throw RequestError(400, "the request needs the whole number \"userMode\"");
  open_->userMode = UserModeMember(request, open_->userMode);
  return FormView();
}

Json PendantEditor::SetValue(const Json& request) {
  CheckFormId(request);
  const auto list = TextMember(request, "list");
  const auto start = list.find_first_not_of(' ');
  if (start == std::string::npos || list.compare(start, 2, "%P") != 0) {
    throw RequestError(400, "a value list begins with \"%P \" (\"%P 4:OPEN\")");
  }
  auto& form = *open_->inlineForm;
  const Text before = form.GetValue();
  auto report = OrvaForm::SetValueReported(form, FromUtf8(list), kSetPlace);
  // The package answers the change (limits, enabled fields, lists) before
  // the form is drawn again.
  Guarded([&] { packages_.Set().ValueChanged(open_->command.package, form, report.result, report.callbackFlags); });
  Json view;
  try {
    view = FormView();
  } catch (const std::exception&) {
    // The form cannot describe itself with the new values: they are taken
    // back, so that nothing the page cannot show is ever written.
    std::string kept = "the fields keep their values";
    try {
      form.SetParams(before);
    } catch (const std::exception& e) {
      kept = std::string("the old values could not be read back (") + e.what() + "): cancel the form";
    }
    throw RequestError(400, "the value list \"" + list +
                                "\" was refused: the form cannot describe itself with it (a double quote or a line "
                                "break in a value?); " +
                                kept);
  }
  open_->result = std::move(report.result);
  open_->callbackFlags = report.callbackFlags;
  open_->findings = Json::array();
  for (const auto& d : report.findings) open_->findings.push_back(FindingJson(d, &list));
  open_->changed = true;
  // The form was drawn once above: only what the change answered is new.
  view["result"] = Utf8(open_->result);
  view["callbackFlags"] = open_->callbackFlags;
  view["findings"] = open_->findings;
  return view;
}

Json PendantEditor::Accept(const Json& request) {
  CheckFormId(request);
  const auto& session = cell_.Workbench();
  auto& form = *open_->inlineForm;
  const auto& file = cell_.FindProgram(open_->program);
  const auto text = cell_.ReadProgram(file);
  // Another page or editor may have changed the program since the form was opened.
  if (open_->entry > text.Entries().size() || text.Entries()[open_->entry - 1].text != open_->originalText) {
    throw RequestError(409, "the program changed since the form was opened; open it again");
  }
  if (!open_->isNew && !open_->changed) {
    // Nothing was changed: the line stays exactly as it stands.
    const std::string program = open_->program, line = open_->originalText;
    Close();
    session.Host()->SetInlineFormOpen(false);
    Json answer = Program(program);
    answer["programLine"] = line;
    answer["unchanged"] = true;
    return answer;
  }
  const auto package = open_->command.package;
  const auto refusal = Guarded([&] { return packages_.Set().CheckAccept(package, form); });
  if (refusal) throw RequestError(422, "the package refuses the form: " + Utf8(*refusal));
  const std::string newLine = Utf8(form.GetValue());
  RefuseLineBreaks(newLine, "program line");
  const bool confirmed = request.is_object() && request.value("confirm", false) == true;
  if (!confirmed) {
    // The line must read back as written, and a line that did not read back
    // when it was opened is rewritten only once the user saw that.
    const auto again = OrvaForm::SetParamsReported(*packages_.Build(open_->command), FromUtf8(newLine), kReadPlace);
    open_->writeFindings = Json::array();
    for (const auto& d : again) open_->writeFindings.push_back(FindingJson(d, nullptr));
    if (!again.empty() || (!open_->isNew && !open_->readFindings.empty())) {
      const auto& first = again.empty() ? open_->readFindings.front() : open_->writeFindings.front();
      throw RequestError(409, "line " + std::to_string(open_->entry) + " would be written as \"" + newLine +
                                  "\", which the form does not read back as it stands (" +
                                  first.value("text", std::string()) + "); accept again with \"confirm\" to write it");
    }
  }
  std::vector<std::string> code;
  for (const auto& line : Guarded([&] { return packages_.Set().FoldCode(package, form); })) {
    // Each text is one program line: a value that brought a line break in
    // would add lines that no fold holds.
    RefuseLineBreaks(Utf8(line), "line of the package's code");
    code.push_back(Utf8(line));
  }
  const std::string& programLine = newLine;
  const std::string bytes = text.WithForm(open_->entry - 1, !open_->isNew, programLine, code);
  OrvaForm::platform::WriteFileAtomically(cell_.Root() / file.path, bytes);
  const std::string program = open_->program;
  Close();
  session.Host()->SetInlineFormOpen(false);
  if (auto stamp = OrvaForm::platform::StampOf(cell_.Root() / file.path)) stamps_[program] = *stamp;
  Changed(program);
  Json answer = Program(program);
  answer["programLine"] = programLine;
  return answer;
}

Json PendantEditor::Cancel(const Json& request) {
  CheckFormId(request);
  Close();
  cell_.Workbench().Host()->SetInlineFormOpen(false);
  return {{"closed", true}};
}

Json PendantEditor::ProgramsPart() const {
  Json programs = Json::array();
  for (const auto& file : cell_.Workbench().Host()->Programs()->Files()) {
    if (file.kind == OrvaForm::ProgramFile::Kind::Source) programs.push_back(Utf8(file.relative));
  }
  Json versions = Json::object();
  for (const auto& [name, version] : versions_) versions[name] = version;
  Json part = {{"programs", std::move(programs)}, {"version", programVersion_}, {"versions", std::move(versions)}};
  if (!diskProblem_.empty()) part["problem"] = diskProblem_;
  return part;
}

std::string PendantEditor::OpenKey() const { return open_ ? Utf8(open_->inlineForm->Key()) : std::string(); }
std::string PendantEditor::OpenId() const { return open_ ? open_->id : std::string(); }

void PendantEditor::PackagesChanged(const std::vector<std::string>& packages) {
  if (!packages.empty()) displayCache_.clear();
  if (!open_) return;
  const auto& command = open_->command;
  if (packages_.Set().Generation(command.package) == command.generation) return;
  const auto name = packages_.Set().Name(command.package);
  Close();
  closedBecause_ = "the package " + name + " was reloaded or disabled; its form was closed";
  cell_.Workbench().Host()->SetInlineFormOpen(false);
  ++programVersion_;  // the page reads the programs' displays again
}

void PendantEditor::Close() {
  open_.reset();
  closedBecause_.clear();
}

// A package that fails while its form is open loses the form.
template <class Call>
auto PendantEditor::Guarded(Call&& call) -> decltype(call()) {
  try {
    return call();
  } catch (const PackageFailure& e) {
    Close();
    closedBecause_ = e.what();
    cell_.Workbench().Host()->SetInlineFormOpen(false);
    throw RequestError(500, e.what());
  }
}

void PendantEditor::CheckFormId(const Json& request) const {
  const auto id = TextMember(request, "formId");
  if (!open_ && !closedBecause_.empty())
    throw RequestError(409, "the form " + id + " is no longer open: " + closedBecause_);
  if (!open_) throw RequestError(409, "the form " + id + " is no longer open: no inline form is open");
  if (id != open_->id) {
    throw RequestError(409, "the form " + id + " is no longer open: the form open now is " + open_->id + " (" +
                                OpenKey() + " on line " + std::to_string(open_->entry) + " of " + open_->program + ")");
  }
}

void PendantEditor::CheckLineText(const Json& request, const ProgramEntry& entry, std::int64_t index) const {
  if (!request.is_object() || !request.contains("text")) return;
  const auto expected = TextMember(request, "text");
  if (expected != entry.text) {
    throw RequestError(409, "line " + std::to_string(index) + " is no longer \"" + expected + "\" but \"" + entry.text +
                                "\": the program changed");
  }
}

void PendantEditor::Changed(const std::string& program) {
  ++versions_[program];
  ++programVersion_;
}

std::map<std::string, OrvaForm::platform::FileStamp> PendantEditor::ProgramStamps() const {
  std::map<std::string, OrvaForm::platform::FileStamp> stamps;
  std::error_code ec;
  fs::recursive_directory_iterator it(cell_.Root(), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    if (it.depth() >= kMaxProgramDepth) it.disable_recursion_pending();
    if (!IsProgramFile(it->path())) continue;
    if (auto stamp = OrvaForm::platform::StampOf(it->path())) {
      stamps[fs::relative(it->path(), cell_.Root(), ec).generic_string()] = *stamp;
    }
  }
  return stamps;
}

bool PendantEditor::FollowDisk() {
  auto stamps = ProgramStamps();
  if (stamps == stamps_) return false;
  std::set<std::string> before, after;
  for (const auto& [name, stamp] : stamps_) before.insert(name);
  for (const auto& [name, stamp] : stamps) after.insert(name);
  if (before != after) {
    // Programs came or went: the host reads the directory again. One that
    // cannot be read keeps the files as they were read last.
    try {
      cell_.Workbench().Host()->OpenProgramDirectory(cell_.Root());
      diskProblem_.clear();
    } catch (const std::exception& e) {
      diskProblem_ = std::string("the program directory cannot be read again: ") + e.what();
    }
  }
  for (const auto& [name, stamp] : stamps) {
    auto old = stamps_.find(name);
    if (old == stamps_.end() || !(old->second == stamp)) Changed(name);
  }
  for (const auto& name : before) {
    if (!after.count(name)) Changed(name);
  }
  stamps_ = std::move(stamps);
  return true;
}

}  // namespace orvaform_pendant
