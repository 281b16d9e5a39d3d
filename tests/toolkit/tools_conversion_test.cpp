// CTools: number scanners, rounding, trimming, replacing and file names.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "OrvaForm/CTools.h"
#include "OrvaForm/Error.h"
#include "support/CommaLocale.h"

using namespace OrvaForm;

namespace {

const CTools& Tools() { return *SharedTools(); }

std::string Show(TextView t) { return ToUtf8(t); }

TEST(CToolsNumbers, Str2LongReadsTheFirstRun) {
  // A start value that no row yields by reading, so "left alone" can be told from "set to 0".
  constexpr std::int32_t kKeep = 4711;
  // A run begins at the first sign or digit and takes up to 11 signs and digits, the length of
  // "-2147483648"; only its leading number counts. In "123456789012" the run is 12345678901, which
  // is out of range and followed by another character, so the value stays although the answer is
  // true. Without any run the answer is false and the value 0.
  const struct {
    Text in;
    bool ok;
    std::int32_t value;
  } cases[] = {
      {u"abc123def", true, 123},
      {u"abc", false, 0},
      {u"", false, 0},
      {u"-", true, 0},
      {u"1-2", true, 1},  // the run is "1-2", its leading number 1
      {u"x-42y", true, -42},
      {u"+17", true, 17},
      {u"+-5", true, 0},
      {u"2147483647", true, 2147483647},
      {u"-2147483648", true, std::numeric_limits<std::int32_t>::min()},
      // Out of range at the end of the text: 0.
      {u"2147483648", true, 0},
      {u"x99999999999", true, 0},
      // Out of range before the end: the value stays.
      {u"2147483648 mm", true, kKeep},
      // The run is capped at 11 characters; the 12th ends it.
      {u"123456789012", true, kKeep},
      {u"-1234567890 1", true, -1234567890},
      {u"12345678901x", true, kKeep},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    std::int32_t n = kKeep;
    EXPECT_EQ(Tools().Str2Long(c.in, n), c.ok);
    EXPECT_EQ(n, c.value);
  }
}

TEST(CToolsNumbers, Str2IntClampsAndTakesMinusOnlyFirst) {
  // A minus counts only as the first character of the text, so "x-5" reads 5. Values are clamped
  // to the 16-bit range, where Str2Long gives 0 or leaves the value. "-x7" is a run with no
  // digits: true and 0.
  const struct {
    Text in;
    bool ok;
    std::int16_t value;
  } cases[] = {
      {u"x-5", true, 5},
      {u"-5", true, -5},
      {u"40000", true, 32767},
      {u"-40000", true, -32768},
      {u"32767", true, 32767},
      {u"-32768", true, -32768},
      {u"000000000012", true, 12},
      {u"5-3", true, 5},
      {u"-", true, 0},
      {u"-x7", true, 0},
      {u"P12.5", true, 12},
      {u"abc", false, 0},
      {u"", false, 0},
      {u"99999999999999999999999999", true, 32767},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    // No row expects 99, so every case must write the value, including those that answer false.
    std::int16_t n = 99;
    EXPECT_EQ(Tools().Str2Int(c.in, n), c.ok);
    EXPECT_EQ(n, c.value);
  }
}

TEST(CToolsNumbers, Str2DoubleReadsTheLeadingNumberOfTheRun) {
  // A run consists of digits, signs, points, "e" or "E" and blanks. Blanks are dropped before the
  // leading number is read, which turns " 1 2.5" into 12.5. The answer says only that a run was
  // found: "--3" is true with value 0.
  const struct {
    Text in;
    bool ok;
    double value;
  } cases[] = {
      {u"12.5", true, 12.5},     {u"X=-1.5E3 mm", true, -1500.0},
      {u"X= 1 2.5", true, 12.5},  // blanks inside the run are dropped
      {u"value 3", true, 0.0},    // "e" is a number character: the run is "e 3"
      {u"x y", true, 0.0},        // a blank starts the run
      {u"abc", false, 0.0},      {u"", false, 0.0},
      {u".5", true, 0.5},        {u"5.", true, 5.0},
      {u"1e-3", true, 0.001},    {u"1E+", true, 1.0},
      {u"1.2.3", true, 1.2},     {u"--3", true, 0.0},
      {u"1E-400", true, 0.0},  // underflow reads as the nearest value
      {u"1E999", true, 0.0},   // overflow at the end of the text
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    double d = 7.0;
    EXPECT_EQ(Tools().Str2Double(c.in, d), c.ok);
    EXPECT_DOUBLE_EQ(d, c.value);
  }
}

TEST(CToolsNumbers, Str2DoubleFailsOnOverflowInsideTheText) {
  double d = 7.0;
  try {
    // The same number at the very end of a text reads as 0 without an error, as the table above
    // shows. The text after it makes the difference.
    Tools().Str2Double(u"1E999 mm", d);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Overflow);
  }
  // The error comes before the output is written.
  EXPECT_EQ(d, 7.0);
}

