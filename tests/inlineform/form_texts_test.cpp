// The form's texts: the description with its field numbering and default
// focus, program, display and description lines in every style, and
// reading lines and value lists back.

#include <gtest/gtest.h>

#include "OrvaForm/CFold.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/Error.h"
#include "form_test_support.h"

namespace OrvaForm::testing {
namespace {

// Keyword "K", separator ",", the given style and parameters.
CInlineFormPtr MakeForm(std::int32_t style, std::initializer_list<CParamPtr> params, TextView separator = u",") {
  // The keyword is kept as a parameter "%V", so the form holds one parameter before the given
  // ones. Style parameters such as "%PRE_STYLE" are not there yet: GetFormated enters them, so a
  // test that reads or writes a styled line calls it first.
  auto form = Create<CInlineForm>();
  form->Init(u"K", u"", u"", u"", 1, separator);
  form->Style(style);
  for (const auto& p : params) form->Add(p);
  return form;
}

// ---- Form description ------------------------------------------------------

TEST(FormDescription, EmptyFormGivesNothingInBothVariants) {
  auto form = Create<CInlineForm>();
  EXPECT_EQ(U8(form->GetFormated(false)), "");
  EXPECT_EQ(U8(form->GetFormated(true)), "");
}

TEST(FormDescription, KeywordOnlyFocusesTheLastField) {
  auto form = Create<CInlineForm>();
  form->Init(u"WAIT");
  EXPECT_EQ(U8(form->GetFormated()), Lines("{INLINEFORM: \n"
                                           "FIELD[1] {VALUE {STATIC: VALUE[] \"WAIT\"},ENABLE TRUE},\n"
                                           "FIELD[2] {VALUE {STATIC: VALUE[] \" \"},ENABLE TRUE},\n"
                                           "DEFFIELD  2\n"
                                           "}"));
  EXPECT_EQ(U8(form->GetFormated(true)), Lines("FIELD[1] {VALUE {STATIC: VALUE[] \"WAIT\"},ENABLE TRUE},\n"
                                               "FIELD[2] {VALUE {STATIC: VALUE[] \" \"},ENABLE TRUE}"));
}

// GetFormated changes the form: the first call enters "%PRE_STYLE", "%FUNC_STYLE" and
// "%POST_STYLE" beside "%V" and A, which makes five. A second call that entered them again would
// shift the field numbers that value lists refer to.
TEST(FormDescription, SecondWritingEntersNothingAgain) {
  auto form = MakeForm(CILF_STYLE_LIKE_FUNCT, {FreeParam(u"A", u"1")});
  const Text first = form->GetFormated();
  EXPECT_EQ(form->Count(), 5);
  EXPECT_EQ(form->GetFormated(), first);
  EXPECT_EQ(form->Count(), 5);
}

TEST(FormDescription, StyleParametersAlreadyInTheListAreNotEnteredAgain) {
  // "%PRE_STYLE" taken out of the list is entered again after "%V"; the
  // "%FUNC_STYLE" still in the list stays as it is and is not entered twice.
  auto form = MakeForm(CILF_STYLE_LIKE_FUNCT, {FreeParam(u"A", u"1")});
  form->GetFormated();
  // Remove takes the parameter object and not its name, so the object is fetched first.
  CParamPtr pre = form->param(Variant(u"%PRE_STYLE"), true);
  ASSERT_TRUE(form->Remove(pre));
  const Text text = form->GetFormated();
  EXPECT_EQ(form->Count(), 5);
  // Positions in the parameter list count from 1 and "%V" holds the first, so 2 is the place right
  // after the keyword. The order matters because the field numbers follow the list.
  EXPECT_EQ(U8(form->param(Variant(2), true)->Key()), "%PRE_STYLE");
  EXPECT_EQ(U8(form->param(Variant(3), true)->Key()), "%FUNC_STYLE");
  EXPECT_EQ(U8(form->GetValue()), "K=(1)");
  EXPECT_EQ(form->GetFormated(), text);
}

TEST(FormDescription, SeparatorFieldsFollowOrdinaryParametersOnly) {
  auto form = MakeForm(CILF_STYLE_NORMAL, {FreeParam(u"A", u"1"), FreeParam(u"B", u"2")}, u";");
  EXPECT_EQ(U8(form->GetFormated(true)), Lines("FIELD[1] {VALUE {STATIC: VALUE[] \"K\"},ENABLE TRUE},\n"
                                               "FIELD[2] {VALUE {STATIC: VALUE[] \" \"},ENABLE TRUE},\n"
                                               "FIELD[3] {VALUE {FREE: VALUE[] \"1\"},ENABLE TRUE,ASCII TRUE},\n"
                                               "FIELD[4] {VALUE {STATIC: VALUE[] \"; \"}},\n"
                                               "FIELD[5] {VALUE {FREE: VALUE[] \"2\"},ENABLE TRUE,ASCII TRUE}"));
  auto joined = MakeForm(CILF_STYLE_NORMAL, {FreeParam(u"A", u"1"), FreeParam(u"B", u"2")}, u"");
  EXPECT_EQ(U8(joined->GetFormated(true)), Lines("FIELD[1] {VALUE {STATIC: VALUE[] \"K\"},ENABLE TRUE},\n"
                                                 "FIELD[2] {VALUE {STATIC: VALUE[] \" \"},ENABLE TRUE},\n"
                                                 "FIELD[3] {VALUE {FREE: VALUE[] \"1\"},ENABLE TRUE,ASCII TRUE},\n"
                                                 "FIELD[4] {VALUE {FREE: VALUE[] \"2\"},ENABLE TRUE,ASCII TRUE}"));
  EXPECT_EQ(U8(joined->GetValue()), "K12");
}

// Keyword and blank take fields 1 and 2, parameter n field 2n+1 and its
// separator 2n+2: 16383 parameters end on field 32767, one more would need
// field 32768 for the separator before it.
TEST(FormDescription, FieldNumbersPastTheSixteenBitLimitFailWithOverflow) {
  auto form = MakeForm(CILF_STYLE_NORMAL, {}, u";");
  for (int i = 0; i < 16383; ++i) form->Add(FreeParam(u"", u"v"));
  const Text text = form->GetFormated(true);
  EXPECT_NE(text.find(u"\rFIELD[32767] {VALUE {FREE: VALUE[] \"v\"}"), Text::npos);
  EXPECT_EQ(text.find(u"FIELD[-"), Text::npos);
  form->Add(FreeParam(u"", u"v"));
  for (bool onlyParams : {true, false}) {
    try {
      form->GetFormated(onlyParams);
      ADD_FAILURE() << "no overflow";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::Overflow);
    }
  }
  try {
    form->Draw();
    ADD_FAILURE() << "drawing without keeping the description must fail as writing it does";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Overflow);
  }
}

