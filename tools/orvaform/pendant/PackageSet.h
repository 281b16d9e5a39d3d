#pragma once
// The packages part of the pendant's session: the technology packages found
// in the packages folders, declarative ones (a sub-folder of form files and
// statuskeys.txt) and plug-ins (*.so, *.dll, at the top of a folder or in a
// sub-folder), all driven through the one package interface; their status
// keys; the commands their packages started through the channel.
//
//   PackageSet packages(session, {{"examples/packages"}, scratch});
//   auto command = packages.FindCommand("GRIPPER");      // by form key or keyword
//   auto form = packages.NewForm(command->package, command->command.formKey);
//   packages.AfterPump();                                // answers, reloads
//
// The folders are looked at again every few hundred milliseconds: a
// declarative package whose files changed is read again, one that no longer
// reads is listed with its findings, new packages are loaded and removed
// ones stopped. Every call into a package is guarded: a package that throws is reported
// (on the log, in the message window and in Status()), disabled, and the
// call throws PackageFailure with the report; the other packages go on. A
// plug-in whose file changes is loaded again: Changed() then names it, so
// the session closes its open form.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "OrvaForm/CUsrStatKey.h"
#include "OrvaForm/DeclarativePackage.h"
#include "OrvaForm/PlexaCmd.h"
#include "OrvaForm/TechPackage.h"
#include "PluginLoader.h"
#include "Session.h"

namespace orvaform_pendant {

class PackageFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct PackageSetOptions {
  std::vector<std::filesystem::path> folders;   // searched in this order
  std::filesystem::path scratch;                // where plug-ins are copied to be loaded
  std::function<void(const std::string&)> log;  // one report a line
};

// What the page shows of a package.
struct PackageStatus {
  std::string name;
  std::string kind;                                // "declarative", "plug-in"
  std::string file;                                // the folder or the plug-in's file
  std::string state;                               // "running", "disabled", "refused"
  std::string problem;                             // why it is not running
  std::vector<OrvaForm::PackageFinding> findings;  // the checker's findings on its files, refusals
};

class PackageSet {
 public:
  // Reads the declarative packages (a broken form file throws
  // OrvaForm::Error, as before) and loads the plug-ins (one that is refused
  // is reported and left out: the pendant serves the others).
  PackageSet(const orvaform_cli::Session& session, PackageSetOptions options);
  ~PackageSet();
  PackageSet(const PackageSet&) = delete;
  PackageSet& operator=(const PackageSet&) = delete;

  struct Found {
    std::size_t package = 0;
    std::uint64_t generation = 0;  // changes when the package is reloaded or disabled
    OrvaForm::PackageCommand command;
  };
  // The running package's command whose form key or keyword is name (any case).
  std::optional<Found> FindCommand(const std::string& name) const;
  // Every running package's commands with the package's name.
  std::vector<std::pair<std::string, OrvaForm::PackageCommand>> Commands() const;
  std::uint64_t Generation(std::size_t package) const;
  std::string Name(std::size_t package) const;

  // Guarded calls into package p (see above).
  std::shared_ptr<OrvaForm::CInlineForm> NewForm(std::size_t p, OrvaForm::TextView formKey);
  std::shared_ptr<OrvaForm::CInlineForm> OpenForm(std::size_t p, OrvaForm::TextView formKey, OrvaForm::TextView line);
  void ValueChanged(std::size_t p, OrvaForm::CInlineForm& form, const OrvaForm::Text& answer, std::int32_t flags);
  std::optional<OrvaForm::Text> CheckAccept(std::size_t p, OrvaForm::CInlineForm& form);
  std::vector<OrvaForm::Text> FoldCode(std::size_t p, OrvaForm::CInlineForm& form);

  // Presses the status key of that name; false when no running package has it.
  bool PressKey(const std::string& key);
  // The status-key bars: four keys each, per package in the order of the file.
  const std::vector<OrvaForm::CUsrStatKeyBarPtr>& Bars() const { return bars_; }

  // After the cell was pumped: hands the commands' answers to their
  // packages and loads plug-ins whose file changed. Answers the names of
  // the packages that were reloaded or disabled since the last call.
  std::vector<std::string> AfterPump();
  std::vector<PackageStatus> Status() const;
  // Counts the changes of the set (a package reloaded, added, removed or
  // disabled).
  std::uint64_t Generation() const { return generation_; }

 private:
  struct Entry;
  class PackageHostImpl;
  class KeyReceiver;

  void LoadFolder(const std::filesystem::path& folder);
  void AddPlugin(const std::filesystem::path& file);
  void AddDeclarative(const std::filesystem::path& folder);
  void ReadDeclarative(Entry& entry);
  void ReloadDeclarative(Entry& entry);
  bool Known(const std::filesystem::path& file) const;
  bool Rescan();
  void StartEntry(Entry& entry);
  void StopEntry(Entry& entry);
  void Reload(Entry& entry);
  void Disable(Entry& entry, const char* call, const std::string& message);
  void RebuildKeys();
  void RefreshKeys();
  void Report(const std::string& text);
  template <class Call>
  auto Guard(std::size_t p, const char* name, Call&& call) -> decltype(call(std::declval<OrvaForm::TechPackage&>()));
  Entry& Running(std::size_t p) const;

  const orvaform_cli::Session& session_;
  PackageSetOptions options_;
  PluginLoader loader_;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::vector<OrvaForm::CUsrStatKeyBarPtr> bars_;
  struct KeyObject {
    std::size_t package;
    OrvaForm::Text name;
    OrvaForm::CUsrStatKeyPtr key;
    std::shared_ptr<KeyReceiver> receiver;
  };
  std::vector<KeyObject> keys_;
  std::deque<std::function<void()>> pending_;  // calls deferred out of event deliveries
  std::vector<std::string> changed_;
  std::deque<std::shared_ptr<OrvaForm::CAsyncAddMessageCmd>> reports_;
  std::uint64_t nextGeneration_ = 1;
  std::uint64_t generation_ = 0;
  std::string folderProblem_;
  int reportCount_ = 0;
  std::chrono::steady_clock::time_point lastCheck_{};
};

}  // namespace orvaform_pendant
