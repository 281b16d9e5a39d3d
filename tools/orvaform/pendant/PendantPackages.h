#pragma once
// The technology packages a pendant session loaded, declarative ones and
// plug-ins alike, through the package interface (PackageSet): their forms,
// found by form key or keyword and made anew for each edit, and their
// status keys.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvaForm/CInlineForm.h"
#include "PackageSet.h"
#include "PendantCell.h"

namespace orvaform_pendant {

class PendantPackages {
 public:
  // Loads the packages of the cell's options ("" loads none). Throws
  // orvaform_cli::FormFileError for a broken declarative package file; a
  // plug-in that is refused is reported and left out.
  explicit PendantPackages(PendantCell& cell);
  ~PendantPackages();

  PackageSet& Set() { return *set_; }
  // Counts the changes of the packages: a form or key of an older one may be gone.
  std::uint64_t Generation() const { return set_->Generation(); }
  // The command whose keyword or form key is keyword (case ignored).
  std::optional<PackageSet::Found> Find(const std::string& keyword) const;
  // A new inline form of the command, drawn once as the editor does; a
  // package failure is RequestError(500).
  std::shared_ptr<OrvaForm::CInlineForm> Build(const PackageSet::Found& command);
  // The form of an existing program line; RequestError(400) when the form
  // cannot read it.
  std::shared_ptr<OrvaForm::CInlineForm> Read(const PackageSet::Found& command, const std::string& line);

  // The forms the page offers to insert.
  Json FormsPart() const;
  // Every package with its kind, file, state and findings:
  // {"generation", "packages": [{"package", "loaded", "findings", "kind",
  // "file", "state", "problem"}], "forms"}.
  Json PackagesPart() const;
  // The status-key bars.
  Json KeysPart() const;
  // Presses a status key; RequestError(404) for none, 409 when disabled.
  Json PressKey(const Json& request);

 private:
  PendantCell& cell_;
  std::unique_ptr<PackageSet> set_;
};

}  // namespace orvaform_pendant