// Drawing enters the style parameters as writing the description does; a
// form of long lists (measured before its description is made) writes a
// description that holds every item, the same each time.
TEST(FormDescription, DrawingAndLongListsGiveTheSameForm) {
  auto drawn = MakeForm(CILF_STYLE_LIKE_FUNCT, {FreeParam(u"A", u"1")});
  drawn->Draw();
  EXPECT_EQ(drawn->Count(), 5);
  EXPECT_EQ(drawn->GetFormated(), MakeForm(CILF_STYLE_LIKE_FUNCT, {FreeParam(u"A", u"1")})->GetFormated());

  std::vector<std::pair<Text, Text>> items;
  for (int i = 1; i <= 2100; ++i)
    items.emplace_back(u"V" + InlineFormat::NumberText(i), i % 2 ? Text() : u"Item " + InlineFormat::NumberText(i));
  auto longLists = MakeForm(CILF_STYLE_LIKE_UP, {ListParam(u"L1", items, 2), ListParam(u"L2", items, 3, u"S=", u"mm")});
  const Text text = longLists->GetFormated();
  const Text fields = longLists->GetFormated(true);
  EXPECT_EQ(text.substr(0, 14), u"{INLINEFORM: \r");
  EXPECT_EQ(text.substr(14, fields.size()), fields);
  EXPECT_NE(fields.find(u"ITEM[2100] {VALUE[] \"V2100\", DISP[] \"Item 2100\"}, POS 3}"), Text::npos);
  EXPECT_NE(fields.find(u"ITEM[2099] {VALUE[] \"V2099\"}, ITEM[2100]"), Text::npos);
  EXPECT_EQ(text.substr(text.size() - 2), u"\r}");
  EXPECT_EQ(text, longLists->GetFormated());
}

