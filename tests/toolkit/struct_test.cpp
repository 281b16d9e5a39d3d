/*
 * Feeds brace texts to CStruct and compares what comes back: type name, components in order,
 * rewritten text and error codes. Init comes first in nearly every case, because the other calls
 * work on the content it leaves behind. A false result from Init does not mean an empty object, so
 * content is checked next to the flag. Values are compared either singly through ShowVar, which
 * unquotes char arrays, or as a whole through GetAggregat, which keeps the quotes.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "OrvaForm/CStruct.h"
#include "OrvaForm/Error.h"

using namespace OrvaForm;

namespace {

using Components = std::vector<std::pair<Text, Text>>;

std::string Utf8(TextView t) { return ToUtf8(t); }

// Values are fetched through ShowVar, so a quoted value under a name ending in "[]" appears here
// without its quotes. The result flag is ignored on purpose: ShowVar answers false for an unquoted
// char array and still hands out its text.
Components ComponentsOf(const CStruct& s) {
  Components out;
  for (const auto& [key, name] : s.Items()) {
    Text value;
    s.ShowVar(name, value);
    out.emplace_back(name, value);
  }
  return out;
}

// The start text survives only when GetType leaves its argument alone, which tells "no type" apart
// from a type that was written.
Text TypeOf(const CStruct& s) {
  Text type = u"<none>";
  s.GetType(type);
  return type;
}

TEST(CStructInit, ReadsTypeAndComponents) {
  const struct {
    Text text;
    bool ok;
    Text type;  // "<none>" when there is no type
    Components components;
  } cases[] = {
      {u"{E6POS: X 1.5, Y 2}", true, u"E6POS", {{u"X", u"1.5"}, {u"Y", u"2"}}},
      {u"  {X 1,Y   2 }  ", true, u"<none>", {{u"X", u"1"}, {u"Y", u"2"}}},
      {u"{E6POS:}", true, u"E6POS", {}},
      {u"{ E6POS :X 1}", true, u"E6POS", {{u"X", u"1"}}},
      // Every outer pair of braces goes, and blanks are trimmed once after.
      {u"{{A 1}}", true, u"<none>", {{u"A", u"1"}}},
      // Nested aggregates and quoted texts keep their commas and colons.
      {u"{S {A 1, B 2}, T \"x, y\", U 3}", true, u"<none>", {{u"S", u"{A 1, B 2}"}, {u"T", u"\"x, y\""}, {u"U", u"3"}}},
      {u"{MOVEFRAMES: TOOL_INDEX 1, BASE_INDEX 2, IPO_MODE #ARM_TOOL}",
       true,
       u"MOVEFRAMES",
       {{u"TOOL_INDEX", u"1"}, {u"BASE_INDEX", u"2"}, {u"IPO_MODE", u"#ARM_TOOL"}}},
      {u"{T: A \"p:q\"}", true, u"T", {{u"A", u"\"p:q\""}}},
      // A ":" after a quote, comma or bracket is no type separator.
      {u"{\"a\":b c}", true, u"<none>", {{u"\"a\":b", u"c"}}},
      {u"{A (1:2)}", true, u"<none>", {{u"A", u"(1:2)"}}},
      // Empty parts are skipped.
      {u"{A 1, , B 2}", true, u"<none>", {{u"A", u"1"}, {u"B", u"2"}}},
      {u"{A 1,}", true, u"<none>", {{u"A", u"1"}}},
      // A colon only in a later part is no type prefix.
      {u"{A 1, B 2:}", true, u"<none>", {{u"A", u"1"}, {u"B", u"2:"}}},
      // Failures; components read before the failure stay.
      {u"", false, u"<none>", {}},
      {u"{}", false, u"<none>", {}},
      {u"{ {} }", false, u"<none>", {}},
      {u"   ", false, u"<none>", {}},
      {u"X 1", false, u"<none>", {}},
      {u"{X 1", false, u"<none>", {}},
      {u"{X {1}", false, u"<none>", {}},
      {u"{A 1, B}", false, u"<none>", {{u"A", u"1"}}},
      {u"{A 1, X 2, X 3}", false, u"<none>", {{u"A", u"1"}, {u"X", u"2"}}},
      {u"{x 1, X 3}", false, u"<none>", {{u"x", u"1"}}},
      {u"{T: B, A 1}", false, u"T", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    CStruct s;
    EXPECT_EQ(s.Init(c.text), c.ok);
    // Type and components are checked for refused texts too. "{A 1, X 2, X 3}" fails at the second
    // X and keeps A and the first X; "{T: B, A 1}" has already stored the type T when B turns out
    // to have no value.
    EXPECT_EQ(TypeOf(s), c.type);
    EXPECT_EQ(ComponentsOf(s), c.components);
  }
}

TEST(CStructInit, ReplacesTheWholeContent) {
  CStruct s;
  ASSERT_TRUE(s.Init(u"{E6POS: X 1, Y 2}"));
  // The refused text still clears the object: E6POS, X and Y from the first Init must not shine
  // through.
  EXPECT_FALSE(s.Init(u"{}"));
  EXPECT_EQ(TypeOf(s), u"<none>");
  EXPECT_EQ(s.Items().Count(), 0);
  ASSERT_TRUE(s.Init(u"{Z 3}"));
  EXPECT_EQ(ComponentsOf(s), (Components{{u"Z", u"3"}}));
}

TEST(CStructGetAggregat, WritesTypeAndComponents) {
  CStruct s;
  ASSERT_TRUE(s.Init(u"{E6POS:  X 1.5 ,Y   2}"));
  EXPECT_EQ(s.GetAggregat(), u"{E6POS: X 1.5, Y 2}");
  EXPECT_EQ(s.GetAggregat(true), u"{E6POS: X 1.5, Y 2}");
  EXPECT_EQ(s.GetAggregat(false), u"{X 1.5, Y 2}");

  ASSERT_TRUE(s.Init(u"{E6POS:}"));
  EXPECT_EQ(s.GetAggregat(), u"{E6POS: }");
  // With the type left out and no components there is nothing to write, so the result is an empty
  // text and not "{}".
  EXPECT_EQ(s.GetAggregat(false), u"");

  CStruct empty;
  EXPECT_EQ(empty.GetAggregat(), u"");
}

TEST(CStructGetAggregat, RoundsNumbersOnlyWhenAsked) {
  CStruct s;
  ASSERT_TRUE(s.Init(u"{P: X 1.23456, Y \"1.23456\", Z 12.50, A 7, B -0.005, C #ARM_TOOL, D {X 1.234}}"));
  // Two decimals, halves away from zero: 1.23456 gives 1.23, 12.50 loses its trailing zero, -0.005
  // gives -0.01. Quoted texts, "#" values and nested aggregates pass unchanged, so the X inside D
  // keeps 1.234.
  EXPECT_EQ(s.GetAggregat(true, true), u"{P: X 1.23, Y \"1.23456\", Z 12.5, A 7, B -0.01, C #ARM_TOOL, D {X 1.234}}");
  EXPECT_EQ(s.GetAggregat(false, true), u"{X 1.23, Y \"1.23456\", Z 12.5, A 7, B -0.01, C #ARM_TOOL, D {X 1.234}}");
  // The stored values stay as read.
  EXPECT_EQ(s.GetAggregat(), u"{P: X 1.23456, Y \"1.23456\", Z 12.50, A 7, B -0.005, C #ARM_TOOL, D {X 1.234}}");

  // A number beyond the double range cannot be rounded; written as read it is fine.
  ASSERT_TRUE(s.Init(u"{X 9E999}"));
  // The try block is needed to check the error code. ADD_FAILURE, unlike FAIL, does not leave the
  // test, so the unrounded writing below is still checked.
  try {
    s.GetAggregat(true, true);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Overflow);
  }
  EXPECT_EQ(s.GetAggregat(), u"{X 9E999}");
}

TEST(CStructShowVar, LooksUpWithoutCaseAndUnquotesCharArrays) {
  CStruct s;
  ASSERT_TRUE(s.Init(u"{X 1.5, FORMAT[] \"%d mm\", PREFIX[] abc, Q[] \"\"}"));
  const struct {
    Text name;
    bool ok;
    Text value;
  } cases[] = {
      {u"x", true, u"1.5"},
      {u"X", true, u"1.5"},
      {u"format[]", true, u"%d mm"},
      {u"PREFIX[]", false, u"abc"},
      {u"Q[]", true, u""},
      {u"Y", false, u""},
      {u"", false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    // The old content shows that a missing name empties the value instead of leaving it.
    Text value = u"old";
    EXPECT_EQ(s.ShowVar(c.name, value), c.ok);
    EXPECT_EQ(value, c.value);
  }
}

TEST(CStructSetVar, ChangesExistingComponentsOnly) {
  // Unknown names are skipped without adding a component, the outer braces are optional, and a
  // type prefix in the set text replaces the stored type, as "{FRAME: X 0}" shows.
  const struct {
    Text set;
    Text expected;
  } cases[] = {
      {u"{Y 7}", u"{E6POS: X 1.5, Y 7, S[] \"a\"}"},
      {u"{y 7, x 8}", u"{E6POS: X 8, Y 7, S[] \"a\"}"},
      {u"{Q 1}", u"{E6POS: X 1.5, Y 2, S[] \"a\"}"},
      {u"", u"{E6POS: X 1.5, Y 2, S[] \"a\"}"},
      {u"{Y}", u"{E6POS: X 1.5, Y 2, S[] \"a\"}"},
      {u"Y 7", u"{E6POS: X 1.5, Y 7, S[] \"a\"}"},
      {u"{FRAME: X 0}", u"{FRAME: X 0, Y 2, S[] \"a\"}"},
      // The new value is the text after the first blank, as given.
      {u"{Y  7}", u"{E6POS: X 1.5, Y  7, S[] \"a\"}"},
      // Quoted values may hold ":" and ",".
      {u"{S[] \"p: q, r\"}", u"{E6POS: X 1.5, Y 2, S[] \"p: q, r\"}"},
      {u"{E6POS: S[] \"p:q\", Y 3}", u"{E6POS: X 1.5, Y 3, S[] \"p:q\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.set));
    CStruct s;
    ASSERT_TRUE(s.Init(u"{E6POS: X 1.5, Y 2, S[] \"a\"}"));
    // The result is false even in the rows where a value changes, so success can only be seen in
    // the written text.
    EXPECT_FALSE(s.SetVar(c.set));
    EXPECT_EQ(s.GetAggregat(), c.expected);
  }
}

// The stored abc has no quotes, and that blocks the change although the new value is quoted;
// compare S[] "a" in the table above, which is replaced.
TEST(CStructSetVar, CharArrayWithoutQuotesIsNotReplaced) {
  CStruct s;
  ASSERT_TRUE(s.Init(u"{S[] abc}"));
  s.SetVar(u"{S[] \"x\"}");
  EXPECT_EQ(s.GetAggregat(), u"{S[] abc}");
}

TEST(CStructRemoveItems, RemovesByPositionAndRefusesOutside) {
  CStruct s;
  ASSERT_TRUE(s.Init(u"{E6POS: X 1.5, Y 2}"));
  s.SetVar(u"{X 9}");
  s.RemoveItems(1);
  EXPECT_EQ(s.GetAggregat(), u"{E6POS: Y 2}");
  // Positions count from 1 and one component is left, so 0, 2 and -1 all lie outside. A refused
  // removal must leave the content as it was.
  for (std::int32_t n : {0, 2, -1}) {
    SCOPED_TRACE(n);
    try {
      s.RemoveItems(n);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::SubscriptOutOfRange);
    }
    EXPECT_EQ(s.GetAggregat(), u"{E6POS: Y 2}");
  }
  // A removed name may be read again.
  ASSERT_TRUE(s.Init(u"{A 1, B 2}"));
  s.RemoveItems(1);
  Text value;
  EXPECT_FALSE(s.ShowVar(u"A", value));
}

TEST(CStruct, HostileTextsAreAnsweredWithoutHarm) {
  // Built by count and character, since a literal read as a C string would end at the NUL.
  const Text nul(1, u'\0');
  const Text lone(1, static_cast<char16_t>(0xDC00));
  const std::vector<Text> texts = {
      Text(1 << 20, u'{') + Text(1 << 20, u'}'),
      u"{A " + Text(1 << 20, u'{') + u"}",
      u"{A " + Text(1 << 20, u'"') + u"}",
      u"{A " + Text(1 << 20, u':') + u"}",
      u"{" + Text(1 << 20, u',') + u"}",
      u"{A" + nul + u" " + lone + u"}",
      u"{\"}",
      u"{:}",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(text.size());
    CStruct s;
    // The flag is ignored because refused texts are part of the list. What must hold for each is
    // that the written form is stable: reading it and writing it again gives the same text.
    s.Init(text);
    Text written = s.GetAggregat();
    CStruct again;
    again.Init(written);
    EXPECT_EQ(again.GetAggregat(), written);
    s.SetVar(text);
  }
  CStruct s;
  EXPECT_TRUE(s.Init(u"{A" + nul + u" " + lone + u"}"));
  // A NUL is an ordinary character of the name, and an unpaired surrogate is kept as the value.
  EXPECT_EQ(ComponentsOf(s), (Components{{u"A" + nul, lone}}));
}

TEST(CStruct, CreatableByName) {
  const auto object = CreateObject(u"OrvaForm.CStruct");
  ASSERT_NE(As<CStruct>(object), nullptr);
  EXPECT_EQ(object->TypeName(), u"CStruct");
}

}  // namespace
