#include "platform/FileAccess.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <system_error>

#if defined(_WIN32)
#include <process.h>
#define ORVAFORM_GETPID _getpid
#else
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

void WriteFileAtomically(const fs::path& path, std::string_view bytes) {
  static std::atomic<unsigned> counter{0};
  fs::path temp = path;
  temp += ".tmp-" + std::to_string(ORVAFORM_GETPID()) + "-" + std::to_string(++counter);
  auto fail = [&](const std::string& what) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw Error(ErrorCode::FileError, what + " " + DisplayName(path));
  };
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) fail("cannot create a temporary file to write");
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    if (!out) fail("cannot write");
  }
  std::error_code ec;
  const auto status = fs::status(path, ec);
  if (!ec && fs::exists(status)) fs::permissions(temp, status.permissions(), ec);  // keep the file's rights
  ec.clear();
  fs::rename(temp, path, ec);
  if (ec) fail("cannot replace");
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
  const fs::path given = WrittenHostPath(path);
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
