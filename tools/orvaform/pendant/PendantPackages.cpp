/*
 * Wraps one PackageSet for the pendant: it fills the set's folders and log from the cell's
 * options, turns a found command into a drawn inline form, and writes packages, forms and key bars
 * as JSON. A caller gets a command from Find and hands it to Build for a fresh form or to Read for
 * an existing line. A PackageFailure raised while a form is made or a key is pressed leaves as
 * RequestError, so the HTTP layer has a status to answer with.
 */
#include "PendantPackages.h"

#include "FormRun.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/Text.h"

namespace orvaform_pendant {

using OrvaForm::FromUtf8;
using OrvaForm::Text;
using OrvaForm::ToUtf8;

PendantPackages::PendantPackages(PendantCell& cell) : cell_(cell) {
  const auto& options = cell.Options();
  PackageSetOptions set;
  // The main folder goes in before the further ones, which gives the search order the options
  // promise. An empty path adds no folder.
  if (!options.packages.empty()) set.folders.push_back(options.packages);
  for (const auto& folder : options.morePackages) set.folders.push_back(folder);
  set.scratch = cell.Scratch() / "plugins";
  set.log = options.log;
  try {
    set_ = std::make_unique<PackageSet>(cell.Workbench(), std::move(set));
  } catch (const OrvaForm::Error& e) {
    // Rethrown so that a session that cannot start reports a broken package file with one
    // exception type; the message is kept.
    throw orvaform_cli::FormFileError(e.what());
  }
}

PendantPackages::~PendantPackages() = default;

std::optional<PackageSet::Found> PendantPackages::Find(const std::string& keyword) const {
  return set_->FindCommand(keyword);
}

std::shared_ptr<OrvaForm::CInlineForm> PendantPackages::Build(const PackageSet::Found& command) {
  try {
    auto form = set_->NewForm(command.package, command.command.formKey);
    // The editor draws the form once before anything else; this also enters
    // the style parameters that the field numbers of a value list count.
    form->GetFormated(false, cell_.Options().userMode);
    return form;
  } catch (const PackageFailure& e) {
    throw RequestError(500, e.what());
  }
}

std::shared_ptr<OrvaForm::CInlineForm> PendantPackages::Read(const PackageSet::Found& command,
                                                             const std::string& line) {
  try {
    auto form = set_->OpenForm(command.package, command.command.formKey, FromUtf8(line));
    form->GetFormated(false, cell_.Options().userMode);
    return form;
  } catch (const PackageFailure& e) {
    // The two handlers separate whose fault it was: a failing package is 500, a line that the form
    // cannot parse is 400.
    throw RequestError(500, e.what());
  } catch (const OrvaForm::Error& e) {
    throw RequestError(400, std::string("the form cannot read this line: ") + e.what());
  }
}

Json PendantPackages::FormsPart() const {
  Json forms = Json::array();
  for (const auto& [package, command] : set_->Commands()) {
    forms.push_back({{"package", package},
                     {"form", ToUtf8(command.formKey)},
                     {"keyword", ToUtf8(command.keyword)},
                     {"name", ToUtf8(command.name)},
                     {"description", ToUtf8(command.description)}});
  }
  return forms;
}

Json PendantPackages::PackagesPart() const {
  Json packages = Json::array();
  for (const auto& status : set_->Status()) {
    Json findings = Json::array();
    for (const auto& f : status.findings) {
      findings.push_back({{"code", f.code}, {"severity", f.error ? "error" : "warning"}, {"text", f.text}});
    }
    // A disabled package's problem is repeated as an error finding without a code, so a page that
    // lists just the findings still shows the reason.
    if (status.state == "disabled") {
      findings.push_back({{"code", ""}, {"severity", "error"}, {"text", status.problem}});
    }
    packages.push_back({{"package", status.name},
                        {"loaded", status.state == "running"},
                        {"findings", std::move(findings)},
                        {"kind", status.kind},
                        {"file", status.file},
                        {"state", status.state},
                        {"problem", status.problem}});
  }
  return {{"generation", set_->Generation()}, {"packages", std::move(packages)}, {"forms", FormsPart()}};
}

Json PendantPackages::KeysPart() const {
  Json bars = Json::array();
  for (const auto& bar : set_->Bars()) {
    Json keys = Json::array();
    // Empty slots are left out, so a key's index in the array is not its slot: with slots 0 and 2
    // filled, the keys stand at 0 and 1.
    for (std::int16_t slot = 0; slot < 4; ++slot) {
      auto key = bar->Item(slot);
      if (!key) continue;
      Json k = {{"key", ToUtf8(key->Key())},
                {"top", ToUtf8(key->TopText())},
                {"center", ToUtf8(key->CenterText())},
                {"bottom", ToUtf8(key->BottomText())},
                {"enabled", key->Enable()},
                {"pressed", static_cast<int>(key->IsKeyPressed())}};
      if (auto picture = key->Picture(); picture && !picture->IsEmpty()) {
        k["picture"] = std::string(picture->Data().begin(), picture->Data().end());
      }
      keys.push_back(std::move(k));
    }
    bars.push_back({{"bar", ToUtf8(bar->Key())}, {"keys", std::move(keys)}});
  }
  return bars;
}

Json PendantPackages::PressKey(const Json& request) {
  const auto name = TextMember(request, "key");
  try {
    // A false result means that no key has this name. The 404 thrown here passes the handler
    // below, which takes PackageFailure and turns it into 409.
    if (!set_->PressKey(name)) throw RequestError(404, "no status key " + name);
  } catch (const PackageFailure& e) {
    throw RequestError(409, e.what());
  }
  return {{"pressed", name}};
}

}  // namespace orvaform_pendant
