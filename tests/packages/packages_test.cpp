// Technology packages in the pendant: the order in which the host calls a
// package, what a failing, refused or rebuilt plug-in does to the session,
// the declarative packages' status-key files, and the C++ gripper's
// behaviour through the same session the page drives.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "OrvaForm/DeclarativePackage.h"
#include "OrvaForm/Error.h"
#include "pendant/PendantSession.h"
#include "pendant/ReplaySession.h"
#include "pendant/SessionRecord.h"
#include "platform/FileAccess.h"

namespace orvaform_pendant {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = ORVAFORM_SOURCE_DIR;

// A request on the session's open form: its id added.
Json OnForm(PendantSession& session, Json request = Json::object()) {
  // The request comes in by value, so the id goes into a copy and a shared constant such as
  // kInsertSpy is never altered. The id is read when the call is made: a request built before
  // another form opens keeps the earlier form's id.
  request["formId"] = session.OpenFormId();
  return request;
}
const fs::path kSpies = ORVAFORM_SPY_DIR;

// The variant's name is used twice, as folder and as part of the file name: "good" gives
// good/spy_good.so below kSpies.
fs::path SpyFile(const std::string& variant) { return kSpies / variant / ("spy_" + variant + ".so"); }

std::vector<std::string> ReadLines(const fs::path& file) {
  std::vector<std::string> lines;
  // A file that cannot be opened gives an empty list, because the first getline already fails. A
  // spy that was never made therefore reads as no calls, not as an error.
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A packages folder of its own and the spy's call log.
class PackageFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together make the folder this test's own, so test
    // processes that run side by side do not mix their plug-ins or logs.
    dir_ = fs::temp_directory_path() / ("orvaform-packages-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left a folder of the same name. Its log has to go, since
    // the spy only appends and Calls would begin with the old lines.
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "packages");
    log_ = dir_ / "calls.log";
    ::setenv("ORVAFORM_SPY_LOG", log_.c_str(), 1);
  }
  void TearDown() override {
    // The session ends first, while the log variable is still set and the folder with the loaded
    // plug-in still exists: its end makes the spy write Stop and destroy.
    session_.reset();
    ::unsetenv("ORVAFORM_SPY_LOG");
    std::error_code ec;
    // The overload with an error code does not throw when something cannot be removed, so a
    // leftover file does not turn a passed test into a failed one.
    fs::remove_all(dir_, ec);
  }

  void AddSpy(const std::string& variant, const std::string& as = "spy.so") {
    // Overwriting is needed for the rebuild test: a second call with the default name puts another
    // variant over spy.so, and without the option copy_file would fail on the existing file.
    fs::copy_file(SpyFile(variant), dir_ / "packages" / as, fs::copy_options::overwrite_existing);
  }
  PendantSession& Start() {
    PendantOptions options;
    options.programs = kSource / "examples/programs";
    options.packages = dir_ / "packages";
    // Every line the session logs is kept from its construction on, so reasons given while the
    // packages load can be looked up afterwards with Reported.
    options.log = [this](const std::string& line) { reports_.push_back(line); };
    session_ = std::make_unique<PendantSession>(options);
    return *session_;
  }
  // The calls the spy wrote down, without the host's repeated questions.
  std::vector<std::string> Calls() const {
    std::vector<std::string> calls;
    // Nothing is filtered here. Name, Commands and StatusKeys do not appear in the list because
    // the spy does not log them, so a test can compare the whole sequence however often the host
    // asks.
    for (auto& line : ReadLines(log_)) calls.push_back(line);
    return calls;
  }
  bool Reported(const std::string& words) const {
    for (const auto& r : reports_) {
      if (r.find(words) != std::string::npos) return true;
    }
    return false;
  }
  Json PackageState(const std::string& name) {
    // Held in a local so that the loop below walks an object that lives as long as the loop. A
    // package that is not listed gives a null Json.
    const auto state = session_->State();
    for (const auto& p : state["packages"]["packages"]) {
      if (p["package"] == name) return p;
    }
    return Json();
  }

  fs::path dir_;
  fs::path log_;
  std::vector<std::string> reports_;
  // Declared last and so destroyed first: the log callback given to the session appends to
  // reports_, which has to outlive it.
  std::unique_ptr<PendantSession> session_;
};

// The form key is the one offered by the spy variants other than the second. Once that one is
// loaded, which offers SPYTWO instead, this same request has to fail.
const Json kInsertSpy = {{"program", "R1/Program/pick.src"}, {"entry", 2}, {"form", "SPY"}};

