#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvaForm/CParser.h"
#include "OrvaForm/Error.h"

using namespace OrvaForm;

namespace {

std::vector<Text> TokensOf(const CParser& parser) {
  std::vector<Text> out;
  for (std::int16_t i = 1; i <= parser.Count(); ++i) out.push_back(parser.Token(i));
  return out;
}

std::vector<Text> Collected(const TokenCollection& tokens) {
  std::vector<Text> out;
  for (const auto& [key, value] : tokens) out.push_back(value);
  return out;
}

TEST(CParser, SplitsAtSeparators) {
  const struct {
    Text line;
    Text first;
    Text next;
    std::vector<Text> expected;
  } cases[] = {
      {u"A.B.C", u".", u" ", {u"A", u"B", u"C"}},
      {u"a, b", u",", u" ", {u"a", u" b"}},
      {u"..A..B.", u".", u" ", {u"A", u"B"}},
      {u"PTP P1 X2", u" ", u",", {u"PTP", u"P1 X2"}},
      {u" a b", u" ", u" ", {u"a", u"b"}},
      {u"", u".", u" ", {}},
      {u"...", u".", u" ", {}},
      {u"   ", u" ", u" ", {}},
      {u"A", u".", u" ", {u"A"}},
      // Leading separators go even behind blanks; the blanks behind the last
      // one stay with the first token.
      {u" . . A.B", u".", u" ", {u" A", u"B"}},
      // Without a leading separator the text keeps its leading blanks.
      {u"  A.B", u".", u" ", {u"  A", u"B"}},
      // Tokens keep their blanks unless the blank is the separator.
      {u"A . B ", u".", u" ", {u"A ", u" B "}},
      // A next separator of blanks only falls back to the first separator.
      {u"A,B,C", u",", u"   ", {u"A", u"B", u"C"}},
      {u"A,B,C", u",", u"", {u"A", u"B", u"C"}},
      // The first separator ends only the first token.
      {u"E6POS: X 1, Y 2", u":", u",", {u"E6POS", u" X 1", u" Y 2"}},
      {u"A:B:C,D", u":", u",", {u"A", u"B:C", u"D"}},
      // Switching separators skips separators of the old kind first.
      {u"A::B,C", u":", u",", {u"A", u"B", u"C"}},
      // Separators of several characters.
      {u"A<>B<><>C<>", u"<>", u"<>", {u"A", u"B", u"C"}},
      {u"A<B<>C", u"<>", u" ", {u"A<B", u"C"}},
      {u"xAyzAB", u"AB", u"A", {u"xAyz"}},
      {u"1:2::3", u"::", u":", {u"1:2", u"3"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line.begin(), c.line.end()) + " | " + std::string(c.first.begin(), c.first.end()));
    CParser parser;
    const auto tokens = parser.Parse(c.line, c.first, c.next);
    ASSERT_NE(tokens, nullptr);
    EXPECT_EQ(Collected(*tokens), c.expected);
    EXPECT_EQ(TokensOf(parser), c.expected);
  }
}

TEST(CParser, DefaultsSplitAtBlanks) {
  CParser parser;
  parser.Parse(u"  PTP   P1  C_DIS ");
  EXPECT_EQ(TokensOf(parser), (std::vector<Text>{u"PTP", u"P1", u"C_DIS"}));
}

TEST(CParser, EmptyFirstSeparatorGivesNoCollection) {
  CParser parser;
  parser.Parse(u"A.B", u".");
  ASSERT_EQ(parser.Count(), 2);
  EXPECT_EQ(parser.Parse(u"A.B", u""), nullptr);
  EXPECT_EQ(parser.Count(), 0);
  EXPECT_EQ(parser.Token(1), u"");
  EXPECT_EQ(parser.Tokens(), nullptr);
}

TEST(CParser, TokenOutsideTheRangeIsEmpty) {
  CParser parser;
  EXPECT_EQ(parser.Token(1), u"");  // nothing parsed yet
  parser.Parse(u"A B C");
  const std::int16_t outside[] = {0, -1, 4, 32767, -32768};
  for (auto n : outside) {
    SCOPED_TRACE(n);
    EXPECT_EQ(parser.Token(n), u"");
  }
  EXPECT_EQ(parser.Token(3), u"C");
}

TEST(CParser, ParseReplacesTheLastTokensButLeavesReturnedCollectionsAlone) {
  CParser parser;
  const auto first = parser.Parse(u"A.B.C", u".");
  parser.Parse(u"X", u".");
  EXPECT_EQ(TokensOf(parser), std::vector<Text>{u"X"});
  EXPECT_EQ(Collected(*first), (std::vector<Text>{u"A", u"B", u"C"}));
  // A parse with no tokens after one with tokens does not read on in the old text.
  parser.Parse(u"A.B.C", u".");
  parser.Parse(u"...", u".", u",");
  EXPECT_EQ(parser.Count(), 0);
}

TEST(CParser, OddCharactersAreOrdinaryText) {
  const Text nul(1, u'\0');
  const Text lone(1, static_cast<char16_t>(0xD800));
  CParser parser;
  parser.Parse(Text(u"A") + nul + u"." + lone + u"\"{", u".");
  EXPECT_EQ(TokensOf(parser), (std::vector<Text>{Text(u"A") + nul, lone + u"\"{"}));
  parser.Parse(Text(u"A") + nul + u"B", nul);
  EXPECT_EQ(TokensOf(parser), (std::vector<Text>{u"A", u"B"}));
}

TEST(CParser, LongTexts) {
  // A megabyte of separators, and one of tokens: all read, the count too
  // large for 16 bits is an error while the collection holds every token.
  CParser parser;
  EXPECT_EQ(parser.Parse(Text(1 << 20, u'.'), u".")->Count(), 0);
  EXPECT_EQ(parser.Parse(Text(1 << 20, u' ') + u"A").get()->Count(), 1);

  Text many;
  for (int i = 0; i < 40000; ++i) many += u"ab.";
  const auto tokens = parser.Parse(many, u".");
  EXPECT_EQ(tokens->Count(), 40000);
  EXPECT_EQ(parser.Token(32767), u"ab");
  try {
    parser.Count();
    FAIL() << "no overflow";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Overflow);
  }

  // A long separator that almost matches everywhere.
  const Text text(1 << 20, u'a');
  const Text separator = Text(4096, u'a') + u"b";
  EXPECT_EQ(Collected(*parser.Parse(text, separator)), std::vector<Text>{text});
}

}  // namespace

namespace {

TEST(CParser, CreatableByName) {
  const auto object = CreateObject(u"OrvaForm.CParser");
  ASSERT_NE(As<CParser>(object), nullptr);
  EXPECT_EQ(object->TypeName(), u"CParser");
}

}  // namespace
