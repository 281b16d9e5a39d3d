// orvaform check FILE...: reads each form file as the library does and
// lists every diagnostic of the strict checker and every operator message
// the form raises, each with its place.
#include <algorithm>
#include <iostream>

#include "Commands.h"
#include "FormRun.h"

namespace orvaform_cli {

void AddCheckCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("check", "check form files: every finding with its place and code");
  auto files = std::make_shared<std::vector<std::string>>();
  cmd->add_option("files", *files, "the form files")->required();
  cmd->callback([files, &status] {
    status = kExitClean;
    for (const auto& file : *files) {
      try {
        Session session;
        FormRunOptions options;
        options.file = file;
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
