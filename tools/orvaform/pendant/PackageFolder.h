#pragma once
// Technology packages as the pendant loads them: a folder of packages, one
// sub-folder each, holding the package's form files (*.form) and, when it
// has status keys, the file "statuskeys.txt":
//
//   # Status keys of the gripper package.     comment lines start with "#"
//   key GRIP_OPEN                              a key and its name (one word)
//     text Open                                the key's text
//     picture open.svg                         an SVG picture beside the file
//     press set GRIPPER_CLOSED FALSE           a press writes a value ...
//     shows GRIPPER_CLOSED                     the variable the key shows
//   key VACUUM
//     press toggle VACUUM_ON                   ... or toggles a boolean,
//   key CHECK
//     press dialog PROBE_ANSWER "Start the probe run?" Yes No
//                                              ... asks, the answer's text
//                                              into a variable,
//   key REPORT
//     press message "Probe run finished"       ... or shows a message the
//                                              operator acknowledges.
//
// Values are words or double-quoted texts. A package's keys are shown four
// to a bar, in the order of the file.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "OrvaForm/FormFile.h"
#include "Session.h"

namespace orvaform_pendant {

struct KeyPress {
  enum class Kind { None, Set, Toggle, Dialog, Message };
  Kind kind = Kind::None;
  std::string variable;              // Set, Toggle, Dialog
  std::string value;                 // Set
  std::string text;                  // Dialog, Message
  std::vector<std::string> answers;  // Dialog
};

struct PackageKey {
  orvaform_cli::SourcePlace place;
  std::string name;
  std::string text;
  std::string picture;       // the SVG text; "" for none
  KeyPress press;
  std::string shows;         // a variable; "" for none
};

struct PackageForm {
  std::string file;  // below the packages folder, "/" separated
  std::string text;  // the form file's text, read again for each new form
  OrvaForm::FormFileDefinition definition;
};

struct Package {
  std::string name;  // the folder's name
  std::vector<PackageForm> forms;
  std::vector<PackageKey> keys;
};

// The largest status-key file and picture read.
inline constexpr std::size_t kMaxPackageFileBytes = std::size_t{1} << 20;

// Reads every package below dir (sub-folders in name order). Throws
// orvaform_cli::FormFileError naming the file and line of the first
// problem.
std::vector<Package> ReadPackages(const std::filesystem::path& dir);

// What the reader found in one package folder: the checker's findings on
// its form files and the problems of its status-key file, each as the
// checker prints it. A package with an error is not loaded; the others are.
struct PackageFinding {
  std::string code;  // the checker's code ("OF203"); "" for a status-key file's problem
  bool error = false;
  std::string text;  // "file:line:column: warning OF203: ..."
};

struct PackageReport {
  std::string name;
  bool loaded = true;
  std::vector<PackageFinding> findings;
};

struct PackageLoad {
  std::vector<Package> packages;       // the loaded ones
  std::vector<PackageReport> reports;  // every package folder, in name order
};

// Reads every package below dir as ReadPackages does, but a broken package
// is reported and left out rather than ending the read. Throws
// orvaform_cli::FormFileError only when dir is no folder.
PackageLoad LoadPackages(const std::filesystem::path& dir);

// Reads a status-key file's text; pictures are looked for in folder.
std::vector<PackageKey> ParseStatusKeys(std::string_view utf8, const std::string& file,
                                        const std::filesystem::path& folder);

}  // namespace orvaform_pendant
