// orvaform tools: the toolkit operations from the shell, plain and JSON.
#include <gtest/gtest.h>

#include "CliRunner.h"

namespace {

using cli_test::RunTool;

// Status 1 does not mean empty output: "X 1, Y {A 1" with its open brace still prints both parts.
// split-aggregate keeps the blank after a comma, read-aggregate drops it. In the first tokenize
// case the blank ends "PTP" and "," applies from then on, so "P1 X2" stays whole. An empty name is
// an answer of "invalid" with status 1, not bad usage.
TEST(ToolsCommand, PlainAnswersOnePartPerLine) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int status;
  } cases[] = {
      {{"split-line", "LIN {X 10, Y 20} C_DIS"}, "LIN\n{X 10, Y 20}\nC_DIS\n", 0},
      {{"split-line", "A [1]"}, "A[1]\n", 0},
      {{"split-line", "   "}, "", 1},
      {{"split-aggregate", "{X 1, Y {A 1,B 2}, Z \"a,b\"}"}, "X 1\n Y {A 1,B 2}\n Z \"a,b\"\n", 0},
      {{"split-aggregate", "X 1, Y {A 1"}, "X 1\n Y {A 1\n", 1},
      {{"read-aggregate", "{E6POS: X 1.5, Y 2}"}, "type E6POS\nX 1.5\nY 2\n", 0},
      {{"read-aggregate", "{A 1, a 2}"}, "A 1\n", 1},
      {{"tokenize", "PTP P1 X2", "--next", ","}, "PTP\nP1 X2\n", 0},
      {{"tokenize", "..A..B.", "--first", "."}, "A\nB\n", 0},
      {{"check-name", "P1"}, "valid\n", 0},
      {{"check-name", "PTP"}, "invalid\n", 1},
      {{"check-name", ""}, "invalid\n", 1},
      {{"check-name", "A[1,2,3,4]"}, "invalid\n", 1},
      {{"check-comment",
        "Gr\xC3\xBC\xC3\x9F"
        "e"},
       "invalid\n",
       1},
      {{"round", "1.23456"}, "1.23\n", 0},
      {{"round", "abc"}, "abc\n", 0},
      {{"trim-comment", "A=1 ;comment"}, "A=1 \n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    // The table leaves out the leading "tools", which is added here. Each case needs at least two
    // arguments, since the trace reads args[1].
    std::vector<std::string> args{"tools"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto run = RunTool(args);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status) << run.err;
  }
}

// The text passed in holds one backslash, which JSON doubles, and the blank before Z stays in the
// part. The second run puts --json before the operation to show that its place does not matter.
TEST(ToolsCommand, JsonKeepsBlanksAndQuotes) {
  auto run = RunTool({"tools", "split-aggregate", "{X 1, Z \"a\\b\"}", "--json"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, R"j({"operation":"split-aggregate","ok":true,"parts":["X 1"," Z \"a\\b\""]})j"
                     "\n");
  run = RunTool({"tools", "--json", "read-aggregate", "{E6POS: X 1.5}"});
  EXPECT_EQ(run.out, R"j({"operation":"read-aggregate","ok":true,"type":"E6POS","components":)j"
                     R"j([{"name":"X","value":"1.5"}],"aggregate":"{E6POS: X 1.5}"})j"
                     "\n");
}

// Status 2 stands for a call that cannot be carried out: no operation, no text, an empty separator
// or a digit count out of range. Status 1 is left for a negative answer.
TEST(ToolsCommand, BadUsageGivesStatusTwo) {
  EXPECT_EQ(RunTool({"tools"}).status, 2);
  EXPECT_EQ(RunTool({"tools", "split-line"}).status, 2);
  EXPECT_EQ(RunTool({"tools", "tokenize", "a", "--first", ""}).status, 2);
  EXPECT_EQ(RunTool({"tools", "round", "1.5", "--digits", "99"}).status, 2);
}

TEST(ToolsCommand, AMisspeltSubcommandIsNamed) {
  for (std::vector<std::string> args : {std::vector<std::string>{"tools", "split-lines", "A B"},
                                        std::vector<std::string>{"tool", "split-line", "A B"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    auto run = RunTool(args);
    EXPECT_EQ(run.status, 2);
    // The message must name the first word that is not known: "split-lines" after a correct
    // "tools", but "tool" in the second call, although "split-line" after it is spelt correctly.
    EXPECT_NE(run.err.find("unknown subcommand or argument \"" + (args[0] == "tools" ? args[1] : args[0]) + "\""),
              std::string::npos)
        << run.err;
  }
}

TEST(ToolsCommand, TextsThatAreNotUtf8AreRefused) {
  // Read leniently, both texts would become the same replacement character
  // and the tokenizer would split at a separator that is not there.
  if (const auto why = cli_test::CannotPass("\xff"); !why.empty()) GTEST_SKIP() << why;
  // The bytes FF and FE occur nowhere in valid UTF-8. The literal is split before "b" because "b"
  // is a hex digit and would join the escape.
  auto run = RunTool({"tools", "tokenize",
                      "a\xff"
                      "b",
                      "--first", "\xfe"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("not valid UTF-8"), std::string::npos) << run.err;
  // C3 opens a two-byte sequence whose second byte is absent, so a text cut short is refused with
  // 2 rather than answered "invalid" with 1.
  EXPECT_EQ(RunTool({"tools", "check-name", "P\xc3"}).status, 2);
}

TEST(ToolsCommand, ACheckAnswersOnlyOnStandardOutput) {
  auto run = RunTool({"tools", "check-name", "1P"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "invalid\n");
  EXPECT_EQ(run.err, "");
}

}  // namespace
