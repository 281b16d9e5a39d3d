// The form file reader of the library: the forms it builds, the errors that
// make a file unusable and the strict checker's findings, each with its
// code and place.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/FormFile.h"
#include "simulator/VirtualControl.h"
#include "simulator/VirtualHost.h"
#include "AuthoringFixture.h"
#include "support/BrokenForms.h"

namespace {

using namespace OrvaForm;
using Severity = FormDiagnostic::Severity;

// The file name t.form is fixed here, and the descriptions expected below begin with it. Read
// takes options_ as it stands at the call, so a test changes the options before it reads.
class FormFileTest : public AuthoringTest {
 protected:
  FormFile Read(const std::string& text) { return ReadFormText(text, "t.form", options_); }
};

// The settings of a form that reads its lines back: a style and a separator.
const std::string kHead = "form F\nstyle LIKE_UP\nseparator \",\"\n";

std::string Source(const std::string& name) { return std::string(ORVAFORM_SOURCE_DIR) + "/" + name; }

// Reads the example forms from the source tree and checks them for findings. For the gripper it
// also checks the program line, the default field and the size of the definition.
TEST_F(FormFileTest, TheShippedFormsAreCleanAndWriteTheirTexts) {
  FormFile gripper = ReadFormFile(Source("examples/forms/gripper.form"), options_);
  ASSERT_TRUE(gripper.Clean()) << (gripper.diagnostics.empty() ? "" : gripper.diagnostics.front().Describe());
  // No parameter is set before this, so the line shows the defaults of the file alone.
  EXPECT_EQ(gripper.form->GetValue(), u"GRIPPER(CLOSE,40,0.5)");
  EXPECT_NE(gripper.form->GetFormated().find(u"DEFFIELD  4"), Text::npos);
  EXPECT_EQ(gripper.definition.params.size(), 3u);
  EXPECT_EQ(gripper.definition.folds.front().lines.size(), 2u);
  EXPECT_TRUE(ReadFormFile(Source("examples/forms/setval.form"), options_).Clean());
}

// Runs over the table of broken files. Status 2 stands for a file that cannot be used and whose
// finding is an error; with another status the finding is a warning and the form is still built.
TEST_F(FormFileTest, EveryBrokenFileGivesItsCodeAtItsPlace) {
  for (const auto& c : broken_forms::Cases()) {
    SCOPED_TRACE(c.file);
    FormFile file = ReadFormFile(broken_forms::DataDir() + "/" + c.file, options_);
    // Code, line and column must match in the same finding. A file may give further findings
    // without failing the test.
    auto found = std::find_if(file.diagnostics.begin(), file.diagnostics.end(), [&](const FormDiagnostic& d) {
      return d.code == c.code && d.place.line == c.line && d.place.column == c.column;
    });
    ASSERT_NE(found, file.diagnostics.end())
        << (file.diagnostics.empty() ? "no diagnostic" : file.diagnostics.front().Describe());
    EXPECT_EQ(found->severity, c.status == 2 ? Severity::Error : Severity::Warning);
    EXPECT_EQ(file.Usable(), c.status != 2);
    EXPECT_FALSE(found->message.empty());
  }
}

// Covers a misspelt limit and then the same clause spelt correctly, to show that the finding
// describes what really happens to the default value.
TEST_F(FormFileTest, AWarningSaysWhatTheLibraryDidAndSuggestsTheWord) {
  FormFile file = Read(kHead + "param A\n  field {NUMBER: MIN 0, MAXX 100, DEFAULT 150}\n");
  ASSERT_TRUE(file.Usable());
  ASSERT_EQ(file.diagnostics.size(), 1u);
  EXPECT_EQ(file.diagnostics[0].Describe(),
            "t.form:5:25: warning OF101: unknown word MAXX in the NUMBER clause: the reader ignores it "
            "(did you mean MAX?)");
  // Without a maximum the default stands: the library's own result.
  EXPECT_EQ(file.form->param(Variant(Text(u"A")))->GetValue(), u"150");

  // Now the limit counts: 150 is above 100, so the field is cut to 100, and that is the only
  // finding.
  file = Read(kHead + "param A\n  field {NUMBER: MIN 0, MAX 100, DEFAULT 150}\n");
  ASSERT_EQ(file.diagnostics.size(), 1u);
  EXPECT_EQ(file.diagnostics[0].message, "DEFAULT 150 is outside the limits 0..100: the field keeps 100");
  EXPECT_EQ(file.form->param(Variant(Text(u"A")))->GetValue(), u"100");
}

// The same text with an unknown word is read twice, once with its code suppressed and once with
// the checker off.
TEST_F(FormFileTest, SuppressedCodesAreLeftOutAndCheckingCanBeOff) {
  const std::string text = kHead + "param A\n  field {NUMBER: MAXX 1}\n";
  options_.suppress = {"OF101"};
  EXPECT_TRUE(Read(text).Clean());
  // The list must be empty again before the second read, or that read would be clean because of
  // the suppression and prove nothing about the check option.
  options_.suppress.clear();
  options_.check = false;
  EXPECT_TRUE(Read(text).Clean());
}

// Each text stops the reader at its first error, so exactly one diagnostic is expected and no
// usable form. The place is as exact as the error allows: an empty text gives the file name alone,
// and a bad UTF-8 byte gives a line without a column. The case with A and a shows that parameter
// keys are compared without regard to case.
TEST_F(FormFileTest, UnusableTextsGiveOneErrorAndNoForm) {
  struct Case {
    std::string text;
    std::string described;
  } cases[] = {
      {"keyword K\n", "t.form:1:1: error OF005: the file must begin with \"form KEY\", not \"keyword\""},
      {"", "t.form: error OF005: no \"form KEY\" line: the file defines no form"},
      {"form F\nparam A\n", "t.form:2:7: error OF006: parameter A has no field"},
      {"form F\nparam A\n  field {FREE: DEFAULT[] \"x\"\n",
       "t.form:3:9: error OF006: the field clause is not closed (a \"}\" or a double quote is missing)"},
      {"form F\n  focus many things\n",
       "t.form:2:9: error OF004: the key of \"focus\" is one word, not \"many things\" (comments go on lines of their own)"},
      {"form F\nparam A\n  usermode lots\n",
       "t.form:3:12: error OF004: usermode needs a whole number in range, not \"lots\""},
      {"form F\nparam A\n  field {FREE: DEFAULT[] \"x\"}\nparam a\n  field {FREE: DEFAULT[] \"y\"}\n",
       "t.form:4:7: error OF008: the form refuses parameter A: its key is already in the form (\"%V\" and the style keys are the form's own)"},
      {std::string("form F\n\xff\n"), "t.form:2: error OF002: not valid UTF-8 (form files are UTF-8 text)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FormFile file = Read(c.text);
    EXPECT_FALSE(file.Usable());
    // An assertion rather than an expectation, because the next line reads the first element.
    ASSERT_EQ(file.diagnostics.size(), 1u);
    EXPECT_EQ(file.diagnostics[0].Describe(), c.described);
  }
  // A file that cannot be opened is reported as a diagnostic like the others, not thrown.
  FormFile missing = ReadFormFile("/nonexistent/x.form", options_);
  ASSERT_EQ(missing.diagnostics.size(), 1u);
  EXPECT_EQ(missing.diagnostics[0].code, "OF001");
}

// Each parameter below draws its value, its unit and a separator: 11000 of
// them need more fields than a form numbers.
TEST_F(FormFileTest, AFormOfTooManyFieldsIsUnusableAtItsFormLine) {
  std::string text = "# many\nform WIDE\nseparator \",\"\n";
  // Three fields for each of 11000 parameters make about 33000, just above the limit of 32767.
  // With fewer than about 10900 parameters the form would fit and the test would fail.
  for (int i = 0; i < 11000; ++i) text += "param P" + std::to_string(i) + "\n  unit mm\n  field {NUMBER: DEFAULT 1}\n";
  FormFile file = Read(text);
  EXPECT_FALSE(file.Usable());
  ASSERT_EQ(file.diagnostics.size(), 1u);
  const FormDiagnostic& d = file.diagnostics[0];
  EXPECT_EQ(d.code, "OF009");
  EXPECT_EQ(d.severity, Severity::Error);
  // Column 6 is the key WIDE, after the word form and a blank. The error belongs to the form as a
  // whole and not to the parameter that went over the limit.
  EXPECT_EQ(d.place.Describe(), "t.form:2:6");
  EXPECT_NE(d.message.find("more than 32767 fields"), std::string::npos) << d.message;
  EXPECT_NE(d.message.find("11000 parameters"), std::string::npos) << d.message;
}

// Reads the same form with the focus given as a key and as a number, and compares the two results,
// so the test does not fix how fields are numbered beyond the 4 below. The key is written as a
// small b for parameter B, so its case must not matter.
TEST_F(FormFileTest, FocusByKeyLandsOnThatParameter) {
  const std::string params =
      "param A\n  field {NUMBER: DEFAULT 1}\nparam B\n  field {NUMBER: DEFAULT 2}\nparam C\n  field {NUMBER: DEFAULT 3}\n";
  // With LIKE_UP the keyword and "(" stand before A: B is the third value field entry.
  FormFile byKey = Read("form F\nkeyword F\nstyle LIKE_UP\nseparator \",\"\nfocus b\n" + params);
  ASSERT_TRUE(byKey.Clean()) << byKey.diagnostics.front().Describe();
  FormFile byPosition = Read("form F\nkeyword F\nstyle LIKE_UP\nseparator \",\"\nfocus 4\n" + params);
  ASSERT_TRUE(byPosition.Clean());
  EXPECT_EQ(byKey.form->DefFocus(), byPosition.form->DefFocus());
  EXPECT_EQ(byKey.form->GetFormated(), byPosition.form->GetFormated());
}

// Shows that reading still raises the operator message for a bad value, and that a host can tell
// from the hook which field is being read.
TEST_F(FormFileTest, OperatorMessagesAreRaisedAsBeforeAndPlacedByTheHook) {
  std::vector<int> lines;
  // The hook refers to the local list, so it may run only while this test does.
  options_.afterFieldRead = [&](const FormFilePlace& place) { lines.push_back(place.line); };
  // The history may already hold entries, so only the growth from here on is checked.
  const auto before = sim_->cell->History().size();
  FormFile file = Read(kHead + "param A\n  field {NUMBER: DEFAULT 2.5}\nparam B\n  field {FREE: DEFAULT[] \"x\"}\n");
  sim_->pump->RunUntilIdle();
  EXPECT_EQ(lines, (std::vector<int>{5, 7}));
  // Only 2.5 for a whole number raises a message. The pump has to run before this, as the message
  // is still queued when the reader returns.
  ASSERT_EQ(sim_->cell->History().size(), before + 1);
  EXPECT_EQ(sim_->cell->History().back().message.key, u"InvalidCharDetect");
  ASSERT_EQ(file.diagnostics.size(), 1u);
  EXPECT_EQ(file.diagnostics[0].code, "OF109");
}

// 1e400 is beyond the range of a double and the number with twenty nines is beyond 64 bits. A
// conversion that throws on overflow must not let that out of the reader, and the form must stay
// usable.
TEST_F(FormFileTest, NumbersBeyondEveryRangeAreReportedNotThrown) {
  FormFile file = Read(
      kHead +
      "param A\n  field {NUMBER: MIN 1, STEP 1e400, DEFAULT 2}\n"
      "param B\n  field {LIST: ITEM[1] {ITEM: VALUE[] \"X\"}, ITEM[99999999999999999999] {ITEM: VALUE[] \"Y\"}, "
      "POS 99999999999999999999}\n");
  ASSERT_TRUE(file.Usable());
  ASSERT_FALSE(file.diagnostics.empty());
  EXPECT_EQ(file.diagnostics[0].code, "OF109");
  // Column 30 is the number 1e400 itself; the word STEP begins at 25.
  EXPECT_EQ(file.diagnostics[0].place.column, 30);
}

// Checks the mapping from an offset in the joined clause text back to a place in the file. It
// needs no virtual cell, so it does not use the fixture.
TEST(FormFileClause, PlacesOfAClauseOverSeveralLines) {
  FormFileClause clause;
  clause.text = "{LIST: ITEM[1] {ITEM: VALUE[] \"A\"}, POS 1}";
  // Each piece gives the offset where it begins in the joined text, then its line and column in
  // the file. The second begins at offset 36, which is the word POS.
  clause.pieces = {{0, 4, 9}, {36, 5, 10}};
  // Offset 7 lies in the first piece, which begins at column 9, so the column is 9 + 7 = 16.
  EXPECT_EQ(clause.PlaceOf(7, "f").Describe(), "f:4:16");
  EXPECT_EQ(clause.PlaceOf(36, "f").Describe(), "f:5:10");
  // Offset 40 is 4 past the start of the second piece, so the column is 10 + 4 = 14. Counting from
  // the first piece would give the wrong line.
  EXPECT_EQ(clause.PlaceOf(40, "f").Describe(), "f:5:14");
}

}  // namespace

// Each mistake is reported at its line with its code, and what the finding
// says the library does is what the library does: the program line the
// built form writes, the operator messages it raised, what its fold writes.
TEST_F(FormFileTest, EveryMistakeIsReportedWithWhatTheLibraryDoesWithIt) {
  const std::string head = "form F\nkeyword WELDTAK\nstyle LIKE_UP\nseparator \",\"\n";
  auto field = [&](const std::string& clause) { return head + "param A\n  field " + clause + "\n"; };
  // Left open on purpose: a case adds the last word and the closing brace. The text has 71
  // characters, so what is added begins at column 80.
  const std::string twoItems = R"({LIST: ITEM[1] {ITEM: VALUE[] "SPOT"}, ITEM[2] {ITEM: VALUE[] "SEAM"}, )";
  struct Case {
    std::string text;
    std::string code;
    int line;
    // The column can be that of the value and not of its word. In the case with ROLL the word
    // DEFAULT[] begins at 80 and the place is 90, the quoted text.
    int column;
    std::string says;          // the part of the message that states what the library does
    std::string programLine;   // what the built form writes; "" when the file is unusable
    std::size_t messages = 0;  // operator messages raised while the form was built
    // An empty text means that the case does not look at a fold. A written fold line ends in a
    // carriage return, which belongs to the expected text.
    std::string foldCode = "";
    // Without a value the visibility is not checked. This needs three states, because false is
    // itself an expected result in the case with visible 0.
    std::optional<bool> visible = std::nullopt;
  } cases[] = {
      {"form F\nkeyword PTP\nstyle LIKE_UP\nseparator \",\"\nparam A\n  field {NUMBER: DEFAULT 4}\n", "OF204", 2, 9,
       "the program line \"PTP(4)\" is read as that statement", "PTP(4)"},
      {field("{LIST:}"), "OF111", 6, 9,
       "the list has no items: the operator has nothing to choose, and the program "
       "line gets an empty value",
       "WELDTAK()"},
      {head + "param A\n  short \"C=\n  field {NUMBER: DEFAULT 4}\n", "OF004", 6, 9, "a double quote is not closed",
       ""},
      {head + "param A\n  unit i\"n\n  field {NUMBER: DEFAULT 4}\n", "OF004", 6, 8,
       "unit holds a double quote, which cannot stand in the form description", ""},
      {field(twoItems + R"(DEFAULT[] "ROLL"})"), "OF112", 6, 90,
       "is the value of no item: the list chooses ITEM[1], and the program line gets \"SPOT\"", "WELDTAK(SPOT)"},
      {field(R"({LIST: ITEM[1] {ITEM: VALUE[] "Spot"}, ITEM[2] {ITEM: VALUE[] "SPOT"}})"), "OF107", 6, 71,
       "always gives ITEM[1]", "WELDTAK(Spot)"},
      {head + "param A\n  visible yes\n  field {NUMBER: DEFAULT 4}\n", "OF205", 6, 11, "the reader takes it as true",
       "WELDTAK(4)", 0, "", true},
      {head + "param A\n  visible 0\n  field {NUMBER: DEFAULT 4}\n", "OF205", 6, 11, "the reader takes it as false",
       "WELDTAK(4)", 0, "", false},
      {field("{REAL: DEFAULT 2,5}"), "OF109", 6, 24,
       "a decimal comma is read as a separator, so \"5\" becomes a word without value, for which the structure "
       "reader refuses the whole clause, and the field keeps 0 (write 2.5)",
       "WELDTAK(0)", 1},
      {field("{NUMBER: MIN 0, MAX 3000000000, DEFAULT 5}"), "OF109", 6, 29,
       "MAX 3000000000 is beyond the range of a whole number field (-2147483648..2147483647): the reader stops at "
       "it, and the field has no maximum",
       "WELDTAK(0)"},
      {field(twoItems + "POS 70000}"), "OF106", 6, 84,
       "POS 70000 is outside the list's 2 item(s): the list chooses ITEM[1], and the program line gets \"SPOT\"",
       "WELDTAK(SPOT)"},
      {field(R"({REAL: DEFAULT "2.5"})"), "OF109", 6, 24, "is no real number for DEFAULT: the field keeps 0",
       "WELDTAK(0)", 1},
      {field("{REAL: MIN 0, MAX 1E400, DEFAULT 5}"), "OF109", 6, 27,
       "\"1E400\" is no real number for MAX: the field has no maximum", "WELDTAK(5)"},
      {field("{NUMBER: MIN 0, MAX abc}"), "OF109", 6, 29,
       "\"abc\" is no whole number for MAX: the field has no "
       "maximum",
       "WELDTAK(0)", 1},
      {field("{NUMBER: DEFAULT 4}") + "fold CODE\n  line Z=\"%A\"\n", "OF206", 8, 10,
       "the fold writes \";Z=\"%A\"\" instead of code", "WELDTAK(4)", 0, ";Z=\"%A\"\r"},
      {"form CLAMPSET\nseparator \",\"\nparam SIDE\n  field {LIST: ITEM[1] {ITEM: VALUE[] \"BOTH\"}}\n"
       "param N\n  field {NUMBER: DEFAULT 6}\n",
       "OF207", 1, 6,
       "the program line \"CLAMPSETBOTH,6\" runs the keyword "
       "into the value of SIDE",
       "CLAMPSETBOTH,6"},
      // The read-back check.
      {field(
           R"({LIST: ITEM[1] {ITEM: VALUE[] "NZ2", DISP[] "Normal"}, ITEM[2] {ITEM: VALUE[] "NZ3", DISP[] "Wide"}})") +
           "fold CODE\n  line WELD %A\n",
       "OF401", 6, 64,
       "ITEM[2] \"NZ3\" (DISP[] \"Wide\") does not read back: the display line \"WELDTAK(NZ3)\" gives "
       "\"NZ2\": a form with a fold reads its line by display texts",
       "WELDTAK(NZ2)", 0, "WELD NZ2\r"},
      {head + "param A\n  unit mm\n  field {FREE: DEFAULT[] \"5mm\"}\n", "OF401", 7, 16,
       "the default \"5mm\" does not read back: the program line \"WELDTAK(5mm)\" gives \"5\": the value ends with "
       "the unit \"mm\", which the reader cuts off",
       "WELDTAK(5mm)"},
      {field(R"({REAL: MIN 0, MAX 1, STEP 0.5, DEFAULT 0.5, FORMAT[] "%.0f"})"), "OF401", 6, 40,
       "the default 0.5 does not come back through FORMAT[] \"%.0f\": the editor shows it as \"0\", and the field "
       "takes that as \"0\"",
       "WELDTAK(0.5)"},
      {"form CLAMPSET\nseparator \",\"\nparam SIDE\n  field {LIST: ITEM[1] {ITEM: VALUE[] \"BOTH\"}, "
       "ITEM[2] {ITEM: VALUE[] \"LEFT\"}}\n",
       "OF401", 4, 48,
       "ITEM[2] \"LEFT\" does not read back: the display line "
       "\"CLAMPSET LEFT\" gives \"BOTH\": the keyword runs into the first value",
       "CLAMPSETBOTH"},
      {field("{FREE: FORMAT[] \"x\"}") + "param B\n  field {NUMBER: DEFAULT 3}\n", "OF401", 6, 9,
       "the default \"\" does not read back: the program line \"WELDTAK(,3)\" gives \"3\": the value is empty, and "
       "the reader skips an empty piece of the line, so the values after it move up by one",
       "WELDTAK(,3)"},
      {"form F\nkeyword WELDTAK\nstyle LIKE_UP\nparam A\n  field {NUMBER: DEFAULT 4}\n", "OF402", 1, 6,
       "the form has no separator: SetParams splits a line at the separator, so it reads no value back", "WELDTAK(4)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Delivers what is still queued from the case before, so that it is not counted for this one.
    sim_->pump->RunUntilIdle();
    const auto before = sim_->cell->History().size();
    FormFile file = Read(c.text);
    // Messages raised while reading reach the history only when the pump runs, so this must come
    // before the count is compared.
    sim_->pump->RunUntilIdle();
    // Looks for the expected finding among all of them, since one mistake can lead to more than
    // one finding.
    auto found = std::find_if(file.diagnostics.begin(), file.diagnostics.end(), [&](const FormDiagnostic& d) {
      return d.code == c.code && d.place.line == c.line && d.place.column == c.column;
    });
    ASSERT_NE(found, file.diagnostics.end())
        << (file.diagnostics.empty() ? "no diagnostic" : file.diagnostics.front().Describe());
    // Only a part of the message is compared, the part that says what the library does. The checks
    // below then hold the library to it.
    EXPECT_NE(found->message.find(c.says), std::string::npos) << found->message;
    EXPECT_EQ(sim_->cell->History().size() - before, c.messages);
    // A finding must not speak of an operator message when none was raised.
    if (c.messages == 0) {
      EXPECT_EQ(found->message.find("operator message"), std::string::npos);
    }
    // An empty program line marks a text that gives no usable form. The case ends here, because
    // the checks below work on the form.
    if (c.programLine.empty()) {
      EXPECT_FALSE(file.Usable());
      EXPECT_EQ(found->severity, Severity::Error);
      continue;
    }
    ASSERT_TRUE(file.Usable());
    EXPECT_EQ(ToUtf8(file.form->GetValue()), c.programLine);
    if (c.visible) {
      // Reads the definition and not the form, as this is where the reader leaves its yes or no
      // for the word visible.
      EXPECT_EQ(file.definition.params.at(0).visible, *c.visible);
    }
    if (!c.foldCode.empty()) {
      Text code;
      // Chooses the fold by position, counted from 1, as the number is passed as a Variant and not
      // as a key. The cases with a fold write their code without a queue or a host.
      file.form->Fold(Variant(std::int16_t{1}))->GetFormated(file.form, code, nullptr, u"TPBASIS", nullptr);
      EXPECT_EQ(ToUtf8(code), c.foldCode);
    }
  }
}

// The read-back check is a plain call on what the reader read: a host that
// lists packages asks it for each definition, and the shipped ones are clean.
TEST_F(FormFileTest, TheReadBackCheckIsAPlainCallAndTheShippedFormsPassIt) {
  for (const char* name : {"examples/forms/gripper.form", "examples/forms/setval.form",
                           "examples/packages/gripper/gripper.form", "examples/packages/probe/probe.form"}) {
    SCOPED_TRACE(name);
    FormFile file = ReadFormFile(Source(name), options_);
    // The check below needs the definition of a file that was read without findings, so a file
    // with findings ends the test here.
    ASSERT_TRUE(file.Clean()) << (file.diagnostics.empty() ? "" : file.diagnostics.front().Describe());
    EXPECT_TRUE(CheckFormReadBack(file.definition).empty());
  }
  // With checking off the reader says nothing about this form, although its display texts differ
  // from its values. The findings below therefore come from the direct call alone.
  options_.check = false;
  FormFile fold = Read(
      "form F\nkeyword K\nstyle LIKE_UP\nseparator \",\"\nparam A\n  field {LIST: ITEM[1] {ITEM: VALUE[] \"NZ2\", "
      "DISP[] \"Normal\"}, ITEM[2] {ITEM: VALUE[] \"NZ3\", DISP[] \"Wide\"}}\nfold CODE\n  line X %A\n");
  ASSERT_TRUE(fold.Clean());
  const auto found = CheckFormReadBack(fold.definition);
  // The line shows NZ2 or NZ3 while the form reads it by Normal and Wide, so neither item comes
  // back.
  ASSERT_EQ(found.size(), 2u);  // both items
  EXPECT_EQ(found[0].code, "OF401");
  EXPECT_EQ(found[1].place.line, 6);
  // The check builds forms of its own: the caller's form is as it was.
  EXPECT_EQ(fold.form->GetValue(), u"K(NZ2)");
}
