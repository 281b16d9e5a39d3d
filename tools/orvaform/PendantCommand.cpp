// orvaform pendant --programs DIR [--packages DIR]: the virtual pendant, a
// local web application in which a technology package is tried end to end
// on the virtual cell: the program editor with its inline forms, the
// message window, the status keys, the robot panel and the watch list.
#include <csignal>
#include <iostream>

#include <pthread.h>

#include "Commands.h"
#include "FormRun.h"
#include "OrvaForm/Error.h"
#include "pendant/HttpRules.h"
#include "pendant/PendantServer.h"

namespace orvaform_cli {
namespace {

// The session member is handed to the server, while the other fields hold what the command line
// gives and RunPendant still has to copy or resolve. The user level and the in-place flag are
// bound straight into session, so they need no copying.
struct PendantCommandOptions {
  orvaform_pendant::PendantOptions session;
  std::string programs;
  std::vector<std::string> packages;
  std::string record;
  std::string listen = "127.0.0.1";
  std::string web;
  int port = 8470;
};

// Serves until SIGINT or SIGTERM. The signals are blocked before any
// thread starts, so only this thread takes them.
int RunPendant(PendantCommandOptions& o) {
  // A new thread inherits the signal mask of the thread that creates it, so the block has to come
  // before the server is constructed. A thread with these signals unblocked could take Ctrl+C with
  // its default action, which ends the process before Stop and Wait run.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  o.session.programs = o.programs;
  // The first folder goes into its own field and the rest follow in the order given: A, B, C gives
  // packages A and morePackages B, C. With no folder both fields keep their defaults.
  for (std::size_t i = 0; i < o.packages.size(); ++i) {
    if (i == 0) {
      o.session.packages = o.packages[0];
    } else {
      o.session.morePackages.emplace_back(o.packages[i]);
    }
  }
  o.session.log = [](const std::string& line) { std::cerr << "pendant: " << line << std::endl; };
  o.session.record = o.record;
  const std::filesystem::path web = o.web.empty() ? orvaform_pendant::DefaultWebDirectory()
                                                  : std::filesystem::path(o.web);
  orvaform_pendant::PendantServer server(o.session, o.listen, o.port, web);
  // The warning needs the server's program root, so the server is constructed first; it is printed
  // before Start is called.
  const std::string warning = orvaform_pendant::ListenWarning(o.listen, orvaform_pendant::IsLoopbackAddress(o.listen),
                                                              server.ProgramRoot());
  if (!warning.empty()) std::cerr << warning << std::endl;
  server.Start();
  // The address is asked of the server after Start instead of being built from the options: with
  // --port 0 the number in o.port is not the one in use.
  std::cout << "pendant: working on " << (o.session.inPlace ? "" : "a copy in ") << server.ProgramRoot().string()
            << '\n'
            << (o.record.empty() ? std::string() : "pendant: recording the session into " + o.record + "\n")
            << "pendant: open " << server.Address() << '\n'
            << "pendant: Ctrl+C ends it" << std::endl;
  int taken = 0;
  // A signal that arrives during start-up stays pending because it is blocked, so sigwait then
  // returns at once and the server is still stopped in order. Either signal ends the wait, and
  // which one it was makes no difference.
  sigwait(&signals, &taken);
  server.Stop();
  server.Wait();
  return kExitClean;
}

}  // namespace

void AddPendantCommand(CLI::App& app, int& status) {
  auto* cmd = app.add_subcommand("pendant",
                                 "serve the virtual pendant: a browser host for packages on the virtual cell");
  auto o = std::make_shared<PendantCommandOptions>();
  cmd->add_option("--programs", o->programs, "the program directory (worked on as a copy)")
      ->required()
      ->check(CLI::ExistingDirectory);
  cmd->add_option("--packages", o->packages,
                  "a packages folder (again for more): one folder per declarative "
                  "package with *.form files and statuskeys.txt, and plug-ins (*.so, "
                  "*.dll); a rebuilt plug-in is loaded again")
      ->check(CLI::ExistingDirectory);
  cmd->add_option("--record", o->record,
                  "write every operator action and what came of it into FILE, for "
                  "\"orvaform replay\"");
  cmd->add_flag("--in-place", o->session.inPlace, "change the program directory itself, not a copy");
  cmd->add_option("--port", o->port, "the port (default 8470; 0 picks a free one)")->check(CLI::Range(0, 65535));
  cmd->add_option("--listen", o->listen, "the address to listen on (default 127.0.0.1: this machine only)");
  cmd->add_option("--user-level", o->session.userLevel, "the operator's user level (default 10; 20 and above: expert)")
      ->check(CLI::Range(0, 32767));
  cmd->add_option("--web", o->web, "the folder of the page's files (default: installed with the tool)")
      ->check(CLI::ExistingDirectory);
  // The parser keeps references to the option fields after this function returns, so the callback
  // holds the shared pointer by value to keep them alive. status is held by reference and must
  // outlive the parsing.
  cmd->callback([o, &status] {
    try {
      // FormFileError derives from std::runtime_error, so its handler must stand before the
      // general one. Its text already begins with the place of the problem and is printed without
      // the command's name.
      status = RunPendant(*o);
    } catch (const FormFileError& e) {
      std::cerr << e.what() << '\n';
      status = kExitUnusable;
    } catch (const std::exception& e) {
      std::cerr << "orvaform pendant: " << e.what() << '\n';
      status = kExitUnusable;
    }
  });
}

}  // namespace orvaform_cli
