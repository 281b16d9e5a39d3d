/*
 * Checks CParam with the number, float, free, name and static fields it can hold, then the
 * functions that number the fields of a whole parameter list. A test creates a parameter, attaches
 * a field through one of the InitAs calls and compares the resulting texts with literals.
 * GetFormated takes the running field index by reference and leaves the last number used in it, so
 * parameters written in sequence share one numbering. The layout functions work out the same
 * numbers without writing text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

#include "OrvaForm/CField.h"
#include "OrvaForm/CFloatField.h"
#include "OrvaForm/CFreeField.h"
#include "OrvaForm/CListField.h"
#include "OrvaForm/CNameField.h"
#include "OrvaForm/CNumberField.h"
#include "OrvaForm/CParam.h"
#include "OrvaForm/CStaticField.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/InlineFormFormat.h"

using namespace OrvaForm;

namespace {

std::string U8(TextView text) { return ToUtf8(text); }

std::string Formated(CParam& p, std::int16_t nActUserMode = 100) {
  std::int16_t index = 0;
  return U8(p.GetFormated(index, nActUserMode));
}

TEST(ParamFields, EachInitCreatesItsFieldWithItsDefaults) {
  // Defaults differ by type: a number starts at 1 with step 1, a float at 0 with step 0.1, and a
  // free text holds one blank where name and static are empty. A static entry has no ASCII
  // attribute.
  const struct {
    const char* name;
    std::function<void(CParam&)> init;
    const char* typeName;
    const char* formated;
    const char* value;
  } cases[] = {
      {"number", [](CParam& p) { p.InitAsNumber(u"N"); }, "CNumberField",
       "FIELD[1] {VALUE {NUMBER: VALUE 1, STEP 1,LIMIT TRUE},ENABLE TRUE,ASCII TRUE}", "1"},
      {"float", [](CParam& p) { p.InitAsFloat(u"F"); }, "CFloatField",
       "FIELD[1] {VALUE {FLOAT: VALUE 0, STEP 0.1,LIMIT TRUE},ENABLE TRUE,ASCII TRUE}", "0"},
      {"free", [](CParam& p) { p.InitAsFree(u"T"); }, "CFreeField",
       "FIELD[1] {VALUE {FREE: VALUE[] \" \"},ENABLE TRUE,ASCII TRUE}", " "},
      {"name", [](CParam& p) { p.InitAsName(u"P"); }, "CNameField",
       "FIELD[1] {VALUE {NAME: VALUE[] \"\"},ENABLE TRUE,ASCII TRUE}", ""},
      {"static", [](CParam& p) { p.InitAsStatic(u"S"); }, "CStaticField",
       "FIELD[1] {VALUE {STATIC: VALUE[] \"\"},ENABLE TRUE}", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Create<CParam>();
    c.init(*p);
    ASSERT_NE(p->Value(), nullptr);
    EXPECT_EQ(U8(p->Value()->TypeName()), c.typeName);
    EXPECT_EQ(Formated(*p), c.formated);
    EXPECT_EQ(U8(p->GetValue()), c.value);
    EXPECT_TRUE(p->Visible());
  }
}

TEST(ParamFields, EachInitPassesItsSettingsToTheField) {
  // Some settings act indirectly. The number 50 is cut to its maximum 10, and a step of 0 drops
  // STEP from the entry. The float's format is written as FORMAT[] but does not shape the display,
  // which stays X=1.5. The name loses its outer blanks, and a static field writes no SHORTCUT even
  // when one is passed.
  const struct {
    const char* name;
    std::function<void(CParam&)> init;
    const char* formated;
    const char* display;
  } cases[] = {
      {"number with limits",
       [](CParam& p) { p.InitAsNumber(u"N", 50, Variant(0), Variant(u"10"), 2, u"%d", u"", u"", u"sc", u"mm"); },
       "FIELD[1] {VALUE {NUMBER: VALUE 10, MIN 0, MAX 10, STEP 2,LIMIT TRUE},SHORTCUT[] \"sc\",ENABLE TRUE,ASCII "
       "TRUE},\rFIELD[2] {VALUE {STATIC: VALUE[] \"mm\"},ENABLE TRUE}",
       "10mm"},
      {"number without limit flag",
       [](CParam& p) {
         p.InitAsNumber(u"N", 3, Variant(), Variant(), 0, u"", u"", u"", u"", u"", u"", false, u"", 0, true, nullptr,
                        false);
       },
       "FIELD[1] {VALUE {NUMBER: VALUE 3,LIMIT FALSE},ENABLE TRUE,ASCII TRUE}", "3"},
      {"float with format",
       [](CParam& p) { p.InitAsFloat(u"F", 1.5, Variant(0.0), Variant(2), 0.5, u"%.2f", u"", u"X="); },
       "FIELD[1] {VALUE {STATIC: VALUE[] \"X=\"},ENABLE TRUE},\r"
       "FIELD[2] {VALUE {FLOAT: VALUE 1.5, MIN 0, MAX 2, STEP 0.5, FORMAT[] \"%.2f\",LIMIT TRUE},ENABLE TRUE,ASCII "
       "TRUE}",
       "X=1.5"},
      {"free", [](CParam& p) { p.InitAsFree(u"T", u"hello", u"fmt"); },
       "FIELD[1] {VALUE {FREE: VALUE[] \"hello\"},ENABLE TRUE,ASCII TRUE}", "hello"},
      {"name", [](CParam& p) { p.InitAsName(u"P", u"  P1 "); },
       "FIELD[1] {VALUE {NAME: VALUE[] \"P1\"},ENABLE TRUE,ASCII TRUE}", "P1"},
      {"static with short cut", [](CParam& p) { p.InitAsStatic(u"S", u"X1", u"", u"", u"sc"); },
       "FIELD[1] {VALUE {STATIC: VALUE[] \"X1\"},ENABLE TRUE}", "X1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Create<CParam>();
    c.init(*p);
    EXPECT_EQ(Formated(*p), c.formated);
    EXPECT_EQ(U8(p->GetDisplay()), c.display);
  }
}

TEST(ParamFields, FreeParameterOfTheWorkedExample) {
  auto p = Create<CParam>();
  p->InitAsFree(u"A", u"10", u"", u"Amount", u"A=", u"", u"mm");
  // Starting from 3, the short name takes field 4, the value 5 and the unit 6. The index ends on
  // the last number used, not the next free one. The value offset counts from the same start: 3 +
  // 2 = 5.
  std::int16_t index = 3;
  EXPECT_EQ(U8(p->GetFormated(index)),
            "FIELD[4] {VALUE {STATIC: VALUE[] \"A=\"},ENABLE TRUE},\r"
            "FIELD[5] {VALUE {FREE: VALUE[] \"10\"},ENABLE TRUE,ASCII TRUE},\r"
            "FIELD[6] {VALUE {STATIC: VALUE[] \"mm\"},ENABLE TRUE}");
  EXPECT_EQ(index, 6);
  EXPECT_EQ(U8(p->GetValue()), "10");
  EXPECT_EQ(U8(p->GetDisplay()), "A=10mm");
  EXPECT_EQ(U8(p->GetParamDescr()), "A[mm]");
  EXPECT_EQ(p->DisplayFieldCount(), 3);
  EXPECT_EQ(p->ValueFieldOffset(), 2);
}

// Field numbers are 16-bit: the last one is 32767, and a parameter whose
// fields would pass it fails as a whole and leaves the index as it was.
TEST(ParamFields, FieldNumbersStopAtTheSixteenBitLimit) {
  auto p = Create<CParam>();
  p->InitAsFree(u"A", u"10", u"", u"Amount", u"A=", u"", u"mm");
  // The parameter needs three numbers, so this is the highest start that works: it uses 32765,
  // 32766 and 32767.
  std::int16_t index = 32764;
  const std::string last = U8(p->GetFormated(index));
  EXPECT_EQ(index, 32767);
  EXPECT_NE(last.find("FIELD[32767] {VALUE {STATIC: VALUE[] \"mm\"}"), std::string::npos) << last;
  // From 32765 only the third field passes the limit, from 32767 already the first. The first
  // start shows that the index is unchanged even when two of the numbers would have fitted.
  for (std::int16_t start : {std::int16_t{32765}, std::int16_t{32767}}) {
    index = start;
    try {
      p->GetFormated(index);
      ADD_FAILURE() << "no overflow from " << start;
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::Overflow);
    }
    EXPECT_EQ(index, start);
  }
}

TEST(ParamFields, FieldsReadTheirAttributesFromTheParameter) {
  auto p = Create<CParam>();
  // The last argument is the user mode the parameter requires, here 30. It is compared with the
  // mode given at writing: 20 is too low and disables the field, while exactly 30 enables it.
  p->InitAsNumber(u"N", 1, Variant(), Variant(), 1, u"", u"", u"", u"", u"", u"", false, u"", 0, true, nullptr, true,
                  true, false, 30);
  EXPECT_EQ(Formated(*p, 20), "FIELD[1] {VALUE {NUMBER: VALUE 1, STEP 1,LIMIT TRUE},ENABLE FALSE,ASCII FALSE}");
  EXPECT_EQ(Formated(*p, 30), "FIELD[1] {VALUE {NUMBER: VALUE 1, STEP 1,LIMIT TRUE},ENABLE TRUE,ASCII FALSE}");
}

TEST(ParamFields, StaticInitSwitchesOffAsciiAndUserMode) {
  auto p = Create<CParam>();
  // Set beforehand so that the 0 expected below must come from InitAsStatic and not from the
  // default of a new parameter.
  p->UserMode(50);
  p->InitAsStatic(u"S", u"(", u"", u"", u"", u"", u"", u"", true, 4, nullptr, false);
  EXPECT_FALSE(p->EnableASCII());
  EXPECT_EQ(p->UserMode(), 0);
  EXPECT_FALSE(p->Enabled());
  EXPECT_EQ(p->CBF(), 4);
  EXPECT_EQ(U8(p->Value()->Format()), "");
}

// A number takes the flags value before the visible switch, a float takes them the other way
// round. Integers and bool convert implicitly, so swapped arguments still compile: 7 would become
// true and false would become 0.
TEST(ParamFields, VisibleAndFlagsArgumentOrderDiffersBetweenNumberAndFloat) {
  auto number = Create<CParam>();
  number->InitAsNumber(u"N", 1, Variant(), Variant(), 1, u"", u"", u"", u"", u"", u"", true, u"", 7, false);
  EXPECT_EQ(number->CBF(), 7);
  EXPECT_FALSE(number->Visible());
  EXPECT_TRUE(number->Slider());

  auto real = Create<CParam>();
  real->InitAsFloat(u"F", 1.0, Variant(), Variant(), 0.1, u"", u"", u"", u"", u"", u"", false, u"", false, 7);
  EXPECT_EQ(real->CBF(), 7);
  EXPECT_FALSE(real->Visible());
}

// Limits may be given as text or as floating-point numbers. The text 2.5 becomes 2 and 3.5 becomes
// 4, and the start value 0 is then raised to the minimum 2.
TEST(ParamFields, LimitsAreConvertedAndOnlyAppliedWhenGiven) {
  auto p = Create<CParam>();
  p->InitAsNumber(u"N", 0, Variant(u"2.5"), Variant(3.5));
  auto field = std::dynamic_pointer_cast<CNumberField>(p->Value());
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->Min(), 2) << "halves round to the even neighbour";
  EXPECT_EQ(field->Max(), 4);
  EXPECT_EQ(field->Value(), 2);

  // A second init attaches a new field, so the limits 2 and 4 do not carry over and -5 is not
  // raised.
  p->InitAsNumber(u"N", -5);
  EXPECT_EQ(Formated(*p), "FIELD[1] {VALUE {NUMBER: VALUE -5, STEP 1,LIMIT TRUE},ENABLE TRUE,ASCII TRUE}")
      << "without nMin the field keeps its own default";
}

// Limits must be converted before the parameter is changed. Otherwise a bad limit would leave it
// with a new key or field from an init that failed, so field, key and value are all compared with
// the earlier ones.
TEST(ParamFields, UnconvertibleLimitFailsBeforeTheFieldIsAttached) {
  auto p = Create<CParam>();
  p->InitAsFree(u"OLD", u"keep");
  const auto oldField = p->Value();
  EXPECT_THROW(p->InitAsNumber(u"NEW", 1, Variant(u"abc")), Error);
  EXPECT_THROW(p->InitAsFloat(u"NEW", 1.0, Variant(), Variant(u"x")), Error);
  EXPECT_THROW(p->InitAsNumber(u"NEW", 1, Variant(), Variant(5e10)), Error) << "outside the 32-bit range";
  EXPECT_EQ(p->Value(), oldField);
  EXPECT_EQ(U8(p->Key()), "OLD");
  EXPECT_EQ(U8(p->GetValue()), "keep");
}

TEST(ParamFields, RepeatedInitReplacesTheField) {
  auto p = Create<CParam>();
  p->InitAsNumber(u"K", 5);
  p->InitAsStatic(u"K", u"X");
  EXPECT_EQ(U8(p->Value()->TypeName()), "CStaticField");
  EXPECT_EQ(U8(p->GetValue()), "X");
}

// SetValue returns the value held before the write: storing 12 gives back 7. Bad text also gives
// 7, so only the value read afterwards shows that nothing was stored. An empty name fails in the
// field, and SetValue turns that into an empty result while P1 stays.
TEST(ParamFields, SetValueFollowsEachFieldsRule) {
  const struct {
    const char* name;
    std::function<void(CParam&)> init;
    const char16_t* input;
    const char* returned;
    const char* after;
  } cases[] = {
      {"number returns the old value", [](CParam& p) { p.InitAsNumber(u"N", 7); }, u"12", "7", "12"},
      {"number keeps the value on bad text", [](CParam& p) { p.InitAsNumber(u"N", 7); }, u"abc", "7", "7"},
      {"free", [](CParam& p) { p.InitAsFree(u"T", u"a"); }, u"b", "a", "b"},
      {"static", [](CParam& p) { p.InitAsStatic(u"S", u"a"); }, u"(", "a", "("},
      {"name with an empty text fails inside and gives nothing", [](CParam& p) { p.InitAsName(u"P", u"P1"); }, u"", "",
       "P1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto p = Create<CParam>();
    c.init(*p);
    EXPECT_EQ(U8(p->SetValue(c.input)), c.returned);
    EXPECT_EQ(U8(p->GetValue()), c.after);
  }
}

// If the copy shared its field with the original, types and entries would still match, but writing
// to the copy would change the original. The pointer comparison and the last check rule that out.
TEST(ParamFields, CopyOfEveryFieldTypeIsIndependent) {
  const std::function<void(CParam&)> inits[] = {
      [](CParam& p) { p.InitAsNumber(u"N", 5, Variant(0), Variant(10)); },
      [](CParam& p) { p.InitAsFloat(u"F", 1.5, Variant(0), Variant(2), 0.5, u"%.1f"); },
      [](CParam& p) { p.InitAsFree(u"T", u"text", u"", u"", u"S="); },
      [](CParam& p) { p.InitAsName(u"P", u"P1"); },
      [](CParam& p) { p.InitAsStatic(u"S", u"X1", u"", u"", u"", u"u"); },
  };
  for (const auto& init : inits) {
    auto p = Create<CParam>();
    init(*p);
    SCOPED_TRACE(U8(p->Key()));
    auto copy = p->Copy();
    ASSERT_NE(copy->Value(), nullptr);
    EXPECT_NE(copy->Value(), p->Value());
    EXPECT_EQ(U8(copy->Value()->TypeName()), U8(p->Value()->TypeName()));
    EXPECT_EQ(Formated(*copy), Formated(*p));
    const Text before = p->GetValue();
    copy->SetValue(u"7");
    EXPECT_EQ(U8(p->GetValue()), U8(before));
  }
}

}  // namespace

namespace {

// The parameter list of the worked example once its style parameters are
// in place: "%V", "%PRE_STYLE", "A", "B", "%POST_STYLE".
ParamCollection WorkedExampleList() {
  ParamCollection params;
  // Init has to run before Add, because the collection key is read from the parameter and is empty
  // until then.
  auto add = [&params](const std::function<void(CParam&)>& init) {
    auto p = Create<CParam>();
    init(*p);
    params.Add(p, p->Key());
  };
  add([](CParam& p) { p.InitAsStatic(u"%V", u"SETVAL", u"", u"", u"CMD", u" "); });
  add([](CParam& p) { p.InitAsStatic(u"%PRE_STYLE", u"("); });
  add([](CParam& p) { p.InitAsFree(u"A", u"10", u"", u"Amount", u"A=", u"", u"mm"); });
  add([](CParam& p) { p.InitAsStatic(u"B", u"X1"); });
  add([](CParam& p) { p.InitAsStatic(u"%POST_STYLE", u")"); });
  return params;
}

TEST(ParamLayout, WorkedExampleNumbersAndDefaultFocus) {
  const auto params = WorkedExampleList();
  const auto layout = LayoutDisplayFields(params, u",");
  // %V takes 1 and its blank unit 2, %PRE_STYLE takes 3, A takes 4 to 6 with its value in the
  // middle, the separator takes 7, B takes 8 and %POST_STYLE takes 9 with no separator before it.
  // Only the value numbers are kept here.
  EXPECT_EQ(layout.valueField, (std::vector<std::int32_t>{1, 3, 5, 8, 9}));
  EXPECT_EQ(layout.lastField, 9);

  // Requests 0, 1 and 3 end at field 5, the value of A at position 3. Requests 4 and 99 end at the
  // last field, 9, and not at B's field 8.
  const struct {
    std::int32_t defFocus;
    std::int32_t field;
  } focus[] = {{1, 5}, {0, 5}, {3, 5}, {4, 9}, {99, 9}};
  for (const auto& c : focus) {
    SCOPED_TRACE(c.defFocus);
    EXPECT_EQ(DefaultFocusField(params, layout, c.defFocus), c.field);
  }

  // Positions count from 1, so 0 can mean no match. Fields 4 and 7 exist but hold a short name and
  // a separator; -5, 0 and 10 lie outside the numbering.
  const struct {
    std::int32_t field;
    std::int32_t position;
  } lookups[] = {{5, 3}, {8, 4}, {1, 1}, {4, 0}, {7, 0}, {0, 0}, {-5, 0}, {10, 0}};
  for (const auto& c : lookups) {
    SCOPED_TRACE(c.field);
    EXPECT_EQ(ParamPositionOfValueField(layout, c.field), c.position);
  }
}

TEST(ParamLayout, OnlyKeywordFocusesItsLastField) {
  ParamCollection params;
  auto keyword = Create<CParam>();
  keyword->InitAsStatic(u"%V", u"WAIT", u"", u"", u"CMD", u" ");
  params.Add(keyword, u"%V");
  const auto layout = LayoutDisplayFields(params, u"");
  EXPECT_EQ(DefaultFocusField(params, layout, 1), 2) << "the one-blank unit field of %V";
}

}  // namespace

namespace {

TEST(ParamLayout, PiecesComposeTheWorkedExampleDescription) {
  const auto params = WorkedExampleList();
  const Text separator = u",";
  Text entries;
  // One index runs through the whole loop: GetFormated advances it by the fields it writes, and a
  // separator field claims the next number through ++index.
  std::int16_t index = 0;
  for (auto it = params.begin(); it != params.end(); ++it) {
    const Text entry = it->value->GetFormated(index);
    // An empty entry means that no field was written, so it gets neither a comma before it nor a
    // separator field after it.
    if (entry.empty()) continue;
    if (!entries.empty()) entries += InlineFormat::kFieldSeparator;
    entries += entry;
    const auto next = std::next(it);
    const bool isLast = next == params.end();
    if (InlineFormat::SeparatorFieldFollows(separator, it->value->Key(), isLast,
                                            isLast ? Text() : next->value->Key())) {
      entries += InlineFormat::kFieldSeparator;
      entries += InlineFormat::SeparatorFieldEntry(++index, separator);
    }
  }
  const auto layout = LayoutDisplayFields(params, separator);
  // The loop counts while writing and the layout counts without writing. If they disagreed, the
  // focus line would name the wrong field.
  EXPECT_EQ(index, layout.lastField);
  const Text description = Text(InlineFormat::kFormStart) + entries + Text(InlineFormat::kFieldSeparator) +
                           InlineFormat::DefaultFocusLine(DefaultFocusField(params, layout, 1)) +
                           Text(InlineFormat::kFormEnd);
  EXPECT_EQ(U8(description),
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
            "}");
}

}  // namespace
