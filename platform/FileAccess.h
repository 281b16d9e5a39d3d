#pragma once
// File access shared by the back ends that read and write outside files:
// whole-file reads, atomic replacement, and the mapping of the Windows-style
// paths the library builds ("C:\VEXO\RIROZOD\INIT\hw_inf.ini") to paths of
// the machine the library runs on.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "OrvaForm/Text.h"

namespace OrvaForm::platform {

// Reads the whole file as bytes; throws Error(FileError) naming the file
// when it cannot be opened or read.
std::string ReadFileBytes(const std::filesystem::path& path);
// Reads the whole file, or nullopt when it does not exist or cannot be read.
std::optional<std::string> TryReadFileBytes(const std::filesystem::path& path);

// Replaces the file's content in one step: the bytes go to a temporary file
// beside it ("NAME.tmp-PID-N"), which is flushed to the disk and then takes
// the file's place; the directory is flushed after the rename. A process
// killed at any moment leaves the old or the new content, never a mix. On
// failure the file on disk is left as it was, the temporary file is removed
// and Error(FileError) is thrown. Temporary files of this file that a killed
// writer left behind (their process is gone) are removed first.
void WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// The file a library path names on this machine. On Windows the path as
// given. Elsewhere "\" separates components, and a component that does not
// exist with the given case is matched without regard to case (Windows
// file names are case-blind), so "RIROZOD\INIT\hw_inf.ini" finds
// "rirozod/init/HW_INF.INI".
std::filesystem::path HostPath(TextView path);
// The path as written, only with "\" taken as the separator: what HostPath
// gives when every component exists with the given case.
std::filesystem::path WrittenHostPath(TextView path);

// What tells one state of a file on disk from another without reading it:
// size, modification and change times to the nanosecond, device and file
// number (a file replaced by another one has a new number).
struct FileStamp {
  std::uintmax_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of a regular file; nullopt when there is none at path.
std::optional<FileStamp> StampOf(const std::filesystem::path& path);

// A file name for messages: the path in UTF-8.
std::string DisplayName(const std::filesystem::path& path);

}  // namespace OrvaForm::platform
