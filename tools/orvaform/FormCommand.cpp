// orvaform form FILE: the texts an inline form writes for the program
// editor, after optional value lists and a program line read back.
#include <iostream>

#include "Commands.h"
#include "FormRun.h"
#include "Json.h"
#include "OrvaForm/Error.h"

namespace orvaform_cli {
namespace {

using OrvaForm::ToUtf8;

// Each entry keeps the place where the message was raised beside its key, module and parameters,
// so a reader can match on the key without parsing the finished text. Without messages the result
// is an empty array, not null.
Json MessagesJson(const std::vector<RaisedMessage>& messages) {
  Json out = Json::array();
  for (const auto& m : messages) {
    out.push_back(Json{{"file", m.place.file},
                       {"line", m.place.line},
                       {"key", Utf8(m.key)},
                       {"module", Utf8(m.module)},
                       {"parameters", TextArray(m.parameters)},
                       {"text", Utf8(m.text)}});
  }
  return out;
}

// Nothing is printed until the whole object stands, so the output is a single JSON document.
void WriteJson(const FormRun& run, int status) {
  Json folds = Json::array();
  for (const auto& f : run.folds) {
    // The code is given twice: whole, and split into lines by the same SplitCR the plain output
    // uses. A failed fold keeps its entry, with ok false.
    folds.push_back(
        Json{{"key", Utf8(f.key)}, {"ok", f.ok}, {"code", Utf8(f.code)}, {"lines", TextArray(SplitCR(f.code))}});
  }
  Json sets = Json::array();
  for (const auto& s : run.sets) {
    sets.push_back(Json{{"valueList", Utf8(s.valueList)},
                        {"result", Utf8(s.result)},
                        {"callbackFlags", s.callbackFlags},
                        {"findings", DiagnosticsJson(s.findings)}});
  }
  Json json{{"file", run.definition.file},
            {"key", Utf8(run.form->Key())},
            {"keyword", Utf8(run.form->KeyWord())},
            {"style", run.form->Style()},
            {"styleName", OrvaForm::StyleName(run.form->Style())},
            {"formDescription", Utf8(run.description)},
            {"formDescriptionLines", TextArray(SplitCR(run.description))},
            {"programLine", Utf8(run.programLine)},
            {"displayLine", Utf8(run.displayLine)},
            {"parameterDescriptions", Utf8(run.parameterDescriptions)},
            {"folds", std::move(folds)},
            {"sets", std::move(sets)},
            {"readFindings", DiagnosticsJson(run.readFindings)},
            {"diagnostics", DiagnosticsJson(run.findings)},
            {"messages", MessagesJson(run.messages)},
            {"status", status}};
  std::cout << Dump(json) << '\n';
}

void WriteLines(const std::vector<OrvaForm::Text>& lines) {
  for (const auto& l : lines) std::cout << "  " << ToUtf8(l) << '\n';
}

// The lines of a text ended by CR, as WriteLines(SplitCR(text)) writes them,
// without a copy of the whole text.
void WriteCRLines(OrvaForm::TextView text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u'\r', start);
    if (end == OrvaForm::TextView::npos) end = text.size();
    std::cout << "  " << ToUtf8(text.substr(start, end - start)) << '\n';
    start = end + 1;
  }
}

void WritePlain(const FormRun& run) {
  std::cout << "form " << ToUtf8(run.form->Key()) << " (" << run.definition.file << ")\n";
  std::cout << "form description:\n";
  WriteCRLines(run.description);
  // Single-line texts stay on their line even when a value brought a line end.
  std::cout << "program line: " << OneLine(run.programLine) << '\n';
  std::cout << "display line: " << OneLine(run.displayLine) << '\n';
  std::cout << "parameter descriptions: " << OneLine(run.parameterDescriptions) << '\n';
  for (const auto& f : run.folds) {
    std::cout << "fold " << ToUtf8(f.key) << (f.ok ? ":" : ": (failed)") << '\n';
    WriteLines(SplitCR(f.code));
  }
  for (const auto& s : run.sets) {
    std::cout << "set " << OneLine(s.valueList) << ": field answer \"" << OneLine(s.result) << "\", callback flags "
              << s.callbackFlags << '\n';
  }
}

}  // namespace

void AddFormCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("form", "print the texts of an inline form defined in a form file");
  auto options = std::make_shared<FormRunOptions>();
  auto json = std::make_shared<bool>(false);
  cmd->add_option("file", options->file, "the form file")->required();
  cmd->add_option("--set", options->values, "a value list \"%P n:value, ...\" as the editor sends it (repeatable)")
      ->check(Utf8Text())
      ->check(ValueListText());
  cmd->add_option("--read", options->readLine, "a program line to read back into the form first")->check(Utf8Text());
  cmd->add_option("--user-mode", options->userMode, "the operator's user mode (default 100)");
  cmd->add_flag("--json", *json, "write every text as JSON");
  cmd->callback([options, json, cmd, &status] {
    options->read = cmd->count("--read") > 0;
    try {
      Session session;
      FormRun run = RunForm(*options, session);
      if (*json) {
        WriteJson(run, Clean(run) ? kExitClean : kExitMessages);
      } else {
        WritePlain(run);
      }
      status = ReportProblems(run);
    } catch (const FormFileError& e) {
      std::cerr << e.what() << '\n';
      status = kExitUnusable;
    } catch (const OrvaForm::Error& e) {
      std::cerr << options->file << ": " << e.what() << '\n';
      status = kExitUnusable;
    }
  });
}

}  // namespace orvaform_cli
