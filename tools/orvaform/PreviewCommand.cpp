// orvaform preview FILE -o PAGE.html: the form as the teach pendant draws
// it, rendered from the form description the form writes.
#include <filesystem>
#include <iostream>
#include <utility>

#include "Commands.h"
#include "FormPreview.h"
#include "FormRun.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/Error.h"
#include "platform/FileAccess.h"

namespace orvaform_cli {
namespace {

// The page could not be written; the message names the page, not the form.
class PageWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string CannotWrite(const std::filesystem::path& out) {
  std::error_code ec;
  const auto dir = out.parent_path();
  if (!dir.empty() && !std::filesystem::is_directory(dir, ec)) {
    return out.string() + ": cannot be written: no directory " + dir.string();
  }
  return out.string() + ": cannot be written";
}

// Writes the page through a flushed temporary file that then takes its
// place, so a failed or killed run never leaves half a page.
void WritePage(const std::filesystem::path& out, const std::string& page) {
  try {
    OrvaForm::platform::WriteFileAtomically(out, page);
  } catch (const OrvaForm::Error&) {
    throw PageWriteError(CannotWrite(out));
  }
}

// The parameter names of the value fields and every finding of the run.
PreviewExtras ExtrasOf(const FormRun& run, const PreviewForm& preview) {
  PreviewExtras extras;
  for (const auto& f : preview.fields) {
    if (f.type == "STATIC") continue;
    auto param = run.form->GetVisibleParamByIndex(OrvaForm::Variant(f.number));
    if (param && !param->Key().empty() && !param->Name().empty()) extras.labels[f.number] = param->Name();
  }
  for (const auto& d : run.findings) extras.findings.push_back(d.Describe());
  for (const auto& d : run.readFindings) extras.findings.push_back(d.Describe());
  for (const auto& s : run.sets) {
    for (const auto& d : s.findings) extras.findings.push_back(d.Describe());
  }
  for (const auto& m : run.messages) extras.findings.push_back(DescribeMessage(m));
  return extras;
}

}  // namespace

void AddPreviewCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("preview", "render an inline form as the teach pendant draws it (HTML)");
  auto options = std::make_shared<FormRunOptions>();
  auto out = std::make_shared<std::string>();
  cmd->add_option("file", options->file, "the form file")->required();
  cmd->add_option("-o,--output", *out, "the HTML page to write")->required();
  cmd->add_option("--set", options->values, "a value list \"%P n:value, ...\" applied first (repeatable)")
      ->check(Utf8Text())
      ->check(ValueListText());
  cmd->add_option("--read", options->readLine, "a program line to read back into the form first")->check(Utf8Text());
  cmd->add_option("--user-mode", options->userMode, "the operator's user mode (default 100)");
  cmd->callback([options, out, cmd, &status] {
    options->read = cmd->count("--read") > 0;
    try {
      Session session;
      FormRun run = RunForm(*options, session);
      PreviewForm preview = ReadOwnedFormDescription(std::move(run.description));
      std::string title = "Inline form " + OrvaForm::ToUtf8(run.form->Key());
      WritePage(*out, RenderPreviewPage(preview, title, run.programLine, ExtrasOf(run, preview)));
      std::cout << *out << ": " << preview.fields.size() << " fields, default focus on field " << preview.defaultFocus
                << '\n';
      status = ReportProblems(run);
    } catch (const FormFileError& e) {
      std::cerr << e.what() << '\n';
      status = kExitUnusable;
    } catch (const PageWriteError& e) {
      std::cerr << "orvaform preview: " << e.what() << '\n';
      status = kExitUnusable;
    } catch (const std::exception& e) {
      std::cerr << options->file << ": " << e.what() << '\n';
      status = kExitUnusable;
    }
  });
}

}  // namespace orvaform_cli