TEST_F(PackageFixture, TheHostCallsAPackageInTheDocumentedOrder) {
  AddSpy("good");
  auto& session = Start();
  session.InsertForm(kInsertSpy);
  // Field 4 is the value of the spy's only parameter, COUNT. Setting it to 7 makes the line
  // SPY(7), and the "callback 2" in the spy's form text arrives as the flags in "ValueChanged 2".
  session.SetValue(OnForm(session, {{"list", "%P 4:7"}}));
  session.Accept(OnForm(session));
  session.PressKey({{"key", "SPY_KEY"}});
  session.Pump();
  // Ended here and not left to TearDown, so that Stop and destroy are already in the log when it
  // is compared.
  session_.reset();
  // A new form of the command checks that the line reads back before it is
  // written, and gives its display line in the program view.
  const std::vector<std::string> expected = {
      "create",      "Start",    "NewForm SPY", "ValueChanged 2",     "CheckAccept SPY(7)",
      "NewForm SPY", "FoldCode", "NewForm SPY", "KeyPressed SPY_KEY", "CommandAnswered mine FALSE",
      "Stop",        "destroy"};
  // The whole list is compared, so an additional call fails the test as much as a missing one.
  // "mine" means that the answer carried the ticket ShowVariable returned in KeyPressed, and FALSE
  // is the value of GRIPPER_SHUT.
  EXPECT_EQ(Calls(), expected);
}

TEST_F(PackageFixture, TheCodeOfAnAcceptedFormIsWrittenBelowItsLine) {
  AddSpy("good");
  auto& session = Start();
  session.InsertForm(kInsertSpy);
  session.SetValue(OnForm(session, {{"list", "%P 4:7"}}));
  const auto answer = session.Accept(OnForm(session));
  EXPECT_EQ(answer["programLine"], "SPY(7)");
  // The file is read below ProgramRoot, where the session writes, and not below kSource. SPY(7) is
  // the form's line and SPY_CODE() comes from the spy's FoldCode, so both together show that the
  // package's own code reached the program.
  const auto pick = OrvaForm::platform::ReadFileBytes(session.ProgramRoot() / "R1/Program/pick.src");
  EXPECT_NE(pick.find("SPY(7)"), std::string::npos) << pick;
  EXPECT_NE(pick.find("SPY_CODE()"), std::string::npos) << pick;
}

TEST_F(PackageFixture, AnAcceptThePackageRefusesKeepsTheFormOpenAndTellsTheOperator) {
  AddSpy("good");
  auto& session = Start();
  const auto root = session.ProgramRoot();
  const auto before = OrvaForm::platform::ReadFileBytes(root / "R1/Program/pick.src");
  session.InsertForm(kInsertSpy);
  // 99 lies within the field's limits of 0 to 100, so the field itself takes it. The refusal comes
  // from the spy's CheckAccept, which finds "99" in the line SPY(99).
  session.SetValue(OnForm(session, {{"list", "%P 4:99"}}));
  try {
    session.Accept(OnForm(session));
    // FAIL returns from the test at once and throws nothing here, so an accept that went through
    // is not mistaken for the refusal handled below.
    FAIL() << "accepted";
  } catch (const RequestError& e) {
    // A refusal by the package is answered with 422, whereas an exception out of the package gives
    // 500 and disables it, as the next test shows.
    EXPECT_EQ(e.Status(), 422);
    EXPECT_NE(std::string(e.what()).find("99 is not taken"), std::string::npos) << e.what();
  }
  EXPECT_EQ(OrvaForm::platform::ReadFileBytes(root / "R1/Program/pick.src"), before);
  session.Pump();
  EXPECT_NE(session.OperatorState()["messages"].dump().find("99 is not taken"), std::string::npos);
  session.SetValue(OnForm(session, {{"list", "%P 4:9"}}));  // still open
  EXPECT_NO_THROW(session.Accept(OnForm(session)));
}

