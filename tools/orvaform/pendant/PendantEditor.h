#pragma once
// The pendant's program editor: the programs' entries as the program view
// shows them, and the one inline form open for editing, from its opening
// (a command of a program read back, or a new one) to the program line and
// fold code it writes.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FormPreview.h"
#include "PendantCell.h"
#include "PendantPackages.h"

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
  Json SetValue(const Json& request);    // {"list": "%P n:value"}
  Json Accept();                         // writes the program line and fold code
  Json Cancel();

  bool IsOpen() const { return open_ != nullptr; }
  // Closes the open form when its package was reloaded or disabled (the
  // names AfterPump answered); the next request on it is told why.
  void PackagesChanged(const std::vector<std::string>& packages);
  // The open form as the page shows it; requires IsOpen().
  Json FormView() const;
  // Whether a form is open, and why the host closed the last one.
  Json EditorPart() const { return {{"open", IsOpen()}, {"closedBecause", closedBecause_}}; }
  // The programs of the directory and the version of their texts.
  Json ProgramsPart() const;

 private:
  struct OpenedForm;

  std::string DisplayOf(const std::string& programLine);
  void RequireOpen() const;
  void Close();
  template <class Call>
  auto Guarded(Call&& call) -> decltype(call());

  PendantCell& cell_;
  PendantPackages& packages_;
  std::unique_ptr<OpenedForm> open_;
  std::string closedBecause_;  // why the last form was closed by the host
  std::map<std::string, std::string> displayCache_;
  mutable orvaform_cli::FieldCache fieldCache_;
  std::uint64_t programVersion_ = 0;
};

}  // namespace orvaform_pendant
