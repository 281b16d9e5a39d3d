#pragma once
// The technology packages a pendant session loaded: their forms, found by
// keyword and built anew for each edit, and their status keys.
#include <memory>
#include <string>
#include <vector>

#include "OrvaForm/CInlineForm.h"
#include "PackageFolder.h"
#include "PendantCell.h"

namespace orvaform_pendant {

class PendantPackages {
 public:
  // Reads the packages of the cell's options ("" reads none). Throws
  // orvaform_cli::FormFileError for a broken package file.
  explicit PendantPackages(PendantCell& cell);

  const std::vector<Package>& All() const { return packages_; }
  // The form whose keyword or key is keyword (case ignored); nullptr for none.
  const PackageForm* Find(const std::string& keyword) const;
  // A new inline form of form on the cell, drawn once as the editor does.
  std::shared_ptr<OrvaForm::CInlineForm> Build(const PackageForm& form);
  // The forms the page offers to insert.
  Json FormsPart() const;

 private:
  PendantCell& cell_;
  std::vector<Package> packages_;
};

}  // namespace orvaform_pendant
