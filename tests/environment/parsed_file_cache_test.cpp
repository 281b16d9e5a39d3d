/*
 * Checks when a cache of parsed files may answer from memory and when it has to read the file
 * again. The content type counts its own parses, so a test resets the counter, calls Get several
 * times and compares the count with the reads it expects. The clock passed to the cache decides
 * whether a fresh file counts as settled.
 */
#include <gtest/gtest.h>

#include <string>

#include "EnvironmentTestSupport.h"
#include "platform/ParsedFileCache.h"

namespace OrvaForm {
namespace {

using testing::ScratchDir;
using testing::WriteBytes;

// Counts how often a file was parsed.
struct CountedParse {
  static inline int parses = 0;
  std::string bytes;
  static CountedParse Parse(std::string bytes) {
    ++parses;
    return CountedParse{std::move(bytes)};
  }
};

using Cache = platform::ParsedFileCache<CountedParse>;

// Two ticks ahead of the system clock, so a file written a moment ago already looks old enough to
// be kept.
std::int64_t Later() { return Cache::SystemNanoseconds() + 2 * Cache::kTimeTick; }

TEST(ParsedFileCache, ASettledFileIsParsedOncePerChange) {
#if defined(_WIN32)
  GTEST_SKIP() << "the cache serves the file back ends, which are not used on Windows";
#endif
  ScratchDir dir;
  const auto path = dir / "a.txt";
  WriteBytes(path, "one");
  Cache cache(4, &Later);  // every file looks long settled
  CountedParse::parses = 0;
  EXPECT_EQ(cache.Get(path)->bytes, "one");
  EXPECT_EQ(cache.Get(path)->bytes, "one");
  EXPECT_EQ(CountedParse::parses, 1);

  WriteBytes(path, "three");  // another size
  EXPECT_EQ(cache.Get(path)->bytes, "three");
  const auto other = dir / "b.txt";
  WriteBytes(other, "three");
  // Size and text stay the same here, so the bytes cannot show a stale answer; the count can: one,
  // three and the renamed file make 3 parses.
  std::filesystem::rename(other, path);  // another file of the same size
  EXPECT_EQ(cache.Get(path)->bytes, "three");
  EXPECT_EQ(CountedParse::parses, 3);
  std::filesystem::remove(path);
  EXPECT_EQ(cache.Get(path), nullptr);
}

TEST(ParsedFileCache, AFileChangedWithinATickOfItsReadIsReadEachTime) {
#if defined(_WIN32)
  GTEST_SKIP() << "the cache serves the file back ends, which are not used on Windows";
#endif
  ScratchDir dir;
  const auto path = dir / "a.txt";
  WriteBytes(path, "aaa");
  Cache cache(4);
  CountedParse::parses = 0;
  EXPECT_EQ(cache.Get(path)->bytes, "aaa");
  WriteBytes(path, "bbb");  // same size, possibly the same times
  EXPECT_EQ(cache.Get(path)->bytes, "bbb");
  EXPECT_EQ(CountedParse::parses, 2);
}

TEST(ParsedFileCache, ForgetAndCapacityDropParses) {
#if defined(_WIN32)
  GTEST_SKIP() << "the cache serves the file back ends, which are not used on Windows";
#endif
  ScratchDir dir;
  Cache cache(2, &Later);
  CountedParse::parses = 0;
  for (const char* name : {"a", "b", "c"}) WriteBytes(dir / name, name);
  for (const char* name : {"a", "b", "c", "c"}) cache.Get(dir / name);  // the third file clears the others
  // Capacity is 2: a and b are parsed, c clears them and is parsed, and the second c is a hit,
  // which gives 3.
  EXPECT_EQ(CountedParse::parses, 3);
  cache.Get(dir / "a");
  cache.Forget(dir / "c");
  cache.Get(dir / "c");
  // The cleared a is parse 4 and the forgotten c is parse 5.
  EXPECT_EQ(CountedParse::parses, 5);
}

}  // namespace
}  // namespace OrvaForm
