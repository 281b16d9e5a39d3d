#pragma once
// The ground every part of the pendant's session stands on: the virtual
// cell with its host, the operator's user level and the program directory
// (a copy of the given one, unless the session works in place).
#include <filesystem>
#include <memory>
#include <string>

#include "PendantRequest.h"
#include "ProgramText.h"
#include "Session.h"
#include "UserLevel.h"
#include "simulator/VirtualHost.h"

namespace orvaform_pendant {

class PendantCell {
 public:
  // Copies the program directory (unless in place) and opens it in the
  // host. Throws OrvaForm::Error or std::runtime_error for a program
  // directory that cannot be used.
  explicit PendantCell(const PendantOptions& options);
  ~PendantCell();
  PendantCell(const PendantCell&) = delete;
  PendantCell& operator=(const PendantCell&) = delete;

  const PendantOptions& Options() const { return options_; }
  // The directory the session works on (the copy, or the given one).
  const std::filesystem::path& Root() const { return root_; }
  // A temporary folder of the session's own, removed at its end.
  const std::filesystem::path& Scratch() const { return scratch_; }
  // The cell, its host and message queue.
  const orvaform_cli::Session& Workbench() const { return *session_; }

  // A source program of the directory by its "/" separated name below the
  // root; throws RequestError(400) for a name leading outside, 404 for
  // none.
  const OrvaForm::ProgramFile& FindProgram(const Json& request, const char* member = "program") const;
  const OrvaForm::ProgramFile& FindProgram(const std::string& name) const;
  ProgramText ReadProgram(const OrvaForm::ProgramFile& file) const;

 private:
  PendantOptions options_;
  std::filesystem::path root_;
  std::filesystem::path scratch_;  // the temporary folder; the copy lies in it
  std::filesystem::path copy_;     // "" in place
  std::unique_ptr<orvaform_cli::UserLevelRegistry> userLevel_;
  std::unique_ptr<orvaform_cli::Session> session_;
};

// The point a program entry moves to: "PTP XPICK" gives "PICK" (the name
// the touch-up takes is the point's data without its X); "" for no motion.
std::string EntryMotion(const ProgramEntry& entry);

// s in lower case (ASCII letters only).
std::string LowerCopy(std::string s);

}  // namespace orvaform_pendant
