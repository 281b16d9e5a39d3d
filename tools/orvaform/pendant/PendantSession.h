#pragma once
// The virtual pendant's session: the cell, the host, the program directory,
// the packages with their status keys, the open inline form, the watch list
// and the touch-up in progress. Everything runs on one thread (the one that
// pumps the cell); the HTTP layer hands requests over to it and never
// touches the session itself.
//
//   PendantSession session({"/tmp/programs", "examples/packages"});
//   session.Program("R1/Program/pick.src");          // its entries
//   session.InsertForm({{"program", "R1/Program/pick.src"}, {"entry", 4}, {"form", "GRIPPER"}});
//   session.SetValue({{"list", "%P 7:55"}});         // the value list the editor sends
//   session.Accept();                                 // the program file rewritten
//   for (auto& event : session.Pump()) ...            // {"event": "messages", "data": ...}
//
// Requests answer JSON. A request the session refuses throws RequestError
// with the HTTP status it deserves (400 bad input, 404 unknown program or
// form, 409 no form open) and changes nothing.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CTouchUp.h"
#include "OrvaForm/CUsrStatKey.h"
#include "OrvaForm/PlexaCmd.h"
#include "FormPreview.h"
#include "PackageFolder.h"
#include "ProgramText.h"
#include "Session.h"
#include "UserLevel.h"

namespace orvaform_pendant {

using Json = nlohmann::json;

class RequestError : public std::runtime_error {
 public:
  RequestError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

struct PendantOptions {
  std::filesystem::path programs;  // the program directory
  std::filesystem::path packages;  // "" for none
  bool inPlace = false;            // work on programs itself, not on a copy
  int userLevel = 10;              // the operator's user level
  std::int16_t userMode = 100;     // the operator's user mode for forms
};

// One server-sent event: its name and its data.
struct PendantEvent {
  std::string name;
  Json data;
};

class PendantSession {
 public:
  // Copies the program directory (unless in place), opens it in the host
  // and loads the packages. Throws orvaform_cli::FormFileError for a broken
  // package file, OrvaForm::Error or std::runtime_error for a program
  // directory that cannot be used.
  explicit PendantSession(const PendantOptions& options);
  ~PendantSession();
  PendantSession(const PendantSession&) = delete;
  PendantSession& operator=(const PendantSession&) = delete;

  // The directory the session works on (the copy, or the given one).
  const std::filesystem::path& ProgramRoot() const { return root_; }

  // Everything a page shows at first: programs, package forms, keys, the
  // message window, logbook, robot and watch list.
  Json State();
  // The entries of a program: {"program", "entries": [{"kind", "text",
  // "display", "code", "form", "motion"}]}.
  Json Program(const std::string& program);

  // The editor. Each answers the open form: its fields as the preview reads
  // them from the description, the program line, the field answer and the
  // callback flags of the last change.
  Json OpenForm(const Json& request);    // {"program", "entry"}: an inline-form entry, read back
  Json InsertForm(const Json& request);  // {"program", "entry", "form"}: a new command after entry
  Json SetValue(const Json& request);    // {"list": "%P n:value"}
  Json Accept();                         // writes the program line and fold code
  Json Cancel();

  // The operator's side.
  Json Acknowledge(const Json& request);   // {"handle"}; 0 acknowledges every quit message
  Json AnswerDialog(const Json& request);  // {"handle", "answer"}
  Json PressKey(const Json& request);      // {"key"}
  Json Jog(const Json& request);           // {"axes": [a1..a6]}
  Json TouchUp(const Json& request);       // {"program", "entry"}
  Json Watch(const Json& request);         // {"name"}

  // Delivers the cell's pending events and answers what changed since the
  // last call, one event per part of the page.
  std::vector<PendantEvent> Pump();
  // The events that bring a new page up to date (every part).
  std::vector<PendantEvent> Snapshot();

 private:
  struct OpenedForm;
  struct KeyState;
  struct WatchState;
  struct TouchUpRun;
  class KeyReceiver;
  class WatchReceiver;
  class TouchUpReceiver;

  const OrvaForm::ProgramFile& FindProgram(const Json& request, const char* member = "program") const;
  const OrvaForm::ProgramFile& FindProgram(const std::string& name) const;
  ProgramText ReadProgram(const OrvaForm::ProgramFile& file) const;
  const PackageForm* FindForm(const std::string& keyword) const;
  std::shared_ptr<OrvaForm::CInlineForm> Build(const PackageForm& form);
  Json FormView() const;
  Json MessagesPart() const;
  Json LogbookPart() const;
  Json RobotPart() const;
  Json KeysPart() const;
  Json WatchPart() const;
  Json ProgramsPart() const;
  Json FormsPart() const;
  void LoadKeys();
  void OnKeyDown(std::size_t index);
  void StartWatch(const std::string& name);
  void FinishTouchUp();
  std::string DisplayOf(const std::string& programLine);

  PendantOptions options_;
  std::filesystem::path root_;
  std::filesystem::path copy_;  // the copy to remove at the end; "" in place
  std::unique_ptr<orvaform_cli::UserLevelRegistry> userLevel_;
  std::unique_ptr<orvaform_cli::Session> session_;
  std::vector<Package> packages_;
  std::unique_ptr<OpenedForm> open_;
  std::vector<std::unique_ptr<KeyState>> keys_;
  std::vector<OrvaForm::CUsrStatKeyBarPtr> bars_;
  std::vector<std::unique_ptr<WatchState>> watches_;
  std::unique_ptr<TouchUpRun> touchUp_;
  std::optional<Json> lastTouchUp_;
  std::map<std::string, std::string> sent_;  // part name -> data last sent
  std::map<std::string, std::string> displayCache_;
  mutable orvaform_cli::FieldCache fieldCache_;
  std::uint64_t programVersion_ = 0;
};

// The text of a JSON member; throws RequestError(400) when it is missing,
// no text, or no valid UTF-8.
std::string TextMember(const Json& request, const char* name);
// A whole-number member; throws RequestError(400) as TextMember.
std::int64_t NumberMember(const Json& request, const char* name);

}  // namespace orvaform_pendant
