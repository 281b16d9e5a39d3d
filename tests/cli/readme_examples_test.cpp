// The README shows the tool's output and a sample form file; a new user
// compares them with what the tool does. These tests keep them in step.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "CliRunner.h"

namespace {

using cli_test::ReadAll;
using cli_test::RunTool;
using cli_test::TempDir;
namespace fs = std::filesystem;

// The README and the pages under docs/, one after the other.
std::string Readme() {
  const fs::path source = ORVAFORM_SOURCE_DIR;
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(source / "docs"))
    if (entry.path().extension() == ".md") pages.push_back(entry.path());
  std::sort(pages.begin(), pages.end());
  std::string text = ReadAll(source / "README.md");
  for (const auto& page : pages) text += ReadAll(page);
  return text;
}

// The text of the first fenced block after the first occurrence of marker,
// "" when there is none.
std::string BlockAfter(const std::string& text, const std::string& marker) {
  auto at = text.find(marker);
  if (at == std::string::npos) return {};
  auto open = text.find("```", at);
  if (open == std::string::npos) return {};
  open = text.find('\n', open);
  auto close = text.find("\n```", open);
  if (open == std::string::npos || close == std::string::npos) return {};
  return text.substr(open + 1, close - open);
}

// A shown session: "$ orvaform ARGS" on the first line, then the output.
struct Session {
  std::string command;
  std::string output;
};

Session ShownSession(const std::string& block) {
  auto eol = block.find('\n');
  return {block.substr(0, eol), block.substr(eol + 1)};
}

TEST(ReadmeExamples, ShownOutputsAreWhatTheToolPrints) {
  const std::string readme = Readme();
  struct Case {
    const char* marker;  // where the shown session begins
    std::vector<std::string> args;
    bool stdoutShown;  // false: the README shows standard error
    int status;
  } cases[] = {
      {"$ orvaform form examples/forms/gripper.form\n", {"form", "examples/forms/gripper.form"}, true, 0},
      {"$ orvaform form tests/cli/data/bad_clause.form", {"form", "tests/cli/data/bad_clause.form"}, false, 1},
      {"$ orvaform form tests/cli/data/bad_setting.form", {"form", "tests/cli/data/bad_setting.form"}, false, 2},
      {"$ orvaform form examples/forms/gripper.form --set",
       {"form", "examples/forms/gripper.form", "--set", "%P 4:OPEN, 9:1, 7:500"},
       false,
       1},
      {"$ orvaform check tests/authoring/data/unknown_word.form",
       {"check", "tests/authoring/data/unknown_word.form"},
       true,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.marker);
    auto at = readme.find(c.marker);
    ASSERT_NE(at, std::string::npos) << "the documentation no longer shows this session";
    auto block = ShownSession(readme.substr(at, readme.find("\n```", at) + 1 - at));
    auto run = RunTool(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(c.stdoutShown ? run.out : run.err, block.output);
  }
}

TEST(ReadmeExamples, TheShownTouchUpIsWhatTheToolPrints) {
  const std::string readme = Readme();
  const std::string marker = "$ orvaform touchup --programs /tmp/programs ";
  auto at = readme.find(marker);
  ASSERT_NE(at, std::string::npos);
  auto block = ShownSession(readme.substr(at, readme.find("\n```", at) + 1 - at));
  auto dir = TempDir();
  fs::copy(fs::path(ORVAFORM_SOURCE_DIR) / "examples" / "programs", dir / "programs", fs::copy_options::recursive);
  auto run = RunTool({"touchup", "--programs", (dir / "programs").string(), "--point", "PICK", "--cartesian-tol", "0",
                      "--rotation-tol", "180"});
  fs::remove_all(dir);
  EXPECT_EQ(block.command, marker + "--point PICK --cartesian-tol 0 --rotation-tol 180");
  EXPECT_EQ(run.status, 0) << run.err;
  // The README shows the folder the tool was started in as $PWD.
  std::string out = run.out;
  const std::string started = fs::path(ORVAFORM_SOURCE_DIR).string();
  for (auto at = out.find(started); at != std::string::npos; at = out.find(started, at))
    out.replace(at, started.size(), "$PWD");
  std::string shown = block.output;
#if defined(_WIN32)
  // On Windows the configuration's own path is the one on this machine:
  // the tool names no second one.
  const auto note = shown.find(" (on this machine ");
  if (note != std::string::npos) shown.erase(note, shown.find(") is missing", note) + 1 - note);
#endif
  EXPECT_EQ(out, shown);
}

TEST(ReadmeExamples, TheSampleFormFileWritesTheShippedGripperForm) {
  const std::string sample = BlockAfter(Readme(), "# Form definition files\n");
  ASSERT_NE(sample.find("form GRIPPER\n"), std::string::npos) << sample;
  auto dir = TempDir();
  const auto file = (dir / "sample.form").string();
  std::ofstream(file, std::ios::binary) << sample;
  auto fromSample = RunTool({"form", file});
  fs::remove_all(dir);
  auto shipped = RunTool({"form", "examples/forms/gripper.form"});
  EXPECT_EQ(fromSample.status, 0) << fromSample.err;
  EXPECT_EQ(fromSample.err, "");
  // Only the first line names the file.
  auto body = [](const std::string& out) { return out.substr(out.find('\n')); };
  EXPECT_EQ(body(fromSample.out), body(shipped.out));
}

}  // namespace