TEST_F(PackageFixture, APackageThatThrowsIsReportedAndDisabledAndThePendantGoesOn) {
  AddSpy("throws");
  auto& session = Start();
  session.InsertForm(kInsertSpy);
  try {
    // In this variant only ValueChanged throws. The insert above therefore works, and the failure
    // strikes while a form of the package is open.
    session.SetValue(OnForm(session, {{"list", "%P 4:7"}}));
    FAIL() << "no failure";
  } catch (const RequestError& e) {
    EXPECT_EQ(e.Status(), 500);
    EXPECT_NE(std::string(e.what()).find("the spy trips over its own value"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(Reported("failed in ValueChanged: the spy trips over its own value"));
  // The package is still listed after its failure, under the name its Name method gives, so the
  // page can show it as disabled.
  const auto state = PackageState("spy");
  EXPECT_EQ(state["state"], "disabled");
  // Its form is closed and says why; its command and key are gone.
  try {
    session.Accept(OnForm(session));
    FAIL() << "accepted";
  } catch (const RequestError& e) {
    EXPECT_NE(std::string(e.what()).find("trips over"), std::string::npos) << e.what();
  }
  EXPECT_THROW(session.InsertForm(kInsertSpy), RequestError);
  EXPECT_THROW(session.PressKey({{"key", "SPY_KEY"}}), RequestError);
  // The rest of the pendant serves on.
  EXPECT_NO_THROW(session.Program("R1/Program/pick.src"));
  EXPECT_NO_THROW(session.Jog({{"axes", {0, -90, 90, 0, 0, 0}}}));
}

TEST_F(PackageFixture, RefusedPlugInsAreReportedWithTheReasonAndTheOthersLoad) {
  struct Case {
    std::string file;
    std::vector<std::string> words;
  };
  // Each file fails at another stage: broken.so cannot be loaded at all, plain.so loads but lacks
  // the exported info, and old.so has the info with a version 41 too high. Both numbers are
  // computed from kPackageInterfaceVersion, as in the spy, so raising the version needs no change
  // here.
  const std::vector<Case> cases = {
      {"old.so",
       {"built for package interface version " + std::to_string(OrvaForm::kPackageInterfaceVersion + 41),
        "this host speaks version " + std::to_string(OrvaForm::kPackageInterfaceVersion)}},
      {"broken.so", {"no plug-in that can be loaded"}},
      {"plain.so", {"exports no orvaform_package_info"}},
  };
  AddSpy("old_version", "old.so");
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // session starts.
  std::ofstream(dir_ / "packages/broken.so") << "not a shared library";
  fs::copy_file(fs::path(ORVAFORM_SPY_DIR) / ".." / "spy" / "good" / "spy_good.so", dir_ / "packages/good.so");
  // A shared library that is no package: the C runtime's math library stands in.
  bool plainMade = false;
  // The library lies in different places on different Linux systems, and the first path that
  // exists is taken. Where none does, plainMade stays false and that single case is skipped.
  for (const char* lib :
       {"/lib/x86_64-linux-gnu/libm.so.6", "/usr/lib/x86_64-linux-gnu/libm.so.6", "/lib64/libm.so.6"}) {
    if (fs::exists(lib)) {
      fs::copy_file(lib, dir_ / "packages/plain.so");
      plainMade = true;
      break;
    }
  }
  auto& session = Start();
  for (const auto& c : cases) {
    if (c.file == "plain.so" && !plainMade) continue;
    SCOPED_TRACE(c.file);
    // A refused plug-in was never asked for its name, so it is listed under its file name without
    // the ending: old.so is found as "old".
    const auto name = fs::path(c.file).stem().string();
    const auto state = PackageState(name);
    EXPECT_EQ(state["state"], "refused") << state.dump();
    for (const auto& w : c.words) {
      EXPECT_NE(state["problem"].get<std::string>().find(w), std::string::npos) << state.dump();
      EXPECT_TRUE(Reported(w)) << w;
    }
  }
  // Only the good spy was made: the old one's code never ran.
  const auto calls = Calls();
  // The spy's constructor writes "create" in the old variant as well, so a second object of either
  // plug-in would raise the count to 2.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "create"), 1);
  EXPECT_NO_THROW(session.InsertForm(kInsertSpy));
}

TEST_F(PackageFixture, ARebuiltPlugInIsLoadedAgainAndItsOpenFormIsClosed) {
  AddSpy("good");
  auto& session = Start();
  session.InsertForm(kInsertSpy);
  AddSpy("second");  // the rebuild: the same file, another command
  // The file is taken once it held still for one check.
  for (int i = 0; i < 40 && session.State()["forms"].dump().find("SPYTWO") == std::string::npos; ++i) {
    // At most 40 rounds of 100 ms, about four seconds of waiting. The loop ends as soon as the new
    // command SPYTWO is listed, and the expectation below tells that apart from running out of
    // rounds.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    session.Pump();
  }
  EXPECT_NE(session.State()["forms"].dump().find("SPYTWO"), std::string::npos) << session.State()["forms"].dump();
  EXPECT_TRUE(Reported("was rebuilt and is loaded again"));
  try {
    session.SetValue(OnForm(session, {{"list", "%P 4:7"}}));
    FAIL() << "the old form stayed open";
  } catch (const RequestError& e) {
    // The stale form is answered with 409 and the reason, so the operator learns that the package
    // was reloaded while the form was open.
    EXPECT_EQ(e.Status(), 409);
    EXPECT_NE(std::string(e.what()).find("was reloaded"), std::string::npos) << e.what();
  }
  EXPECT_THROW(session.InsertForm(kInsertSpy), RequestError);
  EXPECT_NO_THROW(session.InsertForm({{"program", "R1/Program/pick.src"}, {"entry", 2}, {"form", "SPYTWO"}}));
  const auto calls = Calls();
  const std::vector<std::string> around = {"Stop", "destroy", "create", "Start"};
  // The search wants the four calls directly after one another. If the new plug-in were made
  // before the old one was gone, "create" would stand before "Stop" and the run would not be
  // found.
  EXPECT_NE(std::search(calls.begin(), calls.end(), around.begin(), around.end()), calls.end())
      << "the old package stops before the new one starts";
}

// ---- declarative packages --------------------------------------------------------

TEST(StatusKeyFile, ReadsEveryPressAndRefusesBrokenLinesWithTheirPlace) {
  // One key for each kind of press: A sets, B toggles, C asks with two answers and D shows a
  // message. The keys come back in file order, so keys[2] is C and keys[3] is D.
  const auto keys = OrvaForm::ParseStatusKeyFile(
      "# keys\nkey A\n  text \"Two words\"\n  press set V 1\n  shows V\nkey B\n  press toggle W\n"
      "key C\n  press dialog X \"Go on?\" Yes No\nkey D\n  press message \"Done\"\n",
      "keys.txt", ".");
  ASSERT_EQ(keys.size(), 4u);
  EXPECT_EQ(keys[0].text, "Two words");
  EXPECT_EQ(keys[0].press.kind, OrvaForm::StatusKeyPress::Kind::Set);
  EXPECT_EQ(keys[0].shows, "V");
  EXPECT_EQ(keys[2].press.answers, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(keys[3].press.text, "Done");

  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"text A\n", "keys.txt:1: \"text\" before the first key"},
      {"key A\nkey A\n", "keys.txt:2: key A is given twice"},
      {"key A\n  press jump V\n", "keys.txt:2: press takes"},
      {"key A\n  text \"open\n", "keys.txt:2: a double quote is not closed"},
      {"key A\n  picture ../x.svg\n", "keys.txt:2: a picture is an .svg file beside"},
      {"key A\n  press dialog V \"?\" 1 2 3 4 5 6 7 8\n", "keys.txt:2: a dialog has at most 7 answers"},
      {"key A\n  colour red\n", "keys.txt:2: unknown setting \"colour\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      OrvaForm::ParseStatusKeyFile(c.text, "keys.txt", ".");
      // ADD_FAILURE does not leave the test, so the remaining cases are still tried.
      ADD_FAILURE() << "read";
    } catch (const OrvaForm::Error& e) {
      EXPECT_EQ(e.Code(), OrvaForm::ErrorCode::ParseError);
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
    }
  }
}

TEST_F(PackageFixture, ADeclarativePackageRunsThroughTheSameInterface) {
  // Without the recursive option this copies the folder and the files directly in it, but no
  // subfolders.
  fs::copy(kSource / "examples/packages/probe", dir_ / "packages/probe");
  auto& session = Start();
  const auto form = session.InsertForm({{"program", "R1/Program/measure.src"}, {"entry", 1}, {"form", "PROBE"}});
  EXPECT_EQ(form["form"], "PROBE");
  session.Cancel(OnForm(session));
  // A dialog key: the answer's text lands in the variable the key shows.
  session.PressKey({{"key", "PROBE_ASK"}});
  session.Pump();
  // Zero stands for "no dialog found". The assertion below then stops the test before a made-up
  // handle is answered.
  std::int64_t handle = 0;
  const auto seen = session.OperatorState();
  for (const auto& m : seen["messages"]) {
    if (m["kind"] == "dialog") handle = m["handle"];
  }
  ASSERT_NE(handle, 0) << session.OperatorState().dump();
  session.AnswerDialog({{"handle", handle}, {"answer", 0}});
  // Several rounds, since the answer first has to reach the variable and the key then has to show
  // its new value.
  for (int i = 0; i < 5; ++i) session.Pump();
  EXPECT_NE(session.State()["keys"].dump().find("Yes"), std::string::npos) << session.State()["keys"].dump();
}

}  // namespace
}  // namespace orvaform_pendant

