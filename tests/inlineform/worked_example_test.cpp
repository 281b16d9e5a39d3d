// The SETVAL form of the format documentation, character for character:
// its description, program, display and description lines, reading a line
// and a value list back, and a fold with an unknown placeholder.

#include <gtest/gtest.h>

#include "OrvaForm/CFold.h"
#include "OrvaForm/CInlineForm.h"
#include "form_test_support.h"

namespace OrvaForm::testing {
namespace {

// The test framework builds a new fixture for each test, so the form starts afresh and one test's
// changes do not reach another.
class SetvalForm : public ::testing::Test {
 protected:
  // The form is left without its style parameters; a test that needs them calls GetFormated first.
  void SetUp() override {
    form->Init(u"SETVAL", u"SETVAL", u"", u"", 1, u",");
    form->Style(CILF_STYLE_LIKE_UP);
    auto a = Create<CParam>();
    a->InitAsFree(u"A", u"10", u"", u"Amount", u"A=", u"", u"mm");
    ASSERT_TRUE(form->Add(a));
    ASSERT_TRUE(form->Add(StaticParam(u"B", u"X1")));
  }

  CInlineFormPtr form = Create<CInlineForm>();
};

// Nine fields plus the head, DEFFIELD and the closing brace make twelve lines. A alone takes
// three, 4 to 6; the focus goes to 5, its value, as the fields before it are static.
TEST_F(SetvalForm, WritesTheTwelveLinesOfItsDescription) {
  const std::string expected =
      "{INLINEFORM: \r"
      "FIELD[1] {VALUE {STATIC: VALUE[] \"SETVAL\"},ENABLE TRUE},\r"
      "FIELD[2] {VALUE {STATIC: VALUE[] \" \"},ENABLE TRUE},\r"
      "FIELD[3] {VALUE {STATIC: VALUE[] \"(\"},ENABLE TRUE},\r"
      "FIELD[4] {VALUE {STATIC: VALUE[] \"A=\"},ENABLE TRUE},\r"
      "FIELD[5] {VALUE {FREE: VALUE[] \"10\"},ENABLE TRUE,ASCII TRUE},\r"
      "FIELD[6] {VALUE {STATIC: VALUE[] \"mm\"},ENABLE TRUE},\r"
      "FIELD[7] {VALUE {STATIC: VALUE[] \", \"}},\r"
      "FIELD[8] {VALUE {STATIC: VALUE[] \"X1\"},ENABLE TRUE},\r"
      "FIELD[9] {VALUE {STATIC: VALUE[] \")\"},ENABLE TRUE},\r"
      "DEFFIELD  5\r"
      "}";
  EXPECT_EQ(U8(form->GetFormated(false, 100)), expected);

  // Writing has put the style parameters around A and B, so the list holds five parameters instead
  // of three.
  const std::vector<std::string> order = {"%V", "%PRE_STYLE", "A", "B", "%POST_STYLE"};
  ASSERT_EQ(form->Count(), 5);
  for (std::int16_t i = 1; i <= 5; ++i) EXPECT_EQ(U8(form->param(Variant(i))->Key()), order[i - 1]);
}

TEST_F(SetvalForm, WritesProgramDisplayAndDescriptionLines) {
  form->GetFormated();
  EXPECT_EQ(U8(form->GetValue()), "SETVAL(10,X1)");
  EXPECT_EQ(U8(form->GetDisplay(u" ")), "SETVAL(10,X1)");
  EXPECT_EQ(U8(form->GetParamDescr()), "A[mm],");
  // Both styles use the same brackets, so the parameters already entered serve the described style
  // without a new GetFormated.
  form->Style(CILF_STYLE_LIKE_DESCRIBED_UP);
  EXPECT_EQ(U8(form->GetDisplay(u" ")), "SETVAL(10,X1) ;A[mm],");
}

// B is static, yet SetParams writes it when called without a second argument.
TEST_F(SetvalForm, ReadsItsProgramLineBack) {
  form->GetFormated();
  form->SetParams(u"SETVAL(20,Y)");
  EXPECT_EQ(ValueOf(*form, u"A"), "20");
  EXPECT_EQ(ValueOf(*form, u"B"), "Y");
  EXPECT_EQ(ValueOf(*form, u"%V"), "SETVAL");
  EXPECT_EQ(ValueOf(*form, u"%PRE_STYLE"), "(");
  EXPECT_EQ(U8(form->GetValue()), "SETVAL(20,Y)");
}

// The numbers are those of the description: 5 is A's value, and 8 is B, after A's unit and the
// separator.
TEST_F(SetvalForm, TakesTheValueListFromTheLastItemToTheFirst) {
  form->GetFormated();
  std::int32_t flags = 0;
  form->param(Variant(u"A"))->CBF(4);
  form->param(Variant(u"B"))->CBF(1);
  const Text result = form->SetValue(u"%P 5:30, 8:Z", flags);
  EXPECT_EQ(ValueOf(*form, u"A"), "30");
  EXPECT_EQ(ValueOf(*form, u"B"), "Z");
  // A is changed last: its field answers with the value before the change.
  EXPECT_EQ(U8(result), "10");
  EXPECT_EQ(flags, 5);
}

// A "/" behind a placeholder ends its name and is not written: "%A/," gives "10,", while "%A//2"
// keeps the second slash and gives "10/2".
TEST_F(SetvalForm, FoldWritesProgramCodeAndReportsTheUnknownPlaceholder) {
  MessageWindow window;
  auto fold = Create<CFold>();
  fold->Key(u"F1");
  fold->Add(u"%INLINEFORM  A=%A/,B=%B");
  fold->Add(u"R=%A//2");
  fold->Add(u"%NOPE");
  ASSERT_TRUE(form->Add(fold));

  Text code;
  // An unknown placeholder does not make the call fail: its line is written behind a ";" and a
  // message goes to the queue.
  EXPECT_TRUE(fold->GetFormated(form, code, window.queue, u"TESTAPP", nullptr));
  EXPECT_EQ(U8(code), "SETVAL A=10,B=X1\rR=10/2\r;%NOPE?NOPE\r");

  const auto messages = window.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].key, "ReferencedObjectUnknown");
  EXPECT_EQ(messages[0].number, 0);
  EXPECT_EQ(messages[0].params, "FOLD|F1[?]=\"\"|PARAM|NOPE");
  EXPECT_EQ(messages[0].module, "TESTAPP");
  EXPECT_EQ(messages[0].type, eMessageTypeInfo);
}

}  // namespace
}  // namespace OrvaForm::testing