TEST(FormDescription, InvisibleParametersTakeNoNumber) {
  auto hidden = FreeParam(u"H", u"h");
  hidden->Visible(false);
  auto form = MakeForm(CILF_STYLE_NORMAL, {FreeParam(u"A", u"1"), hidden, FreeParam(u"B", u"2")}, u"");
  EXPECT_EQ(U8(form->GetFormated(true)), Lines("FIELD[1] {VALUE {STATIC: VALUE[] \"K\"},ENABLE TRUE},\n"
                                               "FIELD[2] {VALUE {STATIC: VALUE[] \" \"},ENABLE TRUE},\n"
                                               "FIELD[3] {VALUE {FREE: VALUE[] \"1\"},ENABLE TRUE,ASCII TRUE},\n"
                                               "FIELD[4] {VALUE {FREE: VALUE[] \"2\"},ENABLE TRUE,ASCII TRUE}"));
  // The value list uses the same numbering; the program line still has H.
  form->SetValue(u"%P 4:b");
  EXPECT_EQ(ValueOf(*form, u"B"), "b");
  EXPECT_EQ(ValueOf(*form, u"H"), "h");
  EXPECT_EQ(form->GetVisibleParamByIndex(Variant(4))->Key(), u"B");
  EXPECT_EQ(U8(form->GetValue()), "K1hb");
  EXPECT_EQ(U8(form->GetDisplay()), "K 1  b");
}

// Fields: keyword 1, blank 2, "(" 3, A 4, separator 5, ")" 6. The separator is decided by the next
// parameter in the list, visible or not. Looking at visible ones alone would drop field 5 while
// the program line still has the comma before h.
TEST(FormDescription, InvisibleParameterStillStopsTheSeparatorBeforePostStyle) {
  auto hidden = FreeParam(u"H", u"h");
  hidden->Visible(false);
  auto form = MakeForm(CILF_STYLE_LIKE_UP, {FreeParam(u"A", u"1"), hidden});
  const std::string fields = U8(form->GetFormated(true));
  // A is followed by the invisible H, so A gets its separator field; H has
  // none because "%POST_STYLE" comes next.
  EXPECT_NE(fields.find("FIELD[5] {VALUE {STATIC: VALUE[] \", \"}}"), std::string::npos);
  EXPECT_NE(fields.find("FIELD[6] {VALUE {STATIC: VALUE[] \")\"},ENABLE TRUE}"), std::string::npos);
  EXPECT_EQ(U8(form->GetValue()), "K(1,h)");
}

TEST(FormDescription, ShortNameUnitAndShortCutFields) {
  // An empty short name and an empty unit give no field, so A takes just field 3.
  auto a = FreeParam(u"A", u"1", u"", u"", u"");
  a->ShortName(u"");
  a->Unit(u"");
  // Short name and unit become static fields around the value, 4 and 6 here. The shortcut takes no
  // field of its own but is written into the value field.
  auto b = FreeParam(u"B", u"2", u"B=", u"s", u"bb");
  b->ShortName(u"");  // does not remove the short name
  auto form = MakeForm(CILF_STYLE_NORMAL, {a, b}, u"");
  EXPECT_EQ(U8(form->GetFormated(true)),
            Lines("FIELD[1] {VALUE {STATIC: VALUE[] \"K\"},ENABLE TRUE},\n"
                  "FIELD[2] {VALUE {STATIC: VALUE[] \" \"},ENABLE TRUE},\n"
                  "FIELD[3] {VALUE {FREE: VALUE[] \"1\"},ENABLE TRUE,ASCII TRUE},\n"
                  "FIELD[4] {VALUE {STATIC: VALUE[] \"B=\"},ENABLE TRUE},\n"
                  "FIELD[5] {VALUE {FREE: VALUE[] \"2\"},SHORTCUT[] \"bb\",ENABLE TRUE,ASCII TRUE},\n"
                  "FIELD[6] {VALUE {STATIC: VALUE[] \"s\"},ENABLE TRUE}"));
}

// A user mode below 30 disables the short name and the unit of A as well as its value, so fields 3
// to 5 go together. The keyword's two fields stay enabled.
TEST(FormDescription, UserModeBelowTheParametersDisablesItsFields) {
  auto a = FreeParam(u"A", u"1", u"A=", u"mm");
  a->UserMode(30);
  auto form = MakeForm(CILF_STYLE_NORMAL, {a}, u"");
  const std::string fields = U8(form->GetFormated(true, 0));
  EXPECT_EQ(fields, Lines("FIELD[1] {VALUE {STATIC: VALUE[] \"K\"},ENABLE TRUE},\n"
                          "FIELD[2] {VALUE {STATIC: VALUE[] \" \"},ENABLE TRUE},\n"
                          "FIELD[3] {VALUE {STATIC: VALUE[] \"A=\"},ENABLE FALSE},\n"
                          "FIELD[4] {VALUE {FREE: VALUE[] \"1\"},ENABLE FALSE,ASCII TRUE},\n"
                          "FIELD[5] {VALUE {STATIC: VALUE[] \"mm\"},ENABLE FALSE}"));
  // A user mode equal to the parameter's is enough: only a lower one disables.
  EXPECT_EQ(U8(form->GetFormated(true, 30)).find("FALSE"), std::string::npos);
}

