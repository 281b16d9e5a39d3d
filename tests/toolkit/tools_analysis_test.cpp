// CTools: recognisers, bracket stripping, splitting of lines, aggregates and
// paths, array keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"

using namespace OrvaForm;

namespace {

// The returned reference outlives the pointer it is taken from, so it relies on the shared
// instance staying alive elsewhere. Being const, it also limits these tests to const methods.
const CTools& Tools() { return *SharedTools(); }

std::string Show(TextView t) { return ToUtf8(t); }

// Elements 1..UBound of a split result, after checking its shape.
std::vector<Text> Parts(const TextArray& a) {
  EXPECT_EQ(a.LBound(), 0);
  std::vector<Text> out;
  // An array without elements counts as "no parts"; reading element 0 below would otherwise be out
  // of range.
  if (a.Count() == 0) return out;
  EXPECT_EQ(a(0), u"") << "element 0 must stay empty";
  // "A.B.C" arrives as four elements, an empty one at index 0 and then A, B and C, and is returned
  // as three parts.
  for (std::int32_t i = 1; i <= a.UBound(); ++i) out.push_back(a(i));
  return out;
}

// Unlike Parts, this keeps element 0, so expected lists start with 0 even when no dimension was
// read.
std::vector<std::int16_t> Dims(const Int16Array& a) {
  std::vector<std::int16_t> out(a.begin(), a.end());
  return out;
}

TEST(CToolsRecognisers, AggregatAndExpression) {
  EXPECT_TRUE(Tools().IsAggregat(u" {X 1} "));
  EXPECT_TRUE(Tools().IsAggregat(u"{}"));
  EXPECT_TRUE(Tools().IsAggregat(u"{a}{b}"));  // only the ends count
  // One character cannot serve as both the opening and the closing bracket.
  EXPECT_FALSE(Tools().IsAggregat(u"{"));
  EXPECT_FALSE(Tools().IsAggregat(u""));
  EXPECT_FALSE(Tools().IsAggregat(u"  "));
  // Blanks around the text are ignored, but a tab is not a blank here and hides the brace.
  EXPECT_FALSE(Tools().IsAggregat(u"\t{X 1}"));
  EXPECT_TRUE(Tools().IsExpression(u" (a+b) "));
  EXPECT_FALSE(Tools().IsExpression(u"("));
  EXPECT_FALSE(Tools().IsExpression(u"{a}"));
}

TEST(CToolsRecognisers, IsValidMOXComment) {
  // Being ASCII is not enough to pass: "*" and "^" are refused while "+" and "=" are accepted. The
  // empty comment is valid.
  const struct {
    Text in;
    bool ok;
  } cases[] = {
      {u"Greifer auf", true},    {u"", true},           {u"a+b=c", true},     {u"\u00C4nderung", false},
      {u"\u00E4nderung", false},  // upper and lower umlauts
      {u"Ma\u00DF", false},      {u"5 \u00B5m", false}, {u"\u00A7 3", false}, {u"a^2", false},
      {u"a*b", false},           {u"\u00FC", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    EXPECT_EQ(Tools().IsValidMOXComment(c.in), c.ok);
  }
}

TEST(CToolsRecognisers, IsValidMOXName) {
  // Each dotted component is judged by itself, so "A.ptp" falls on its second one, and keywords
  // are matched in any case. A component may have 24 characters and an index three dimensions; 25
  // and four are refused.
  const struct {
    Text in;
    bool ok;
  } cases[] = {
      {u"P1", true},
      {u"$POS_ACT", true},
      {u"A.B", true},
      {u"my_var", true},
      {u"ARR[1,2,3]", true},
      {u"A[X]", true},  // an index part is judged by its number of dimensions only
      {u"1P", false},
      {u"PTP", false},
      {u"ptp", false},
      {u"A.ptp", false},
      {Text(24, u'A'), true},
      {Text(25, u'A'), false},
      {u"A[1,2,3,4]", false},
      {u"A-B", false},
      {u"Gr\u00FC\u00DFe", false},
      {u"\u00B5m", false},  // the micro sign, whatever its upper case
      {u"A\u00DF", false},  // the sharp s stays itself in upper case
      {u"A{", false},
      {u"A'B", false},
      {u"A.1B", false},
      // Names that name nothing.
      {u".", false},
      {u"[1]", false},
      // A blank inside a component splits it into two words; blanks around
      // a component or before its index are left alone.
      {u"MY VAR", false},
      {u"A.B C", false},
      {u" P1 ", true},
      {u"A [1]", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    EXPECT_EQ(Tools().IsValidMOXName(c.in), c.ok);
  }
}

// These inputs raise an error instead of answering false, so callers have to be ready for both. A
// dimension must fit 16 bits, and 40000 is above 32767.
TEST(CToolsRecognisers, IsValidMOXNameFailsOnEmptyNamesAndHugeDimensions) {
  for (const Text& t : {Text(u""), Text(u"   ")}) {
    try {
      Tools().IsValidMOXName(t);
      ADD_FAILURE() << "no error for \"" << Show(t) << "\"";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::InvalidArgument);
    }
  }
  try {
    Tools().IsValidMOXName(u"A[40000]");
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Overflow);
  }
}

TEST(CToolsBrackets, RemoveOutsideBrackets) {
  // Blanks around the whole text go once, then pairs are taken off while both ends match: " {{A}}
  // " becomes "{{A}}", "{A}", "A". In "{ {A} }" the first removal leaves blanks at the ends, which
  // stops the loop. A bracket type of one character removes nothing.
  const struct {
    Text in, type, out;
  } cases[] = {
      {u" {{A}} ", u"{}", u"A"}, {u"{ {A} }", u"{}", u" {A} "}, {u"(a)+(b)", u"()", u"a)+(b"},  // pairs are not matched
      {u"[[1]]", u"[]", u"1"},   {u"()", u"()", u""},           {u"(", u"()", u"("},
      {u"   ", u"()", u""},      {u"(x)", u"(", u"(x)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    EXPECT_EQ(Tools().RemoveOutsideBrackets(c.in, c.type), c.out);
  }
  EXPECT_EQ(Tools().RemoveOutsideRoundBrackets(u"((a))"), u"a");
  EXPECT_EQ(Tools().RemoveOutsideSqareBrackets(u"[a]"), u"a");
  EXPECT_EQ(Tools().RemoveOutsideCurlyBrackets(u" {{A}} "), u"A");
}

TEST(CToolsBrackets, SeparateAlignment) {
  // The first "=" splits, so "A==B" keeps the second one on the right. Something must follow the
  // sign before trimming: "A = " succeeds with an empty right side, "A =" does not.
  const struct {
    Text in;
    bool ok;
    Text left, right;
  } cases[] = {
      {u" A = 1 ", true, u"A", u"1"}, {u"A==B", true, u"A", u"=B"}, {u" A ", false, u"A", u""},
      {u"A =", false, u"A", u""},     {u"A = ", true, u"A", u""},   {u"=1", true, u"", u"1"},
      {u"", false, u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    // Both outputs start filled to show that they are written on failure too; " A " still yields
    // the trimmed left side.
    Text left = u"old", right = u"old";
    EXPECT_EQ(Tools().SeparateAlignment(c.in, left, right), c.ok);
    EXPECT_EQ(left, c.left);
    EXPECT_EQ(right, c.right);
  }
}

TEST(CToolsBrackets, RemoveFirstAndLastToken) {
  EXPECT_EQ(Tools().RemoveFirstToken(u"PTP  P1 ", u"PTP"), u"P1");
  // The token must stand at the very start, with exact case. Without a match the text comes back
  // untrimmed; only after a removal are blanks cut.
  EXPECT_EQ(Tools().RemoveFirstToken(u" PTP P1", u"PTP"), u" PTP P1");
  EXPECT_EQ(Tools().RemoveFirstToken(u"ptp P1", u"PTP"), u"ptp P1");
  // The text is shorter than the token, so the comparison must not run past its end.
  EXPECT_EQ(Tools().RemoveFirstToken(u"PT", u"PTP"), u"PT");
  EXPECT_EQ(Tools().RemoveLastToken(u" P1 C_DIS", u"C_DIS"), u"P1");
  // The trailing blank keeps the token from being last, so nothing is removed.
  EXPECT_EQ(Tools().RemoveLastToken(u"P1 C_DIS ", u"C_DIS"), u"P1 C_DIS ");
  EXPECT_EQ(Tools().RemoveLastToken(u"DIS", u"C_DIS"), u"DIS");
}

TEST(CToolsBrackets, RemoveStructType) {
  // The prefix ends at the first ":", so "A:B:C" gives type A and leaves "B:C". A comma,
  // blank-separated value or quote before the colon means there is no type. The type is trimmed,
  // but the rest keeps the blank after the colon in "E6POS: X 1, Y 2".
  const struct {
    Text in;
    Text out;
    Text type;  // "-" when untouched
  } cases[] = {
      {u"E6POS: X 1, Y 2", u" X 1, Y 2", u"E6POS"},
      {u"X 1, Y {A: 1}", u"X 1, Y {A: 1}", u"-"},
      {u" FRAME :X 1", u"X 1", u"FRAME"},
      {u"E6POS:", u"", u"E6POS"},
      {u"X 1, Y 2", u"X 1, Y 2", u"-"},
      {u"\"a:b\"", u"\"a:b\"", u"-"},
      {u"A:B:C", u"B:C", u"A"},
      {u"", u"", u"-"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    Text type = u"-";
    EXPECT_EQ(Tools().RemoveStructType(c.in, type), c.out);
    EXPECT_EQ(type, c.type);
  }
}

TEST(CToolsSplitting, DisambleMOXStructPath) {
  // Runs of dots and dots at the ends produce no empty parts. The empty path is the exception with
  // one empty part, whereas "..." gives none.
  const struct {
    Text in;
    std::vector<Text> parts;
  } cases[] = {
      {u"A.B.C", {u"A", u"B", u"C"}},
      {u"$POS_ACT.X", {u"$POS_ACT", u"X"}},
      {u"..A..B.", {u"A", u"B"}},
      {u"", {u""}},
      {u"...", {}},
      {u"A B.C", {u"A B", u"C"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    // The array starts longer than the result of any row, so elements left over from earlier use
    // would show up as extra parts.
    TextArray puffer(0, {u"stale", u"stale", u"stale", u"stale", u"stale"});
    EXPECT_TRUE(Tools().DisambleMOXStructPath(c.in, puffer));
    EXPECT_EQ(Parts(puffer), c.parts);
  }
}

TEST(CToolsSplitting, DisambleAggregat) {
  // A comma splits only at brace depth 0 and outside quotes, and parts keep their blanks. The
  // result is false when the depth does not end at 0: "A {1, B 2" ends at 1, "A }, B" at -1. An
  // unclosed quote alone is no failure, since the depth is still 0.
  const struct {
    Text in;
    bool ok;
    std::vector<Text> parts;
  } cases[] = {
      {u"X 1, Y {A 1, B 2}, S[] \"a, b\"", true, {u"X 1", u" Y {A 1, B 2}", u" S[] \"a, b\""}},
      {u"", true, {u""}},
      {u",", true, {u"", u""}},
      {u"A 1,", true, {u"A 1", u""}},
      {u"A {1, B 2", false, {u"A {1, B 2"}},
      {u"A }, B", false, {u"A }, B"}},                 // below depth 0 commas do not split
      {u"S \"}\", T 1", true, {u"S \"}\"", u" T 1"}},  // braces in quotes do not count
      {u"S \"a, T 1", true, {u"S \"a, T 1"}},          // an open quote hides the rest
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    TextArray puffer(0, {u"stale", u"stale", u"stale", u"stale", u"stale"});
    EXPECT_EQ(Tools().DisambleAggregat(c.in, puffer), c.ok);
    EXPECT_EQ(Parts(puffer), c.parts);
  }
}

TEST(CToolsSplitting, StripDownAggregat) {
  // A refused text leaves one empty part and no stale ones. Whether anything lies between the
  // braces decides: "{}" is refused, "{ }" gives the part " ". A type prefix is not split off but
  // stays in the first part.
  const struct {
    Text in;
    bool ok;
    std::vector<Text> parts;
  } cases[] = {
      {u" {X 1, Y 2} ", true, {u"X 1", u" Y 2"}},
      {u"{E6POS: X 1, S {A 1, B 2}}", true, {u"E6POS: X 1", u" S {A 1, B 2}"}},
      {u"{}", false, {u""}},
      {u"X 1", false, {u""}},
      {u"{ }", true, {u" "}},
      // Every outer pair goes, matched or not: the depth dips below 0 and
      // comes back, so this reads as one part.
      {u"{{A 1},{B 2}}", true, {u"A 1},{B 2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    TextArray buffer(0, {u"stale", u"stale", u"stale"});
    EXPECT_EQ(Tools().StripDownAggregat(c.in, buffer), c.ok);
    EXPECT_EQ(Parts(buffer), c.parts);
  }
}

TEST(CToolsSplitting, DisambleLine) {
  // Blanks separate tokens, while round and curly groups stand alone even without a blank before
  // them. A square index joins the word in front, also across a blank, so "A [1]" becomes "A[1]".
  // A comma outside groups is a token of its own, and a quoted text stays within its word.
  const struct {
    Text in;
    bool ok;
    std::vector<Text> parts;
  } cases[] = {
      {u"PTP P1 A=100 % D1", true, {u"PTP", u"P1", u"A=100", u"%", u"D1"}},
      {u"LIN {X 10, Y 20} C_DIS", true, {u"LIN", u"{X 10, Y 20}", u"C_DIS"}},
      {u"FOO(1,2)", true, {u"FOO", u"(1,2)"}},
      {u"A [1]", true, {u"A[1]"}},
      {u"A,B", true, {u"A", u",", u"B"}},
      {u"A , B", true, {u"A", u",", u"B"}},
      {u",A", true, {u",", u"A"}},
      {u"  PTP   P1  ", true, {u"PTP", u"P1"}},
      {u"X=\"a b, c\" Y", true, {u"X=\"a b, c\"", u"Y"}},
      {u"A{B}C", true, {u"A", u"{B}", u"C"}},
      {u"A[1]{X 1}", true, {u"A[1]", u"{X 1}"}},
      {u"F(A[1], {X 1}) G", true, {u"F", u"(A[1], {X 1})", u"G"}},
      {u"(1", true, {u"(1"}},  // an open round bracket is no failure
      {u"{X 1", false, {u"{X 1"}},
      {u"A[1", false, {u"A[1"}},
      {u"", false, {}},
      {u"   ", false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    TextArray puffer(0, {u"stale", u"stale"});
    EXPECT_EQ(Tools().DisambleLine(c.in, puffer), c.ok);
    EXPECT_EQ(Parts(puffer), c.parts);
  }
  TextArray puffer;
  Tools().DisambleLine(u"", puffer);
  // Even for an empty line the array gets its unused element 0, so loops from 1 to UBound do
  // nothing.
  EXPECT_EQ(puffer.UBound(), 0);
}

TEST(CToolsKeys, AnalyseDimensions) {
  // Leading zeros are accepted and empty numbers are skipped, so "[1,,2]" has two dimensions.
  // Blanks, signs, text after the bracket and values that are not text are refused, and then only
  // element 0 remains.
  const struct {
    Variant in;
    bool ok;
    std::vector<std::int16_t> dims;
  } cases[] = {
      {Variant(u"[2,3]"), true, {0, 2, 3}},   {Variant(u"[007]"), true, {0, 7}},
      {Variant(u"[1,,2]"), true, {0, 1, 2}},  {Variant(u"[32767]"), true, {0, 32767}},
      {Variant(u"[]"), false, {0}},           {Variant(u"[1, 2]"), false, {0}},
      {Variant(u"[ ]"), false, {0}},          {Variant(u"[-1]"), false, {0}},
      {Variant(u"[1]x"), false, {0}},         {Variant(u"["), false, {0}},
      {Variant(std::int16_t{5}), false, {0}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    Int16Array dims(0, {9, 9, 9, 9});
    EXPECT_EQ(Tools().AnalyseDimensions(cases[i].in, dims), cases[i].ok);
    EXPECT_EQ(dims.LBound(), 0);
    EXPECT_EQ(Dims(dims), cases[i].dims);
  }
  Int16Array dims(0, {9, 9});
  try {
    // The first number is valid and the second is one above the 16-bit limit. The error must not
    // leave the 1 behind, which the check of dims after the handler confirms.
    Tools().AnalyseDimensions(Variant(u"[1,32768]"), dims);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Overflow);
  }
  EXPECT_EQ(Dims(dims), (std::vector<std::int16_t>{0}));
  // With 100000 digits the value has to be limited while it is read; an accumulator that wraps
  // around could end up in range.
  EXPECT_THROW(Tools().AnalyseDimensions(Variant(Text(u"[") + Text(100000, u'9') + u"]"), dims), Error);
}

TEST(CToolsKeys, AnalyseKey) {
  // Key and dimensions are filled even when the answer is false: "A[]" gives A, and " A[1]" gives
  // its key with the blank and its dimension. An index without a name is accepted here with an
  // empty key, although IsValidMOXName refuses "[1]".
  const struct {
    Text in;
    bool ok;
    Text key;
    std::vector<std::int16_t> dims;
  } cases[] = {
      {u"ARR[2,3]", true, u"ARR", {0, 2, 3}},
      {u"A B", false, u"A B", {0}},
      {u"[1]", true, u"", {0, 1}},
      {u" P1 ", true, u"P1", {0}},
      {u"$POS_ACT", true, u"$POS_ACT", {0}},
      {u"A$", false, u"A$", {0}},  // "$" only first
      {u"1A", false, u"1A", {0}},  // digits only later
      {u"A1", true, u"A1", {0}},
      {u"A.B", false, u"A.B", {0}},
      {u"A[]", false, u"A", {0}},
      {u" A[1]", false, u" A", {0, 1}},  // the key before "[" is not trimmed
      {u"A=", false, u"A=", {0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    Text key = u"old";
    Int16Array dims(0, {9, 9});
    EXPECT_EQ(Tools().AnalyseKey(c.in, key, dims), c.ok);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(Dims(dims), c.dims);
  }
  // Empty or blank: nothing is touched.
  Text key = u"old";
  Int16Array dims(0, {9, 9});
  EXPECT_FALSE(Tools().AnalyseKey(u"  ", key, dims));
  EXPECT_EQ(key, u"old");
  EXPECT_EQ(Dims(dims), (std::vector<std::int16_t>{9, 9}));
  EXPECT_THROW(Tools().AnalyseKey(u"A[99999]", key, dims), Error);
}

// The text to split may be an element of the array that receives the parts.
TEST(CToolsSplitting, SplitsAnElementOfItsOwnResult) {
  for (const Text& inside : {Text(u"A 1,B 2"), Text(u"a,b,c"), Text(u"A 1, B {X 1, Y 2}, C \"long enough text\"")}) {
    SCOPED_TRACE(Show(inside));
    // The text lies in the array that is about to be overwritten, so the split must finish reading
    // it before it replaces the elements. The expected parts come from a separate array, where no
    // such overlap exists.
    TextArray parts(0, {u"", u"x", inside});
    TextArray expected;
    Tools().DisambleAggregat(inside, expected);
    EXPECT_TRUE(Tools().DisambleAggregat(parts(2), parts));
    EXPECT_EQ(parts, expected);
  }
  // The same overlap for the line splitter, whose six tokens are more than the two elements
  // present, so the array also has to grow.
  TextArray parts(0, {u"", u"PTP P1 {X 1, Y 2} C_DIS A=100 %"});
  EXPECT_TRUE(Tools().DisambleLine(parts(1), parts));
  EXPECT_EQ(Parts(parts), (std::vector<Text>{u"PTP", u"P1", u"{X 1, Y 2}", u"C_DIS", u"A=100", u"%"}));
}

// Every reader takes any text without failing in an unplanned way.
TEST(CToolsSplitting, ReadersTakeHostileTexts) {
  // The lengths 5 and 7 are given because a literal read up to its first NUL would end early: the
  // last but one text would shrink to "A".
  std::vector<Text> texts = {
      Text(1 << 20, u'{'),
      Text(1 << 20, u'}'),
      Text(1 << 20, u'"'),
      Text(1 << 20, u'['),
      Text(u"\xD800\xDC00\xDFFF{\"", 5),
      Text(u"A\0B,{\0}", 7),
      Text(100000, u' '),
  };
  Text nested;
  // A reader that recursed once per brace would need 100000 stack frames here.
  for (int i = 0; i < 100000; ++i) nested += u"{A ";
  texts.push_back(nested);
  for (const Text& t : texts) {
    TextArray parts;
    EXPECT_NO_THROW(Tools().DisambleLine(t, parts));
    EXPECT_NO_THROW(Tools().DisambleAggregat(t, parts));
    EXPECT_NO_THROW(Tools().StripDownAggregat(t, parts));
    EXPECT_NO_THROW(Tools().DisambleMOXStructPath(t, parts));
    Text type;
    EXPECT_NO_THROW(Tools().RemoveStructType(t, type));
    EXPECT_NO_THROW(Tools().TrimLine(t));
    Text key;
    Int16Array dims;
    // These two may refuse a text with Error; the blank text, for example, is no name. An
    // exception of another type is not caught and fails the test.
    try {
      Tools().AnalyseKey(t, key, dims);
      Tools().IsValidMOXName(t);
    } catch (const Error&) {
      // a documented failure
    }
  }
}

}  // namespace
