// The form file reader of the library: the forms it builds, the errors that
// make a file unusable and the strict checker's findings, each with its
// code and place.
#include <gtest/gtest.h>

#include <algorithm>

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

class FormFileTest : public AuthoringTest {
 protected:
  FormFile Read(const std::string& text) { return ReadFormText(text, "t.form", options_); }
};

std::string Source(const std::string& name) { return std::string(ORVAFORM_SOURCE_DIR) + "/" + name; }

TEST_F(FormFileTest, TheShippedFormsAreCleanAndWriteTheirTexts) {
  FormFile gripper = ReadFormFile(Source("examples/forms/gripper.form"), options_);
  ASSERT_TRUE(gripper.Clean()) << (gripper.diagnostics.empty() ? "" : gripper.diagnostics.front().Describe());
  EXPECT_EQ(gripper.form->GetValue(), u"GRIPPER(CLOSE,40,0.5)");
  EXPECT_NE(gripper.form->GetFormated().find(u"DEFFIELD  4"), Text::npos);
  EXPECT_EQ(gripper.definition.params.size(), 3u);
  EXPECT_EQ(gripper.definition.folds.front().lines.size(), 2u);
  EXPECT_TRUE(ReadFormFile(Source("examples/forms/setval.form"), options_).Clean());
}

TEST_F(FormFileTest, EveryBrokenFileGivesItsCodeAtItsPlace) {
  for (const auto& c : broken_forms::Cases()) {
    SCOPED_TRACE(c.file);
    FormFile file = ReadFormFile(broken_forms::DataDir() + "/" + c.file, options_);
    auto found = std::find_if(file.diagnostics.begin(), file.diagnostics.end(), [&](const FormDiagnostic& d) {
      return d.code == c.code && d.place.line == c.line && d.place.column == c.column;
    });
    ASSERT_NE(found, file.diagnostics.end()) << (file.diagnostics.empty() ? "no diagnostic"
                                                                         : file.diagnostics.front().Describe());
    EXPECT_EQ(found->severity, c.status == 2 ? Severity::Error : Severity::Warning);
    EXPECT_EQ(file.Usable(), c.status != 2);
    EXPECT_FALSE(found->message.empty());
  }
}

TEST_F(FormFileTest, AWarningSaysWhatTheLibraryDidAndSuggestsTheWord) {
  FormFile file = Read("form F\nparam A\n  field {NUMBER: MIN 0, MAXX 100, DEFAULT 150}\n");
  ASSERT_TRUE(file.Usable());
  ASSERT_EQ(file.diagnostics.size(), 1u);
  EXPECT_EQ(file.diagnostics[0].Describe(),
            "t.form:3:25: warning OF101: unknown word MAXX in the NUMBER clause: the reader ignores it "
            "(did you mean MAX?)");
  // Without a maximum the default stands: the library's own result.
  EXPECT_EQ(file.form->param(Variant(Text(u"A")))->GetValue(), u"150");

  file = Read("form F\nparam A\n  field {NUMBER: MIN 0, MAX 100, DEFAULT 150}\n");
  ASSERT_EQ(file.diagnostics.size(), 1u);
  EXPECT_EQ(file.diagnostics[0].message, "DEFAULT 150 is outside the limits 0..100: the field keeps 100");
  EXPECT_EQ(file.form->param(Variant(Text(u"A")))->GetValue(), u"100");
}

TEST_F(FormFileTest, SuppressedCodesAreLeftOutAndCheckingCanBeOff) {
  const std::string text = "form F\nparam A\n  field {NUMBER: MAXX 1}\n";
  options_.suppress = {"OF101"};
  EXPECT_TRUE(Read(text).Clean());
  options_.suppress.clear();
  options_.check = false;
  EXPECT_TRUE(Read(text).Clean());
}

