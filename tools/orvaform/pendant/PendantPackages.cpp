#include "PendantPackages.h"

#include "OrvaForm/Text.h"

namespace orvaform_pendant {

using OrvaForm::Text;
using OrvaForm::ToUtf8;

namespace fs = std::filesystem;

namespace {

// The most files of the packages folder looked at for changes.
constexpr std::size_t kMaxWatchedFiles = 10000;

}  // namespace

PendantPackages::PendantPackages(PendantCell& cell) : cell_(cell) {
  if (cell.Options().packages.empty()) return;
  stamps_ = ReadStamps();
  auto load = LoadPackages(cell.Options().packages);
  packages_ = std::move(load.packages);
  reports_ = std::move(load.reports);
}

PendantPackages::Stamps PendantPackages::ReadStamps() const {
  Stamps stamps;
  std::error_code ec;
  fs::recursive_directory_iterator it(cell_.Options().packages, ec), end;
  for (; !ec && it != end && stamps.size() < kMaxWatchedFiles; it.increment(ec)) {
    if (it.depth() > 1) {
      it.disable_recursion_pending();
      continue;
    }
    if (auto stamp = OrvaForm::platform::StampOf(it->path())) stamps[it->path()] = *stamp;
  }
  return stamps;
}

bool PendantPackages::ReloadIfChanged() {
  if (cell_.Options().packages.empty()) return false;
  auto stamps = ReadStamps();
  if (stamps == stamps_) return false;
  stamps_ = std::move(stamps);
  Load();
  return true;
}

void PendantPackages::Load() {
  try {
    auto load = LoadPackages(cell_.Options().packages);
    packages_ = std::move(load.packages);
    reports_ = std::move(load.reports);
    loadProblem_.clear();
  } catch (const std::exception& e) {
    loadProblem_ = e.what();
  }
  ++generation_;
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

Json PendantPackages::PackagesPart() const {
  Json packages = Json::array();
  for (const auto& report : reports_) {
    Json findings = Json::array();
    for (const auto& f : report.findings) {
      findings.push_back({{"code", f.code}, {"severity", f.error ? "error" : "warning"}, {"text", f.text}});
    }
    packages.push_back({{"package", report.name}, {"loaded", report.loaded}, {"findings", std::move(findings)}});
  }
  Json part = {{"generation", generation_}, {"packages", std::move(packages)}, {"forms", FormsPart()}};
  if (!loadProblem_.empty()) part["problem"] = loadProblem_;
  return part;
}

}  // namespace orvaform_pendant