// DefFocus is a position in the parameter list and not a field number: "%V" 1, "%PRE_STYLE" 2, A
// 3, B 4, "%POST_STYLE" 5. From there the search runs forward to the first editable parameter, and
// that one's field number is written. So 4 means B, whose field is 6, and 1 passes over two static
// parameters to A in field 4.
TEST(FormDescription, DefaultFocusSearchesFromDefFocusForAnEditableField) {
  struct Case {
    std::int16_t defFocus;
    std::string line;
  } cases[] = {
      {1, "DEFFIELD  4"},  // A: %V fields 1 and 2, %PRE_STYLE 3, A 4, separator 5, B 6
      {3, "DEFFIELD  4"},
      {4, "DEFFIELD  6"},
      {5, "DEFFIELD  7"},  // only %POST_STYLE is left: the last field
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.defFocus);
    auto form = MakeForm(CILF_STYLE_LIKE_UP, {FreeParam(u"A", u"1"), FreeParam(u"B", u"2")});
    form->DefFocus(c.defFocus);
    const std::string text = U8(form->GetFormated());
    // The text sought starts with the comma of the last field and ends with the closing brace, so
    // it also fixes the place of DEFFIELD.
    EXPECT_NE(text.find(",\r" + c.line + "\r}"), std::string::npos) << text;
  }
}

// Key looks for "%V" in the parent too and finds one there, so the form's own list stays empty and
// KeyWord answers with the parent's keyword. Writing the description still needs a "%V" in the
// form itself and throws without it.
TEST(FormDescription, KeywordOnlyInTheParentIsRefused) {
  auto parent = Create<CInlineForm>();
  parent->Key(u"P");
  auto form = Create<CInlineForm>();
  form->Parent(parent);
  form->Key(u"K");  // the parent's "%V" is found: none is made here
  EXPECT_EQ(form->Count(), 0);
  EXPECT_EQ(U8(form->KeyWord()), "P");
  form->Style(CILF_STYLE_LIKE_UP);
  form->Add(FreeParam(u"A", u"1"));
  EXPECT_THROW(form->GetFormated(), Error);
  form->Delete();
}

// ---- Program, display and description lines ----------------------------------