namespace orvaform_pendant {
namespace {

// ---- the C++ gripper ------------------------------------------------------------

class GripperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PendantOptions options;
    options.programs = kSource / "examples/programs";
    // The option takes a folder, so the built plug-in is loaded from the place where it lies, with
    // no copy and no spy log.
    options.packages = fs::path(ORVAFORM_GRIPPER_PLUGIN).parent_path();
    session_ = std::make_unique<PendantSession>(options);
  }
  // Looks a field up by its number, not by its place in the list. A number the form does not have
  // gives a null Json.
  static Json Field(const Json& form, int number) {
    for (const auto& f : form["fields"]) {
      if (f["number"] == number) return f;
    }
    return Json();
  }
  std::unique_ptr<PendantSession> session_;
};

TEST_F(GripperTest, KindToolsLimitsAndTheStatusKeyComeFromItsCode) {
  auto& s = *session_;
  auto form = s.InsertForm({{"program", "R1/Program/pick.src"}, {"entry", 5}, {"form", "GRIPPER"}});
  // The tools are the frames the cell gives a value: TOOL_FRAMES[1] and [2].
  EXPECT_EQ(Field(form, 7)["items"].size(), 2u) << Field(form, 7).dump();
  form = s.SetValue(OnForm(s, {{"list", "%P 9:SUCTION"}}));
  EXPECT_EQ(form["callbackFlags"], 4);
  EXPECT_EQ(Field(form, 12)["max"], "60");
  EXPECT_FALSE(Field(form, 16)["enabled"].get<bool>());
  form = s.SetValue(OnForm(s, {{"list", "%P 9:SOFT"}}));
  EXPECT_EQ(Field(form, 12)["max"], "30");
  EXPECT_EQ(Field(form, 12)["value"], "30") << "the force is brought into the new limits";
  EXPECT_TRUE(Field(form, 16)["enabled"].get<bool>());
  // Tool 2 takes 45 N at most: the finger gripper's 100 N is refused.
  s.SetValue(OnForm(s, {{"list", "%P 9:FINGER"}}));
  // The kind has to be changed first: with SOFT still chosen the field's maximum is 30, and 100
  // would not be kept.
  s.SetValue(OnForm(s, {{"list", "%P 12:100"}}));
  s.SetValue(OnForm(s, {{"list", "%P 7:2"}}));
  try {
    s.Accept(OnForm(s));
    FAIL() << "accepted";
  } catch (const RequestError& e) {
    EXPECT_NE(std::string(e.what()).find("above the limit of tool 2 (45 N)"), std::string::npos) << e.what();
  }
  // The refused accept left the form open with its values, so changing the tool alone is enough
  // for the second accept.
  s.SetValue(OnForm(s, {{"list", "%P 7:1"}}));
  const auto accepted = s.Accept(OnForm(s));
  EXPECT_EQ(accepted["programLine"], "GRIPPER(CLOSE,1,FINGER,100,0.5)");
  const auto pick = OrvaForm::platform::ReadFileBytes(s.ProgramRoot() / "R1/Program/pick.src");
  EXPECT_NE(pick.find("GRIPPER_CLOSE(1, 100)\nWAIT SEC 0.5\n"), std::string::npos) << pick;
  // The key asks the cell through the channel and shows the answer.
  s.PressKey({{"key", "GRIP_ASK"}});
  for (int i = 0; i < 3; ++i) s.Pump();
  EXPECT_NE(s.State()["keys"].dump().find("\"bottom\":\"FALSE\""), std::string::npos) << s.State()["keys"].dump();
}

