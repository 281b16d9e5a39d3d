#pragma once
// The pendant's program editor: the programs' entries as the program view
// shows them, and the one inline form open for editing, from its opening
// (a command of a program read back, or a new one) to the program line and
// fold code it writes.
//
// The open form has an id that every later request names ("formId"): a
// page whose form was replaced by another page's, or closed, is refused
// with 409 rather than changing a form it does not show. Opening and
// inserting name the line they act on by its number and, when "text" is
// given, by its text: a line that is no longer there is refused with 409.
// A form opened and accepted without a change writes nothing, so the line
// stays as it stood even where the form would write it otherwise.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FormPreview.h"
#include "PendantCell.h"
#include "PendantPackages.h"
#include "platform/FileAccess.h"

namespace orvaform_pendant {

class PendantEditor {
 public:
  PendantEditor(PendantCell& cell, PendantPackages& packages);
  ~PendantEditor();
  PendantEditor(const PendantEditor&) = delete;
  PendantEditor& operator=(const PendantEditor&) = delete;

  // The entries of a program: {"program", "entries": [{"kind", "text",
  // "display", "code", "form", "motion"}]}.
  Json Program(const std::string& program);

  // Each answers the open form: its fields as the preview reads them from
  // the description, the program line, the field answer and the callback
  // flags of the last change.
  Json OpenForm(const Json& request);    // {"program", "entry"}: an inline-form entry, read back
  Json InsertForm(const Json& request);  // {"program", "entry", "form"}: a new command after entry
  Json SetValue(const Json& request);    // {"formId", "list": "%P n:value"}
  // {"formId", "userMode"}: the form as an operator of that user mode sees
  // it (fields above the mode disabled), as opening and inserting draw it
  // with their optional "userMode".
  Json SetUserMode(const Json& request);
  Json Accept(const Json& request);  // {"formId", "confirm"}: writes the program line and fold code
  Json Cancel(const Json& request);  // {"formId"}

  // The key and the id of the open form; "" when none is open.
  std::string OpenKey() const;
  std::string OpenId() const;
  // Follows the programs on disk: true when a program's text changed, or
  // programs were added or removed, since the last look.
  bool FollowDisk();
  // The packages were read again: cached display lines are dropped.
  void PackagesChanged() { displayCache_.clear(); }

  bool IsOpen() const { return open_ != nullptr; }
  // Closes the open form when its package was reloaded or disabled (the
  // names AfterPump answered); the next request on it is told why.
  void PackagesChanged(const std::vector<std::string>& packages);
  // The open form as the page shows it; requires IsOpen().
  Json FormView() const;
  // Whether a form is open, and why the host closed the last one.
  Json EditorPart() const { return {{"open", IsOpen()}, {"closedBecause", closedBecause_}}; }
  // The programs of the directory, the version of the whole and of each
  // program's text.
  Json ProgramsPart() const;

 private:
  struct OpenedForm;

  // The display line of a program line and, when its form does not read it
  // back as it stands, the finding (then the line is shown as it stands).
  struct Display {
    std::string line;
    std::string finding;
  };
  const Display& DisplayOf(const std::string& programLine);
  void CheckFormId(const Json& request) const;
  void CheckLineText(const Json& request, const ProgramEntry& entry, std::int64_t index) const;
  void Changed(const std::string& program);
  std::map<std::string, OrvaForm::platform::FileStamp> ProgramStamps() const;
  void Close();
  template <class Call>
  auto Guarded(Call&& call) -> decltype(call());

  PendantCell& cell_;
  PendantPackages& packages_;
  std::unique_ptr<OpenedForm> open_;
  std::map<std::string, Display> displayCache_;
  std::string closedBecause_;  // why the last form was closed by the host
  mutable orvaform_cli::FieldCache fieldCache_;
  std::uint64_t programVersion_ = 0;
  std::map<std::string, std::uint64_t> versions_;  // program -> version of its text
  std::map<std::string, OrvaForm::platform::FileStamp> stamps_;
  std::string diskProblem_;  // why the directory could not be read again; "" when it could
  std::string idPrefix_;
  std::uint64_t forms_ = 0;  // forms opened so far
};

}  // namespace orvaform_pendant
