// Fold templates: placeholders, escapes, comment lines and the message of
// an unknown placeholder.

#include <gtest/gtest.h>

#include "OrvaForm/CFold.h"
#include "OrvaForm/CInlineForm.h"
#include "OrvaForm/Error.h"
#include "form_test_support.h"

namespace OrvaForm::testing {
namespace {

// Expands single template lines against a form with the parameters A, B, %C and %M and compares
// the code, in which each line ends with CR. A placeholder is looked up in the form and then in
// its parent. An unknown one turns its line into a comment and sends a message, yet GetFormated
// still returns true; a missing form or a parameter without a field makes it return false and
// clear the code.
class FoldTemplates : public ::testing::Test {
 protected:
  void SetUp() override {
    form->Init(u"SETVAL", u"SETVAL");
    form->Add(FreeParam(u"A", u"10"));
    form->Add(StaticParam(u"B", u"X1"));
    form->Add(StaticParam(u"%C", u"TP7"));
    form->Add(StaticParam(u"%M", u"MOD"));
  }

  // The code of a fold with the one template line.
  std::string CodeOf(TextView line, const std::shared_ptr<CMessageQueue>& queue = nullptr) {
    auto fold = Create<CFold>();
    // The key is in lower case on purpose: messages show it as "F1".
    fold->Key(u"f1");
    fold->Add(line);
    Text code;
    EXPECT_TRUE(fold->GetFormated(form, code, queue, u"APP", nullptr));
    return U8(code);
  }

  CInlineFormPtr form = Create<CInlineForm>();
};

TEST_F(FoldTemplates, ReplacesPlaceholdersAndHandlesEscapes) {
  // A slash takes the next character literally, so "//" gives "/" and a slash at the end
  // disappears. One space after a placeholder ends its name and is swallowed: "%tp %module" gives
  // "TP7MOD", and two spaces after %INLINEFORM leave one. %tp and %module stand for the parameters
  // %C and %M.
  struct Case {
    Text line;
    std::string code;
  } cases[] = {
      {u"%INLINEFORM  A=%A/,B=%B", "SETVAL A=10,B=X1\r"},
      {u"R=%A//2", "R=10/2\r"},
      {u"P=/%5", "P=%5\r"},
      {u"S=/\"%A/\"", "S=\"10\"\r"},
      {u"X=%A%B", "X=10X1\r"},
      {u"X=%a", "X=10\r"},
      {u"%tp %module", "TP7MOD\r"},
      {u"END=%B", "END=X1\r"},
      {u"END=%", "END=\r"},
      {u"   TRIM %A   ", "TRIM 10\r"},
      {u"/x/%/", "x%\r"},
      {u"", "\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(U8(c.line));
    EXPECT_EQ(CodeOf(c.line), c.code);
  }
}

TEST_F(FoldTemplates, AQuoteMakesTheTrimmedLineAComment) {
  MessageWindow window;
  // An unescaped quote is enough for this; the escaped ones in the table above stay ordinary text.
  EXPECT_EQ(CodeOf(u"  MSG \"hi\" %NOPE ", window.queue), ";MSG \"hi\" %NOPE\r");
  // The placeholder after the quote is never resolved: no message.
  EXPECT_TRUE(window.Messages().empty());
}

TEST_F(FoldTemplates, UnknownPlaceholderCommentsTheUntrimmedLineAndReportsIt) {
  MessageWindow window;
  EXPECT_EQ(CodeOf(u"  Y=%A %NOPE Z ", window.queue), ";  Y=%A %NOPE Z ?NOPE\r");
  const auto messages = window.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].key, "ReferencedObjectUnknown");
  // The message carries the code built before the failure, "Y=10", not the template line.
  EXPECT_EQ(messages[0].params, "FOLD|F1[?]=\"Y=10\"|PARAM|NOPE");
  EXPECT_EQ(messages[0].module, "APP");
}

TEST_F(FoldTemplates, EveryBadLineReportsOnceAndTheOthersGoOn) {
  MessageWindow window;
  auto fold = Create<CFold>();
  fold->Key(u"Loop");
  fold->Add(u"%X %Y");
  fold->Add(u"OK=%A");
  fold->Add(u"%TP");
  auto bare = Create<CInlineForm>();
  bare->Add(FreeParam(u"A", u"1"));
  Text code;
  EXPECT_TRUE(fold->GetFormated(bare, code, window.queue, u"APP", nullptr));
  // The first line stops at %X, so %Y is not reported. %TP is reported under the key it is looked
  // up by, %C.
  EXPECT_EQ(U8(code), ";%X %Y?X\rOK=1\r;%TP?%C\r");
  const auto messages = window.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].params, "FOLD|LOOP[?]=\"\"|PARAM|X");
  EXPECT_EQ(messages[1].params, "FOLD|LOOP[?]=\"\"|PARAM|%C");
}

TEST_F(FoldTemplates, PlaceholdersReachTheParentForm) {
  auto parent = Create<CInlineForm>();
  parent->Add(FreeParam(u"P", u"fromparent"));
  form->Parent(parent);
  EXPECT_EQ(CodeOf(u"V=%P"), "V=fromparent\r");
  form->Parent(nullptr);
}

TEST(Fold, EmptyFoldGivesNoCode) {
  auto fold = Create<CFold>();
  Text code = u"old";
  // With no line to expand, the missing form does not matter, but the old text is still cleared.
  EXPECT_TRUE(fold->GetFormated(nullptr, code, nullptr, u"", nullptr));
  EXPECT_EQ(U8(code), "");
}

TEST(Fold, OtherFailuresGiveFalseAndNoCode) {
  auto fold = Create<CFold>();
  fold->Add(u"A=%A");
  Text code = u"old";
  EXPECT_FALSE(fold->GetFormated(nullptr, code, nullptr, u"", nullptr));
  EXPECT_EQ(U8(code), "");

  auto form = Create<CInlineForm>();
  // A new CParam has no field until one of its InitAs methods runs, so the parameter is found but
  // has no value to give.
  auto withoutField = Create<CParam>();
  withoutField->Key(u"A");
  form->Add(withoutField);
  code = u"old";
  EXPECT_FALSE(fold->GetFormated(form, code, nullptr, u"", nullptr));
  EXPECT_EQ(U8(code), "");
  EXPECT_THROW(form->Delete(), Error);
}

}  // namespace
}  // namespace OrvaForm::testing
