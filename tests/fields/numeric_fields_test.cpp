// The number and real fields: limits, value conversion, type clauses and
// reading their description clauses.
#include <gtest/gtest.h>

#include "OrvaForm/CFloatField.h"
#include "OrvaForm/CNumberField.h"
#include "field_fixture.h"

using namespace OrvaForm;
using namespace OrvaForm::testing_fields;

namespace {

// The limit works at two moments. Writing 50 under Max 10 stores 10 for good, while a Max set
// after the write only hides the stored 50, which shows again once Max is 100.
TEST(NumberFieldLimits, ValueIsLimitedOnWriteAndAgainOnEveryRead) {
  auto f = Create<CNumberField>();
  f->Max(10);
  f->Value(50);
  EXPECT_EQ(f->Value(), 10);
  f->Min(0);
  f->Value(-3);
  EXPECT_EQ(f->Value(), 0);

  auto g = Create<CNumberField>();
  g->Value(50);
  g->Max(10);
  EXPECT_EQ(g->Value(), 10);
  EXPECT_EQ(g->GetValue(), u"10");
  g->Max(100);
  EXPECT_EQ(g->Value(), 50);
}

TEST(NumericFieldLimits, MinAndMaxNeverCross) {
  auto n = Create<CNumberField>();
  n->Max(10);
  // A limit that would cross the other one is set equal to it: Min 20 under Max 10 becomes 10, and
  // Max 5 over Min 10 becomes 10.
  n->Min(20);
  EXPECT_EQ(n->Min(), 10);
  auto m = Create<CNumberField>();
  m->Min(10);
  m->Max(5);
  EXPECT_EQ(m->Max(), 10);

  auto f = Create<CFloatField>();
  f->Max(10.0);
  f->Min(20.0);
  EXPECT_EQ(f->Min(), 10.0);
  auto g = Create<CFloatField>();
  g->Min(10.0);
  g->Max(5.0);
  EXPECT_EQ(g->Max(), 10.0);
  // Min and Max are both 10 by now, so whatever is written reads as 10.
  g->Value(-1.0);
  EXPECT_EQ(g->Value(), 10.0);
}

TEST(NumericFieldProperties, StepAndFormatIgnoreWhatTheyCannotTake) {
  auto n = Create<CNumberField>();
  n->Step(0);
  // Zero and negative steps are dropped without an error, and the step stays unset. An empty
  // format is dropped in the same way and keeps the earlier one.
  n->Step(-1);
  EXPECT_FALSE(n->StepSet());
  EXPECT_EQ(n->GetFormated().find(u", STEP "), Text::npos);
  n->Format(u"%d");
  n->Format(u"");
  EXPECT_EQ(n->Format(), u"%d");
  EXPECT_EQ(n->CField_Format(), u"%d");

  auto f = Create<CFloatField>();
  f->Step(0.0);
  f->Step(-0.5);
  EXPECT_FALSE(f->StepSet());
  f->Step(0.25);
  EXPECT_EQ(f->Step(), 0.25);
  f->Format(u"%.1f");
  f->Format(u"");
  EXPECT_EQ(f->Format(), u"%.1f");
}

TEST(NumberFieldValue, SetValueReturnsTheOldCodeValueAndTakesOnlyNumbers) {
  auto f = Create<CNumberField>();
  f->Value(7);
  EXPECT_EQ(f->SetValue(u"abc"), u"7");
  EXPECT_EQ(f->Value(), 7);
  f->Max(10);
  // The result is the value before the call, 7, while the new 12 is limited to 10. A text without
  // a number, like "abc" above, changes nothing.
  EXPECT_EQ(f->SetValue(u"12"), u"7");
  EXPECT_EQ(f->Value(), 10);
  // The number is picked out of the text around it, sign included: "x-4y" gives -4. No Min is set,
  // so it stands.
  EXPECT_EQ(f->SetDisplay(u"x-4y"), u"10");
  EXPECT_EQ(f->GetDisplay(), u"-4");
  EXPECT_EQ(f->CField_SetValue(u"3"), u"-4");
  EXPECT_EQ(f->CField_GetValue(), u"3");
}

TEST(FloatFieldValue, CodeValueUsesAPointAndSetValueTakesOnlyNumbers) {
  auto f = Create<CFloatField>();
  EXPECT_EQ(f->SetValue(u"2.25"), u"0");
  EXPECT_EQ(f->GetValue(), u"2.25");
  EXPECT_EQ(f->SetValue(u"xyz"), u"2.25");
  EXPECT_EQ(f->Value(), 2.25);
  f->Value(1.5e20);
  EXPECT_EQ(f->GetDisplay(), u"1.5E+20");
  // The new Max already limits the stored 1.5E+20, so the old value returned by the next call is
  // "1".
  f->Max(1.0);
  EXPECT_EQ(f->SetDisplay(u"0.5"), u"1");
  EXPECT_EQ(f->Value(), 0.5);
}

class NumericClauseTest : public FieldTest {};

// The order of the parts is fixed and does not follow the setter calls. Parts that were not set
// are left out, as MAX is for the real field.
TEST_F(NumericClauseTest, TypeClausesFollowTheirFixedLayout) {
  auto n = Create<CNumberField>();
  n->Value(5);
  n->Min(0);
  n->Max(10);
  n->Step(1);
  n->Format(u"%d");  // the number field never writes its format
  EXPECT_EQ(n->GetFormated(), u"{NUMBER: VALUE 5, MIN 0, MAX 10, STEP 1,LIMIT TRUE},ENABLE TRUE,ASCII TRUE}");
  n->Parent(parent);
  EXPECT_EQ(n->GetFormated(), u"{NUMBER: VALUE 5, MIN 0, MAX 10, STEP 1,LIMIT TRUE},ENABLE TRUE,ASCII TRUE}");

  auto f = Create<CFloatField>();
  f->Value(1.5);
  f->Min(-0.5);
  f->Step(0.1);
  f->Format(u"%.1f");
  f->AutoLimit(false);
  f->Parent(parent);
  // The parent changes after the field was attached, and the clause still shows it: these
  // attributes are asked of the parent when needed, not copied.
  parent->ShortCut(u"F1");
  parent->Enabled(false);
  parent->EnableASCII(false);
  EXPECT_EQ(f->GetFormated(),
            u"{FLOAT: VALUE 1.5, MIN -0.5, STEP 0.1, FORMAT[] \"%.1f\",LIMIT FALSE},SHORTCUT[] \"F1\","
            u"ENABLE FALSE,ASCII FALSE}");
  EXPECT_EQ(f->CField_ShortCut(), u"F1");
  EXPECT_FALSE(f->CField_Enable());
  EXPECT_FALSE(f->CField_EnableASCII());
}

TEST_F(NumericClauseTest, NumberClauseTakesEveryProperty) {
  auto f = Create<CNumberField>();
  ASSERT_TRUE(f->InitByAggregat(u"{NUMBER: MIN 0, MAX 10, AUTOLIMIT FALSE, STEP 2, FORMAT[] \"%d\", DEFAULT 5}", parent,
                                host, queue, appTitle));
  EXPECT_EQ(f->Min(), 0);
  EXPECT_EQ(f->Max(), 10);
  EXPECT_FALSE(f->AutoLimit());
  EXPECT_EQ(f->Step(), 2);
  EXPECT_EQ(f->Format(), u"%d");
  EXPECT_EQ(f->Value(), 5);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(NumericClauseTest, FirstProblemEndsTheReadingAndKeepsWhatWasReadBefore) {
  auto f = Create<CNumberField>();
  // The point in DEFAULT 2.5 is refused and named as the second parameter of the message. The
  // value then reads 1, not 0, because the initial 0 is limited by MIN 1, even with AUTOLIMIT
  // false.
  EXPECT_FALSE(f->InitByAggregat(u"{NUMBER: MIN 1, MAX 9, AUTOLIMIT false, STEP 2, FORMAT[] \"%d\", DEFAULT 2.5}",
                                 parent, host, queue, appTitle));
  EXPECT_EQ(f->Min(), 1);
  EXPECT_EQ(f->Max(), 9);
  EXPECT_FALSE(f->AutoLimit());
  EXPECT_EQ(f->Step(), 2);
  EXPECT_EQ(f->Format(), u"%d");
  EXPECT_EQ(f->Value(), 1);
  ASSERT_EQ(Shown().size(), 1u);
  EXPECT_EQ(Shown()[0].params, u"PARAM SPEED={VALUE {NUMBER: DEFAULT ??? }}|.");
}

// Reading clears the field first. Whatever the clause does not name goes back to its initial
// state, including the value and AUTOLIMIT, which is on.
TEST_F(NumericClauseTest, ReadingStartsFromTheInitialState) {
  auto f = Create<CNumberField>();
  f->Min(3);
  f->Step(4);
  f->Format(u"x");
  f->AutoLimit(false);
  f->Value(8);
  ASSERT_TRUE(f->InitByAggregat(u"{NUMBER: MAX 100}", parent, host, queue, appTitle));
  EXPECT_FALSE(f->MinSet());
  EXPECT_FALSE(f->StepSet());
  EXPECT_FALSE(f->FormatSet());
  EXPECT_TRUE(f->AutoLimit());
  EXPECT_EQ(f->Value(), 0);
  EXPECT_EQ(f->GetFormated(), u"{NUMBER: VALUE 0, MAX 100,LIMIT TRUE},ENABLE TRUE,ASCII TRUE}");

  auto g = Create<CFloatField>();
  g->Max(1.0);
  g->Value(0.5);
  // The real field is read under the word REAL but writes itself as FLOAT, so its own output is
  // not worded like the clauses it reads here.
  ASSERT_TRUE(g->InitByAggregat(u"{REAL: STEP 1}", parent, host, queue, appTitle));
  EXPECT_FALSE(g->MaxSet());
  EXPECT_EQ(g->Value(), 0.0);
}

// Both fields read 5 at first. Lowering Min to 0 tells them apart: the number field stored the
// limited 5, while the real field kept the raw 1 and shows it again.
TEST_F(NumericClauseTest, DefaultIsLimitedByTheNumberClauseButStoredRawByTheRealClause) {
  auto n = Create<CNumberField>();
  ASSERT_TRUE(n->InitByAggregat(u"{NUMBER: MIN 5, DEFAULT 1}", parent, host, queue, appTitle));
  EXPECT_EQ(n->Value(), 5);
  n->Min(0);
  EXPECT_EQ(n->Value(), 5);

  auto f = Create<CFloatField>();
  ASSERT_TRUE(f->InitByAggregat(u"{REAL: MIN 5, DEFAULT 1}", parent, host, queue, appTitle));
  EXPECT_EQ(f->Value(), 5.0);
  f->Min(0.0);
  EXPECT_EQ(f->Value(), 1.0);
}

TEST_F(NumericClauseTest, RealClauseReadsPointsExponentsAndLeadingNumbers) {
  auto f = Create<CFloatField>();
  // The leading number is taken and the rest ignored, so "2.5mm" gives 2.5. A missing zero before
  // the point and an exponent are fine too: .25 and 1E1.
  ASSERT_TRUE(
      f->InitByAggregat(u"{REAL: DEFAULT 2.5mm, MIN -1.5, MAX 1E1, STEP .25, AUTOLIMIT False, FORMAT[] \"%.2f\"}",
                        parent, host, queue, appTitle));
  EXPECT_EQ(f->Value(), 2.5);
  EXPECT_EQ(f->Min(), -1.5);
  EXPECT_EQ(f->Max(), 10.0);
  EXPECT_EQ(f->Step(), 0.25);
  EXPECT_FALSE(f->AutoLimit());
  EXPECT_EQ(f->Format(), u"%.2f");

  // DEFAULT has no numeric test: a text without a leading number gives 0.
  ASSERT_TRUE(f->InitByAggregat(u"{REAL: DEFAULT abc}", parent, host, queue, appTitle));
  EXPECT_EQ(f->Value(), 0.0);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(NumericClauseTest, AutoLimitWordsInAnyCase) {
  struct Case {
    Text clause;
    bool expected;
  } cases[] = {
      {u"{NUMBER: MIN 1}", true},
      {u"{NUMBER: AUTOLIMIT false}", false},
      {u"{NUMBER: AUTOLIMIT FaLsE}", false},
      {u"{NUMBER: AUTOLIMIT true}", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.clause));
    auto n = Create<CNumberField>();
    ASSERT_TRUE(n->InitByAggregat(c.clause, parent, host, queue, appTitle));
    EXPECT_EQ(n->AutoLimit(), c.expected);
    Text real = c.clause;
    // Replaces the six letters of NUMBER after the opening brace, so the same cases serve the real
    // field.
    real.replace(1, 6, u"REAL");
    auto f = Create<CFloatField>();
    ASSERT_TRUE(f->InitByAggregat(real, parent, host, queue, appTitle));
    EXPECT_EQ(f->AutoLimit(), c.expected);
  }
}

// Without quotes the format is skipped, not refused: the read succeeds, the format stays unset and
// no message is sent.
TEST_F(NumericClauseTest, UnquotedFormatCountsAsAbsent) {
  auto n = Create<CNumberField>();
  EXPECT_TRUE(n->InitByAggregat(u"{NUMBER: FORMAT[] %d}", parent, host, queue, appTitle));
  EXPECT_FALSE(n->FormatSet());
  auto f = Create<CFloatField>();
  EXPECT_TRUE(f->CField_InitByAggregat(u"{REAL: FORMAT[] %f}", parent, host, queue, appTitle));
  EXPECT_FALSE(f->FormatSet());
  EXPECT_TRUE(Shown().empty());
}

// An exponent is accepted even when the result is not whole: 25E-1 is 2.5 and becomes 2. Only a
// written point is refused, as the DEFAULT 2.5 case shows. The largest 32-bit number still fits.
TEST_F(NumericClauseTest, WholeNumbersAcceptSignsBlanksAndExponents) {
  struct Case {
    Text clause;
    std::int32_t max;
  } cases[] = {
      {u"{NUMBER: MAX -12}", -12}, {u"{NUMBER: MAX +7}", 7}, {u"{NUMBER: MAX 2147483647}", 2147483647},
      {u"{NUMBER: MAX 25E-1}", 2},  // rounded to the nearest, halves to even
      {u"{NUMBER: MAX 1D2}", 100},  // the platform's other exponent letter
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.clause));
    auto n = Create<CNumberField>();
    ASSERT_TRUE(n->CField_InitByAggregat(c.clause, parent, host, queue, appTitle));
    EXPECT_EQ(n->Max(), c.max);
  }
}

TEST_F(NumericClauseTest, FieldWithoutParentIsEnabledWithoutShortCut) {
  auto f = Create<CFloatField>();
  // A null parent is allowed: the field then counts as enabled for both flags, and no SHORTCUT
  // part is written.
  ASSERT_TRUE(f->InitByAggregat(u"{REAL: DEFAULT 1}", nullptr, host, queue, appTitle));
  EXPECT_EQ(f->GetFormated(), u"{FLOAT: VALUE 1,LIMIT TRUE},ENABLE TRUE,ASCII TRUE}");
}

}  // namespace