TEST(CToolsNumbers, Str2DoubleTakesLongRuns) {
  double d = 0;
  // 5000 ones are far above the double range, but as decimals behind "0." they are an ordinary
  // value. The run therefore has no short length limit of the kind Str2Long has.
  const Text digits(5000, u'1');
  EXPECT_TRUE(Tools().Str2Double(digits, d));  // 1E5000 at the end of the text
  EXPECT_EQ(d, 0.0);
  EXPECT_TRUE(Tools().Str2Double(u"0." + digits, d));
  EXPECT_NEAR(d, 0.1111111111111111, 1e-15);
}

TEST(CToolsNumbers, StrFract2Double) {
  constexpr double kKeep = -9.0;
  // A comma serves as the decimal point, so "1,5/0,5" is 1.5 / 0.5 = 3. Zero divisors, overflowing
  // quotients, a second slash and the empty text give false and 0, while a part without a number
  // gives false and leaves the value.
  const struct {
    Text in;
    bool ok;
    double value;
  } cases[] = {
      {u"1/4", true, 0.25},       {u"1,5", true, 1.5},   {u"3", true, 3.0},
      {u"1,5/0,5", true, 3.0},    {u"1/0", false, 0.0},  {u"0/0", false, 0.0},
      {u"1/2/3", false, 0.0},     {u"", false, 0.0},     {u"abc", false, kKeep},
      {u"1/x", false, kKeep},     {u"1/", false, kKeep}, {u"1E300/1E-300", false, 0.0},  // the quotient overflows
      {u"1E999 x/2", false, 0.0},                                                        // a failing scan
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    // The start value separates the two kinds of failure: 0 was written, -9 means untouched. An
    // overflow that Str2Double would throw is answered here with false.
    double d = kKeep;
    EXPECT_EQ(Tools().StrFract2Double(c.in, d), c.ok);
    EXPECT_DOUBLE_EQ(d, c.value);
  }
}

TEST(CToolsNumbers, Float2Str) {
  // At most 15 significant digits are written, without trailing zeros. The exponent form starts at
  // 1E+15 and below 0.0001, with a sign and at least two exponent digits. 123456789012345 has
  // exponent 14 and so stays plain.
  const struct {
    double in;
    Text out;
  } cases[] = {
      {0.0, u"0"},
      {1.0, u"1"},
      {-2.5, u"-2.5"},
      {0.1, u"0.1"},
      {1e-5, u"1E-05"},
      {0.0001, u"0.0001"},
      {1.5e20, u"1.5E+20"},
      {1e15, u"1E+15"},
      {123456789012345.0, u"123456789012345"},
      {1.0 / 3.0, u"0.333333333333333"},
      {2.0 / 3.0, u"0.666666666666667"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(Tools().Float2Str(c.in), c.out);
  }
}

TEST(CToolsNumbers, RoundFloat) {
  // The value is scaled, rounded and scaled back: 0.05 with one digit goes to 0.5, then 1, then
  // 0.1. A negative digit count returns the input and does not round to tens. 1e308 times 1e9 is
  // no finite double, so the input comes back.
  const struct {
    double in;
    std::int16_t digits;
    double out;
  } cases[] = {
      {2.5, 0, 3.0},
      {1.2345, 2, 1.23},
      {1.235, 1, 1.2},
      {0.05, 1, 0.1},
      {123.456, 12, 123.456},
      {123.456, 10, 123.456},
      {123.456, -1, 123.456},
      // Negative numbers round symmetrically, halves away from zero.
      {-1.24, 1, -1.2},
      {-2.5, 0, -3.0},
      {-1.26, 1, -1.3},
      {1e308, 9, 1e308},  // the scaled value overflows
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.in);
    // The comparison allows a few units in the last place, since decimal fractions such as 1.23
    // have no exact binary form.
    EXPECT_DOUBLE_EQ(Tools().RoundFloat(c.in, c.digits), c.out);
  }
}

