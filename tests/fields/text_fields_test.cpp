// The free-text, name and static fields: value checks, type clauses,
// description clauses and the proposal of the next value.
#include <gtest/gtest.h>

#include "OrvaForm/CFreeField.h"
#include "OrvaForm/CNameField.h"
#include "OrvaForm/CStaticField.h"
#include "OrvaForm/CTools.h"
#include "OrvaForm/InlineFormFormat.h"
#include "field_fixture.h"

using namespace OrvaForm;
using namespace OrvaForm::testing_fields;

namespace {

// Exercises each field on its own, without a form around it: a test creates the field, feeds it
// through its setters or a type clause, and reads back the value and the written clause. The base
// fixture supplies the parent parameter, host, queue and title that InitByAggregat takes, and
// Shown() is expected to stay empty after a good clause. The host also records: tests fill its
// declared names and then compare the names it was asked for. State carries over between the steps
// of one test, so many expectations depend on the calls before them.
class TextFieldTest : public FieldTest {};

TEST_F(TextFieldTest, FreeFieldFallsBackToItsDefaultOnAnInvalidComment) {
  auto f = Create<CFreeField>();
  EXPECT_EQ(f->SetValue(u"ok"), u"");
  // SetValue returns the value held before the call, here "ok", even when the new text is refused
  // and the default " " takes its place.
  EXPECT_EQ(f->SetValue(u"a\u00a7b"), u"ok");
  EXPECT_EQ(f->Value(), u" ");
  // lower-case umlauts are refused as well
  f->SetDisplay(u"\u00e4");
  EXPECT_EQ(f->GetDisplay(), u" ");

  // DEFAULT[] sets the value and also the later fallback: the refused text below ends on "abc", no
  // longer on " ".
  ASSERT_TRUE(f->InitByAggregat(u"{FREE: DEFAULT[] \"abc\"}", parent, host, queue, appTitle));
  EXPECT_EQ(f->Value(), u"abc");
  f->SetValue(u"x");
  EXPECT_EQ(f->SetValue(u"a\u00a7b"), u"x");
  EXPECT_EQ(f->Value(), u"abc");
}

TEST_F(TextFieldTest, FreeFieldClauseReadsDefaultAndFormat) {
  auto f = Create<CFreeField>();
  f->Value(u"old");
  f->Format(u"old format");
  // A clause without DEFAULT[] does not keep the old value: "old" gives way to an empty text,
  // while Default() still reads " ".
  ASSERT_TRUE(f->InitByAggregat(u"{FREE: FORMAT[] \"%s\"}", parent, host, queue, appTitle));
  EXPECT_EQ(f->Value(), u"");
  EXPECT_EQ(f->Default(), u" ");
  EXPECT_EQ(f->Format(), u"%s");
  // The last brace has no partner here because the form opens it, as in "FIELD[3] {VALUE "
  // followed by this text.
  EXPECT_EQ(f->GetFormated(), u"{FREE: VALUE[] \"\"},ENABLE TRUE,ASCII TRUE}");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(TextFieldTest, FreeFieldSetNextValueCountsUpWithoutLengthLimit) {
  // An empty start counts on from the field's value; a given start replaces it, so "LINE9" with
  // start "A9" gives "A10". A start without digits is taken unchanged.
  struct Case {
    Text value;
    Variant start;
    Text expected;
  } cases[] = {
      {u"LINE9", Variant(), u"LINE10"},
      {u"LINE9", Variant(u"A9"), u"A10"},
      {u"X", Variant(u"NODIGITS"), u"NODIGITS"},
      {u"AAAAAAAAAAAAAAAAAAAAAAAA99", Variant(), u"AAAAAAAAAAAAAAAAAAAAAAAA100"},
      {u"P9", Variant(u"\u00a79"), u" "},  // the result goes through SetValue
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.value));
    auto f = Create<CFreeField>();
    f->Value(c.value);
    f->SetNextValue(c.start, Variant(false));
    EXPECT_EQ(ToUtf8(f->Value()), ToUtf8(c.expected));
  }
}

TEST_F(TextFieldTest, NameFieldTrimsAndFallsBackToItsDefault) {
  auto f = Create<CNameField>();
  f->Value(u"  P1 ");
  EXPECT_EQ(f->Value(), u"P1");
  // A name may not begin with a digit, so "1P" is refused and "DEFAULT" takes its place; the
  // return value is still the old name.
  EXPECT_EQ(f->SetValue(u"1P"), u"P1");
  EXPECT_EQ(f->Value(), u"DEFAULT");
  EXPECT_EQ(f->SetDisplay(u" P2 "), u"DEFAULT");
  EXPECT_EQ(f->GetDisplay(), u"P2");
}

