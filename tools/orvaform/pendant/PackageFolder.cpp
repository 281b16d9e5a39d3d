/*
 * Turns a folder of packages into Package values in memory: the text and definition of the form
 * files and the keys of statuskeys.txt. ReadPackages and LoadPackages walk the same sorted
 * sub-folders but differ on a problem: the first lets the exception end the whole read, the second
 * has ReadOnePackage turn it into findings for that folder alone. Both hand the key file to
 * ParseStatusKeys, which cuts lines into words and leaves the press and picture settings to
 * ReadPress and ReadPicture. Fail puts the place in front of a problem, so a caller needs only the
 * exception's text.
 */
#include "PackageFolder.h"

#include <algorithm>
#include <set>

#include "FormRun.h"
#include "ProgramText.h"
#include "platform/FileAccess.h"

namespace orvaform_pendant {
namespace {

namespace fs = std::filesystem;
using orvaform_cli::SourcePlace;

[[noreturn]] void Fail(const SourcePlace& place, const std::string& problem) {
  throw orvaform_cli::FormFileError(place.Describe() + ": " + problem);
}

// Splits a line into words and double-quoted texts (quotes dropped).
std::vector<std::string> Words(std::string_view line, const SourcePlace& place) {
  // A quote opens a text only where a word would begin, so GRIP "Start now" Yes gives three words,
  // while a quote inside a word stays part of it. A quoted text ends at the next quote; there is
  // no escape for one.
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ' || line[i] == '\t') {
      ++i;
      continue;
    }
    if (line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      if (close == std::string_view::npos) Fail(place, "a double quote is not closed");
      words.emplace_back(line.substr(i + 1, close - i - 1));
      i = close + 1;
      continue;
    }
    std::size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    words.emplace_back(line.substr(i, end - i));
    i = end;
  }
  return words;
}

KeyPress ReadPress(const std::vector<std::string>& w, const SourcePlace& place) {
  KeyPress press;
  // w[0] is "press" itself and is counted, so "press set GRIPPER FALSE" has four words. A bare
  // "press" leaves kind empty and ends in the Fail below.
  const std::string kind = w.size() > 1 ? w[1] : "";
  if (kind == "set" && w.size() == 4) {
    press.kind = KeyPress::Kind::Set;
    press.variable = w[2];
    press.value = w[3];
  } else if (kind == "toggle" && w.size() == 3) {
    press.kind = KeyPress::Kind::Toggle;
    press.variable = w[2];
  } else if (kind == "dialog" && w.size() >= 5) {
    press.kind = KeyPress::Kind::Dialog;
    press.variable = w[2];
    press.text = w[3];
    // The answers start at index 4: five words give the one answer a dialog needs, eleven give the
    // seven it may have.
    press.answers.assign(w.begin() + 4, w.end());
    if (press.answers.size() > 7) Fail(place, "a dialog has at most 7 answers");
  } else if (kind == "message" && w.size() == 3) {
    press.kind = KeyPress::Kind::Message;
    press.text = w[2];
  } else {
    Fail(place,
                        "press takes \"set VARIABLE VALUE\", \"toggle VARIABLE\", "
                        "\"dialog VARIABLE TEXT ANSWER...\" or \"message TEXT\"");
  }
  return press;
}

std::string ReadPicture(const fs::path& folder, const std::string& name, const SourcePlace& place) {
  const fs::path file = folder / name;
  // Only a bare file name is taken, so a picture comes from the package's own folder. The
  // extension compares with regard to case: open.SVG is refused.
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == ".." ||
      file.extension() != ".svg") {
    Fail(place, "a picture is an .svg file beside the status-key file");
  }
  std::error_code ec;
  // The size is asked before the bytes are read, so an oversized file never reaches memory. A file
  // of exactly 1048576 bytes is still taken.
  const auto size = fs::file_size(file, ec);
  if (ec) Fail(place, "no picture " + file.string());
  if (size > kMaxPackageFileBytes) Fail(place, "the picture is larger than 1 MB");
  return OrvaForm::platform::ReadFileBytes(file);
}

}  // namespace

std::vector<PackageKey> ParseStatusKeys(std::string_view utf8, const std::string& file, const fs::path& folder) {
  std::vector<PackageKey> keys;
  std::set<std::string> names;
  int number = 0;
  std::size_t start = 0;
  while (start <= utf8.size()) {
    std::size_t end = utf8.find('\n', start);
    if (end == std::string_view::npos) end = utf8.size();
    std::string_view line = utf8.substr(start, end - start);
    start = end + 1;
    ++number;
    // Files with CR LF line ends would otherwise carry the CR into the last word of a line.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const SourcePlace place{file, number};
    auto w = Words(line, place);
    if (w.empty() || w[0].front() == '#') {
      if (end == utf8.size()) break;
      continue;
    }
    if (w[0] == "key") {
      if (w.size() != 2) Fail(place, "key takes one name");
      // names covers this one file, so keys of different packages may share a name.
      if (!names.insert(w[1]).second) Fail(place, "key " + w[1] + " is given twice");
      PackageKey key;
      key.place = place;
      key.name = w[1];
      // The name is the key's text until a "text" line replaces it.
      key.text = w[1];
      keys.push_back(std::move(key));
    } else if (keys.empty()) {
      // A setting names no key; it belongs to the last key begun. When a setting is repeated, the
      // later one replaces the earlier.
      Fail(place, "\"" + w[0] + "\" before the first key");
    } else if (w[0] == "text" && w.size() == 2) {
      keys.back().text = w[1];
    } else if (w[0] == "picture" && w.size() == 2) {
      keys.back().picture = ReadPicture(folder, w[1], place);
    } else if (w[0] == "press") {
      keys.back().press = ReadPress(w, place);
    } else if (w[0] == "shows" && w.size() == 2) {
      keys.back().shows = w[1];
    } else {
      // A known setting with a wrong number of values lands here too, because the count is part of
      // the conditions above; only "press" leaves its count to ReadPress.
      Fail(place, "unknown setting \"" + w[0] + "\" (or a wrong number of values)");
    }
    if (end == utf8.size()) break;
  }
  return keys;
}

