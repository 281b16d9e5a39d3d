// orvaform check-registry / check-profile: the encoding a registry or
// profile file is read in, and the lines of it that the library's readers
// (which read as the platform does) pass over or read otherwise than they
// may seem to mean, each with its file and line, so that a setting that
// seems to be ignored can be traced to its line.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Commands.h"
#include "platform/FileAccess.h"
#include "platform/ProfileFile.h"
#include "platform/RegistryFile.h"

namespace orvaform_cli {
namespace {

using OrvaForm::platform::PassedOverLine;

struct Findings {
  std::string encoding;
  std::vector<PassedOverLine> passedOver;
  std::vector<PassedOverLine> notes;  // lines read otherwise than they may seem to mean
};

// Writes the encoding, "FILE:LINE: reason" for each line passed over or read
// otherwise, in line order, and a closing line; the exit status tells whether
// every line was read as written.
int Report(const std::string& file, const Findings& found) {
  std::cout << file << ": read as " << found.encoding << " text\n";
  std::vector<std::pair<const PassedOverLine*, bool>> lines;
  for (const PassedOverLine& line : found.passedOver) lines.push_back({&line, true});
  for (const PassedOverLine& line : found.notes) lines.push_back({&line, false});
  std::stable_sort(lines.begin(), lines.end(),
                   [](const auto& a, const auto& b) { return a.first->number < b.first->number; });
  for (const auto& [line, passedOver] : lines)
    std::cout << file << ':' << line->number << ": " << (passedOver ? "" : "read differently: ") << line->reason
              << '\n';
  const auto& passedOver = found.passedOver;
  if (passedOver.empty() && found.notes.empty()) {
    std::cout << file << ": every line was read\n";
    return kExitClean;
  }
  std::cout << file << ": " << passedOver.size() << (passedOver.size() == 1 ? " line" : " lines") << " passed over";
  if (!found.notes.empty())
    std::cout << ", " << found.notes.size() << (found.notes.size() == 1 ? " line" : " lines") << " read differently";
  std::cout << '\n';
  return kExitMessages;
}

std::string ReadBytes(const std::string& file) {
  return OrvaForm::platform::ReadFileBytes(std::filesystem::u8path(file));
}

void AddCheck(CLI::App& app, int& status, const char* name, const char* help, Findings (*check)(std::string bytes)) {
  auto file = std::make_shared<std::string>();
  auto* cmd = app.add_subcommand(name, help);
  cmd->add_option("FILE", *file, "the file")->required()->check(Utf8Text());
  cmd->callback([&status, file, check] { status = Report(*file, check(ReadBytes(*file))); });
}

}  // namespace

void AddSettingsCheckCommands(CLI::App& app, int& status) {
  AddCheck(
      app, status, "check-registry",
      "show the encoding of a registry file (REGEDIT4 or version 5.00) and the lines the registry store "
      "passes over or reads otherwise than written, as the platform's import does",
      [](std::string bytes) {
        const auto file = OrvaForm::platform::RegistryFile::Parse(std::move(bytes));
        return Findings{OrvaForm::platform::RegistryEncodingName(file.Encoding()), file.PassedOver(), file.Notes()};
      });
  AddCheck(app, status, "check-profile",
           "show the encoding of a profile (INI) file and the lines the profile reader passes over or reads "
           "otherwise than written",
           [](std::string bytes) {  // NOLINT(performance-unnecessary-value-param): the checks share one signature
             const auto file = OrvaForm::platform::ProfileFile::Parse(bytes);
             return Findings{OrvaForm::platform::EncodingName(file.Encoding()), file.PassedOver(), file.Notes()};
           });
}

}  // namespace orvaform_cli
