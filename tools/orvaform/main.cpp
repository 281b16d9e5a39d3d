// orvaform: the workbench of a technology-package engineer. It designs and
// checks inline forms, explores the robot language's texts and runs a
// touch-up, all on the embedded virtual robot cell.
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <shellapi.h>
#endif

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "OrvaForm/Version.h"

#if defined(_WIN32)
namespace {

// The command line's arguments in UTF-8, as the commands expect them; the
// narrow argv of Windows is in the ANSI code page.
std::vector<std::string> Utf8Arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> out;
  for (int i = 0; wide && i < count; ++i) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
    std::string arg(static_cast<std::size_t>(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), n, nullptr, nullptr);
    out.push_back(std::move(arg));
  }
  LocalFree(wide);
  return out;
}

}  // namespace
#endif

// An exception that no command catches ends the tool as the runtime does.
int main(int argc, char** argv) {  // NOLINT(bugprone-exception-escape)
#if defined(_WIN32)
  // The output is the same bytes as elsewhere: no "\r" added before "\n".
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::vector<std::string> arguments = Utf8Arguments();
  std::vector<char*> utf8Argv;
  for (auto& a : arguments) utf8Argv.push_back(a.data());
  utf8Argv.push_back(nullptr);
  if (!arguments.empty()) {
    argc = static_cast<int>(arguments.size());
    argv = utf8Argv.data();
  }
#endif
  CLI::App app{
      "orvaform: design and check inline forms, explore robot-language texts, "
      "run a touch-up on the virtual cell"};
  app.name("orvaform");
  // Options are "--name" everywhere; on Windows too an argument that starts
  // with "/" is a path, not an option. The subcommands take this over.
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", ORVAFORM_VERSION_STRING);
  app.require_subcommand(1);
  int status = orvaform_cli::kExitClean;
  orvaform_cli::AddToolsCommand(app, status);
  orvaform_cli::AddFormCommand(app, status);
  orvaform_cli::AddCheckCommand(app, status);
  orvaform_cli::AddPreviewCommand(app, status);
  orvaform_cli::AddTouchupCommand(app, status);
#if defined(ORVAFORM_WITH_PENDANT)
  orvaform_cli::AddPendantCommand(app, status);
#endif
  orvaform_cli::AddReplayCommand(app, status);
  orvaform_cli::AddSettingsCheckCommands(app, status);
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e);
  } catch (const CLI::RequiredError& e) {
    // A misspelt subcommand is left over as an extra argument; naming it says
    // more than "a subcommand is required".
    auto extra = app.remaining(true);
    if (extra.empty()) {
      app.exit(e);
    } else {
      std::cerr << "orvaform: unknown subcommand or argument \"" << extra.front() << "\"\n"
                << "Run with --help for more information.\n";
    }
    return orvaform_cli::kExitUnusable;
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return orvaform_cli::kExitUnusable;
  } catch (const std::exception& e) {
    std::cerr << "orvaform: " << e.what() << '\n';
    return orvaform_cli::kExitUnusable;
  }
  return status;
}
