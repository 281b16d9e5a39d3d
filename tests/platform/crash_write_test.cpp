// Writers killed in the middle: a child process writes one file again and
// again and is killed with SIGKILL at a random moment, a few hundred times.
// After every kill the file holds wholly the old or wholly a new content,
// and the next writer starts and writes; after the last one no temporary
// file is left beside the file.
//
// ORVAFORM_CRASH_SEED repeats a run (every failure names its seed),
// ORVAFORM_CRASH_KILLS sets the kills per writer (default 100).
//
// A writer is a row of WriterCases(): how to prepare its directory, the
// command that writes (a looping writer until killed, or a one-shot one such
// as the workbench, started anew for every kill) and the file it writes.
#include <gtest/gtest.h>

#if defined(_WIN32)
// The writers are started with posix_spawn and killed with SIGKILL; Windows
// has neither.
TEST(CrashWrite, AKilledWriterLeavesTheOldOrTheNewFileAndTheNextOneWrites) {
  GTEST_SKIP() << "the writers are started and killed with POSIX process calls, which Windows lacks";
}
#else

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <iostream>
#include <vector>

#include "CrashDeclarations.h"
#include "environment/EnvironmentTestSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using OrvaForm::testing::ReadBytes;
using OrvaForm::testing::ScratchDir;
using Clock = std::chrono::steady_clock;

const fs::path kSource = ORVAFORM_SOURCE_DIR;
const fs::path kDataFile = "programs/R1/Program/prog.dat";

struct WriterCase {
  std::string name;
  // Fills a fresh directory with what the writer starts from.
  std::function<void(const fs::path& dir)> prepare;
  // The command line of run number run (0, 1, ...); writes 0: until killed.
  std::function<std::vector<std::string>(const fs::path& dir, long run, long writes)> command;
  fs::path file;         // the written file, relative to the directory
  bool oneShot = false;  // the command writes once and ends
  // The contents the file may hold when they cannot be listed by a
  // reference run (a file that grows); null: the contents seen in the
  // reference run are the only good ones.
  std::function<bool(const std::string& bytes)> valid;
};

void PrintTo(const WriterCase& writer, std::ostream* out) { *out << writer.name; }

void CopyPrograms(const fs::path& dir) {
  fs::copy(kSource / "tests/environment/data/programs", dir / "programs", fs::copy_options::recursive);
  // The program of the pendant's inline form.
  fs::copy(kSource / "examples/programs/R1/Program", dir / "programs/R1/Program",
           fs::copy_options::recursive | fs::copy_options::skip_existing);
}

std::vector<std::string> CrashWriter(const std::string& kind, const fs::path& dir, long run, long writes) {
  return {ORVAFORM_CRASH_WRITER, kind, dir.string(), std::to_string(run), std::to_string(writes)};
}

// The data file with declarations 1..n of the writer, inserted where
// InsertDeclaration puts them (before ENDDAT).
bool IsOriginalWithDeclarations(const std::string& original, const std::string& bytes) {
  const std::size_t n = OrvaForm::testing::CountCrashDeclarations(bytes);
  std::string expected = original;
  std::string inserted;
  for (std::size_t i = 1; i <= n; ++i) inserted += OrvaForm::testing::CrashDeclaration(i) + "\r\n";
  expected.insert(expected.rfind("ENDDAT"), inserted);
  return bytes == expected;
}

std::vector<WriterCase> WriterCases() {
  const std::string originalData = ReadBytes(kSource / "tests/environment/data" / "programs/R1/Program/prog.dat");
  return {
      {"touch-up of a point", CopyPrograms,
       [](const fs::path& dir, long run, long writes) { return CrashWriter("touchup", dir, run, writes); }, kDataFile,
       false, nullptr},
      {"declaration inserted into a data file", CopyPrograms,
       [](const fs::path& dir, long run, long writes) { return CrashWriter("declaration", dir, run, writes); },
       kDataFile, false,
       [originalData](const std::string& bytes) { return IsOriginalWithDeclarations(originalData, bytes); }},
      {"registry value set",
       [](const fs::path& dir) {
         fs::copy_file(kSource / "tests/environment/data/settings.reg", dir / "settings.reg");
       },
       [](const fs::path& dir, long run, long writes) { return CrashWriter("registry", dir, run, writes); },
       "settings.reg", false, nullptr},
#ifdef ORVAFORM_CRASH_PENDANT
      {"program saved by the pendant", CopyPrograms,
       [](const fs::path& dir, long run, long writes) { return CrashWriter("pendant", dir, run, writes); },
       "programs/R1/Program/pick.src", false, nullptr},
#endif
#ifdef ORVAFORM_CLI
      {"form page written by the workbench", [](const fs::path&) {},
       [](const fs::path& dir, long run, long) {
         return std::vector<std::string>{ORVAFORM_CLI,
                                         "preview",
                                         (kSource / "examples/forms/gripper.form").string(),
                                         "-o",
                                         (dir / "gripper.html").string(),
                                         "--set",
                                         run % 2 == 0 ? "%P 7:40" : "%P 7:65"};
       },
       "gripper.html", true, nullptr},
#endif
  };
}

