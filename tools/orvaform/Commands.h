#pragma once
// The subcommands of the orvaform tool. Each Add...Command registers its
// subcommand on app; when it runs, it writes its output and stores its exit
// status in status.
//
// Exit statuses shared by all subcommands:
//   0  clean
//   1  the answer is negative or operator messages were raised
//   2  unusable input (a file that cannot be read, a bad option value)
#include <string>

#include <CLI/CLI.hpp>

#include "OrvaForm/Error.h"
#include "OrvaForm/Text.h"

namespace orvaform_cli {

inline constexpr int kExitClean = 0;
inline constexpr int kExitMessages = 1;
inline constexpr int kExitUnusable = 2;

// Accepts an option or argument only when it is valid UTF-8: the library
// would otherwise see replacement characters in place of the bytes, and a
// text in another encoding would quietly give a wrong answer.
inline CLI::Validator Utf8Text() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        try {
          (void)OrvaForm::FromUtf8(value, OrvaForm::InvalidSequence::Throw);
          return {};
        } catch (const OrvaForm::Error&) {
          return "not valid UTF-8 text";
        }
      },
      "UTF-8");
}

// Accepts a value list only when it begins with the token "%P", as the
// editor's lists do; the form drops the first token unseen, so "4:OPEN"
// alone would change nothing and say nothing.
inline CLI::Validator ValueListText() {
  return CLI::Validator(
      [](std::string& value) -> std::string {
        const auto start = value.find_first_not_of(" \t");
        const bool ok = start != std::string::npos && value.compare(start, 2, "%P") == 0 &&
                        (value.size() == start + 2 || value[start + 2] == ' ' || value[start + 2] == '\t');
        return ok ? std::string{} : "a value list begins with \"%P \" (\"%P 4:OPEN, 7:55\"), not \"" + value + "\"";
      },
      "VALUE LIST");
}

void AddToolsCommand(CLI::App& app, int& status);
void AddFormCommand(CLI::App& app, int& status);
void AddCheckCommand(CLI::App& app, int& status);
void AddPreviewCommand(CLI::App& app, int& status);
void AddTouchupCommand(CLI::App& app, int& status);
void AddPendantCommand(CLI::App& app, int& status);
void AddReplayCommand(CLI::App& app, int& status);
void AddSettingsCheckCommands(CLI::App& app, int& status);

}  // namespace orvaform_cli