TEST_F(TextFieldTest, NameFieldSetValueOnBlankTextFailsAndKeepsTheName) {
  auto f = Create<CNameField>();
  f->Value(u"P1");
  // Blank text is handled differently from an invalid name: it throws instead of falling back to
  // the default, and the old name survives.
  EXPECT_THROW(f->SetValue(u""), Error);
  EXPECT_THROW(f->SetValue(u"   "), Error);
  EXPECT_EQ(f->Value(), u"P1");
}

TEST_F(TextFieldTest, NameFieldClauseSetsPrefixDefaultAndValue) {
  auto f = Create<CNameField>();
  ASSERT_TRUE(
      f->InitByAggregat(u"{NAME: FORMAT[] \"%s\", PREFIX[] \"X_\", DEFAULT[] \"P7\"}", parent, host, queue, appTitle));
  EXPECT_EQ(f->Prefix(), u"X_");
  EXPECT_EQ(f->Default(), u"P7");
  EXPECT_EQ(f->Format(), u"%s");
  EXPECT_EQ(f->GetValue(), u"P7");
  // the prefix never enters the type clause
  EXPECT_EQ(f->GetFormated(), u"{NAME: VALUE[] \"P7\"},ENABLE TRUE,ASCII TRUE}");
  // "9" is refused and replaced by the default from the clause, which is again "P7".
  EXPECT_EQ(f->SetValue(u"9"), u"P7");
  EXPECT_EQ(f->Value(), u"P7");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(TextFieldTest, NameFieldSetNextValueAsksTheHostUntilANameIsFree) {
  auto f = Create<CNameField>();
  f->Value(u"P1");
  // Counting starts after the current name, so "P1" itself is not asked about. "P2" and "P3" are
  // taken, and "P4" ends the search.
  host->declared = {u"P2", u"P3"};
  f->SetNextValue(host);
  EXPECT_EQ(f->Value(), u"P4");
  EXPECT_EQ(host->asked, (std::vector<Text>{u"P2", u"P3", u"P4"}));

  host->asked.clear();
  f->Value(u"P1");
  // With false as the last argument the first increment is taken unasked, although the host still
  // declares "P2".
  f->SetNextValue(host, Variant(), Variant(false));
  EXPECT_EQ(f->Value(), u"P2");
  EXPECT_TRUE(host->asked.empty());

  host->asked.clear();
  f->Prefix(u"G_");
  // The prefix is joined on for the question and left out of the stored name: the host is asked
  // for "G_P3", which is not declared, and the field gets "P3".
  f->SetNextValue(host, Variant(u"P2"), Variant(true));
  EXPECT_EQ(f->Value(), u"P3");
  EXPECT_EQ(host->asked, (std::vector<Text>{u"G_P3"}));
}

TEST_F(TextFieldTest, NameFieldSetNextValueEndsOnTextsThatCannotCountUp) {
  auto f = Create<CNameField>();
  // Without digits the next name equals the current one. The host declares it, so a search that
  // waited for a free name would never end.
  host->declared = {u"ABC"};
  f->Value(u"ABC");
  f->SetNextValue(host);
  EXPECT_EQ(f->Value(), u"ABC");

  // prefix and name longer than 23 characters: taken without asking
  host->asked.clear();
  f->Prefix(u"PREFIX_");
  f->Value(u"NAME_WITH_SEVENTEEN1");
  f->SetNextValue(host);
  EXPECT_EQ(f->Value(), u"NAME_WITH_SEVENTEEN2");
  EXPECT_TRUE(host->asked.empty());

  // an increment past 24 characters is undone; the search still ends
  host->asked.clear();
  f->Prefix(u"");
  // "A" and 23 nines make 24 characters; counting up would give "A1" and 23 zeros, which is 25.
  const Text longName = u"A" + Text(23, u'9');
  host->declared.insert(longName);
  f->SetNextValue(host, Variant(longName));
  EXPECT_EQ(f->Value(), longName);
  EXPECT_TRUE(host->asked.empty());
}

TEST_F(TextFieldTest, NameFieldSetNextValueGivesUpWhenTheHostKnowsEveryName) {
  auto f = Create<CNameField>();
  f->Value(u"P1");
  // The search is bounded: from "P1" it asks for "P2" to "P32768", which is 32767 names, and then
  // throws Overflow.
  host->everyNameExists = true;
  try {
    f->SetNextValue(host);
    FAIL() << "expected the search to give up";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Overflow);
  }
  EXPECT_EQ(host->asked.size(), 32767u);
  EXPECT_EQ(host->asked.back(), u"P32768");
  EXPECT_EQ(f->Value(), u"P1");  // nothing set
}