// A started child process; Kill ends it with SIGKILL.
class Child {
 public:
  explicit Child(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  bool Started() const { return pid_ > 0; }
  // Waits for the end; the raw wait status.
  int Wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
  }
  int Kill() {
    ::kill(pid_, SIGKILL);
    return Wait();
  }

 private:
  pid_t pid_ = -1;
};

std::string DescribeStatus(int status) {
  if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
  return "wait status " + std::to_string(status);
}

// The temporary files of file beside it.
std::vector<std::string> Temporaries(const fs::path& file) {
  std::vector<std::string> found;
  const std::string prefix = file.filename().string() + ".tmp";
  for (const auto& entry : fs::directory_iterator(file.parent_path()))
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path().filename().string());
  return found;
}

std::uint64_t SeedOfRun() {
  if (const char* given = std::getenv("ORVAFORM_CRASH_SEED")) return std::strtoull(given, nullptr, 10);
  return std::random_device{}();
}

long KillsPerWriter() {
  const char* given = std::getenv("ORVAFORM_CRASH_KILLS");
  return given ? std::max(1L, std::strtol(given, nullptr, 10)) : 100;
}

class CrashWrite : public ::testing::TestWithParam<WriterCase> {};

TEST_P(CrashWrite, AKilledWriterLeavesTheOldOrTheNewFileAndTheNextOneWrites) {
  const WriterCase& writer = GetParam();
  const std::uint64_t seed = SeedOfRun();
  SCOPED_TRACE(writer.name + ", ORVAFORM_CRASH_SEED=" + std::to_string(seed));
  std::mt19937_64 random(seed);

  // The reference run: four whole writes, timed, give the contents a write
  // may leave and how long a child runs.
  ScratchDir reference;
  writer.prepare(reference.Path());
  std::set<std::string> good;
  if (fs::exists(reference.Path() / writer.file)) good.insert(ReadBytes(reference.Path() / writer.file));
  const auto started = Clock::now();
  for (long run = 0; run < 4; ++run) {
    Child child(writer.command(reference.Path(), run, 1));
    ASSERT_TRUE(child.Started());
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
    good.insert(ReadBytes(reference.Path() / writer.file));
  }
  const auto perRun = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started) / 4;
  // A looping writer is given time for a few writes, a one-shot one dies
  // anywhere in its run or just after it.
  const auto longest = writer.oneShot ? perRun * 3 / 2 : perRun * 4;
  auto isGood = [&](const std::string& bytes) { return writer.valid ? writer.valid(bytes) : good.count(bytes) > 0; };

  ScratchDir live;
  writer.prepare(live.Path());
  const fs::path file = live.Path() / writer.file;
  const long kills = KillsPerWriter();
  long killedWhileWriting = 0;  // a temporary file was left: the kill fell inside a write
  long endedFirst = 0;          // a one-shot writer that was done before its kill
  bool written = fs::exists(file);
  for (long run = 0; run < kills; ++run) {
    SCOPED_TRACE("kill " + std::to_string(run + 1));
    Child child(writer.command(live.Path(), run, 0));
    ASSERT_TRUE(child.Started());
    std::this_thread::sleep_for(std::chrono::microseconds(random() % (longest.count() + 1)));
    const int status = child.Kill();
    if (!WIFSIGNALED(status)) {
      // Ended by itself: only a one-shot writer may, and only when it wrote.
      ASSERT_TRUE(writer.oneShot && WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
      ++endedFirst;
    }
    if (!fs::exists(file)) {
      ASSERT_FALSE(written) << "the file is gone";
      continue;  // killed before the first one-shot writer came to write
    }
    written = true;
    const std::string bytes = ReadBytes(file);
    ASSERT_TRUE(isGood(bytes)) << "torn file, " << bytes.size() << " bytes:\n" << bytes.substr(0, 2000);
    if (!Temporaries(file).empty()) ++killedWhileWriting;
  }

  // The next writer cleans up after the killed ones and writes.
  Child last(writer.command(live.Path(), kills, 2));
  ASSERT_TRUE(last.Started());
  const int status = last.Wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << DescribeStatus(status);
  EXPECT_TRUE(isGood(ReadBytes(file)));
  EXPECT_EQ(Temporaries(file), std::vector<std::string>{});
  std::cout << "crash test, " << writer.name << ": " << kills << " kills, nothing torn; " << killedWhileWriting
            << " fell inside a write, " << endedFirst << " came after the writer had ended; seed " << seed << '\n';
}

INSTANTIATE_TEST_SUITE_P(Writers, CrashWrite, ::testing::ValuesIn(WriterCases()),
                         [](const ::testing::TestParamInfo<WriterCase>& info) {
                           std::string name;
                           for (char c : info.param.name)
                             if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                           return name;
                         });

}  // namespace
#endif