TEST(CToolsNumbers, RoundMOXString) {
  // Halves are decided on the decimal digits: "2.675" must give 2.68, although the nearest double
  // lies just below 2.675 and would round down. The result has a point, no trailing zeros, no plus
  // and no exponent, and a value rounded to zero loses its minus. Negative decimals act like 0.
  const struct {
    Text in;
    std::int32_t decimals;
    Text out;
  } cases[] = {
      {u"12.50", 2, u"12.5"},
      {u"7", 2, u"7"},
      {u"3,14159", 3, u"3.142"},
      {u"2.675", 2, u"2.68"},
      {u"-2.675", 2, u"-2.68"},
      {u"0.125", 2, u"0.13"},
      {u"9.999", 2, u"10"},
      {u".5", 0, u"1"},
      {u"-0.001", 2, u"0"},
      {u" 1.5E3 ", 2, u"1500"},
      {u"1e-7", 2, u"0"},
      {u"0.006", 2, u"0.01"},
      {u"+4.20", 1, u"4.2"},
      {u"12.345", -3, u"12"},
      // Not a number text: unchanged.
      {u"abc", 2, u"abc"},
      {u"1.2.3", 2, u"1.2.3"},
      {u"1,2,3", 2, u"1,2,3"},
      {u"", 2, u""},
      {u"1E", 2, u"1E"},
      {u"P1", 2, u"P1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    EXPECT_EQ(Tools().RoundMOXString(c.in, c.decimals), c.out);
  }
  EXPECT_EQ(Tools().RoundMOXString(u"1.2345"), u"1.23");  // two decimals by default
  // This is a well-formed number that a double cannot hold, so it is an error and not returned
  // unchanged like "abc".
  EXPECT_THROW(Tools().RoundMOXString(u"1E999"), Error);
}

// A host's locale with a decimal comma changes none of the number texts.
TEST(CToolsNumbers, NumberTextsIgnoreTheLocale) {
  CommaLocale locale;
  // Without an active comma locale the checks below would pass without proving anything, so the
  // test is reported as skipped.
  if (!locale.Active()) GTEST_SKIP() << locale.Reason();
  EXPECT_EQ(Tools().Float2Str(1.5), u"1.5");
  EXPECT_EQ(Tools().Float2Str(1.5e20), u"1.5E+20");
  EXPECT_EQ(Tools().RoundMOXString(u"12.345"), u"12.35");
  EXPECT_EQ(Tools().RoundMOXString(u"3,14159", 3), u"3.142");
  double d = 0;
  EXPECT_TRUE(Tools().Str2Double(u"x 2.5 y", d));
  EXPECT_EQ(d, 2.5);
  // The trailing x keeps the number away from the end of the text. That matters for the overflow
  // below, which at the end would read as 0 and throw nothing.
  EXPECT_TRUE(Tools().Str2Double(u"1.5e-400x", d));  // underflow reads as the nearest value
  EXPECT_EQ(d, 0.0);
  EXPECT_THROW(Tools().Str2Double(u"1.5e400x", d), Error);
}

TEST(CToolsTexts, AppendPointZero) {
  // A text that already contains a point is left alone; there is no check for digits, so the empty
  // text becomes ".0".
  EXPECT_EQ(Tools().AppendPointZero(u"5"), u"5.0");
  EXPECT_EQ(Tools().AppendPointZero(u"5.25"), u"5.25");
  EXPECT_EQ(Tools().AppendPointZero(u""), u".0");
}

TEST(CToolsTexts, TrimLineCutsTheComment) {
  // The first ";" cuts the line unless a "/" stands before it: "/;" is written as a plain ";" and
  // reading goes on. With two slashes the ";" cuts again and one slash is dropped, so "A//;c"
  // gives "A/". Tabs turn into blanks, and blanks at the ends stay.
  const struct {
    Text in;
    Text out;
  } cases[] = {
      {u"A=1 ;comment", u"A=1 "},
      {u"X /; Y;c", u"X ; Y"},
      {u";c", u""},
      {u"A//;c", u"A/"},
      {u"A///;c", u"A//"},
      {u"\tPTP P1\t", u" PTP P1 "},
      {u"no comment", u"no comment"},
      {u"/;x", u";x"},
      {u"a;b;c", u"a"},
      {u"", u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    EXPECT_EQ(Tools().TrimLine(c.in), c.out);
  }
}

TEST(CToolsTexts, TrimMOXIString) {
  // Blanks are trimmed even when the answer is false. A lone quote is both first and last
  // character, so it is accepted, but there is no pair to take off and it stays.
  const struct {
    Text in;
    bool ok;
    Text out;
  } cases[] = {
      {u"  \"abc\"  ", true, u"abc"},  {u"\"\"", true, u""},        {u"\"", true, u"\""},
      {u"  abc ", false, u"abc"},      {u"\"abc", false, u"\"abc"}, {u"", false, u""},
      {u"\t\"a\"", false, u"\t\"a\""},  // only U+0020 is a blank
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    Text s = c.in;
    EXPECT_EQ(Tools().TrimMOXIString(s), c.ok);
    EXPECT_EQ(s, c.out);
  }
}

TEST(CToolsTexts, ReplaceAllSubStringsRepeatsUntilNoneIsLeft) {
  // Replacing goes on over its own results: "aaaa" becomes "aa" and then "a", and "aab" becomes
  // "aba" and then "baa". When the new text contains the old one this would never end, so such a
  // call returns the line unchanged, as does an empty old text.
  const struct {
    Text line, from;
    Variant to;
    Text out;
  } cases[] = {
      {u"aaaa", u"aa", Variant(u"a"), u"a"},
      {u"abcabc", u"b", Variant(u"XY"), u"aXYcaXYc"},
      {u"a.b.c", u".", Variant(u""), u"abc"},
      {u"x1y", u"1", Variant(std::int16_t{2}), u"x2y"},  // numbers convert to text
      {u"abab", u"ab", Variant(u"b"), u"bb"},
      // "ab" -> "ba" moves every a behind the b's: occurrences form again.
      {u"aab", u"ab", Variant(u"ba"), u"baa"},
      {u"abc", u"", Variant(u"x"), u"abc"},    // empty old text
      {u"abc", u"b", Variant(u"bb"), u"abc"},  // new text contains the old
      {u"abc", u"z", Variant(u"y"), u"abc"},
      {u"a\tb\t", u"\t", Variant(u" "), u"a b "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.line) + " / " + Show(c.from));
    EXPECT_EQ(Tools().ReplaceAllSubStrings(c.line, c.from, c.to), c.out);
  }
}

TEST(CToolsTexts, ReplaceAllSubStringsIsLinearOnCollapsingRuns) {
  // A quadratic implementation takes minutes here; this one a pass.
  const Text line(1 << 20, u'a');
  // About a million characters shrink to one. Starting again from the front after each replacement
  // would make the work grow with the square of the length.
  EXPECT_EQ(Tools().ReplaceAllSubStrings(line, u"aa", Variant(u"a")), u"a");
}

TEST(CToolsTexts, ReplaceAllSubStringsRefusesValuesWithoutText) {
  // A default Variant and an object have no text form, unlike the number in the table above, which
  // is converted.
  EXPECT_THROW(Tools().ReplaceAllSubStrings(u"abc", u"b", Variant()), Error);
  EXPECT_THROW(Tools().ReplaceAllSubStrings(u"abc", u"b", Variant(ObjectPtr(SharedTools()))), Error);
}

TEST(CToolsTexts, ReplaceTabsWithSpace) { EXPECT_EQ(Tools().ReplaceTabsWithSpace(u"\ta\t\tb"), u" a  b"); }

TEST(CToolsTexts, IncStringFromLeft) {
  // The last group of digits is counted up, even with text behind it. The limit matters only when
  // a carry lengthens the text: "P99" with limit 3 would need four characters and stays, while
  // "P23" passes a limit of 2 because its length does not change. The limit -1 does not stop "9"
  // from growing.
  const struct {
    Text in;
    std::int16_t maxLen;
    bool ok;
    Text out;
  } cases[] = {
      {u"P9x", 24, true, u"P10x"},   {u"A19", 24, true, u"A20"},  {u"99", 24, true, u"100"},
      {u"P1", 24, true, u"P2"},      {u"ABC", 24, false, u"ABC"}, {u"", 24, false, u""},
      {u"P99", 3, false, u"P99"},    {u"P23", 2, true, u"P24"},   {u"9", -1, true, u"10"},
      {u"X9Y9", 24, true, u"X9Y10"}, {u"A09", 24, true, u"A10"},  {u"P99", 4, true, u"P100"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    Text s = c.in;
    EXPECT_EQ(Tools().IncStringFromLeft(s, c.maxLen), c.ok);
    EXPECT_EQ(s, c.out);
  }
  // 24 characters ending in 9 would grow to 25, one above the default limit.
  Text s = Text(23, u'A') + u"9";
  EXPECT_FALSE(Tools().IncStringFromLeft(s));  // default limit 24
  EXPECT_EQ(s, Text(23, u'A') + u"9");
}

TEST(CToolsTexts, SortStrArraySortsTheRangeWithoutRegardToCase) {
  // Both range ends belong to the sort, and the elements at 0 and 6 would move if the range were
  // exceeded.
  TextArray s(0, {u"keep", u"delta", u"Alpha", u"charlie", u"BRAVO", u"alpha", u"last"});
  Tools().SortStrArray(s, 1, 5);
  EXPECT_EQ(s(0), u"keep");
  EXPECT_EQ(s(6), u"last");
  // "Alpha" and "alpha" compare equal, so their order is open and only the text without case is
  // checked.
  EXPECT_TRUE(EqualsNoCase(s(1), u"alpha"));
  EXPECT_TRUE(EqualsNoCase(s(2), u"alpha"));
  EXPECT_EQ(s(3), u"BRAVO");
  EXPECT_EQ(s(4), u"charlie");
  EXPECT_EQ(s(5), u"delta");
}

TEST(CToolsTexts, SortStrArrayEdges) {
  TextArray two(1, {u"b", u"A"});
  Tools().SortStrArray(two, 1, 2);
  EXPECT_EQ(two, TextArray(1, {u"A", u"b"}));

  TextArray same(0, {u"b", u"a"});
  // A range of one element and a range whose end lies before its start are both accepted and
  // change nothing.
  Tools().SortStrArray(same, 1, 1);  // nothing to do
  Tools().SortStrArray(same, 1, 0);
  EXPECT_EQ(same, TextArray(0, {u"b", u"a"}));

  // Many equal elements stay fast and sorted.
  TextArray equal(0, 30000);
  // With nearly all elements equal, a quicksort that puts equal elements on one side would need
  // quadratic time and deep recursion.
  for (auto& t : equal) t = u"x";
  equal(100) = u"a";
  Tools().SortStrArray(equal, 0, 30000);
  EXPECT_EQ(equal(0), u"a");

  try {
    // Index 2 is one past the end. The range has to be checked before the first swap, because the
    // array must still read b, a afterwards.
    Tools().SortStrArray(same, 0, 2);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::SubscriptOutOfRange);
  }
  EXPECT_EQ(same, TextArray(0, {u"b", u"a"}));  // untouched
}

TEST(CToolsTexts, FindChrInStr) {
  // The second text is a set of characters, and one of them occurring is enough. An empty set
  // therefore finds nothing.
  EXPECT_TRUE(Tools().FindChrInStr(u"P1,P2", u";,"));
  EXPECT_FALSE(Tools().FindChrInStr(u"P1", u";,"));
  EXPECT_FALSE(Tools().FindChrInStr(u"P1", u""));
  EXPECT_FALSE(Tools().FindChrInStr(u"", u"a"));
  EXPECT_FALSE(Tools().FindChrInStr(u"A", u"a"));  // exact comparison
}

TEST(CToolsTexts, GetTextField) {
  // Quotes are paired from left to right and fields count from 1. A doubled quote is no escape but
  // the end of one field and the start of the next, so "two" and "three" are separate.
  const Text field = u"x \"one\" y \"two\"\"three\" \"open";
  EXPECT_EQ(Tools().GetTextField(field, 1), u"one");
  EXPECT_EQ(Tools().GetTextField(field, 2), u"two");
  EXPECT_EQ(Tools().GetTextField(field, 3), u"three");
  EXPECT_EQ(Tools().GetTextField(field, 4), u"");  // no closing quote
  EXPECT_EQ(Tools().GetTextField(field, 0), u"");
  EXPECT_EQ(Tools().GetTextField(u"", 1), u"");
  EXPECT_EQ(Tools().GetTextField(u"\"\"", 1), u"");
}

TEST(CToolsTexts, BuildCompleteFileName) {
  // Everything from the first point on is replaced, which turns "A.B.C" into "A.DAT". An empty or
  // blank name stays empty and gets no extension.
  const struct {
    Variant in;
    Text out;
  } cases[] = {
      {Variant(u"PROG.SRC"), u"PROG.DAT"},
      {Variant(u"A.B.C"), u"A.DAT"},
      {Variant(u"PROG"), u"PROG.DAT"},
      {Variant(u""), u""},
      {Variant(u"   "), u""},
      {Variant(std::int16_t{7}), u"7.DAT"},
      {Variant::Empty(), u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.out));
    EXPECT_EQ(Tools().BuildCompleteFileName(c.in), c.out);
  }
  // A default Variant is an error, whereas Variant::Empty() in the table counts as an empty name.
  EXPECT_THROW(Tools().BuildCompleteFileName(Variant()), Error);
}

