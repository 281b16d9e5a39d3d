#pragma once
// Declarative technology packages: a folder of form files (*.form, see
// FormFile.h) and, when the package has status keys, the file
// "statuskeys.txt", read into a TechPackage:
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
// Values are words or double-quoted texts. Each form file is one command;
// its fold templates are the code. The package's name is the folder's.
//
//   auto package = OrvaForm::ReadDeclarativePackage("packages/probe");
//   package->Start(host);
//   auto form = package->NewForm(u"PROBE");
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OrvaForm/FormFile.h"
#include "OrvaForm/TechPackage.h"

namespace OrvaForm {

// What a status key's press does.
struct StatusKeyPress {
  // Writes a value, toggles a boolean, asks a dialog or shows a message.
  enum class Kind { None, Set, Toggle, Dialog, Message };
  Kind kind = Kind::None;            // what the press does
  std::string variable;              // Set, Toggle, Dialog
  std::string value;                 // Set
  std::string text;                  // Dialog, Message
  std::vector<std::string> answers;  // Dialog
};

// One key of a status-key file (UTF-8 texts).
struct StatusKeyDefinition {
  FormFilePlace place;   // the "key" line
  std::string name;      // the key's name
  std::string text;      // the key's caption
  std::string picture;   // the SVG text; "" for none
  StatusKeyPress press;  // what a press does
  std::string shows;     // a variable; "" for none
};

// The largest status-key file and picture read.
inline constexpr std::size_t kMaxStatusKeyFileBytes = std::size_t{1} << 20;

// Reads a status-key file's text; pictures are looked for in folder.
// Throws OrvaForm::Error (ParseError) "file:line: problem" at the first
// problem.
std::vector<StatusKeyDefinition> ParseStatusKeyFile(std::string_view utf8, const std::string& file,
                                                    const std::filesystem::path& folder);

// True when folder holds a form file or a status-key file.
bool IsDeclarativePackage(const std::filesystem::path& folder);

// A finding on a package's files: the checker's code ("OF203"; "" for a
// status-key file's problem) and its text as the checker prints it.
struct PackageFinding {
  std::string code;    // "OF203"; "" for a status-key file's problem
  bool error = false;  // an error: the package is not loaded
  std::string text;    // "file:line:column: warning OF203: ..."
};

// Reads the package in folder. Every form file is read and checked once
// here, all of them, and findings (when given) receives every finding; a
// form file with an error, or a broken status-key file, then throws
// OrvaForm::Error naming the file and line of the first
// ("probe/probe.form:4:3: ...").
std::unique_ptr<TechPackage> ReadDeclarativePackage(const std::filesystem::path& folder,
                                                    std::vector<PackageFinding>* findings = nullptr);

}  // namespace OrvaForm
