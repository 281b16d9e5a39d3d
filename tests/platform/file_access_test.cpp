// Atomic replacement of a file: the temporary files it leaves alone and
// those it removes, and a failed write.
#include <gtest/gtest.h>

#if defined(_WIN32)

// Runs WriteFileAtomically on real scratch directories and compares the directory listing and file
// bytes afterwards. Leftover temporaries are planted under the process numbers of an ended, a
// running and the current process, which is why the tests need POSIX; Windows gets one skipped
// test instead.
TEST(WriteFileAtomically, NeedsPosixProcesses) { GTEST_SKIP() << "these tests make and end POSIX processes"; }

#else

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "OrvaForm/Error.h"
#include "environment/EnvironmentTestSupport.h"
#include "platform/FileAccess.h"

namespace OrvaForm {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::ScratchDir;
using testing::WriteBytes;

// The number of a process that has ended.
pid_t EndedProcess() {
  // The child leaves through _exit, so it runs none of the exit handlers copied from the parent.
  // waitpid then reaps it; an unreaped child would still hold its number and look alive.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  int status = 0;
  waitpid(child, &status, 0);
  return child;
}

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

TEST(WriteFileAtomically, RemovesOnlyTheTemporaryFilesOfWritersThatAreGone) {
  ScratchDir dir;
  const std::string ended = std::to_string(EndedProcess());
  // The parent process serves as another writer that is still running.
  const std::string live = std::to_string(getppid());
  const std::string own = std::to_string(getpid());
  WriteBytes(dir / "prog.dat", "old");
  const std::set<std::string> kept = {
      "prog.dat.tmp-" + live + "-1",    // a writer still at work
      "prog.dat.tmp-" + own + "-99",    // this process's own
      "prog.dat.tmp-abc",               // no writer's name
      "prog.dat.tmp-" + ended,          // no counter
      "other.dat.tmp-" + ended + "-1",  // another file's
  };
  for (const auto& name : kept) WriteBytes(dir / name, "x");
  // Alone in matching the target's name, an ended process and a counter, so it alone must vanish.
  WriteBytes(dir / ("prog.dat.tmp-" + ended + "-3"), "half a fi");

  platform::WriteFileAtomically(dir / "prog.dat", "new");

  std::set<std::string> expected = kept;
  expected.insert("prog.dat");
  // Comparing the whole listing also catches a temporary left by this write itself.
  EXPECT_EQ(Names(dir.Path()), expected);
  EXPECT_EQ(ReadBytes(dir / "prog.dat"), "new");
}

TEST(WriteFileAtomically, AFailedWriteThrowsAndLeavesNothing) {
  ScratchDir dir;
  EXPECT_THROW(platform::WriteFileAtomically(dir / "missing" / "prog.dat", "new"), Error);
  fs::create_directories(dir / "locked");
  WriteBytes(dir / "locked" / "prog.dat", "old");
  // Without write permission on the directory no entry can be created or renamed in it.
  fs::permissions(dir / "locked", fs::perms::owner_read | fs::perms::owner_exec);
  if (access((dir / "locked").c_str(), W_OK) != 0) {  // root writes anyway
    EXPECT_THROW(platform::WriteFileAtomically(dir / "locked" / "prog.dat", "new"), Error);
    EXPECT_EQ(Names(dir / "locked"), std::set<std::string>{"prog.dat"});
    EXPECT_EQ(ReadBytes(dir / "locked" / "prog.dat"), "old");
  }
  // Deleting the directory's entries later needs this permission back.
  fs::permissions(dir / "locked", fs::perms::owner_all);
}

}  // namespace
}  // namespace OrvaForm

#endif  // !_WIN32