TEST(FormLines, ProgramDisplayAndDescriptionsInEveryStyle) {
  // Program lines take the value of a list item, the normal display its text: C has item 2
  // selected, so it writes ON in one and On in the other. The other known styles display their
  // program line, and the described ones add " ;" and the parameter descriptions. In the program
  // lines the aggregate style alone uses the short name. The unknown style 99 writes a program
  // line like the normal style but an empty display.
  struct Case {
    std::int32_t style;
    std::string value;
    std::string display;
  } cases[] = {
      {CILF_STYLE_NORMAL, "K5,2,ON", "K X=5mm, 2s, On"},
      {CILF_STYLE_LIKE_UP, "K(5,2,ON)", "K(5,2,ON)"},
      {CILF_STYLE_LIKE_DESCRIBED_UP, "K(5,2,ON)", "K(5,2,ON) ;X[mm],[s],"},
      {CILF_STYLE_LIKE_ASSIGN, "K=5,2,ON", "K=5,2,ON"},
      {CILF_STYLE_LIKE_ASSIGN_AGG, "K={X 5,2,ON}", "K={X 5,2,ON}"},
      {CILF_STYLE_LIKE_FUNCT, "K=(5,2,ON)", "K=(5,2,ON)"},
      {CILF_STYLE_LIKE_DESCRIBED_FUNCT, "K=(5,2,ON)", "K=(5,2,ON) ;X[mm],[s],"},
      {99, "K5,2,ON", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    auto form = MakeForm(c.style, {NumberParam(u"A", 5, u"X=", u"mm"), NumberParam(u"B", 2, u"", u"s"),
                                   ListParam(u"C", {{u"OFF", u"Off"}, {u"ON", u"On"}}, 2)});
    // Enters the style parameters, which hold the brackets of the lines below.
    form->GetFormated();
    EXPECT_EQ(U8(form->GetValue()), c.value);
    EXPECT_EQ(U8(form->GetDisplay(u" ")), c.display);
    // C has neither short name nor unit and adds nothing, but the separator before it remains,
    // hence the comma at the end.
    EXPECT_EQ(U8(form->GetParamDescr()), "X[mm],[s],");
  }
}

// The aggregate takes the text before the "=" of the short name, without surrounding blanks, and
// puts one blank after it. "=X" has nothing before the "=" and counts as no name, while "X"
// without "=" is taken whole.
TEST(FormLines, AssignAggregateShortNames) {
  struct Case {
    Text shortName;
    std::string line;
  } cases[] = {
      {u"X=", "K={X 5}"}, {u"=X", "K={5}"}, {u"X", "K={X 5}"}, {u" Y = 1", "K={Y 5}"}, {u"", "K={5}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.shortName));
    auto form = MakeForm(CILF_STYLE_LIKE_ASSIGN_AGG, {NumberParam(u"A", 5, c.shortName)});
    form->GetFormated();
    EXPECT_EQ(U8(form->GetValue()), c.line);
  }
}

// Two parameters without short name and unit would leave a lone ",", which is given as empty text,
// so the described style also drops its " ;". A comma after a real description, as in
// "X[mm],[s],", stays.
TEST(FormLines, DescriptionsOfSeparatorsOnlyAreEmpty) {
  auto form = MakeForm(CILF_STYLE_LIKE_DESCRIBED_UP, {FreeParam(u"A", u"1"), FreeParam(u"B", u"2")});
  form->GetFormated();
  EXPECT_EQ(U8(form->GetParamDescr()), "");
  EXPECT_EQ(U8(form->GetDisplay(u" ")), "K(1,2)");
  // Neither the dot before "=" nor the unit "." appears in the description.
  auto dotted = MakeForm(CILF_STYLE_NORMAL, {FreeParam(u"A", u"1", u"A.=", u".")});
  EXPECT_EQ(U8(dotted->GetParamDescr()), "A");
}

// Separator and delimiter stand before each parameter after the first: A gives "A=1mm", the
// invisible H just ",_", and B ",_2". The blank after the keyword is fixed and does not follow the
// delimiter.
TEST(FormLines, DisplayOfNormalFormUsesSeparatorAndDelimiter) {
  auto hidden = FreeParam(u"H", u"h");
  hidden->Visible(false);
  auto form = MakeForm(CILF_STYLE_NORMAL, {FreeParam(u"A", u"1", u"A=", u"mm"), hidden, FreeParam(u"B", u"2")});
  EXPECT_EQ(U8(form->GetDisplay(u"_")), "K A=1mm,_,_2");
}

// ---- Reading a line back ------------------------------------------------------

TEST(FormSetParams, DisplayModeCutsUnitAndShortName) {
  // The display line read here carries no keyword, so its first token belongs to A. From "A=10mm"
  // the short name and the unit are cut and 10 remains; "B:20" loses its short name "b:" although
  // the case differs.
  auto form = MakeForm(CILF_STYLE_NORMAL, {FreeParam(u"A", u"1", u"A=", u"mm"), FreeParam(u"B", u"2", u"b:")});
  form->SetParams(u"A=10mm, B:20");
  EXPECT_EQ(ValueOf(*form, u"A"), "10");
  EXPECT_EQ(ValueOf(*form, u"B"), "20");
  EXPECT_EQ(ValueOf(*form, u"%V"), "K");
}

// Cutting the unit from "5MM" would leave "5", which is A's shortcut, so the token is taken whole.
// "7mm" leaves 7, which is no shortcut, and loses its unit.
TEST(FormSetParams, ATokenEqualToTheShortCutKeepsItsUnit) {
  auto form = MakeForm(CILF_STYLE_LIKE_UP, {FreeParam(u"A", u"1", u"", u"mm", u"5")});
  form->GetFormated();
  form->SetParams(u"K(5MM)");
  EXPECT_EQ(ValueOf(*form, u"A"), "5MM");
  form->SetParams(u"K(7mm)");
  EXPECT_EQ(ValueOf(*form, u"A"), "7");
}

// Without a separator a line cannot be split into tokens, so the call leaves the value as it is
// and does not fail.
TEST(FormSetParams, EmptySeparatorReadsNothing) {
  auto form = MakeForm(CILF_STYLE_NORMAL, {FreeParam(u"A", u"1")}, u"");
  form->SetParams(u"K 2");
  EXPECT_EQ(ValueOf(*form, u"A"), "1");
}

// Tokens go to the parameters in list order and stop at the last ordinary one: 9 and 10 must not
// run on into "%POST_STYLE", or the closing bracket would be overwritten. A line of blanks changes
// nothing.
TEST(FormSetParams, SurplusTokensAreIgnoredMissingOnesLeaveValues) {
  auto form = MakeForm(CILF_STYLE_LIKE_UP, {FreeParam(u"A", u"1"), FreeParam(u"B", u"2")});
  form->GetFormated();
  form->SetParams(u"K(7,8,9,10)");
  EXPECT_EQ(ValueOf(*form, u"A"), "7");
  EXPECT_EQ(ValueOf(*form, u"B"), "8");
  EXPECT_EQ(ValueOf(*form, u"%POST_STYLE"), ")");
  form->SetParams(u"K(3)");
  EXPECT_EQ(ValueOf(*form, u"A"), "3");
  EXPECT_EQ(ValueOf(*form, u"B"), "8");
  form->SetParams(u"   ");
  EXPECT_EQ(ValueOf(*form, u"A"), "3");
}

// With the second argument true a static parameter keeps its value and its token Y is dropped;
// with false it takes the token like a free one.
TEST(FormSetParams, SaveLeavesStaticFields) {
  auto form = MakeForm(CILF_STYLE_LIKE_UP, {FreeParam(u"A", u"1"), StaticParam(u"B", u"X1")});
  form->GetFormated();
  form->SetParams(u"K(2,Y)", true);
  EXPECT_EQ(ValueOf(*form, u"A"), "2");
  EXPECT_EQ(ValueOf(*form, u"B"), "X1");
  form->SetParams(u"K(3,Z)", false);
  EXPECT_EQ(ValueOf(*form, u"B"), "Z");
}

// The keyword, the brackets, blanks and a description after ";" must not reach a value. The rows
// also show what is optional: the assignment style reads a bare "5,6", the aggregate takes round
// or curly brackets, and the function style does without "K=". A and B start as 1 and 2, so a line
// that gives no tokens is known by these values staying.
TEST(FormSetParams, TokenTextOfEveryStyle) {
  struct Case {
    std::int32_t style;
    Text line;
    std::string a;
    std::string b;
  } cases[] = {
      {CILF_STYLE_LIKE_UP, u"K(5,6)", "5", "6"},
      {CILF_STYLE_LIKE_DESCRIBED_UP, u" K (5,6) ;A,B", "5", "6"},
      {CILF_STYLE_LIKE_ASSIGN, u"5,6", "5", "6"},
      {CILF_STYLE_LIKE_ASSIGN_AGG, u"K={5,6}", "5", "6"},
      {CILF_STYLE_LIKE_ASSIGN_AGG, u"K=(5,6)", "5", "6"},
      {CILF_STYLE_LIKE_FUNCT, u"K=(5,6)", "5", "6"},
      {CILF_STYLE_LIKE_DESCRIBED_FUNCT, u"K = (5,6)", "5", "6"},
      {CILF_STYLE_LIKE_FUNCT, u"(5,6)", "5", "6"},
      // A single part with the "(" of "%FUNC_STYLE" in it gives no tokens.
      {CILF_STYLE_LIKE_FUNCT, u"(5,6", "1", "2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.line));
    auto form = MakeForm(c.style, {NumberParam(u"A", 1), NumberParam(u"B", 2)});
    form->GetFormated();
    form->SetParams(c.line);
    EXPECT_EQ(ValueOf(*form, u"A"), c.a);
    EXPECT_EQ(ValueOf(*form, u"B"), c.b);
  }
}

TEST(FormSetParams, FunctionLineWithoutFuncStyleParameterFails) {
  auto form = MakeForm(CILF_STYLE_LIKE_FUNCT, {FreeParam(u"A", u"1")});
  // The style parameters were never entered: there is no "%FUNC_STYLE".
  EXPECT_THROW(form->SetParams(u"ABC"), Error);
  // The failed call leaves A as it was.
  EXPECT_EQ(ValueOf(*form, u"A"), "1");
}

TEST(FormSetParams, ListFieldsReadByDisplayTextAndByValue) {
  // Display mode (normal style): the item is found by its display text,
  // even when that text ends like the unit.
  auto list = ListParam(u"L", {{u"1", u"Slow mm"}, {u"2", u"Fast"}}, 2, u"", u"mm");
  auto normal = MakeForm(CILF_STYLE_NORMAL, {list});
  // The whole token is compared with the display texts before a unit is cut; with "mm" cut first,
  // "Slow" would match no item.
  normal->SetParams(u"Slow mm");
  EXPECT_EQ(ValueOf(*normal, u"L"), "1");
  // Blanks around the token and its case do not count.
  normal->SetParams(u" fast ");
  EXPECT_EQ(ValueOf(*normal, u"L"), "2");

  // Value mode (styled form without folds): items without display text are
  // found by value.
  auto byValue = MakeForm(CILF_STYLE_LIKE_UP, {ListParam(u"L", {{u"ON", u""}, {u"OFF", u""}}, 1)});
  byValue->GetFormated();
  byValue->SetParams(u"K(off)");
  EXPECT_EQ(ValueOf(*byValue, u"L"), "OFF");

  // A styled form with a fold reads display texts.
  auto folded = MakeForm(CILF_STYLE_LIKE_UP, {ListParam(u"L", {{u"1", u"Slow"}, {u"2", u"Fast"}}, 1)});
  // The fold alone switches the same style from values to display texts: "Fast" selects the second
  // item, whose value is 2.
  folded->Add(Create<CFold>());
  folded->GetFormated();
  folded->SetParams(u"K(Fast)");
  EXPECT_EQ(ValueOf(*folded, u"L"), "2");
}

// ---- The value list ------------------------------------------------------------

TEST(FormSetValue, ItemsJoinAndResolveLikeTheHostWritesThem) {
  // Fields: %V 1 and 2, A 3, separator 4, B 5, separator 6, C 7 (unit 8).
  struct Case {
    Text list;
    std::string a;
    std::string b;
    std::string c;
  } cases[] = {
      {u"%P 3:a,b, 5:c", "a,b", "c", "z"},
      {u"%P 3:x, y:z", "xy:z", "b", "z"},
      {u"%P 3:x, 0:y", "x,0:y", "b", "z"},
      {u"%P 4:x", "a", "b", "z"},   // a separator field
      {u"%P 8:x", "a", "b", "z"},   // a unit field
      {u"%P 99:x", "a", "b", "z"},  // beyond the last field
      {u"%P -3:x", "a", "b", "z"},
      {u"%P x:1, 7:q", "a", "b", "q"},  // a first item that must be joined is dropped
      {u"%P", "a", "b", "z"},
      {u"", "a", "b", "z"},
      {u"%P 7:1:2", "a", "b", "1:2"},
      {u"%P 3:a, -x:y, 0:z, b", "a -x:y, 0:z,b", "b", "z"},  // joined directly, then with ","
      {u"%P 3:q,-:b", "q,-:b", "b", "z"},                    // a lone "-" reads as 0
      {u"%P 3:q,-7:b", "q", "b", "z"},
      {u"%P 3:q,x5y:b", "q", "b", "z"},  // the first digits of the text before ":" count
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.list));
    auto form = MakeForm(CILF_STYLE_NORMAL,
                         {FreeParam(u"A", u"a"), FreeParam(u"B", u"b"), FreeParam(u"C", u"z", u"", u"u")});
    form->SetValue(c.list);
    EXPECT_EQ(ValueOf(*form, u"A"), c.a);
    EXPECT_EQ(ValueOf(*form, u"B"), c.b);
    EXPECT_EQ(ValueOf(*form, u"C"), c.c);
  }
}

TEST(FormSetValue, AValueOfManyJoinedItemsArrivesWhole) {
  // Items without ":" join with ",", items without a number before their
  // ":" join directly; thousands of them still make one value.
  struct Case {
    Text piece;
    Text joint;
  } cases[] = {{u"b", u","}, {u"q:r", u""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.piece));
    auto form = MakeForm(CILF_STYLE_NORMAL, {FreeParam(u"A", u"a"), FreeParam(u"B", u"b")});
    // The joined value is a followed by 3000 pieces: 6001 characters for ",b" and 9001 for "q:r".
    Text list = u"%P 3:a";
    Text expected = u"a";
    for (int i = 0; i < 3000; ++i) {
      list += u"," + c.piece;
      expected += c.joint + c.piece;
    }
    // A numbered item ends the joining; 5 is the field of B, after A in 3 and the separator in 4.
    list += u", 5:end";
    // The list is worked from its end, so A is changed after B and its former value comes back.
    EXPECT_EQ(U8(form->SetValue(list)), "a");
    // The plain truth check keeps thousands of characters out of a failure message.
    EXPECT_TRUE(form->param(Variant(u"A"))->GetValue() == expected);
    EXPECT_EQ(ValueOf(*form, u"B"), "end");
  }
}

