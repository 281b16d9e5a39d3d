#pragma once
// The subcommands of the orvaform tool. Each Add...Command registers its
// subcommand on app; when it runs, it writes its output and stores its exit
// status in status.
//
// Exit statuses shared by all subcommands:
//   0  clean
//   1  the answer is negative or operator messages were raised
//   2  unusable input (a file that cannot be read, a bad option value)
#include <CLI/CLI.hpp>

namespace orvaform_cli {

inline constexpr int kExitClean = 0;
inline constexpr int kExitMessages = 1;
inline constexpr int kExitUnusable = 2;

void AddToolsCommand(CLI::App& app, int& status);
void AddFormCommand(CLI::App& app, int& status);
void AddPreviewCommand(CLI::App& app, int& status);
void AddTouchupCommand(CLI::App& app, int& status);

}  // namespace orvaform_cli
