#include "platform/FileAccess.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#include <process.h>
#define ORVAFORM_GETPID _getpid
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define ORVAFORM_GETPID getpid
#endif

#include "OrvaForm/Error.h"

namespace fs = std::filesystem;

namespace OrvaForm::platform {

std::string DisplayName(const fs::path& path) {
  const auto u8 = path.u8string();
  return std::string(u8.begin(), u8.end());
}

std::optional<std::string> TryReadFileBytes(const fs::path& path) {
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  // One read of the size known now, then whatever the file grew by since.
  std::string bytes(static_cast<std::size_t>(fs::file_size(path, ec)), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  if (in) bytes.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

std::optional<FileStamp> StampOf(const fs::path& path) {
#if defined(_WIN32)
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  FileStamp stamp;
  stamp.size = fs::file_size(path, ec);
  const auto written = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  stamp.modified = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::file_clock::to_sys(written).time_since_epoch())
                       .count();
  stamp.changed = stamp.modified;
  return stamp;
#else
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  FileStamp stamp;
  stamp.size = static_cast<std::uintmax_t>(info.st_size);
  stamp.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  stamp.changed = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
  stamp.device = static_cast<std::uint64_t>(info.st_dev);
  stamp.inode = static_cast<std::uint64_t>(info.st_ino);
  return stamp;
#endif
}

std::string ReadFileBytes(const fs::path& path) {
  auto bytes = TryReadFileBytes(path);
  if (!bytes) throw Error(ErrorCode::FileError, "cannot read the file " + DisplayName(path));
  return std::move(*bytes);
}

namespace {

constexpr std::string_view kTempMark = ".tmp-";

// The temporary file a write of path by this process goes through:
// "NAME.tmp-PID-N" beside it, so that writers never share one.
fs::path TemporaryFor(const fs::path& path) {
  static std::atomic<unsigned> counter{0};
  fs::path temp = path;
  temp += std::string(kTempMark) + std::to_string(ORVAFORM_GETPID()) + "-" + std::to_string(++counter);
  return temp;
}

#if defined(_WIN32)

bool ProcessIsGone(std::uint64_t pid) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
  if (!process) return GetLastError() == ERROR_INVALID_PARAMETER;
  const bool gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  CloseHandle(process);
  return gone;
}

// Writes bytes to a new file and flushes it to the disk.
bool WriteDurably(const fs::path& file, std::string_view bytes) {
  HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    ok = WriteFile(handle, bytes.data() + done, chunk, &written, nullptr) && written > 0;
    done += written;
  }
  ok = ok && FlushFileBuffers(handle);
  return CloseHandle(handle) && ok;
}

// Puts temp in the place of path; the move is on the disk when it returns.
bool ReplaceDurably(const fs::path& temp, const fs::path& path) {
  return MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

#else

bool ProcessIsGone(std::uint64_t pid) { return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH; }

bool SyncDescriptor(int fd) {
  while (::fsync(fd) != 0)
    if (errno != EINTR) return false;
  return true;
}

// Writes bytes to a new file and flushes it to the disk, so that the rename
// that follows can never publish a file whose blocks are not yet written.
bool WriteDurably(const fs::path& file, std::string_view bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = true;
  for (std::size_t done = 0; ok && done < bytes.size();) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    ok = written > 0;
    if (ok) done += static_cast<std::size_t>(written);
  }
  ok = ok && SyncDescriptor(fd);
  return ::close(fd) == 0 && ok;
}

// Puts temp in the place of path and flushes the directory, which holds the
// new name: without that a power loss may bring the old file back after the
// change was confirmed. The flush is the best the file system offers: some
// refuse to flush a directory, and then the change is in place all the same.
bool ReplaceDurably(const fs::path& temp, const fs::path& path) {
  if (::rename(temp.c_str(), path.c_str()) != 0) return false;
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    SyncDescriptor(fd);
    ::close(fd);
  }
  return true;
}

#endif

// Removes the temporary files of path that a writer killed in the middle of
// its write left behind: those whose process no longer runs. Temporary files
// of live writers are theirs.
void RemoveAbandonedTemporaries(const fs::path& path) {
  const std::string prefix = DisplayName(path.filename()) + std::string(kTempMark);
  const fs::path dir = path.has_parent_path() ? path.parent_path() : fs::path(".");
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = DisplayName(it->path().filename());
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string rest = name.substr(prefix.size());  // "PID-N"
    std::uint64_t pid = 0;
    const auto [stop, problem] = std::from_chars(rest.data(), rest.data() + rest.size(), pid);
    if (problem != std::errc() || stop == rest.data() || stop == rest.data() + rest.size() || *stop != '-' ||
        pid > 0xFFFFFFFFu)
      continue;
    if (pid == static_cast<std::uint64_t>(ORVAFORM_GETPID()) || !ProcessIsGone(pid)) continue;
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
}

}  // namespace

void WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  RemoveAbandonedTemporaries(path);
  const fs::path temp = TemporaryFor(path);
  auto fail = [&](const std::string& what) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw Error(ErrorCode::FileError, what + " " + DisplayName(path));
  };
  if (!WriteDurably(temp, bytes)) fail("cannot write");
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (!ec && fs::exists(status)) fs::permissions(temp, status.permissions(), ec);  // keep the file's rights
  if (!ReplaceDurably(temp, path)) fail("cannot replace");
}

namespace {

#if !defined(_WIN32)
// The entry of dir whose name equals name without regard to case, or the
// name itself when there is none.
fs::path MatchNoCase(const fs::path& dir, const fs::path& name) {
  std::error_code ec;
  if (fs::exists(dir / name, ec)) return dir / name;
  const Text wanted = FromUtf8(DisplayName(name));
  for (fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (EqualsNoCase(FromUtf8(DisplayName(it->path().filename())), wanted)) return dir / it->path().filename();
  }
  return dir / name;
}
#endif

}  // namespace

fs::path WrittenHostPath(TextView path) {
#if defined(_WIN32)
  return fs::path(std::u16string(path));
#else
  std::string utf8 = ToUtf8(path);
  for (char& c : utf8)
    if (c == '\\') c = '/';
  return fs::path(utf8);
#endif
}

fs::path HostPath(TextView path) {
#if defined(_WIN32)
  return WrittenHostPath(path);
#else
  fs::path given = WrittenHostPath(path);
  std::error_code ec;
  if (fs::exists(given, ec)) return given;
  fs::path resolved = given.root_path();
  for (const fs::path& part : given.relative_path()) {
    if (part.empty() || part == ".") continue;
    resolved = part == ".." ? resolved / part : MatchNoCase(resolved, part);
  }
  return resolved;
#endif
}

}  // namespace OrvaForm::platform
