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

void WriteMessagesJson(JsonWriter& json, const std::vector<RaisedMessage>& messages) {
  json.Key("messages");
  json.BeginArray();
  for (const auto& m : messages) {
    json.BeginObject();
    json.Member("file", OrvaForm::FromUtf8(m.place.file));
    json.Member("line", m.place.line);
    json.Member("key", m.key);
    json.Member("module", m.module);
    json.Key("parameters");
    json.StringArray(m.parameters);
    json.Member("text", m.text);
    json.EndObject();
  }
  json.EndArray();
}

void WriteJson(const FormRun& run, int status) {
  JsonWriter json;
  json.BeginObject();
  json.Member("file", OrvaForm::FromUtf8(run.definition.file));
  json.Member("key", run.form->Key());
  json.Member("keyword", run.form->KeyWord());
  json.Member("style", static_cast<std::int64_t>(run.form->Style()));
  json.Member("styleName", OrvaForm::FromUtf8(OrvaForm::StyleName(run.form->Style())));
  json.Member("formDescription", run.description);
  json.Key("formDescriptionLines");
  json.StringArray(SplitCR(run.description));
  json.Member("programLine", run.programLine);
  json.Member("displayLine", run.displayLine);
  json.Member("parameterDescriptions", run.parameterDescriptions);
  json.Key("folds");
  json.BeginArray();
  for (const auto& f : run.folds) {
    json.BeginObject();
    json.Member("key", f.key);
    json.MemberBool("ok", f.ok);
    json.Member("code", f.code);
    json.Key("lines");
    json.StringArray(SplitCR(f.code));
    json.EndObject();
  }
  json.EndArray();
  json.Key("sets");
  json.BeginArray();
  for (const auto& s : run.sets) {
    json.BeginObject();
    json.Member("valueList", s.valueList);
    json.Member("result", s.result);
    json.Member("callbackFlags", s.callbackFlags);
    json.EndObject();
  }
  json.EndArray();
  WriteMessagesJson(json, run.messages);
  json.Member("status", status);
  json.EndObject();
  std::cout << json.Str() << '\n';
}

void WriteLines(const std::vector<OrvaForm::Text>& lines) {
  for (const auto& l : lines) std::cout << "  " << ToUtf8(l) << '\n';
}

void WritePlain(const FormRun& run) {
  std::cout << "form " << ToUtf8(run.form->Key()) << " (" << run.definition.file << ")\n";
  std::cout << "form description:\n";
  WriteLines(SplitCR(run.description));
  // Single-line texts stay on their line even when a value brought a line end.
  std::cout << "program line: " << OneLine(run.programLine) << '\n';
  std::cout << "display line: " << OneLine(run.displayLine) << '\n';
  std::cout << "parameter descriptions: " << OneLine(run.parameterDescriptions) << '\n';
  for (const auto& f : run.folds) {
    std::cout << "fold " << ToUtf8(f.key) << (f.ok ? ":" : ": (failed)") << '\n';
    WriteLines(SplitCR(f.code));
  }
  for (const auto& s : run.sets) {
    std::cout << "set " << OneLine(s.valueList) << ": field answer \"" << OneLine(s.result)
              << "\", callback flags " << s.callbackFlags << '\n';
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
  cmd->add_option("--read", options->readLine, "a program line to read back into the form first")
      ->check(Utf8Text());
  cmd->add_option("--user-mode", options->userMode, "the operator's user mode (default 100)");
  cmd->add_flag("--json", *json, "write every text as JSON");
  cmd->callback([options, json, cmd, &status] {
    options->read = cmd->count("--read") > 0;
    try {
      Session session;
      FormRun run = RunForm(*options, session);
      const bool clean = run.findings.empty() && run.messages.empty();
      if (*json) {
        WriteJson(run, clean ? kExitClean : kExitMessages);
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