TEST(CToolsTexts, GetVexoName) {
  // The name behind the last backslash is put into capitals and gets a "/" in front, unless it
  // starts with one, as "/odd.src" does. "/R1" is added when the path contains "\R1\", and folders
  // such as Program are dropped. A path without a name leaves just "/".
  const struct {
    Text in;
    Text out;
  } cases[] = {
      {u"C:\\X\\R1\\Program\\test.src", u"/R1/TEST.SRC"},
      {u"C:\\X\\y.src", u"/Y.SRC"},
      {u"C:\\X\\r1\\y.src", u"/Y.SRC"},  // "\R1\" is compared exactly
      {u"prog.dat", u"/PROG.DAT"},
      {u"C:\\X\\/odd.src", u"/ODD.SRC"},
      {u"C:\\X\\", u"/"},
      {u"", u"/"},
      {u"C:\\X\\R1\\Stra\u00DFe.src", u"/R1/STRA\u00DFE.SRC"},  // the sharp s has no capital of its own
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Show(c.in));
    EXPECT_EQ(Tools().GetVexoName(c.in), c.out);
  }
}

TEST(CTools, SharedInstanceAndCreationByName) {
  EXPECT_EQ(SharedTools().get(), SharedTools().get());
  EXPECT_EQ(SharedTools()->TypeName(), u"CTools");
  const ObjectPtr byName = CreateObject(u"OrvaForm.CTools");
  ASSERT_NE(As<CTools>(byName), nullptr);
  // Creation by name makes a fresh object, while SharedTools hands out the same one on each call.
  EXPECT_NE(byName.get(), SharedTools().get());
}

}  // namespace
