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

std::vector<std::string> CodeLines(const Text& code) {
  std::vector<std::string> lines;
  for (const auto& line : orvaform_cli::SplitCR(code)) lines.push_back(Utf8(line));
  return lines;
}

}  // namespace

struct PendantEditor::OpenedForm {
  const PackageForm* form = nullptr;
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
  if (const auto* form = packages_.Find(ProgramText::Keyword(programLine))) {
    try {
      auto inlineForm = packages_.Build(*form);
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

Json PendantEditor::Program(const std::string& name) {
  const auto& file = cell_.FindProgram(name);
  const auto text = cell_.ReadProgram(file);
  Json entries = Json::array();
  for (const auto& entry : text.Entries()) {
    Json e = {{"kind", entry.kind == ProgramEntry::Kind::Form ? "form" : "line"}, {"text", entry.text}};
    if (entry.kind == ProgramEntry::Kind::Form) {
      e["display"] = DisplayOf(entry.text);
      e["code"] = entry.code;
      const auto* form = packages_.Find(ProgramText::Keyword(entry.text));
      e["form"] = form ? Json(Utf8(form->definition.key)) : Json();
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
  const auto* form = packages_.Find(ProgramText::Keyword(entry.text));
  if (!form) throw RequestError(404, "no package has a form for \"" + ProgramText::Keyword(entry.text) + "\"");
  auto opened = std::make_unique<OpenedForm>();
  opened->form = form;
  opened->inlineForm = packages_.Build(*form);
  try {
    opened->inlineForm->SetParams(FromUtf8(entry.text));
  } catch (const OrvaForm::Error& e) {
    throw RequestError(400, std::string("the form cannot read this line: ") + e.what());
  }
  opened->program = Utf8(file.relative);
  opened->entry = static_cast<std::size_t>(index);
  opened->originalText = entry.text;
  open_ = std::move(opened);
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
  const auto* form = packages_.Find(formName);
  if (!form) throw RequestError(404, "no package has the form \"" + formName + "\"");
  auto opened = std::make_unique<OpenedForm>();
  opened->form = form;
  opened->inlineForm = packages_.Build(*form);
  opened->program = Utf8(file.relative);
  opened->entry = static_cast<std::size_t>(index);
  opened->originalText = text.Entries()[static_cast<std::size_t>(index - 1)].text;
  opened->isNew = true;
  open_ = std::move(opened);
  cell_.Workbench().Host()->SetInlineFormOpen(true);
  return FormView();
}

Json PendantEditor::SetValue(const Json& request) {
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

Json PendantEditor::Accept() {
  if (!open_) throw RequestError(409, "no inline form is open");
  const auto& session = cell_.Workbench();
  auto& form = *open_->inlineForm;
  const auto& file = cell_.FindProgram(open_->program);
  const auto text = cell_.ReadProgram(file);
  // Another page may have changed the program since the form was opened.
  if (open_->entry > text.Entries().size() || text.Entries()[open_->entry - 1].text != open_->originalText) {
    throw RequestError(409, "the program changed since the form was opened; open it again");
  }
  std::vector<std::string> code;
  for (const auto& fold : open_->form->definition.folds) {
    auto cfold = form.Fold(OrvaForm::Variant(fold.key));
    if (!cfold) continue;
    Text foldCode;
    if (!cfold->GetFormated(open_->inlineForm, foldCode, session.Queue(), session.AppTitle(), session.Host())) {
      throw RequestError(400, "the fold " + Utf8(fold.key) + " cannot write its code");
    }
    for (auto& line : CodeLines(foldCode)) code.push_back(std::move(line));
  }
  const std::string programLine = Utf8(form.GetValue());
  const std::string bytes = text.WithForm(open_->entry - 1, !open_->isNew, programLine, code);
  OrvaForm::platform::WriteFileAtomically(cell_.Root() / file.path, bytes);
  const std::string program = open_->program;
  open_.reset();
  session.Host()->SetInlineFormOpen(false);
  ++programVersion_;
  Json answer = Program(program);
  answer["programLine"] = programLine;
  return answer;
}

Json PendantEditor::Cancel() {
  open_.reset();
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