TEST_F(TextFieldTest, NameFieldSetNextValuePassesHostFailuresAndSetsNothing) {
  auto f = Create<CNameField>();
  f->Value(u"P1");
  // The name is stored after the search has succeeded, so a failing host, like a missing one,
  // leaves "P1" in place.
  host->fail = true;
  EXPECT_THROW(f->SetNextValue(host), Error);
  EXPECT_EQ(f->Value(), u"P1");
  EXPECT_THROW(f->SetNextValue(nullptr), Error);
  EXPECT_EQ(f->Value(), u"P1");
}

TEST_F(TextFieldTest, StaticFieldTakesAnyTextAndWritesNeitherShortCutNorAscii) {
  auto f = Create<CStaticField>();
  // The same character that the free field refuses is taken here.
  EXPECT_EQ(f->SetValue(u"a\u00a7,b"), u"");
  EXPECT_EQ(f->GetValue(), u"a\u00a7,b");
  // Both attributes are set on the parent before the clause is read, to show that the static field
  // follows its enable state but ignores its shortcut.
  parent->ShortCut(u"F2");
  parent->Enabled(false);
  ASSERT_TRUE(f->InitByAggregat(u"{STATIC: DEFAULT[] \"mm\"}", parent, host, queue, appTitle));
  EXPECT_EQ(f->Value(), u"mm");
  EXPECT_EQ(f->ShortCut(), u"");
  EXPECT_EQ(f->CField_ShortCut(), u"");
  EXPECT_EQ(f->GetFormated(), u"{STATIC: VALUE[] \"mm\"},ENABLE FALSE}");
  // A static field drops the format without an error.
  f->Format(u"%s");
  EXPECT_EQ(f->Format(), u"");
  EXPECT_TRUE(Shown().empty());
}

TEST_F(TextFieldTest, TextFieldsTakeTheirAttributesFromTheParent) {
  parent->ShortCut(u"N");
  parent->EnableASCII(false);
  auto free = Create<CFreeField>();
  auto name = Create<CNameField>();
  // The attributes are looked up in the parent on each writing and not copied: after the reset
  // below, the shortcut is gone and ASCII is TRUE again.
  free->Parent(parent);
  name->Parent(parent);
  free->Value(u"x");
  name->Value(u"P1");
  EXPECT_EQ(free->GetFormated(), u"{FREE: VALUE[] \"x\"},SHORTCUT[] \"N\",ENABLE TRUE,ASCII FALSE}");
  EXPECT_EQ(name->GetFormated(), u"{NAME: VALUE[] \"P1\"},SHORTCUT[] \"N\",ENABLE TRUE,ASCII FALSE}");
  // The link does not own the parameter: once it is gone the field is on its own.
  parent.reset();
  EXPECT_EQ(free->GetFormated(), u"{FREE: VALUE[] \"x\"},ENABLE TRUE,ASCII TRUE}");
  EXPECT_TRUE(name->CField_Enable());
}

}  // namespace

// A value is written between quotes without escaping, and every text the
// form writes is one line: a text field refuses a quote or a control
// character, whatever the name or comment check says, and keeps its value.
TEST_F(TextFieldTest, TextFieldsRefuseQuotesAndLineBreaksAndKeepTheirValue) {
  const struct {
    Text value;
    bool nameOnly;  // refused by a name field, taken as a free or static text
  } cases[] = {
      {u"P2\rEND", false}, {u"P2\nDEF X()", false}, {u"X\"Q", false},     {u"A\tB", false},
      {u"P\u0001", false}, {u"P\u0085", false},     {u"P\u2028Q", false}, {u"P2;x", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.value));
    auto name = Create<CNameField>();
    name->Value(u"P1");
    // Unlike "1P", which is replaced by the default, these texts leave the old name standing, so
    // the result is "P1" and not "DEFAULT".
    EXPECT_EQ(name->SetValue(c.value), u"P1");
    EXPECT_EQ(name->GetValue(), u"P1");
    auto free = Create<CFreeField>();
    free->Value(u"old");
    auto fixed = Create<CStaticField>();
    fixed->Value(u"old");
    free->SetValue(c.value);
    fixed->SetValue(c.value);
    const Text expected = c.nameOnly ? c.value : Text(u"old");
    EXPECT_EQ(free->GetValue(), expected);
    EXPECT_EQ(fixed->GetValue(), expected);
    // The second argument selects the stricter rule for names: ";" in "P2;x" is reported with true
    // and passes with false, while the other cases are reported either way.
    EXPECT_EQ(InlineFormat::UnwritableCharacter(c.value, true).has_value(), true);
    EXPECT_EQ(InlineFormat::UnwritableCharacter(c.value, false).has_value(), !c.nameOnly);
  }
  // The name check itself keeps its answer for such names.
  EXPECT_TRUE(SharedTools()->IsValidMOXName(u"P2;x"));
  EXPECT_TRUE(SharedTools()->IsValidMOXName(u"X\"Q"));
}
