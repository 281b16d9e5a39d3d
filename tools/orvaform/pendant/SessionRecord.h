#pragma once
// Recorded pendant sessions: every operator action with what came of it, as
// line-oriented text that diffs well.
//
//   # orvaform pendant session 1
//   action form/insert {"entry":4,"form":"GRIPPER","program":"R1/Program/pick.src"}
//     form "GRIPPER CLOSE,1,FINGER,40,0.5"
//     field 1 LIST "CLOSE" items=OPEN|CLOSE
//     field 4 NUMBER "40" min=10 max=150
//   action form/accept {}
//     file R1/Program/pick.src
//     + 5 "GRIPPER CLOSE,1,FINGER,40,0.5"
//     message + 3 info "Gripper closed: FALSE"
//     logbook + 12 TPBASIS/MsgSomething "text"
//   action form/set {"list":"%P 2:7"}
//     refused 400 "the value 7 ..."
//
// "action NAME REQUEST" is one action: its name (the pendant's request
// path) and its request as one line of JSON. The lines below it, indented
// by two blanks, are what came of it, in this order: a refusal; the open
// form's program line and fields; each changed file with its removed ("-")
// and added ("+") lines and their line numbers; messages shown ("+") and
// gone ("-") with their handles; logbook entries added; status keys whose
// caption, bottom line or state changed ("key NAME ..."). Texts are JSON
// strings, so no value ever breaks a line. "#" starts a comment line;
// blank lines are skipped.
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "PendantRequest.h"

namespace orvaform_pendant {

class PendantSession;

inline constexpr char kSessionHeader[] = "# orvaform pendant session 1";

struct RecordedAction {
  int line = 0;  // in the session file; 0 when not read from one
  std::string name;
  Json request;
  std::vector<std::string> outcome;  // without the two leading blanks
};

// What the outcome is taken against: the program files, the messages shown
// and the logbook.
struct ObservedState {
  std::map<std::string, std::vector<std::string>> files;
  std::map<std::int64_t, std::string> messages;  // handle -> "kind text"
  std::int64_t lastLogbook = 0;
  std::map<std::string, std::string> keys;  // status key -> "caption/bottom [disabled]"
};

ObservedState Observe(PendantSession& session);

// The outcome lines of an action: answer is what the session answered (or
// the refusal as {"refused": status, "error": text}).
std::vector<std::string> OutcomeOf(const ObservedState& before, const ObservedState& after, const Json& answer,
                                   PendantSession& session);

// The lines of one action as the file holds them.
std::string FormatAction(const RecordedAction& action);

// Reads a session file's text. Throws std::runtime_error "file:line:
// problem" for text that is no session.
std::vector<RecordedAction> ParseSession(const std::string& text, const std::string& file);

// Writes each action to a file as it happens (flushed: a pendant that is
// killed keeps what it recorded).
class SessionRecorder {
 public:
  // Throws std::runtime_error when file cannot be written.
  explicit SessionRecorder(const std::filesystem::path& file);
  void Write(const RecordedAction& action);

 private:
  std::ofstream out_;
};

// The differences of two outcomes as lines "recorded  LINE" (only in
// expected) and "replayed  LINE" (only in got), in order; empty when they
// are the same.
std::vector<std::string> OutcomeDifferences(const std::vector<std::string>& expected,
                                            const std::vector<std::string>& got);

}  // namespace orvaform_pendant