// ---- recorded sessions -----------------------------------------------------------

TEST(RecordedSession, ASessionWrittenAndReplayedShowsNoDifference) {
  const auto file = fs::temp_directory_path() / ("orvaform-roundtrip-" + std::to_string(::getpid()) + ".session");
  {
    // The session lives only inside this block, so it has ended before its record is read below.
    PendantOptions options;
    options.programs = kSource / "examples/programs";
    options.packages = kSource / "examples/packages";
    options.record = file;
    PendantSession session(options);
    session.InsertForm({{"program", "R1/Program/pick.src"}, {"entry", 3}, {"form", "GRIPPER"}});
    session.SetValue(OnForm(session, {{"list", "%P 7:65"}}));
    session.Accept(OnForm(session));
    EXPECT_THROW(session.SetValue(OnForm(session, {{"list", "%P 7:1"}})), RequestError);  // a refusal is recorded too
    session.PressKey({{"key", "PROBE_ASK"}});
    // Handle 1 is the first dialog of this fresh session, the one the key press before it raised.
    session.AnswerDialog({{"handle", 1}, {"answer", 0}});
    session.PressKey({{"key", "PROBE_DONE"}});
    session.Jog({{"axes", {10, -80, 90, 0, 10, 0}}});
    session.TouchUp({{"program", "R1/Program/pick.src"}, {"entry", 3}});
  }
  const auto text = OrvaForm::platform::ReadFileBytes(file);
  // Removed before the first expectation, so a failing one leaves no file behind.
  fs::remove(file);
  EXPECT_NE(text.find("refused 409"), std::string::npos) << text;
  EXPECT_NE(text.find("message + 1 dialog"), std::string::npos) << text;
  ReplayOptions options;
  options.session.programs = kSource / "examples/programs";
  options.session.packages = kSource / "examples/packages";
  const auto report = ReplaySession(text, "roundtrip.session", options);
  // Nine actions: insert, set, accept, the refused set, two key presses, the dialog's answer, the
  // jog and the touch-up. The refused one counts like the others.
  EXPECT_EQ(report.actions, 9u);
  EXPECT_EQ(report.differences, 0u) << ::testing::PrintToString(report.lines);
}

