#pragma once
// The technology packages a pendant session loaded: their forms, found by
// keyword and built anew for each edit, and their status keys.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OrvaForm/CInlineForm.h"
#include "PackageFolder.h"
#include "PendantCell.h"
#include "platform/FileAccess.h"

namespace orvaform_pendant {

class PendantPackages {
 public:
  // Reads the packages of the cell's options ("" reads none). A broken
  // package is reported and left out; throws orvaform_cli::FormFileError
  // when the packages folder is missing.
  explicit PendantPackages(PendantCell& cell);

  // Reads the packages again when a file of the folder changed, was added
  // or removed since the last read; true when it did. A folder that is gone
  // keeps what was read, with the problem in the report.
  bool ReloadIfChanged();
  // Counts the reads: a form or key of an older read is gone.
  std::uint64_t Generation() const { return generation_; }

  const std::vector<Package>& All() const { return packages_; }
  // The form whose keyword or key is keyword (case ignored); nullptr for none.
  const PackageForm* Find(const std::string& keyword) const;
  // A new inline form of form on the cell, drawn once as the editor does.
  std::shared_ptr<OrvaForm::CInlineForm> Build(const PackageForm& form);
  // The forms the page offers to insert.
  Json FormsPart() const;
  // Every package folder with the checker's findings and whether it loaded.
  Json PackagesPart() const;

 private:
  using Stamps = std::map<std::filesystem::path, OrvaForm::platform::FileStamp>;
  Stamps ReadStamps() const;
  void Load();

  PendantCell& cell_;
  std::vector<Package> packages_;
  std::vector<PackageReport> reports_;
  std::string loadProblem_;  // why the last read failed as a whole; "" when it did not
  Stamps stamps_;
  std::uint64_t generation_ = 0;
};

}  // namespace orvaform_pendant
