#pragma once
// Files parsed once per change on disk: each Get compares the file's stamp
// (size, times, file number) with the one it was parsed at, so answers are
// as fresh as the file without reading it again.
//
// File systems keep times in ticks (a few milliseconds, two seconds on some),
// so a file rewritten with the same size within the tick it was read in keeps
// its stamp. A file whose times lie that close to the moment it was read is
// read again on each call until a read comes late enough: from then on any
// change gives it later times.
//
//   ParsedFileCache<ProfileFile> cache(32);
//   if (auto ini = cache.Get(path)) ini->Value(u"Version", u"Office");

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "platform/FileAccess.h"

namespace OrvaForm::platform {

// Parsed is built with the static Parsed::Parse(std::string bytes).
template <class Parsed>
class ParsedFileCache {
 public:
  // The coarsest tick of the file systems in use, in nanoseconds.
  static constexpr std::int64_t kTimeTick = 3'000'000'000;

  using Clock = std::int64_t (*)();  // nanoseconds since 1970, as file times

  // Keeps at most capacity files; clock is replaced by tests only.
  explicit ParsedFileCache(std::size_t capacity, Clock clock = &SystemNanoseconds)
      : capacity_(capacity), clock_(clock) {}

  // The file at path, parsed; null when it does not exist or cannot be read.
  std::shared_ptr<const Parsed> Get(const std::filesystem::path& path) {
    const std::int64_t readAt = clock_();  // before the stamp: a change in between is read again
    const auto stamp = StampOf(path);
    std::lock_guard<std::mutex> lock(mutex_);
    if (!stamp) {
      entries_.erase(path);
      return nullptr;
    }
    auto it = entries_.find(path);
    if (it != entries_.end() && it->second.stamp == *stamp && !it->second.unsettled) return it->second.parsed;
    auto bytes = TryReadFileBytes(path);
    if (!bytes) return nullptr;
    if (it == entries_.end() && entries_.size() >= capacity_) entries_.clear();
    auto parsed = std::make_shared<const Parsed>(Parsed::Parse(std::move(*bytes)));
    const bool unsettled = std::max(stamp->modified, stamp->changed) + kTimeTick > readAt;
    entries_[path] = Entry{*stamp, unsettled, parsed};
    return parsed;
  }

  // Forgets the file, after the library wrote it itself.
  void Forget(const std::filesystem::path& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.erase(path);
  }

  static std::int64_t SystemNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

 private:
  struct Entry {
    FileStamp stamp;
    bool unsettled = true;
    std::shared_ptr<const Parsed> parsed;
  };
  std::size_t capacity_;
  Clock clock_;
  std::mutex mutex_;
  std::map<std::filesystem::path, Entry> entries_;
};

}  // namespace OrvaForm::platform