TEST_F(FormFileTest, UnusableTextsGiveOneErrorAndNoForm) {
  struct Case {
    std::string text;
    std::string described;
  } cases[] = {
      {"keyword K\n", "t.form:1:1: error OF005: the file must begin with \"form KEY\", not \"keyword\""},
      {"", "t.form: error OF005: no \"form KEY\" line: the file defines no form"},
      {"form F\nparam A\n", "t.form:2:7: error OF006: parameter A has no field"},
      {"form F\nparam A\n  field {FREE: DEFAULT[] \"x\"\n", "t.form:3:9: error OF006: the field clause is not closed (a \"}\" or a double quote is missing)"},
      {"form F\n  focus many things\n", "t.form:2:9: error OF004: the key of \"focus\" is one word, not \"many things\" (comments go on lines of their own)"},
      {"form F\nparam A\n  usermode lots\n", "t.form:3:12: error OF004: usermode needs a whole number in range, not \"lots\""},
      {"form F\nparam A\n  field {FREE: DEFAULT[] \"x\"}\nparam a\n  field {FREE: DEFAULT[] \"y\"}\n",
       "t.form:4:7: error OF008: the form refuses parameter A: its key is already in the form (\"%V\" and the style keys are the form's own)"},
      {std::string("form F\n\xff\n"), "t.form:2: error OF002: not valid UTF-8 (form files are UTF-8 text)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    FormFile file = Read(c.text);
    EXPECT_FALSE(file.Usable());
    ASSERT_EQ(file.diagnostics.size(), 1u);
    EXPECT_EQ(file.diagnostics[0].Describe(), c.described);
  }
  FormFile missing = ReadFormFile("/nonexistent/x.form", options_);
  ASSERT_EQ(missing.diagnostics.size(), 1u);
  EXPECT_EQ(missing.diagnostics[0].code, "OF001");
}

// Each parameter below draws its value, its unit and a separator: 11000 of
// them need more fields than a form numbers.
TEST_F(FormFileTest, AFormOfTooManyFieldsIsUnusableAtItsFormLine) {
  std::string text = "# many\nform WIDE\nseparator \",\"\n";
  for (int i = 0; i < 11000; ++i) text += "param P" + std::to_string(i) + "\n  unit mm\n  field {NUMBER: DEFAULT 1}\n";
  FormFile file = Read(text);
  EXPECT_FALSE(file.Usable());
  ASSERT_EQ(file.diagnostics.size(), 1u);
  const FormDiagnostic& d = file.diagnostics[0];
  EXPECT_EQ(d.code, "OF009");
  EXPECT_EQ(d.severity, Severity::Error);
  EXPECT_EQ(d.place.Describe(), "t.form:2:6");
  EXPECT_NE(d.message.find("more than 32767 fields"), std::string::npos) << d.message;
  EXPECT_NE(d.message.find("11000 parameters"), std::string::npos) << d.message;
}

TEST_F(FormFileTest, FocusByKeyLandsOnThatParameter) {
  const std::string params =
      "param A\n  field {NUMBER: DEFAULT 1}\nparam B\n  field {NUMBER: DEFAULT 2}\nparam C\n  field {NUMBER: DEFAULT 3}\n";
  // With LIKE_UP the keyword and "(" stand before A: B is the third value field entry.
  FormFile byKey = Read("form F\nkeyword F\nstyle LIKE_UP\nfocus b\n" + params);
  ASSERT_TRUE(byKey.Clean()) << byKey.diagnostics.front().Describe();
  FormFile byPosition = Read("form F\nkeyword F\nstyle LIKE_UP\nfocus 4\n" + params);
  ASSERT_TRUE(byPosition.Clean());
  EXPECT_EQ(byKey.form->DefFocus(), byPosition.form->DefFocus());
  EXPECT_EQ(byKey.form->GetFormated(), byPosition.form->GetFormated());
}

TEST_F(FormFileTest, OperatorMessagesAreRaisedAsBeforeAndPlacedByTheHook) {
  std::vector<int> lines;
  options_.afterFieldRead = [&](const FormFilePlace& place) { lines.push_back(place.line); };
  const auto before = sim_->cell->History().size();
  FormFile file = Read("form F\nparam A\n  field {NUMBER: DEFAULT 2.5}\nparam B\n  field {FREE: DEFAULT[] \"x\"}\n");
  sim_->pump->RunUntilIdle();
  EXPECT_EQ(lines, (std::vector<int>{3, 5}));
  ASSERT_EQ(sim_->cell->History().size(), before + 1);
  EXPECT_EQ(sim_->cell->History().back().message.key, u"InvalidCharDetect");
  ASSERT_EQ(file.diagnostics.size(), 1u);
  EXPECT_EQ(file.diagnostics[0].code, "OF109");
}

TEST_F(FormFileTest, NumbersBeyondEveryRangeAreReportedNotThrown) {
  FormFile file = Read(
      "form F\nparam A\n  field {NUMBER: MIN 1, STEP 1e400, DEFAULT 2}\n"
      "param B\n  field {LIST: ITEM[1] {ITEM: VALUE[] \"X\"}, ITEM[99999999999999999999] {ITEM: VALUE[] \"Y\"}, "
      "POS 99999999999999999999}\n");
  ASSERT_TRUE(file.Usable());
  ASSERT_FALSE(file.diagnostics.empty());
  EXPECT_EQ(file.diagnostics[0].code, "OF109");
  EXPECT_EQ(file.diagnostics[0].place.column, 30);
}

TEST(FormFileClause, PlacesOfAClauseOverSeveralLines) {
  FormFileClause clause;
  clause.text = "{LIST: ITEM[1] {ITEM: VALUE[] \"A\"}, POS 1}";
  clause.pieces = {{0, 4, 9}, {36, 5, 10}};
  EXPECT_EQ(clause.PlaceOf(7, "f").Describe(), "f:4:16");
  EXPECT_EQ(clause.PlaceOf(36, "f").Describe(), "f:5:10");
  EXPECT_EQ(clause.PlaceOf(40, "f").Describe(), "f:5:14");
}

}  // namespace
