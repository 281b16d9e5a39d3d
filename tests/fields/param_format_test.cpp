/*
 * Checks the InlineFormat helpers one at a time: which keys and styles are recognised, where
 * separators go and how the pieces of a form description are spelled. Apart from the last test,
 * each walks a table of inputs and expected results, and nothing is carried over from one row to
 * the next.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "OrvaForm/InlineFormFormat.h"

using namespace OrvaForm;
using namespace OrvaForm::InlineFormat;

namespace {

std::string U8(TextView text) { return ToUtf8(text); }
// Gives an absent text a visible mark, so that it cannot be mistaken for a text that is present
// but empty.
std::string Opt(const std::optional<Text>& text) { return text ? ToUtf8(*text) : "<none>"; }

// Keys match in either case but only as a whole: one trailing blank is enough to miss. %M is
// reserved without being special.
TEST(InlineFormat, ReservedAndSpecialKeys) {
  const struct {
    const char16_t* key;
    bool reserved;
    bool special;
  } cases[] = {
      {u"%V", true, true},          {u"%c", true, true},
      {u"%M", true, false},         {u"%pre_style", true, true},
      {u"%FUNC_STYLE", true, true}, {u"%POST_STYLE", true, true},
      {u"V", false, false},         {u"%P", false, false},
      {u"", false, false},          {u"%POST_STYLE ", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.key));
    EXPECT_EQ(IsReservedKey(c.key), c.reserved);
    EXPECT_EQ(IsSpecialKey(c.key), c.special);
  }
}

// The next key matters only to the program line: before %post_style it drops the separator that
// the display line keeps. A preceding %V, %C or %PRE_STYLE suppresses it in both, %M does not.
TEST(InlineFormat, SeparatorRules) {
  const struct {
    const char16_t* key;
    bool isLast;
    const char16_t* next;
    bool programLine;
    bool displayLine;
  } cases[] = {
      {u"A", false, u"B", true, true},
      {u"A", true, u"", false, false},
      {u"A", false, u"%post_style", false, true},
      {u"%M", false, u"B", true, true},
      {u"%V", false, u"A", false, false},
      {u"%C", false, u"A", false, false},
      {u"%PRE_STYLE", false, u"A", false, false},
      {u"A", false, u"%FUNC_STYLE", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.key) + " before " + U8(c.next));
    EXPECT_EQ(SeparatorFollows(c.key, c.isLast, c.next), c.programLine);
    EXPECT_EQ(DisplaySeparatorFollows(c.key, c.isLast), c.displayLine);
    EXPECT_EQ(SeparatorFieldFollows(u",", c.key, c.isLast, c.next), c.programLine);
    EXPECT_FALSE(SeparatorFieldFollows(u"", c.key, c.isLast, c.next)) << "no separator, no separator field";
  }
}

// The unknown styles 7 and -1 give the same empty layout as the normal style, so only IsKnownStyle
// tells them apart.
TEST(InlineFormat, StyleLayouts) {
  const struct {
    std::int32_t style;
    bool changes;
    const char* pre;
    const char* func;
    const char* post;
  } cases[] = {
      {CILF_STYLE_NORMAL, false, "<none>", "<none>", "<none>"},
      {CILF_STYLE_LIKE_UP, true, "(", "<none>", ")"},
      {CILF_STYLE_LIKE_DESCRIBED_UP, true, "(", "<none>", ")"},
      {CILF_STYLE_LIKE_ASSIGN, true, "=", "<none>", "<none>"},
      {CILF_STYLE_LIKE_ASSIGN_AGG, true, "=", "{", "}"},
      {CILF_STYLE_LIKE_FUNCT, true, "=", "(", ")"},
      {CILF_STYLE_LIKE_DESCRIBED_FUNCT, true, "=", "(", ")"},
      {7, false, "<none>", "<none>", "<none>"},
      {-1, false, "<none>", "<none>", "<none>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    const auto layout = StyleLayoutOf(c.style);
    EXPECT_EQ(layout.changesStyleParams, c.changes);
    EXPECT_EQ(Opt(layout.pre), c.pre);
    EXPECT_EQ(Opt(layout.func), c.func);
    EXPECT_EQ(Opt(layout.post), c.post);
    EXPECT_EQ(IsKnownStyle(c.style), c.style >= 0 && c.style <= 6);
  }
}

// The name is the text before the first equals sign, without outer blanks: A=B= gives A, and =X
// gives nothing.
TEST(InlineFormat, AggregateEntryNames) {
  const struct {
    const char16_t* shortName;
    const char* name;
  } cases[] = {{u"X=", "X"}, {u"=X", ""}, {u"X", "X"}, {u" Speed = ", "Speed"}, {u"", ""}, {u"A=B=", "A"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.shortName));
    EXPECT_EQ(U8(AggregateEntryName(c.shortName)), c.name);
  }
}

// The pieces fit together: FieldEntryStart opens a brace that the text from FieldAttributes
// closes. A separator field adds a blank after the separator and carries no attributes.
// ParamFieldCount starts at 1 for the value and reaches 3 when both other parts are present.
TEST(InlineFormat, DescriptionPieces) {
  EXPECT_EQ(U8(kFormStart), "{INLINEFORM: \r");
  EXPECT_EQ(U8(kFormEnd), "\r}");
  EXPECT_EQ(U8(FieldEntryStart(12)), "FIELD[12] {VALUE ");
  EXPECT_EQ(U8(StaticFieldEntry(1, u"SETVAL", true)), "FIELD[1] {VALUE {STATIC: VALUE[] \"SETVAL\"},ENABLE TRUE}");
  EXPECT_EQ(U8(StaticFieldEntry(2, u" ", false)), "FIELD[2] {VALUE {STATIC: VALUE[] \" \"},ENABLE FALSE}");
  EXPECT_EQ(U8(SeparatorFieldEntry(7, u",")), "FIELD[7] {VALUE {STATIC: VALUE[] \", \"}}");
  EXPECT_EQ(U8(DefaultFocusLine(5)), "DEFFIELD  5");
  EXPECT_EQ(U8(DefaultFocusLine(0)), "DEFFIELD  0");
  EXPECT_EQ(U8(FieldAttributes(u"", true, false)), ",ENABLE TRUE,ASCII FALSE}");
  EXPECT_EQ(U8(FieldAttributes(u"K", false, true)), ",SHORTCUT[] \"K\",ENABLE FALSE,ASCII TRUE}");
  EXPECT_EQ(U8(Quoted(u"a\"b")), "\"a\"b\"") << "quoted texts are not escaped";
  EXPECT_EQ(U8(MessagePrefix(u"abc")), "PARAM ABC");
  EXPECT_EQ(ParamFieldCount(true, true), 3);
  EXPECT_EQ(ParamFieldCount(false, false), 1);
}

}  // namespace
