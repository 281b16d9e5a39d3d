/*
 * Sets up the disposable ground a session runs on and looks up programs in it. The constructor
 * makes a scratch folder, copies the programs into it unless the session works in place, fixes
 * root_ as a canonical path and opens that directory in the host. FindProgram turns a requested
 * name into one of the host's source files, and ReadProgram parses the bytes of such a file below
 * the same root_. The destructor ends the session before it removes the scratch folder.
 */
#include "PendantCell.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "OrvaForm/Text.h"
#include "platform/FileAccess.h"

namespace orvaform_pendant {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kSessionHistory = 1000;
constexpr std::size_t kSessionLogbook = 1000;

fs::path MakeScratch() {
#if defined(_WIN32)
  // A new folder of a random name; one that exists already is never reused.
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char name[32];
    std::snprintf(name, sizeof name, "orvaform-pendant-%08x", static_cast<unsigned>(random()));
    // The name takes 17 characters plus 8 hex digits and the final zero, 26 of the 32 bytes.
    const fs::path dir = fs::temp_directory_path() / name;
    std::error_code ec;
    // Gives false for a folder that exists as well as for an error, so both lead to another random
    // name.
    if (fs::create_directory(dir, ec)) return dir;
  }
  throw std::runtime_error("cannot make a temporary directory for the copy");
#else
  std::string pattern = (fs::temp_directory_path() / "orvaform-pendant-XXXXXX").string();
  // mkdtemp replaces the X's inside pattern itself, which is why pattern is the folder's real name
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a temporary directory for the copy");
  return fs::path(pattern);
#endif
}

fs::path MakeCopy(const fs::path& programs, const fs::path& scratch) {
  const fs::path copy = scratch / "programs";
  // Links are left out, so a program that is only linked into the directory is absent from the
  // copy.
  fs::copy(programs, copy, fs::copy_options::recursive | fs::copy_options::skip_symlinks);
  return copy;
}

std::string MotionPoint(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // The blank belongs to the keyword, so a longer word such as "PTP_REL" does not match.
  for (std::string_view motion : {"PTP ", "LIN ", "CIRC "}) {
    // Also keeps line[i] below within the text.
    if (line.size() <= motion.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < motion.size(); ++i) {
      if (std::toupper(static_cast<unsigned char>(line[i])) != motion[i]) same = false;
    }
    if (!same) continue;
    std::string_view rest = line.substr(motion.size());
    while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
    std::size_t end = 0;
    while (end < rest.size() && (std::isalnum(static_cast<unsigned char>(rest[end])) || rest[end] == '_')) ++end;
    std::string_view point = rest.substr(0, end);
    // "PTP XPICK; fast" gives "PICK"; "PTP {A1 0}" stops at the brace with an empty point, and a
    // lone "X" names nothing.
    if (point.size() > 1 && (point.front() == 'X' || point.front() == 'x')) return std::string(point.substr(1));
    return {};
  }
  return {};
}

}  // namespace

PendantCell::PendantCell(const PendantOptions& options) : options_(options) {
  std::error_code ec;
  if (!fs::is_directory(options.programs, ec)) {
    throw std::runtime_error(options.programs.string() + ": no program directory");
  }
  // Made in place too, since Scratch() hands it out in either mode.
  scratch_ = MakeScratch();
  if (options.inPlace) {
    root_ = fs::canonical(options.programs);
  } else {
    try {
      copy_ = MakeCopy(options.programs, scratch_);
    } catch (...) {
      std::error_code ec;
      fs::remove_all(scratch_, ec);  // nothing is left behind by a copy that failed
      throw;
    }
    // FindProgram compares resolved paths with root_, so root_ must be free of links itself.
    root_ = fs::canonical(copy_);
  }
  userLevel_ = std::make_unique<orvaform_cli::UserLevelRegistry>(options.userLevel);
  // A session runs for weeks: its cell keeps only the latest of its past
  // (the page shows the latest 50 logbook entries, and reading a package
  // form looks at the messages it raised).
  session_ = std::make_unique<orvaform_cli::Session>(kSessionHistory);
  session_->Cell().LogbookLimit(kSessionLogbook);
  session_->Host()->OpenProgramDirectory(root_);
}

PendantCell::~PendantCell() {
  session_.reset();
  userLevel_.reset();
  std::error_code ec;
  // The error code keeps a failed removal from throwing out of the destructor. In place, the given
  // programs lie outside this folder and stay.
  fs::remove_all(scratch_, ec);
}

const OrvaForm::ProgramFile& PendantCell::FindProgram(const Json& request, const char* member) const {
  return FindProgram(TextMember(request, member));
}

const OrvaForm::ProgramFile& PendantCell::FindProgram(const std::string& name) const {
  const fs::path asked(name);
  // Judged on the text alone, before any file is touched: "/a.src", "a\b.src" and "sub/../a.src"
  // are all refused.
  if (name.empty() || asked.is_absolute() || name.find('\\') != std::string::npos ||
      std::any_of(asked.begin(), asked.end(), [](const fs::path& part) { return part == ".."; })) {
    throw RequestError(400, "the program \"" + name + "\" lies outside the program directory");
  }
  const auto* programs = session_->Host()->Programs();
  for (const auto& file : programs->Files()) {
    if (file.kind != OrvaForm::ProgramFile::Kind::Source) continue;
    // The match is exact, including case; the name is compared with relative, while the file is
    // reached through path.
    if (OrvaForm::ToUtf8(file.relative) != name) continue;
    // The file itself must still lie below the root: no link leads out.
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(root_ / file.path, ec);
    const auto rel = real.lexically_relative(root_);
    // With the root /tmp/p, a link to /data/a.src gives "../../data/a.src", whose first part is
    // "..".
    if (ec || rel.empty() || *rel.begin() == "..") {
      throw RequestError(400, "the program \"" + name + "\" lies outside the program directory");
    }
    return file;
  }
  throw RequestError(404, "no program \"" + name + "\" in the program directory");
}

ProgramText PendantCell::ReadProgram(const OrvaForm::ProgramFile& file) const {
  return ProgramText::Parse(OrvaForm::platform::ReadFileBytes(root_ / file.path));
}

std::string EntryMotion(const ProgramEntry& entry) {
  if (entry.kind == ProgramEntry::Kind::Line) return MotionPoint(entry.text);
  // The first code line that yields a point decides; motions to anything but an X name are passed
  // over.
  for (const auto& line : entry.code) {
    auto point = MotionPoint(line);
    if (!point.empty()) return point;
  }
  return {};
}

std::string LowerCopy(std::string s) {
  // tolower is undefined for negative values, which bytes of UTF-8 text can be as plain char.
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace orvaform_pendant
