#include "PendantEditor.h"

#include <vector>

#include "FormRun.h"
#include "OrvaForm/CFold.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/Text.h"
#include "platform/FileAccess.h"

namespace orvaform_pendant {

using OrvaForm::FromUtf8;
using OrvaForm::Text;

namespace {

std::string Utf8(const Text& text) { return OrvaForm::ToUtf8(text); }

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

}  // namespace

struct PendantEditor::OpenedForm {
  PackageSet::Found command;
  std::shared_ptr<OrvaForm::CInlineForm> inlineForm;
  std::string program;
  std::size_t entry = 0;     // 1-based: the entry edited, or the one the new command follows
  std::string originalText;  // the entry's text when it was opened ("" for a new command)
  bool isNew = false;
  Text result;
  std::int32_t callbackFlags = 0;
};

PendantEditor::PendantEditor(PendantCell& cell, PendantPackages& packages) : cell_(cell), packages_(packages) {}

PendantEditor::~PendantEditor() = default;

std::string PendantEditor::DisplayOf(const std::string& programLine) {
  auto cached = displayCache_.find(programLine);
  if (cached != displayCache_.end()) return cached->second;
  std::string display = programLine;
  if (const auto command = packages_.Find(ProgramText::Keyword(programLine))) {
    try {
      display = Utf8(packages_.Read(*command, programLine)->GetDisplay());
    } catch (const std::exception&) {
      // A line its form cannot read is shown as it stands.
    }
  }
  if (displayCache_.size() > 1000) displayCache_.clear();
  displayCache_[programLine] = display;
  return display;
}

Json PendantEditor::Program(const std::string& name) {
  const auto& file = cell_.FindProgram(name);
  const auto text = cell_.ReadProgram(file);
  Json entries = Json::array();
  for (const auto& entry : text.Entries()) {
    Json e = {{"kind", entry.kind == ProgramEntry::Kind::Form ? "form" : "line"}, {"text", entry.text}};
    if (entry.kind == ProgramEntry::Kind::Form) {
      e["display"] = DisplayOf(entry.text);
      e["code"] = entry.code;
      const auto command = packages_.Find(ProgramText::Keyword(entry.text));
      e["form"] = command ? Json(Utf8(command->command.formKey)) : Json();
    }
    const auto motion = EntryMotion(entry);
    if (!motion.empty()) e["motion"] = motion;
    entries.push_back(std::move(e));
  }
  return {{"program", name}, {"entries", std::move(entries)}};
}

Json PendantEditor::FormView() const {
  auto& form = *open_->inlineForm;
  const Text description = form.GetFormated(false, cell_.Options().userMode);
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

Json PendantEditor::OpenForm(const Json& request) {
  const auto& file = cell_.FindProgram(request);
  const auto index = NumberMember(request, "entry");
  const auto text = cell_.ReadProgram(file);
  if (index < 1 || index > static_cast<std::int64_t>(text.Entries().size())) {
    throw RequestError(400, "the program has no line " + std::to_string(index));
  }
  const auto& entry = text.Entries()[static_cast<std::size_t>(index - 1)];
  if (entry.kind != ProgramEntry::Kind::Form) throw RequestError(400, "line " + std::to_string(index) + " is no inline form");
  const auto command = packages_.Find(ProgramText::Keyword(entry.text));
  if (!command) throw RequestError(404, "no package has a form for \"" + ProgramText::Keyword(entry.text) + "\"");
  auto opened = std::make_unique<OpenedForm>();
  opened->command = *command;
  opened->inlineForm = packages_.Read(*command, entry.text);
  opened->program = Utf8(file.relative);
  opened->entry = static_cast<std::size_t>(index);
  opened->originalText = entry.text;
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
  const auto command = packages_.Find(formName);
  if (!command) throw RequestError(404, "no package has the form \"" + formName + "\"");
  auto opened = std::make_unique<OpenedForm>();
  opened->command = *command;
  opened->inlineForm = packages_.Build(*command);
  opened->program = Utf8(file.relative);
  opened->entry = static_cast<std::size_t>(index);
  opened->originalText = text.Entries()[static_cast<std::size_t>(index - 1)].text;
  opened->isNew = true;
  open_ = std::move(opened);
  closedBecause_.clear();
  cell_.Workbench().Host()->SetInlineFormOpen(true);
  return FormView();
}

void PendantEditor::RequireOpen() const {
  if (open_) return;
  if (!closedBecause_.empty()) throw RequestError(409, "no inline form is open: " + closedBecause_);
  throw RequestError(409, "no inline form is open");
}

void PendantEditor::PackagesChanged(const std::vector<std::string>& packages) {
  if (!open_) return;
  const auto& command = open_->command;
  if (packages_.Set().Generation(command.package) == command.generation) return;
  const auto name = packages_.Set().Name(command.package);
  Close();
  closedBecause_ = "the package " + name + " was reloaded or disabled; its form was closed";
  cell_.Workbench().Host()->SetInlineFormOpen(false);
  displayCache_.clear();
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

Json PendantEditor::SetValue(const Json& request) {
  RequireOpen();
  const auto list = TextMember(request, "list");
  const auto start = list.find_first_not_of(' ');
  if (start == std::string::npos || list.compare(start, 2, "%P") != 0) {
    throw RequestError(400, "a value list begins with \"%P \" (\"%P 4:OPEN\")");
  }
  std::int32_t flags = 0;
  open_->result = open_->inlineForm->SetValue(FromUtf8(list), flags);
  open_->callbackFlags = flags;
  Guarded([&] {
    packages_.Set().ValueChanged(open_->command.package, *open_->inlineForm, open_->result, flags);
  });
  return FormView();
}

Json PendantEditor::Accept() {
  RequireOpen();
  const auto& session = cell_.Workbench();
  auto& form = *open_->inlineForm;
  const auto& file = cell_.FindProgram(open_->program);
  const auto text = cell_.ReadProgram(file);
  // Another page may have changed the program since the form was opened.
  if (open_->entry > text.Entries().size() || text.Entries()[open_->entry - 1].text != open_->originalText) {
    throw RequestError(409, "the program changed since the form was opened; open it again");
  }
  const auto package = open_->command.package;
  const auto refusal = Guarded([&] { return packages_.Set().CheckAccept(package, form); });
  if (refusal) throw RequestError(422, "the package refuses the form: " + Utf8(*refusal));
  std::vector<std::string> code;
  for (const auto& line : Guarded([&] { return packages_.Set().FoldCode(package, form); })) {
    // A line of the package's code is one program line: a line break in it
    // would put text into the program that no fold holds.
    if (line.find_first_of(u"\r\n") != Text::npos) {
      throw RequestError(500, "the package " + packages_.Set().Name(package) + " wrote code with a line break in a line");
    }
    code.push_back(Utf8(line));
  }
  const std::string programLine = Utf8(form.GetValue());
  const std::string bytes = text.WithForm(open_->entry - 1, !open_->isNew, programLine, code);
  OrvaForm::platform::WriteFileAtomically(cell_.Root() / file.path, bytes);
  const std::string program = open_->program;
  Close();
  session.Host()->SetInlineFormOpen(false);
  ++programVersion_;
  Json answer = Program(program);
  answer["programLine"] = programLine;
  return answer;
}

Json PendantEditor::Cancel() {
  Close();
  cell_.Workbench().Host()->SetInlineFormOpen(false);
  return {{"closed", true}};
}

Json PendantEditor::ProgramsPart() const {
  Json programs = Json::array();
  for (const auto& file : cell_.Workbench().Host()->Programs()->Files()) {
    if (file.kind == OrvaForm::ProgramFile::Kind::Source) programs.push_back(Utf8(file.relative));
  }
  return {{"programs", std::move(programs)}, {"version", programVersion_}};
}

}  // namespace orvaform_pendant
