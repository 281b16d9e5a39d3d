#include "PendantPackages.h"

#include "OrvaForm/Text.h"

namespace orvaform_pendant {

using OrvaForm::Text;
using OrvaForm::ToUtf8;

PendantPackages::PendantPackages(PendantCell& cell) : cell_(cell) {
  if (!cell.Options().packages.empty()) packages_ = ReadPackages(cell.Options().packages);
}

const PackageForm* PendantPackages::Find(const std::string& keyword) const {
  const std::string wanted = LowerCopy(keyword);
  for (const auto& package : packages_) {
    for (const auto& form : package.forms) {
      if (LowerCopy(ToUtf8(form.definition.keyword)) == wanted || LowerCopy(ToUtf8(form.definition.key)) == wanted) {
        return &form;
      }
    }
  }
  return nullptr;
}

std::shared_ptr<OrvaForm::CInlineForm> PendantPackages::Build(const PackageForm& form) {
  const auto& session = cell_.Workbench();
  OrvaForm::FormFileOptions options;
  options.host = session.Host();
  options.queue = session.Queue();
  options.appTitle = Text(session.AppTitle());
  options.check = false;  // checked when the package was loaded
  auto built = OrvaForm::ReadFormText(form.text, form.file, options);
  if (!built.Usable()) throw RequestError(500, "the form " + form.file + " cannot be built");
  // The editor draws the form once before anything else; this also enters
  // the style parameters that the field numbers of a value list count.
  built.form->GetFormated(false, cell_.Options().userMode);
  return built.form;
}

Json PendantPackages::FormsPart() const {
  Json forms = Json::array();
  for (const auto& package : packages_) {
    for (const auto& form : package.forms) {
      forms.push_back({{"package", package.name}, {"form", ToUtf8(form.definition.key)},
                       {"keyword", ToUtf8(form.definition.keyword)}, {"file", form.file}});
    }
  }
  return forms;
}

}  // namespace orvaform_pendant