std::vector<Package> ReadPackages(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) Fail({dir.string(), 0}, "no packages folder");
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  // A directory iterator gives its entries in no specified order; sorting makes the result the
  // same on each run.
  std::sort(folders.begin(), folders.end());
  std::vector<Package> packages;
  for (const auto& folder : folders) {
    Package package;
    package.name = folder.filename().string();
    std::vector<fs::path> forms;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file() && entry.path().extension() == ".form") forms.push_back(entry.path());
    }
    std::sort(forms.begin(), forms.end());
    for (const auto& form : forms) {
      // When the size cannot be read, file_size returns the largest value, so such a form is
      // refused here as well.
      if (fs::file_size(form, ec) > OrvaForm::kMaxFormFileBytes) Fail({form.string()}, "the form file is too large");
      std::string text = OrvaForm::platform::ReadFileBytes(form);
      auto read = OrvaForm::ReadFormText(text, form.string());
      if (!read.Usable()) {
        for (const auto& d : read.diagnostics) {
          // Describe already names the place, so this goes around Fail, which would put a second
          // one in front.
          if (d.severity == OrvaForm::FormDiagnostic::Severity::Error) throw orvaform_cli::FormFileError(d.Describe());
        }
        // Reached when the form is unusable although none of its diagnostics is an error.
        Fail({form.string()}, "the form cannot be built");
      }
      package.forms.push_back({package.name + "/" + form.filename().string(), std::move(text), read.definition});
    }
    const fs::path keyFile = folder / "statuskeys.txt";
    if (fs::is_regular_file(keyFile, ec)) {
      if (fs::file_size(keyFile, ec) > kMaxPackageFileBytes) {
        Fail({keyFile.string(), 0}, "the status-key file is larger than 1 MB");
      }
      package.keys = ParseStatusKeys(OrvaForm::platform::ReadFileBytes(keyFile), keyFile.string(), folder);
    }
    // A folder with neither forms nor keys is passed over, even if it has a key file holding only
    // comments.
    if (!package.forms.empty() || !package.keys.empty()) packages.push_back(std::move(package));
  }
  return packages;
}

namespace {

// The package in folder; a problem is added to report and makes it unloaded.
Package ReadOnePackage(const fs::path& folder, PackageReport& report) {
  std::error_code ec;
  Package package;
  package.name = folder.filename().string();
  report.name = package.name;
  // Records an error and marks the package as not loaded, but the read goes on, so one report can
  // list problems of several files.
  auto problem = [&report](std::string code, std::string text) {
    report.findings.push_back({std::move(code), true, std::move(text)});
    report.loaded = false;
  };
  std::vector<fs::path> forms;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.is_regular_file() && entry.path().extension() == ".form") forms.push_back(entry.path());
  }
  std::sort(forms.begin(), forms.end());
  for (const auto& form : forms) {
    try {
      if (fs::file_size(form, ec) > OrvaForm::kMaxFormFileBytes) Fail({form.string()}, "the form file is too large");
      std::string text = OrvaForm::platform::ReadFileBytes(form);
      auto read = OrvaForm::ReadFormText(text, form.string());
      for (const auto& d : read.diagnostics) {
        const bool error = d.severity == OrvaForm::FormDiagnostic::Severity::Error;
        report.findings.push_back({d.code, error, d.Describe()});
        // Warnings are listed too, yet leave the package loaded.
        if (error) report.loaded = false;
      }
      if (!read.Usable()) {
        // Needed only while no error stands in the report, so that a package left out has at least
        // one finding to show for it.
        if (report.loaded) problem("", form.string() + ": the form cannot be built");
        continue;
      }
      package.forms.push_back({package.name + "/" + form.filename().string(), std::move(text), read.definition});
    } catch (const std::exception& e) {
      problem("", e.what());
    }
  }
  const fs::path keyFile = folder / "statuskeys.txt";
  if (fs::is_regular_file(keyFile, ec)) {
    try {
      if (fs::file_size(keyFile, ec) > kMaxPackageFileBytes) {
        Fail({keyFile.string(), 0}, "the status-key file is larger than 1 MB");
      }
      package.keys = ParseStatusKeys(OrvaForm::platform::ReadFileBytes(keyFile), keyFile.string(), folder);
    } catch (const std::exception& e) {
      // ParseStatusKeys throws at its first problem, so the key file adds one finding at most.
      problem("", e.what());
    }
  }
  return package;
}

}  // namespace

PackageLoad LoadPackages(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) Fail({dir.string(), 0}, "no packages folder");
  std::vector<fs::path> folders;
  for (const auto& entry : fs::directory_iterator(dir)) {
    if (entry.is_directory()) folders.push_back(entry.path());
  }
  std::sort(folders.begin(), folders.end());
  PackageLoad load;
  for (const auto& folder : folders) {
    PackageReport report;
    Package package = ReadOnePackage(folder, report);
    // A folder with no forms, keys or findings is no package and gets no report either.
    if (package.forms.empty() && package.keys.empty() && report.findings.empty()) continue;
    // The two lists do not share indexes. With folders a, b and c and an error in b, packages
    // holds a and c while reports holds all three, so index 1 is c in one and b in the other.
    if (report.loaded) load.packages.push_back(std::move(package));
    load.reports.push_back(std::move(report));
  }
  return load;
}

}  // namespace orvaform_pendant
