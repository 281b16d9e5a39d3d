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
//
// The session is a front over its parts, one per concern: the cell and
// program directory (PendantCell), the packages (PendantPackages), the
// editor and its forms (PendantEditor), the operator's side
// (PendantOperator) and the robot with its touch-up (PendantRobot).
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "PendantRequest.h"
#include "SessionRecord.h"

namespace orvaform_pendant {

class PendantCell;
class PendantPackages;
class PendantEditor;
class PendantOperator;
class PendantRobot;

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
  const std::filesystem::path& ProgramRoot() const;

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
  Json SetValue(const Json& request);    // {"formId", "list": "%P n:value"}
  Json Accept(const Json& request);      // {"formId", "confirm"}: writes the program line and fold code
  Json Cancel(const Json& request);      // {"formId"}

  // The operator's side.
  Json Acknowledge(const Json& request);   // {"handle"}; 0 acknowledges every quit message
  Json AnswerDialog(const Json& request);  // {"handle", "answer"}
  Json PressKey(const Json& request);      // {"key"}
  Json Jog(const Json& request);           // {"axes": [a1..a6]}
  Json TouchUp(const Json& request);       // {"program", "entry"}
  Json Watch(const Json& request);         // {"name", "program"}
  Json Unwatch(const Json& request);       // {"name", "program"}
  Json SetUserMode(const Json& request);   // {"formId", "userMode"}: the open form as that operator sees it

  // Delivers the cell's pending events, follows the program and package
  // files on disk and answers what changed since the last call, one event
  // per part of the page.
  std::vector<PendantEvent> Pump();
  // The events that bring a new page up to date (every part).
  std::vector<PendantEvent> Snapshot();

  // Recording and replaying. RunAction performs the action of that name
  // (the request's path below the API: "form/set", "keys/press", ...) as
  // the request of the page would; RequestError(404) for an unknown name.
  Json RunAction(const std::string& action, const Json& request);
  // From now on every action is handed to sink with what came of it, after
  // the cell settled; the refusals too (they are rethrown after).
  void Record(std::function<void(const RecordedAction&)> sink);
  // The message window, the logbook and the status keys as the page shows them.
  Json OperatorState();
  // The key and the id of the open form; "" when none is open.
  std::string OpenFormId() const;
  // Delivers the cell's events until it is quiet (a few rounds at most),
  // without the page's change detection.
  void Settle();

 private:
  // Runs one request of source (what the operator acts on: "form GRIPPER",
  // "key VACUUM"); the operator messages it raised go to the journal.
  Json Run(std::string source, const std::function<Json()>& work);
  // Moves the messages raised since the last look into the journal.
  void CollectJournal();
  Json JournalPart() const;
  void FollowFiles();

  // Declared in the order they are built; they go in reverse, the cell last.
  std::unique_ptr<PendantCell> cell_;
  std::unique_ptr<PendantPackages> packages_;
  std::unique_ptr<PendantEditor> editor_;
  std::unique_ptr<PendantOperator> operator_;
  std::unique_ptr<PendantRobot> robot_;
  std::map<std::string, std::string> sent_;  // part name -> data last sent
  // Every operator message raised, with its time and source.
  std::deque<Json> journal_;
  std::uint64_t journaled_ = 0;  // messages journaled so far
  std::size_t journalMark_ = 0;  // the cell's message history looked at
  std::string source_ = "pendant";
  std::map<std::int64_t, std::string> dialogSources_;  // dialog handle -> what asked it
  std::chrono::steady_clock::time_point lastLook_{};
  std::function<void(const RecordedAction&)> record_;
  std::unique_ptr<ObservedState> observed_;  // the state after the last recorded action

  template <class Action>
  Json Perform(const char* name, const Json& request, Action&& action);
  // Hands the packages the answers of their commands and closes a form
  // whose package was reloaded.
  void AfterPackages();
};

}  // namespace orvaform_pendant