// The caller's flags are kept and added to: 1 on entry, 2 from A and 16 from B make 19. A list
// that reaches no parameter returns empty text and leaves them at 1.
TEST(FormSetValue, ReturnsTheLastChangeAndCollectsCallbackFlags) {
  auto a = FreeParam(u"A", u"a");
  a->CBF(2);
  auto b = FreeParam(u"B", u"b");
  b->CBF(16);
  auto form = MakeForm(CILF_STYLE_NORMAL, {a, b});
  std::int32_t flags = 1;
  EXPECT_EQ(U8(form->SetValue(u"%P 3:x, 5:y", flags)), "a");
  EXPECT_EQ(flags, 19);
  flags = 1;
  EXPECT_EQ(U8(form->SetValue(u"%P 4:x", flags)), "");
  EXPECT_EQ(flags, 1);
}

// A value list is the operator's input: it may not change the keyword or
// the brackets, nor carry a quote or a line break into a text field, which
// would write further program lines or a description the host cannot read.
TEST(FormSetValue, RefusesValuesThatWouldChangeTheShapeOfTheTexts) {
  auto name = Create<CParam>();
  name->InitAsName(u"N", u"P1");
  auto form = MakeForm(CILF_STYLE_LIKE_UP, {name, FreeParam(u"F", u"f"), StaticParam(u"S", u"s")});
  form->KeyWord(u"K");
  auto fold = Create<CFold>();
  fold->Add(u"%N/=%F");
  form->Add(fold);
  const Text description = form->GetFormated();
  // %V 1 (its unit 2), "(" 3, N 4, separator 5, F 6, separator 7, S 8, ")" 9.
  ASSERT_EQ(U8(form->GetVisibleParamByIndex(Variant(4))->Key()), "N");
  ASSERT_EQ(U8(form->GetVisibleParamByIndex(Variant(8))->Key()), "S");
  const Text line = form->GetValue();
  ASSERT_EQ(U8(line), "K(P1,f,s)");
  const Text lists[] = {
      u"%P 4:P2\rEND",   u"%P 4:P2\nDEF X()", u"%P 4:X\"Q",   u"%P 4:P2;x",     u"%P 4:P\tQ",
      u"%P 6:a\r\nb",    u"%P 6:\"",          u"%P 8:s\rEND", u"%P 1:END",      u"%P 1:K\rEND",
      u"%P 3:)\rDEF X(", u"%P 9:)\r",         u"%P 6:\u2028", u"%P 4:P\u001BQ",
  };
  for (const Text& list : lists) {
    SCOPED_TRACE(U8(list));
    std::int32_t flags = 0;
    form->SetValue(list, flags);
    EXPECT_EQ(form->GetValue(), line);
    EXPECT_EQ(form->GetFormated(), description);
    EXPECT_EQ(form->WhyValueRefused(*form->GetVisibleParamByIndex(Variant(list[3] - u'0')), list.substr(5)).empty(),
              false);
    Text code;
    ASSERT_TRUE(fold->GetFormated(form, code, nullptr, u"APP", nullptr));
    EXPECT_EQ(U8(code), "P1=f\r");
  }
  // The package's own keyword is refused aloud.
  EXPECT_THROW(form->KeyWord(u"K\rEND"), Error);
  EXPECT_THROW(form->Key(u"K\""), Error);
  EXPECT_EQ(U8(form->KeyWord()), "K");
  // What may stand in the texts is still taken, a static value included.
  form->SetValue(u"%P 4:P2, 6:a;b, 8:t");
  EXPECT_EQ(U8(form->GetValue()), "K(P2,a;b,t)");
}

