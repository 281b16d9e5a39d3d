#include "FormRun.h"

#include <algorithm>
#include <iostream>

#include "Commands.h"

#include "OrvaForm/CFold.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/FormReport.h"

namespace orvaform_cli {
namespace {

using OrvaForm::Text;

void Append(std::vector<RaisedMessage>& to, std::vector<RaisedMessage> from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// Operator messages are placed at the line that raised them.
SourcePlace LineOnly(const SourcePlace& place) { return {place.file, place.line, 0}; }

// Reads the form file with the session's host and queue; each field's
// operator messages are placed at its "field" line.
OrvaForm::FormFile ReadWithMessages(const std::string& file, Session& session, std::vector<RaisedMessage>& messages) {
  OrvaForm::FormFileOptions options;
  options.host = session.Host();
  options.queue = session.Queue();
  options.appTitle = Text(session.AppTitle());
  auto mark = session.Mark();
  options.afterFieldRead = [&](const OrvaForm::FormFilePlace& place) {
    Append(messages, session.MessagesSince(mark, LineOnly(place)));
    mark = session.Mark();
  };
  OrvaForm::FormFile read = OrvaForm::ReadFormFile(file, options);
  Append(messages, session.MessagesSince(mark, {file, 0, 0}));
  return read;
}

// The code of one fold, line by line, so that each message is placed at the
// template line that raised it. The lines of a fold are independent of each
// other, so this is the code the whole fold gives.
FoldCode FormatFold(const FormRun& run, const OrvaForm::FormFileFold& fold, Session& session,
                    std::vector<RaisedMessage>& messages) {
  FoldCode out;
  out.key = fold.key;
  for (const auto& line : fold.lines) {
    auto single = OrvaForm::Create<OrvaForm::CFold>();
    single->Key(fold.key);
    single->Add(line.text);
    Text code;
    const auto mark = session.Mark();
    bool ok = single->GetFormated(run.form, code, session.Queue(), session.AppTitle(), session.Host());
    Append(messages, session.MessagesSince(mark, LineOnly(line.place)));
    if (!ok) {
      out.ok = false;
      out.code.clear();
      return out;
    }
    out.code += code;
  }
  return out;
}

}  // namespace

bool Clean(const FormRun& run) {
  const bool setsClean = std::all_of(run.sets.begin(), run.sets.end(),
                                     [](const SetResult& s) { return s.findings.empty(); });
  return run.findings.empty() && run.readFindings.empty() && setsClean && run.messages.empty();
}

int ReportProblems(const FormRun& run) {
  for (const auto& d : run.findings) std::cerr << d.Describe() << '\n';
  for (const auto& d : run.readFindings) std::cerr << d.Describe() << '\n';
  for (const auto& s : run.sets) {
    for (const auto& d : s.findings) std::cerr << d.Describe() << '\n';
  }
  for (const auto& m : run.messages) std::cerr << DescribeMessage(m) << '\n';
  return Clean(run) ? kExitClean : kExitMessages;
}

std::vector<Text> SplitCR(OrvaForm::TextView text) {
  std::vector<Text> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(u'\r', start);
    if (end == OrvaForm::TextView::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

FormRun RunForm(const FormRunOptions& options, Session& session) {
  FormRun run;
  OrvaForm::FormFile read = ReadWithMessages(options.file, session, run.messages);
  if (!read.Usable()) throw FormFileError(read.diagnostics.front().Describe());
  run.definition = std::move(read.definition);
  run.form = read.form;
  run.findings = std::move(read.diagnostics);
  auto& form = *run.form;

  // The editor draws the form before anything else; this also enters the
  // style parameters, which the field numbers of a value list count.
  form.Draw(options.userMode);

  if (options.read) {
    const SourcePlace place{"--read", 0, 0};
    const auto mark = session.Mark();
    try {
      run.readFindings = OrvaForm::SetParamsReported(form, OrvaForm::FromUtf8(options.readLine), place);
    } catch (const OrvaForm::Error& e) {
      throw FormFileError(place.Describe() + ": the form cannot read this line: " + e.what());
    }
    Append(run.messages, session.MessagesSince(mark, place));
  }
  int index = 0;
  for (const auto& list : options.values) {
    const SourcePlace place{"--set", ++index, 0};
    SetResult set;
    set.valueList = OrvaForm::FromUtf8(list);
    const auto mark = session.Mark();
    auto report = OrvaForm::SetValueReported(form, set.valueList, place);
    set.result = std::move(report.result);
    set.callbackFlags = report.callbackFlags;
    set.findings = std::move(report.findings);
    Append(run.messages, session.MessagesSince(mark, place));
    run.sets.push_back(std::move(set));
  }

  for (const auto& fold : run.definition.folds) run.folds.push_back(FormatFold(run, fold, session, run.messages));
  // The commands need no more of the parameters' and folds' clauses and
  // lines, the largest part of a large file besides the form: they go
  // before the description is made.
  std::vector<OrvaForm::FormFileParam>().swap(run.definition.params);
  std::vector<OrvaForm::FormFileFold>().swap(run.definition.folds);
  if (options.keepDescription) {
    run.description = form.GetFormated(false, options.userMode);
  } else {
    form.Draw(options.userMode);
  }
  run.programLine = form.GetValue();
  run.displayLine = form.GetDisplay();
  run.parameterDescriptions = form.GetParamDescr();
  return run;
}

}  // namespace orvaform_cli
