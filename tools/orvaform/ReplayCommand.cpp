// orvaform replay FILE --programs DIR --packages DIR: replays a session
// recorded with "orvaform pendant --record" headless on a fresh virtual
// cell and reports every action whose outcome differs from the recording
// (exit 1), or that everything came out the same (exit 0).
#include <iostream>

#include "Commands.h"
#include "FormRun.h"
#include "OrvaForm/Error.h"
#include "pendant/PendantSession.h"
#include "pendant/ReplaySession.h"
#include "platform/FileAccess.h"

namespace orvaform_cli {
namespace {

// Filled by the parser and only read by RunReplay, which builds the replay's own options from it.
struct ReplayCommandOptions {
  std::string file;
  std::string programs;
  std::vector<std::string> packages;
  int userLevel = 10;
};

// Gives kExitUnusable when the session file cannot be read, kExitMessages when the replay differs
// from the recording and kExitClean otherwise. Exceptions are left to the command's callback.
int RunReplay(const ReplayCommandOptions& o) {
  const auto text = OrvaForm::platform::TryReadFileBytes(o.file);
  if (!text) {
    std::cerr << "orvaform replay: " << o.file << ": cannot be read\n";
    return kExitUnusable;
  }
  orvaform_pendant::ReplayOptions options;
  options.session.programs = o.programs;
  // The folders are split as the pendant command splits them: A, B gives packages A and
  // morePackages B. The same folders in the same order therefore fill the session options as they
  // did when recording.
  for (std::size_t i = 0; i < o.packages.size(); ++i) {
    if (i == 0) {
      options.session.packages = o.packages[0];
    } else {
      options.session.morePackages.emplace_back(o.packages[i]);
    }
  }
  options.session.userLevel = o.userLevel;
  // Log lines go to standard error, so standard output carries just the lines of the report.
  options.session.log = [](const std::string& line) { std::cerr << "replay: " << line << '\n'; };
  const auto report = orvaform_pendant::ReplaySession(*text, o.file, options);
  // The report is printed whatever the outcome; the exit status alone depends on the differences.
  for (const auto& line : report.lines) std::cout << line << '\n';
  return report.differences ? kExitMessages : kExitClean;
}

}  // namespace

void AddReplayCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("replay",
                                 "replay a recorded pendant session on a fresh virtual cell and report "
                                 "every difference");
  // Shared with the callback below, since the parser writes into these fields after this function
  // has returned.
  auto o = std::make_shared<ReplayCommandOptions>();
  cmd->add_option("file", o->file, "the session file (orvaform pendant --record FILE)")->required();
  cmd->add_option("--programs", o->programs, "the program directory the session started from (used as a copy)")
      ->required()
      ->check(CLI::ExistingDirectory);
  cmd->add_option("--packages", o->packages, "a packages folder (again for more)")->check(CLI::ExistingDirectory);
  cmd->add_option("--user-level", o->userLevel, "the operator's user level (default 10)")->check(CLI::Range(0, 32767));
  // Failures thrown by the replay become a message and kExitUnusable here, so they are kept apart
  // from kExitMessages, which means that the replay ran and found differences.
  cmd->callback([o, &status] {
    try {
      status = RunReplay(*o);
    } catch (const FormFileError& e) {
      std::cerr << e.what() << '\n';
      status = kExitUnusable;
    } catch (const std::exception& e) {
      std::cerr << "orvaform replay: " << e.what() << '\n';
      status = kExitUnusable;
    }
  });
}

}  // namespace orvaform_cli