TEST(RecordedSession, AChangedFoldTemplateFailsTheReplayWithTheLinesNamed) {
  const auto dir = fs::temp_directory_path() / ("orvaform-changed-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(kSource / "examples/packages/probe", dir / "probe", fs::copy_options::recursive);
  auto form = OrvaForm::platform::ReadFileBytes(dir / "probe/probe.form");
  // 18 is the length of the text searched for. If the sample form no longer held it, find would
  // give npos and replace would throw, so the test cannot go on with an unchanged template.
  form.replace(form.find("PROBE_RUN(%DEPTH/)"), 18, "PROBE_RUN(%DEPTH/, 2)");
  OrvaForm::platform::WriteFileAtomically(dir / "probe/probe.form", form);
  ReplayOptions options;
  options.session.programs = kSource / "examples/programs";
  options.session.packages = dir / "probe";
  const auto session = OrvaForm::platform::ReadFileBytes(kSource / "examples/sessions/probe.session");
  const auto report = ReplaySession(session, "probe.session", options);
  fs::remove_all(dir);
  EXPECT_EQ(report.differences, 1u) << ::testing::PrintToString(report.lines);
  const auto all = ::testing::PrintToString(report.lines);
  EXPECT_NE(all.find("action form/accept {} came out differently"), std::string::npos) << all;
  // PrintToString prints each line in quotes and escapes the quotes inside it, which is why a
  // backslash stands before each quote looked for.
  EXPECT_NE(all.find("recorded  + 4 \\\"PROBE_RUN(50)\\\""), std::string::npos) << all;
  EXPECT_NE(all.find("replayed  + 4 \\\"PROBE_RUN(50, 2)\\\""), std::string::npos) << all;
}

TEST(RecordedSession, TextThatIsNoSessionIsRefusedWithItsLine) {
  const std::string header = std::string(kSessionHeader) + "\n";
  struct Case {
    std::string text;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"action form/cancel {}\n", "s:"},  // no header
      {header + "  form \"X\"\n", "s:2: an outcome line before the first action"},
      {header + "action form/set {\"list\":\n", "s:2: the request of an action is one line of JSON"},
      {header + "action form/set [1]\n", "s:2: the request of an action is one line of JSON, an object"},
      {header + "action form/cancel {}\nform \"X\"\n", "s:3: neither an action"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseSession(c.text, "s");
      ADD_FAILURE() << "read";
    } catch (const std::runtime_error& e) {
      // rfind with position 0 tests the beginning only: the message has to start with the place,
      // not merely contain it.
      EXPECT_EQ(std::string(e.what()).rfind(c.expected, 0), 0u) << e.what();
    }
  }
  // Differences come out in order, removed before added.
  EXPECT_EQ(OutcomeDifferences({"a", "b", "c"}, {"a", "x", "c", "d"}),
            (std::vector<std::string>{"recorded  b", "replayed  x", "replayed  d"}));
  EXPECT_TRUE(OutcomeDifferences({"a"}, {"a"}).empty());
}

}  // namespace
}  // namespace orvaform_pendant
