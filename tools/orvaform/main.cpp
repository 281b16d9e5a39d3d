// orvaform: the workbench of a technology-package engineer. It designs and
// checks inline forms, explores the robot language's texts and runs a
// touch-up, all on the embedded virtual robot cell.
#include <exception>
#include <iostream>

#include <CLI/CLI.hpp>

#include "Commands.h"
#include "OrvaForm/Version.h"

int main(int argc, char** argv) {
  CLI::App app{"orvaform: design and check inline forms, explore robot-language texts, "
               "run a touch-up on the virtual cell"};
  app.name("orvaform");
  app.set_version_flag("--version", ORVAFORM_VERSION_STRING);
  app.require_subcommand(1);
  int status = orvaform_cli::kExitClean;
  orvaform_cli::AddToolsCommand(app, status);
  orvaform_cli::AddFormCommand(app, status);
  orvaform_cli::AddPreviewCommand(app, status);
  orvaform_cli::AddTouchupCommand(app, status);
  orvaform_cli::AddPendantCommand(app, status);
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
