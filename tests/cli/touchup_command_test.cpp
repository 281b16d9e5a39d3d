// orvaform touchup: a touch-up in the virtual cell on a copy of the sample
// program directory: the dialog, the messages, the logbook and the change
// to the data file.
#include <gtest/gtest.h>

#include <filesystem>

#include "CliRunner.h"

namespace {

using cli_test::ReadAll;
using cli_test::RunTool;
using cli_test::TempDir;
namespace fs = std::filesystem;

// Each test gets its own copy of the sample programs, because a successful touch-up rewrites
// pick.dat. The tests therefore do not depend on their order and leave the source tree as it was.
class TouchupCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = TempDir();
    fs::copy(fs::path(ORVAFORM_SOURCE_DIR) / "examples" / "programs", dir_ / "programs", fs::copy_options::recursive);
    programs_ = (dir_ / "programs").string();
  }
  void TearDown() override {
    // gtest calls TearDown even when SetUp failed, and dir_ is still empty if no directory was
    // made.
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // Reads the file again on each call, so a call after a run shows what that run left on disk.
  std::string PickData() const { return ReadAll(dir_ / "programs" / "R1" / "Program" / "pick.dat"); }
  static bool Has(const std::string& text, const std::string& piece) { return text.find(piece) != std::string::npos; }

  fs::path dir_;
  std::string programs_;
};

// Must match the line in the sample pick.dat character for character. If the sample changes, the
// check that this line is gone would pass for the wrong reason; the tests that expect it to remain
// would then fail.
constexpr const char* kOldPick = "DECL E6POS XPICK={X 600,Y -150,Z 420,A 0,B 90,C 0,E1 0,E2 0}";

// Without --answer the dialog is answered Yes. A Cartesian tolerance of 0 lifts the distance limit
// that refuses this same point in the next test, and 180 degrees is the largest angle two
// orientations can differ by.
TEST_F(TouchupCommand, YesTouchesUpThePointAndReportsIt) {
  auto run = RunTool(
      {"touchup", "--programs", programs_, "--point", "PICK", "--cartesian-tol", "0", "--rotation-tol", "180"});
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(Has(run.out, "  DlgYouAreSureTouchUpPoint (TPBASIS) [PICK|$TOOL|$BASE|#ARM_TOOL]: ")) << run.out;
  EXPECT_TRUE(Has(run.out, "  PointTouched (TPBASIS) [PICK]: ")) << run.out;
  EXPECT_TRUE(Has(run.out, "operator answer: 5 (Yes)\nresult: touched up\n"));
  EXPECT_TRUE(Has(run.out, "  TouchUp (TP_ORVA): "));
  // The old line is compared in full, the new one only up to its brace, so the new coordinates are
  // not fixed here.
  EXPECT_TRUE(Has(run.out, std::string("  R1/Program/pick.dat\n  - ") + kOldPick + "\n  + DECL E6POS XPICK={"));
  const std::string data = PickData();
  EXPECT_FALSE(Has(data, kOldPick));
  EXPECT_TRUE(Has(data, "DECL E6POS XPLACE={X 450,Y 300,Z 380,A 90,B 90,C 0,E1 0,E2 0}"));
}

// The refusal comes before the question: the dialog's key must not appear in the output, and the
// data file keeps its old line.
TEST_F(TouchupCommand, ToleranceRefusesTheTouchUp) {
  // The sample cell allows 50 mm and 10 degrees; the robot stands far away.
  auto run = RunTool({"touchup", "--programs", programs_, "--point", "PICK"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.out, "  CartesianDistanceOutOfTouchUpRange (TPBASIS) [PICK]: ")) << run.out;
  EXPECT_TRUE(Has(run.out, "result: not touched up\n"));
  EXPECT_FALSE(Has(run.out, "DlgYouAreSureTouchUpPoint"));
  EXPECT_TRUE(Has(PickData(), kOldPick));
}

// The tolerances are opened as in the Yes test, so the run reaches the dialog and only the answer
// stops it. Declining gives status 1, the same as a refusal by tolerance.
TEST_F(TouchupCommand, NoLeavesThePointAndWritesNoLog) {
  auto run = RunTool({"touchup", "--programs", programs_, "--point", "PICK", "--answer", "no", "--cartesian-tol", "0",
                      "--rotation-tol", "180", "--json"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.out, R"("dialogShown":true,"touchedUp":false)")) << run.out;
  EXPECT_FALSE(Has(run.out, "PointTouched"));
  EXPECT_FALSE(Has(run.out, R"("key":"TouchUp")"));
  EXPECT_TRUE(Has(PickData(), kOldPick));
}

TEST_F(TouchupCommand, UnusableInputGivesStatusTwo) {
  auto run = RunTool({"touchup", "--programs", programs_, "--point", "NOPE"});
  EXPECT_EQ(run.status, 2);
  // The point is looked up under its name with an X in front, so NOPE is reported as XNOPE, just
  // as PICK is stored as XPICK.
  EXPECT_TRUE(Has(run.err, "declares XNOPE"));
  EXPECT_EQ(RunTool({"touchup", "--programs", (dir_ / "none").string(), "--point", "PICK"}).status, 2);
  EXPECT_EQ(RunTool({"touchup", "--programs", programs_, "--point", "PICK", "--answer", "maybe"}).status, 2);
  EXPECT_EQ(RunTool({"touchup", "--programs", programs_, "--point", "PICK", "--axes", "1,2,x"}).status, 2);
  EXPECT_EQ(RunTool({"touchup", "--programs", programs_, "--point", "PICK", "--ipo", "#TPC"}).status, 2);
  if (cli_test::CannotPass("\xff").empty()) {
    EXPECT_EQ(RunTool({"touchup", "--programs", programs_, "--point", "PICK", "--tool", "{X \xff}"}).status, 2);
  }
  // All the runs above that name programs_ share one copy, so a single look after the last of them
  // covers them together.
  EXPECT_EQ(PickData().find("MPICK"), std::string::npos) << "refused input changed the program directory";
}

}  // namespace
