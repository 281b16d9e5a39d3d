// orvaform check FILE...: reads each form file as the library does and
// lists every diagnostic of the strict checker (the read-back check
// included) and every operator message the form raises, each with its
// place. A directory stands for the form files (*.form) below it.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "Commands.h"
#include "FormRun.h"

namespace orvaform_cli {
namespace {

// The files named, a directory replaced by its *.form files in name order.
std::vector<std::string> FormFilesOf(const std::vector<std::string>& named) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  for (const auto& name : named) {
    std::error_code ec;
    if (!fs::is_directory(name, ec)) {
      out.push_back(name);
      continue;
    }
    std::vector<std::string> found;
    for (fs::recursive_directory_iterator it(name, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file(ec) && it->path().extension() == ".form") found.push_back(it->path().string());
    }
    // A directory without form files is named, so that it is not silently passed.
    if (found.empty()) found.push_back(name);
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
  }
  return out;
}

}  // namespace

void AddCheckCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("check", "check form files: every finding with its place and code");
  auto files = std::make_shared<std::vector<std::string>>();
  cmd->add_option("files", *files, "the form files, or directories of them")->required();
  cmd->callback([files, &status] {
    status = kExitClean;
    for (const auto& file : FormFilesOf(*files)) {
      try {
        Session session;
        FormRunOptions options;
        options.file = file;
        options.keepDescription = false;
        FormRun run = RunForm(options, session);
        for (const auto& d : run.findings) std::cout << d.Describe() << '\n';
        for (const auto& m : run.messages) std::cout << DescribeMessage(m) << '\n';
        if (!run.findings.empty() || !run.messages.empty()) status = std::max(status, kExitMessages);
      } catch (const FormFileError& e) {
        std::cout << e.what() << '\n';
        status = kExitUnusable;
      }
    }
  });
}

}  // namespace orvaform_cli
