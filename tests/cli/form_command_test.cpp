// orvaform form: the texts of the example forms, value lists and read-back,
// the JSON output, exit statuses and bad form files.
#include <gtest/gtest.h>

#include "CliRunner.h"
#include "support/BrokenForms.h"

namespace {

using cli_test::ReadAll;
using cli_test::RunTool;
using cli_test::TestData;

// The whole output is compared byte for byte with a stored file, which ReadAll opens in binary
// mode, so a change of a single blank or line ending fails here. The relative form path works
// because RunProgram enters ORVAFORM_SOURCE_DIR before it starts the tool.
TEST(FormCommand, SetvalPrintsTheFormsTexts) {
  auto run = RunTool({"form", "examples/forms/setval.form"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, ReadAll(TestData("setval.form.out")));
}

TEST(FormCommand, ReadsALineBackThenAppliesValueLists) {
  // The line and the list disagree on purpose: the line gives CLOSE and 60, the list OPEN and 55
  // for fields 4 and 7, and only the line gives 1.5. The stored output therefore depends on which
  // of the two is applied last, although --set stands first on the command line.
  auto run = RunTool(
      {"form", "examples/forms/gripper.form", "--set", "%P 4:OPEN, 7:55", "--read", "GRIPPER(CLOSE,60,1.5)"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, ReadAll(TestData("gripper_set_read.out")));
}

TEST(FormCommand, ValueListsApplyInOrderAndValuesAreLimited) {
  // Each --set is a list of its own and starts from what the one before it left. The first takes
  // FORCE to 70, which is within its range, and the second asks for 500 and ends at the upper
  // limit of 100.
  auto run = RunTool({"form", "examples/forms/gripper.form", "--set", "%P 7:70", "--set", "%P 7:500"});
  // The limited value is reported, and the run is no longer clean.
  EXPECT_EQ(run.status, 1) << run.err;
  // The place reads as option, list number and column: the second --set, and column 4 because "%P
  // " fills the first three. Comparing the whole of stderr also proves that the first list caused
  // no message.
  EXPECT_EQ(run.err, "--set:2:4: warning OF305: field 7 (FORCE) changes \"500\": it keeps \"100\"\n");
  EXPECT_NE(run.out.find("program line: GRIPPER(CLOSE,100,0.5)\n"), std::string::npos) << run.out;
  // The field answer is "70", the value left by the first list, while the program line above
  // already carries the limited 100.
  EXPECT_NE(run.out.find("set %P 7:500: field answer \"70\", callback flags 2\n"), std::string::npos) << run.out;
}

TEST(FormCommand, UserModeBelowAParametersDisablesItsFields) {
  // At user mode 10 the FORCE parameter is locked and the time parameter is not. The three
  // searches below cover the label "F=", the value field with its limits, and the label "T=", so
  // they show that a lock takes in the label and stops at its own parameter.
  auto run = RunTool({"form", "examples/forms/gripper.form", "--user-mode", "10"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("FIELD[6] {VALUE {STATIC: VALUE[] \"F=\"},ENABLE FALSE},"), std::string::npos);
  EXPECT_NE(run.out.find("LIMIT TRUE},ENABLE FALSE,ASCII TRUE},"), std::string::npos);
  EXPECT_NE(run.out.find("FIELD[10] {VALUE {STATIC: VALUE[] \"T=\"},ENABLE TRUE},"), std::string::npos);
}

TEST(FormCommand, JsonCarriesEveryTextEscaped) {
  // The stored JSON pins the complete document. The searches after it repeat single points of it,
  // so that they still hold when the stored file is renewed.
  auto run = RunTool({"form", "examples/forms/gripper.form", "--json"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, ReadAll(TestData("gripper.json")));
  // The description's carriage returns and quotes are escaped, never raw.
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
  // In a raw string \r is a backslash and the letter r, which is the escaped form JSON needs, not
  // a carriage return.
  EXPECT_NE(run.out.find(R"j("formDescription":"{INLINEFORM: \rFIELD[1] {VALUE {STATIC: VALUE[] \"GRIPPER\"})j"),
            std::string::npos);
  // The delimiter j is needed here: the text contains a closing parenthesis followed by a quote,
  // which would end a raw string without a delimiter too early.
  EXPECT_NE(run.out.find(R"j("lines":["GRIPPER_CLOSE(40, 0.5)","DWELL 0.5"])j"), std::string::npos);
}

TEST(FormCommand, MessagesNameTheirFileAndLine) {
  // A row names a file below the test data, the exit status and a piece of stderr. The rows with
  // status 1 are messages about a form that was read but has a faulty text; the rows with status 2
  // are files the tool cannot use as a form at all.
  struct Case {
    const char* file;
    std::vector<std::string> extra;
    int status;
    std::string err;  // one line of stderr, found anywhere in it
  } cases[] = {
      {"bad_clause.form",
       {},
       1,
       "bad_clause.form:12: InvalidCharDetect (TPBASIS) [PARAM FORCE={VALUE {NUMBER: DEFAULT ??? }}|.]: "
       "Reserved character . not allowed in field description: PARAM FORCE={VALUE {NUMBER: DEFAULT ??? }}\n"},
      {"unknown_placeholder.form",
       {},
       1,
       "unknown_placeholder.form:8: ReferencedObjectUnknown (TPBASIS) [FOLD|CODE[?]=\"\"|PARAM|NOPE]: "},
      {"bad_setting.form", {}, 2, "bad_setting.form:5:3: error OF003: unknown setting \"colour\" in a param block\n"},
      {"unclosed.form", {}, 2, "unclosed.form:3:9: error OF006: the field clause is not closed"},
      {"unknown_type.form", {}, 2, "unknown_type.form:3:9: error OF007: the field clause names no field type"},
      {"duplicate_param.form", {}, 2, "duplicate_param.form:4:7: error OF008: the form refuses parameter A"},
      {"no_such.form", {}, 2, "no_such.form: error OF001: cannot be read: no such file\n"},
      // The line, not an offset inside some value, and the word as written.
      {"latin1.form", {}, 2, "latin1.form:4: error OF002: not valid UTF-8"},
      // Saved as UTF-16, with and without a byte-order mark: no raw bytes in the message.
      {"utf16.form", {}, 2, "utf16.form:1: error OF002: is UTF-16 text: save the form file as UTF-8\n"},
      {"utf16be.form", {}, 2, "utf16be.form:1: error OF002: contains a NUL character: a form file is UTF-8 text\n"},
      // A comment behind a key would silently become part of the key.
      {"comment_after_key.form",
       {},
       2,
       "comment_after_key.form:4:7: error OF004: the key of \"param\" is one word, not \"FORCE    # the gripping force\""},
      {"keyword_first.form",
       {},
       2,
       "keyword_first.form:2:1: error OF005: the file must begin with \"form KEY\", not \"keyword\"\n"},
  };
  for (const auto& c : cases) {
    // All rows share the checks below, so without the trace a failure would not tell which file it
    // belongs to.
    SCOPED_TRACE(c.file);
    std::vector<std::string> args{"form", TestData(c.file)};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    auto run = RunTool(args);
    EXPECT_EQ(run.status, c.status);
    // This is a search and not a comparison because the tool prints the path it was given:
    // TestData puts a directory before the name, and the expected text begins at the file name.
    EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
  }
}

TEST(FormCommand, MessagesAppearInJsonWithTheirPlace) {
  // The same file stands in the table above, where its message is one line of stderr. With --json
  // the message goes to stdout, split into its parts.
  auto run = RunTool({"form", TestData("bad_clause.form"), "--json"});
  EXPECT_EQ(run.status, 1);
  // The two parameters are the pieces that the plain message joins with a bar inside its square
  // brackets: the clause and the refused character.
  EXPECT_NE(run.out.find(R"j("line":12,"key":"InvalidCharDetect","module":"TPBASIS","parameters":)j"
                         R"j(["PARAM FORCE={VALUE {NUMBER: DEFAULT ??? }}","."])j"),
            std::string::npos)
      << run.out;
  // The closing brace in the pattern makes the status the last member of its object. It repeats
  // the exit status checked above.
  EXPECT_NE(run.out.find(R"j("status":1})j"), std::string::npos);
}

TEST(FormCommand, AnUnknownPlaceholderCommentsOnlyItsLine) {
  auto run = RunTool({"form", TestData("unknown_placeholder.form")});
  EXPECT_EQ(run.status, 1);
  // The pattern spans both lines of the fold: "PTP P1" stays a program line, and only the line
  // with the unknown placeholder gets the semicolon that turns it into a comment.
  EXPECT_NE(run.out.find("fold CODE:\n  PTP P1\n  ;%NOPE?NOPE\n"), std::string::npos) << run.out;
}

TEST(FormCommand, UnusableOptionsGiveStatusTwo) {
  // Three kinds of misuse share status 2: no form file, a user mode that is not a number, and a
  // directory in place of a file. The check command, in contrast, accepts a directory.
  EXPECT_EQ(RunTool({"form"}).status, 2);
  EXPECT_EQ(RunTool({"form", "examples/forms/gripper.form", "--user-mode", "many"}).status, 2);
  EXPECT_EQ(RunTool({"form", "examples/forms"}).status, 2);
}

TEST(FormCommand, AValueListWithoutItsLeadingTokenIsRefused) {
  // The form drops a list's first token unseen: "4:OPEN" alone would change
  // nothing and still report success.
  for (const char* list : {"4:OPEN", "%P4:OPEN", ""}) {
    // The three texts miss the token in different ways: it is absent, it lacks the blank behind
    // it, or the list is empty.
    SCOPED_TRACE(list);
    auto run = RunTool({"form", "examples/forms/gripper.form", "--set", list});
    EXPECT_EQ(run.status, 2);
    // Empty output shows that the refusal comes before any text of the form is printed.
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("--set: a value list begins with \"%P \""), std::string::npos) << run.err;
  }
  // The preview command must refuse such a list as well. The page goes to /dev/null, so this test
  // needs no directory of its own.
  EXPECT_EQ(RunTool({"preview", "examples/forms/gripper.form", "-o", "/dev/null", "--set", "7:55"}).status, 2);
}

TEST(FormCommand, AnEndlessFileIsRefusedNotReadToTheEnd) {
  // /dev/zero delivers bytes without end and reports no useful size, so the limit has to count
  // what is read. A tool that read to the end would never return, and this test would hang instead
  // of failing.
  auto run = RunTool({"form", "/dev/zero"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "/dev/zero: error OF001: is larger than 64 MB: not a form file\n");
}

TEST(FormCommand, ValueListsAndLinesMustBeUtf8) {
  // GTEST_SKIP returns from the test. Outside Windows CannotPass returns an empty text for every
  // argument, so the test always runs there.
  if (const auto why = cli_test::CannotPass("\xff"); !why.empty()) GTEST_SKIP() << why;
  for (const char* option : {"--set", "--read"}) {
    SCOPED_TRACE(option);
    // The byte 0xFF occurs in no valid UTF-8 text. Both options get the same argument although
    // --read expects a program line, because the encoding is refused whatever the rest says.
    auto run = RunTool({"form", "examples/forms/gripper.form", option, "%P 7:\xff"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(std::string(option) + ": not valid UTF-8"), std::string::npos) << run.err;
  }
}

TEST(CheckCommand, EveryBrokenFileGivesItsCodePlaceAndStatus) {
  // The table is shared through BrokenForms.h, so a new row there is tested here without a change
  // to this loop.
  for (const auto& c : broken_forms::Cases()) {
    SCOPED_TRACE(c.file);
    const std::string file = broken_forms::DataDir() + "/" + c.file;
    const std::string place = file + ":" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": ";
    const std::string expected = place + (c.status == 2 ? "error " : "warning ") + c.code + ": ";
    auto check = RunTool({"check", file});
    EXPECT_EQ(check.status, c.status);
    // The check command reports on stdout, since findings are its result. The form command keeps
    // stdout for the form's texts and reports the same finding on stderr.
    EXPECT_NE(check.out.find(expected), std::string::npos) << check.out;
    // form and preview run the same checks and end with the same status.
    auto form = RunTool({"form", file});
    EXPECT_EQ(form.status, c.status);
    EXPECT_NE(form.err.find(expected), std::string::npos) << form.err;
  }
}

TEST(CheckCommand, CleanFilesSayNothingAndTheWorstStatusCounts) {
  // Silence is part of the contract: clean files give status 0 and not one line of output.
  auto clean = RunTool({"check", "examples/forms/gripper.form", "examples/forms/setval.form"});
  EXPECT_EQ(clean.status, 0);
  EXPECT_EQ(clean.out, "");
  // A directory stands for its form files: every shipped form checks clean.
  auto examples = RunTool({"check", "examples/"});
  EXPECT_EQ(examples.status, 0);
  EXPECT_EQ(examples.out, "");
  // The read-back check runs with the others.
  auto readBack = RunTool({"check", TestData("formats.form")});
  EXPECT_EQ(readBack.status, 1);
  EXPECT_NE(readBack.out.find("formats.form:9:32: warning OF401: A: the default 2.5 does not read back: the display "
                              "line \"DOSE 2.5, 7.25\" gives \"0\": the keyword runs into the first value"),
            std::string::npos)
      << readBack.out;
  const std::string dir = broken_forms::DataDir();
  // One file has status 2 and the other only a warning. The run must end with the higher status
  // and still print the warning of the second file, so a bad file does not stop the ones behind
  // it.
  auto mixed = RunTool({"check", dir + "/unknown_setting.form", dir + "/unknown_word.form"});
  EXPECT_EQ(mixed.status, 2);
  EXPECT_NE(mixed.out.find("unknown_word.form:10:25: warning OF101"), std::string::npos) << mixed.out;
}

TEST(FormCommand, ValueListsAndReadLinesReportWhatHadNoEffect) {
  // Columns count from 1 within the list: in "%P 4:OPEN, 9:1" the first item starts at 4 and the
  // second at 12. Within one list the earlier item for a field wins, while between two --set
  // options the later one applies.
  struct Case {
    std::vector<std::string> options;
    std::string err;  // every line of standard error
  } cases[] = {
      {{"--set", "%P 4:OPEN, 9:1"},
       "--set:1:12: warning OF301: no value field 9 in the form: the item has no effect\n"},
      {{"--set", "%P 1:X"},
       "--set:1:4: warning OF302: field 1 (%V) is static: the editor sends no value for it, and the form keeps \"GRIPPER\"\n"},
      {{"--user-mode", "10", "--set", "%P 7:55"},
       "--set:1:4: warning OF302: field 7 (FORCE) is disabled: the editor sends no value for it, but the form takes \"55\"\n"},
      {{"--set", "%P 4:OPEN, 55"},
       "--set:1:4: warning OF304: field 4 (STATE) does not take \"OPEN,55\": it keeps \"CLOSE\"\n"
       "--set:1:12: warning OF303: \"55\" has no field number: it joins the item before it, whose value becomes "
       "\"OPEN,55\"\n"},
      {{"--set", "%P 7:55 11:2"},
       "--set:1:4: warning OF305: field 7 (FORCE) changes \"55 11:2\": it keeps \"55\"\n"
       "--set:1:9: warning OF303: \"11:2\" follows without a comma: it is part of the value of field 7\n"},
      {{"--set", "%P 7:20, 7:30"},
       "--set:1:10: warning OF306: field 7 (FORCE) is set again by an earlier item of the list, which wins: this one "
       "has no effect\n"},
      {{"--read", "GRAB(OPEN,80,1.5)"},
       "--read: warning OF310: the line begins with \"GRAB\", not with the form's keyword \"GRIPPER\": the form reads "
       "its values all the same\n"},
      {{"--read", "GRIPPER(OPEN,80)"},
       "--read: warning OF311: the line does not fit the form's parameters: it reads back as the display line "
       "\"GRIPPER(OPEN,80,0.5)\"\n"},
      // Blanks, case and the spelling of a number are no mismatch.
      {{"--read", "gripper(open, 80, 1.50)", "--set", "%P 11: 2.0"}, ""},
  };
  for (const auto& c : cases) {
    // Only the last option is traced, which is enough to tell the rows apart.
    SCOPED_TRACE(c.options.back());
    std::vector<std::string> args{"form", "examples/forms/gripper.form"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    auto run = RunTool(args);
    // The expected status follows from the expected text: any warning makes it 1, and an empty
    // stderr must go with 0.
    EXPECT_EQ(run.status, c.err.empty() ? 0 : 1);
    EXPECT_EQ(run.err, c.err);
  }
  // A form of style NORMAL reads its display line: a line that comes back
  // whole is no mismatch, one that does not is shown as the display line.
  for (const auto& [line, err] : std::vector<std::pair<std::string, std::string>>{
           {"TRAY , S=7mm", ""},
           {"TRAY , S=70mm",
            "--read: warning OF311: the line does not fit the form's parameters: it reads back as the "
            "display line \"TRAY , S=9mm\"\n"}}) {
    auto run = RunTool({"form", TestData("normal_style.form"), "--read", line});
    // The value 7 comes back unchanged and gives no message. The value 70 comes back as 9, so the
    // display line differs from the line that was read.
    EXPECT_EQ(run.err, err) << line;
  }
  auto json = RunTool({"form", "examples/forms/gripper.form", "--set", "%P 9:1", "--set", "%P 7:5", "--json"});
  // Every --set has its own entry with its own findings. The first names a field that does not
  // exist, so its callback flags stay 0; the second is accepted and its list of findings is
  // present but empty.
  EXPECT_NE(json.out.find(
                R"j("callbackFlags":0,"findings":[{"code":"OF301","severity":"warning","file":"--set",)j"
                R"j("line":1,"column":4,"message":"no value field 9 in the form: the item has no effect"}]})j"),
            std::string::npos)
      << json.out;
  EXPECT_NE(json.out.find(R"j("callbackFlags":2,"findings":[]})j"), std::string::npos) << json.out;
}

TEST(FormCommand, ValuesTheFormCannotWriteAreRefusedAndShownOnOneLine) {
#if defined(_WIN32)
  // The tests start the tool through the command interpreter, which cannot
  // pass a carriage return in an argument; the library's own tests hold the
  // refusal on Windows.
  GTEST_SKIP() << "a carriage return cannot reach the tool through the command interpreter";
#endif
  // The C++ string holds a real carriage return. The other two lists try a double quote and a
  // semicolon, so each list is refused for a different character.
  auto run = RunTool({"form", "examples/packages/probe/probe.form", "--set", "%P 4:P2\rEND, 7:5", "--set", "%P 4:X\"Q",
                      "--set", "%P 4:P2;A", "--json"});
  EXPECT_EQ(run.status, 1);
  for (
      const char* finding : {
          R"j("line":1,"column":4,"message":"field 4 (POINT) refuses \"P2\\rEND\": a carriage return cannot stand in )j"
          R"j(the form's texts; it keeps \"XPROBE1\""})j",
          R"j("message":"field 4 (POINT) refuses \"X\"Q\": a double quote cannot stand in the form's texts; it keeps )j",
          R"j("code":"OF307","severity":"warning","file":"--set","line":3,"column":4,"message":"field 4 (POINT) )j"
          R"j(refuses \"P2;A\": a semicolon cannot stand in a name: it would begin a comment of the program line; )j",
      }) {
    // The message already shows the carriage return as a backslash and an r, and JSON escapes that
    // backslash again, hence the doubled one in the pattern.
    EXPECT_NE(run.out.find(finding), std::string::npos) << finding << "\n" << run.out;
  }
  // After three refusals POINT still has its old value XPROBE1, while the 5 that the first list
  // gives to field 7 stands in the line.
  EXPECT_NE(run.out.find(R"j("programLine":"PROBE(XPROBE1,5)")j"), std::string::npos) << run.out;
}

}  // namespace
