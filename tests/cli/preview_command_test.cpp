// orvaform preview: the HTML page of a form, checked as text and in a
// headless browser (dump of the parsed page and a screenshot).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "CliRunner.h"

namespace {

using cli_test::ReadAll;
using cli_test::RunProgram;
using cli_test::RunTool;
using cli_test::TempDir;
using cli_test::TestData;
namespace fs = std::filesystem;

// Gives each test a directory of its own for its pages, so tests cannot see each other's files and
// may use any file name.
class PreviewCommand : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = TempDir(); }
  // GoogleTest calls this after a failed ASSERT or a skip in the test body too, so pages and
  // browser profiles are removed in those cases as well.
  void TearDown() override { fs::remove_all(dir_); }
  // RunProgram collects the tool's output in another temporary directory, so only what a test asks
  // for appears here.
  fs::path dir_;
};

TEST_F(PreviewCommand, DrawsEveryFieldOfTheForm) {
  const auto page = (dir_ / "gripper.html").string();
  auto run = RunTool({"preview", "examples/forms/gripper.form", "-o", page, "--user-mode", "10"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Stdout is one summary line that repeats the path as it was given.
  EXPECT_EQ(run.out, page + ": 13 fields, default focus on field 4\n");
  const std::string html = ReadAll(page);
  // Static texts, the list with its items and choice, greyed fields, focus.
  EXPECT_NE(html.find(R"(<span id="field-1" data-field="1" data-type="STATIC" class="field static">GRIPPER</span>)"),
            std::string::npos);
  EXPECT_NE(html.find(R"(<select id="field-4" data-field="4" data-type="LIST" class="field value focus")"),
            std::string::npos);
  // The bare word "selected" marks the choice. Without a --set it stands at CLOSE, the form's
  // default.
  EXPECT_NE(html.find(R"(<option value="OPEN">Open</option><option value="CLOSE" selected>Close</option>)"),
            std::string::npos);
  EXPECT_NE(html.find(R"(class="field value disabled" value="40")"), std::string::npos);
  EXPECT_NE(html.find(R"(class="field static disabled">F=</span>)"), std::string::npos);
  // The class ends right after "value", so this field is neither disabled nor in focus. User mode
  // 10 greys the force and its label but leaves the time field open.
  EXPECT_NE(html.find(R"(data-type="FLOAT" class="field value" value="0.5")"), std::string::npos);
  for (const auto& entry : fs::directory_iterator(dir_))  // the page alone, no temporary file beside it
    EXPECT_EQ(entry.path().filename(), "gripper.html");
}

TEST_F(PreviewCommand, ValueListsReachThePage) {
  const auto page = (dir_ / "p.html").string();
  auto run = RunTool({"preview", "examples/forms/gripper.form", "-o", page, "--set", "%P 4:OPEN, 11:7.5"});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string html = ReadAll(page);
  EXPECT_NE(html.find(R"(<option value="OPEN" selected>Open</option>)"), std::string::npos);
  EXPECT_NE(html.find(R"(value="7.5")"), std::string::npos);
  // Fields 4 and 11 take the new values and the force keeps its default of 40, so the program line
  // on the page follows the lists as the select and the input do.
  EXPECT_NE(html.find(R"(id="program-line">GRIPPER(OPEN,40,7.5)</div>)"), std::string::npos);
}

TEST_F(PreviewCommand, ShowsFormattedValuesLabelsAndFindings) {
  const auto page = (dir_ / "formats.html").string();
  // The list names field 9, which the form does not have. Together with the warnings of the form
  // itself this gives status 1, and the page is written all the same.
  auto run = RunTool({"preview", TestData("formats.form"), "-o", page, "--set", "%P 9:1"});
  EXPECT_EQ(run.status, 1);
  const std::string html = ReadAll(page);
  // The real value in its format; a format that is no plain conversion is
  // not applied (and not handed to the formatter).
  EXPECT_NE(html.find(R"(data-type="FLOAT" class="field value focus" data-focus="true" value="002.50 ml")"),
            std::string::npos)
      << html;
  // The value appears without its format. In the printf family %n stores a count through a pointer
  // argument, so a format like this one must never reach such a function.
  EXPECT_NE(html.find(R"(class="field value" value="7.25")"), std::string::npos);
  EXPECT_NE(html.find(R"(<label class="param" title="Amount" data-label="Amount"><input type="text" id="field-3")"),
            std::string::npos);
  // The quotes of the message are written as entities because the finding is placed in the page as
  // HTML text.
  EXPECT_NE(html.find("<li class=\"finding\">" + TestData("formats.form") +
                      ":13:55: warning OF108: FORMAT[] &quot;%s%n&quot; does not fit the field"),
            std::string::npos);
  EXPECT_NE(html.find("<li class=\"finding\">--set:1:4: warning OF301: no value field 9"), std::string::npos);
  // A clean form has no list of findings.
  ASSERT_EQ(RunTool({"preview", "examples/forms/gripper.form", "-o", page}).status, 0);
  // The same path is written a second time, so this also shows that the new page replaces the old
  // one completely.
  EXPECT_EQ(ReadAll(page).find("id=\"findings\""), std::string::npos);
}

TEST_F(PreviewCommand, EscapesMarkupInEveryText) {
  const auto page = (dir_ / "markup.html").string();
  auto run = RunTool({"preview", TestData("markup.form"), "-o", page});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string html = ReadAll(page);
  // The value contains all of the markup characters that matter in text, and an apostrophe, which
  // could end an attribute in single quotes.
  EXPECT_NE(html.find(R"(value="a&lt;b&gt;c&amp;d&#39;e")"), std::string::npos) << html;
  EXPECT_NE(html.find(">&lt;b&gt;</span>"), std::string::npos);
  // The form's text is itself "&amp;". Its ampersand must be escaped once more, or the browser
  // would show a single "&" instead of what the form says.
  EXPECT_NE(html.find(">&amp;amp;</span>"), std::string::npos);
  EXPECT_NE(html.find(">&lt;script&gt;alert(1)&lt;/script&gt;</option>"), std::string::npos);
  // This search and the next cover the whole page, so the page's own markup may contain neither a
  // script nor a b element.
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
}

TEST_F(PreviewCommand, BadInputWritesNoPage) {
  const auto page = (dir_ / "bad.html").string();
  auto run = RunTool({"preview", TestData("bad_setting.form"), "-o", page});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("bad_setting.form:5:3: error OF003: "), std::string::npos);
  // A refused form must not leave an empty or half-written page behind.
  EXPECT_FALSE(fs::exists(page));
  // The directory "no" does not exist, and the tool must report that instead of creating it.
  run = RunTool({"preview", "examples/forms/gripper.form", "-o", (dir_ / "no" / "dir.html").string()});
  EXPECT_EQ(run.status, 2);
  // The page is at fault, not the form file.
  EXPECT_EQ(run.err.find("gripper.form"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("dir.html: cannot be written: no directory "), std::string::npos) << run.err;
}

// The headless browser of the test machine, "" when there is none.
std::string FindChromium() {
#if defined(_WIN32)
  return {};  // the check drives the Linux browser through a POSIX shell
#endif
  for (const char* name : {"chromium", "chromium-browser", "google-chrome"}) {
    // "command -v" prints where the shell finds a program and fails for an unknown name, so
    // nothing is started in this search. The first name that is found wins.
    auto run = RunProgram("/bin/sh", {"-c", std::string("command -v ") + name});
    // The output ends with a newline, which would otherwise become part of the program's name in
    // the next RunProgram call. If there is none, find returns npos and substr keeps the whole
    // text.
    if (run.status == 0 && !run.out.empty()) return run.out.substr(0, run.out.find('\n'));
  }
  return {};
}

// Builds the options that all browser runs share. Each run passes a profile directory of its own
// below dir_, so it neither touches the user's profile nor inherits state from the run before. The
// caller adds the action and then the page's address.
std::vector<std::string> BrowserArgs(const fs::path& profile) {
  std::vector<std::string> args{"--headless",
                                "--disable-gpu",
                                "--no-first-run",
                                "--disable-background-networking",
                                "--disable-component-update",
                                "--disable-sync",
                                "--user-data-dir=" + profile.string()};
#if !defined(_WIN32)
  if (geteuid() == 0) args.push_back("--no-sandbox");  // the sandbox refuses to run as root
#endif
  return args;
}

TEST_F(PreviewCommand, BrowserShowsTheFieldsAndTakesAScreenshot) {
  const std::string browser = FindChromium();
  if (browser.empty()) GTEST_SKIP() << "no chromium installed (bash scripts/bootstrap.sh chromium installs it)";
  const auto page = dir_ / "gripper.html";
  ASSERT_EQ(RunTool({"preview", "examples/forms/gripper.form", "-o", page.string(), "--user-mode", "10"}).status, 0);

  auto args = BrowserArgs(dir_ / "profile-dom");
  args.push_back("--dump-dom");
  args.push_back("file://" + page.string());
  // With --dump-dom the browser writes the page to stdout as it parsed it, not as the file has it.
  // The patterns below are therefore spelled differently from those for the file.
  auto dom = RunProgram(browser, args);
  ASSERT_EQ(dom.status, 0) << dom.err;
  // The parsed page: every field is there, with its state.
  for (int n = 1; n <= 13; ++n) {
    SCOPED_TRACE(n);
    EXPECT_NE(dom.out.find("id=\"field-" + std::to_string(n) + "\""), std::string::npos);
  }
  // The browser writes an attribute without a value as an empty one: the bare "selected" of the
  // file becomes selected="", and "disabled" below changes in the same way.
  EXPECT_NE(dom.out.find(R"(<option value="CLOSE" selected="">Close</option>)"), std::string::npos) << dom.out;
  EXPECT_NE(dom.out.find(R"(class="field value disabled" value="40" size="4" data-min="0" data-max="100" )"
                         R"(data-step="5" disabled="">)"),
            std::string::npos);
  EXPECT_NE(dom.out.find(R"(class="field value focus" data-focus="true")"), std::string::npos);
  // Each value field carries its parameter's name.
  EXPECT_NE(dom.out.find(R"(<label class="param" title="Gripping force" data-label="Gripping force"><input )"),
            std::string::npos);

  // The findings of the checker and of the value lists under the form.
  const auto broken = dir_ / "broken.html";
  // Status 1 is expected here: findings do not keep the tool from writing the page.
  ASSERT_EQ(RunTool({"preview", TestData("formats.form"), "-o", broken.string(), "--set", "%P 9:1"}).status, 1);
  args = BrowserArgs(dir_ / "profile-findings");
  args.push_back("--dump-dom");
  args.push_back("file://" + broken.string());
  auto findings = RunProgram(browser, args);
  ASSERT_EQ(findings.status, 0) << findings.err;
  EXPECT_NE(findings.out.find(R"(value="002.50 ml")"), std::string::npos) << findings.out;
  EXPECT_NE(findings.out.find("<ul class=\"findings\" id=\"findings\">"), std::string::npos);
  // In the file these quotes are entities; the browser decodes them and writes plain quotes in
  // text.
  EXPECT_NE(findings.out.find("warning OF108: FORMAT[] \"%s%n\" does not fit the field"), std::string::npos);
  EXPECT_NE(findings.out.find("--set:1:4: warning OF301"), std::string::npos);

  const auto shot = dir_ / "gripper.png";
  // The list is built anew, since the old one still holds --dump-dom and the address of another
  // page.
  args = BrowserArgs(dir_ / "profile-shot");
  args.push_back("--screenshot=" + shot.string());
  args.push_back("--window-size=900,200");
  args.push_back("file://" + page.string());
  auto screenshot = RunProgram(browser, args);
  ASSERT_EQ(screenshot.status, 0) << screenshot.err;
  const std::string png = ReadAll(shot);
  // ReadAll gives an empty string for a file that is missing, so this also catches a browser that
  // ends with status 0 but writes no picture.
  ASSERT_GT(png.size(), 1000u);
  // These eight bytes are the signature that begins every PNG file. The comparison needs the
  // binary read, because the signature contains both a carriage return with newline and a single
  // newline.
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

}  // namespace