// ---- Field numbers ---------------------------------------------------------------

TEST(FormVisibleParam, FindsValueFieldsOnly) {
  auto form = MakeForm(CILF_STYLE_NORMAL, {FreeParam(u"A", u"1", u"A=", u"mm"), FreeParam(u"B", u"2")});
  // %V 1, unit 2, short name 3, A 4, unit 5, separator 6, B 7.
  struct Case {
    Variant index;
    std::string key;  // "" for a new unattached parameter
  } cases[] = {
      {Variant(1), "%V"},   {Variant(2), ""}, {Variant(3), ""},  {Variant(4), "A"},
      {Variant(u"7"), "B"}, {Variant(6), ""}, {Variant(99), ""}, {Variant(-1), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.index.ToText()));
    const auto found = form->GetVisibleParamByIndex(c.index);
    ASSERT_TRUE(found);
    EXPECT_EQ(U8(found->Key()), c.key);
    if (c.key.empty()) {
      EXPECT_EQ(found->Value(), nullptr);
      EXPECT_EQ(form->Count(), 3);
    }
  }
  EXPECT_EQ(form->GetVisibleParamByIndex(Variant(u"abc")), nullptr);
  EXPECT_EQ(form->GetVisibleParamByIndex(Variant(100000)), nullptr);
  EXPECT_EQ(form->GetVisibleParamByIndex(Variant()), nullptr);
}

}  // namespace
}  // namespace OrvaForm::testing
