// orvaform check-registry / check-profile: the lines of a registry or
// profile file that the library's readers pass over, each with its file and
// line, so that a setting that seems to be ignored can be traced to its line.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "platform/FileAccess.h"
#include "platform/ProfileFile.h"
#include "platform/RegistryFile.h"

namespace orvaform_cli {
namespace {

using OrvaForm::platform::PassedOverLine;

// Writes "FILE:LINE: reason" for each line passed over and a closing line;
// the exit status tells whether every line was read.
int Report(const std::string& file, const std::vector<PassedOverLine>& passedOver) {
  for (const PassedOverLine& line : passedOver) std::cout << file << ':' << line.number << ": " << line.reason << '\n';
  if (passedOver.empty()) {
    std::cout << file << ": every line was read\n";
    return kExitClean;
  }
  std::cout << file << ": " << passedOver.size() << (passedOver.size() == 1 ? " line" : " lines")
            << " passed over\n";
  return kExitMessages;
}

std::string ReadBytes(const std::string& file) {
  return OrvaForm::platform::ReadFileBytes(std::filesystem::u8path(file));
}

void AddCheck(CLI::App& app, int& status, const char* name, const char* help,
              std::vector<PassedOverLine> (*passedOver)(std::string bytes)) {
  auto file = std::make_shared<std::string>();
  auto* cmd = app.add_subcommand(name, help);
  cmd->add_option("FILE", *file, "the file")->required()->check(Utf8Text());
  cmd->callback([&status, file, passedOver] { status = Report(*file, passedOver(ReadBytes(*file))); });
}

}  // namespace

void AddSettingsCheckCommands(CLI::App& app, int& status) {
  AddCheck(app, status, "check-registry",
           "list the lines of a registry file (REGEDIT4) that the registry store passes over",
           [](std::string bytes) { return OrvaForm::platform::RegistryFile::Parse(std::move(bytes)).PassedOver(); });
  AddCheck(app, status, "check-profile", "list the lines of a profile (INI) file that the profile reader passes over",
           [](std::string bytes) {  // NOLINT(performance-unnecessary-value-param): the checks share one signature
             return OrvaForm::platform::ProfileFile::Parse(bytes).PassedOver();
           });
}

}  // namespace orvaform_cli
