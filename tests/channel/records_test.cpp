// Message and dialog records: initial values, the module prefix, the growing
// and fitted parameter arrays, counting apart, and the overflow.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <limits>

#include "OrvaForm/CMsgData.h"
#include "OrvaForm/Error.h"

namespace OrvaForm {
namespace {

// Unpacks what a record returns for its texts. Message and dialog records keep each list as a text
// array with a parallel flag array and a count; appending grows the arrays in steps, and reading
// one through its property cuts that stored array to the count. A read is therefore not neutral,
// and the tests look through RawTexts and RawFlags where they need the storage as it is.
TextArray TextsOf(const Variant& v) { return v.ToTextArray(); }
BoolArray FlagsOf(const Variant& v) { return VariantToBoolArray(v); }

// An empty list does not read as an empty array but as one element, "" or false.
TEST(MsgData, NewRecordHasTheDocumentedInitialValues) {
  auto msg = Create<CMsgData>();
  EXPECT_EQ(msg->MessageType(), eMessageTypeInfo);
  EXPECT_EQ(msg->Message(), 0);
  EXPECT_EQ(msg->MsgHandle(), 0);
  EXPECT_EQ(msg->SubTime(), nullptr);
  EXPECT_NE(msg->Time(), nullptr);
  EXPECT_EQ(TextsOf(msg->Params()), TextArray(0, {u""}));
  EXPECT_EQ(FlagsOf(msg->DBParams()), BoolArray(0, {false}));
}

// The answer starts at -1, so that 0 can be told apart from a dialog not yet answered.
TEST(DlgData, NewRecordHasTheDocumentedInitialValues) {
  auto dlg = Create<CDlgData>();
  EXPECT_EQ(dlg->MessageType(), eMessageTypeDialog);
  EXPECT_EQ(dlg->Answer(), -1);
  EXPECT_EQ(TextsOf(dlg->Answers()), TextArray(0, {u""}));
  EXPECT_EQ(FlagsOf(dlg->DBAnswers()), BoolArray(0, {false}));
  EXPECT_EQ(TextsOf(dlg->Params()), TextArray(0, {u""}));
}

// The record keeps the very object it is given, so a later change to the stamp shows in the record
// as well.
TEST(MsgData, TimeWriteSharesTheGivenObject) {
  auto msg = Create<CMsgData>();
  auto stamp = Create<TimeStamp>();
  msg->Time(stamp);
  EXPECT_EQ(msg->Time(), stamp);
}

// Exactly one leading ORVA goes, whatever its case: "ORVAORVA" keeps its second half, and "ORV" is
// too short to match. The message key is stored as written.
TEST(MsgData, ModuleAndCauseLoseALeadingPrefixInAnyCase) {
  struct Case {
    const char16_t* written;
    const char16_t* stored;
  } cases[] = {
      {u"orvaABCD", u"ABCD"}, {u"OrVaTPBASIS", u"TPBASIS"}, {u"ORVA", u""}, {u"ORV", u"ORV"},
      {u"orv", u"orv"},       {u"XORVA", u"XORVA"},         {u"", u""},     {u"ORVAORVA", u"ORVA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.written));
    auto msg = Create<CMsgData>();
    msg->DBModule(c.written);
    msg->DBCause(c.written);
    msg->DBMessage(c.written);
    EXPECT_EQ(msg->DBModule(), c.stored);
    EXPECT_EQ(msg->DBCause(), c.stored);
    EXPECT_EQ(msg->DBMessage(), c.written);
    auto dlg = Create<CDlgData>();
    dlg->DBModule(c.written);
    dlg->DBCause(c.written);
    EXPECT_EQ(dlg->DBModule(), c.stored);
    EXPECT_EQ(dlg->DBCause(), c.stored);
  }
}

TEST(MsgData, AppendedParametersReadBackInOrder) {
  auto msg = Create<CMsgData>();
  msg->AddParam(u"a");
  msg->AddParam(u"b", true);
  msg->AddParam(u"c");
  EXPECT_EQ(TextsOf(msg->Params()), TextArray(0, {u"a", u"b", u"c"}));
  EXPECT_EQ(FlagsOf(msg->DBParams()), BoolArray(0, {false, true, false}));
}

// The first append fills element 0, the second grows the arrays to 0..10, and the twelfth, at
// index 11, to 0..20. Reading then cuts to 0..11.
TEST(MsgData, ArraysGrowByTenAndAreCutToTheCountOnRead) {
  auto msg = Create<CMsgData>();
  msg->AddParam(u"0");
  EXPECT_EQ(msg->ParamList().RawTexts().UBound(), 0);  // the first fills element 0
  for (int i = 1; i < 11; ++i) msg->AddParam(FromAscii(std::to_string(i)));
  EXPECT_EQ(msg->ParamList().RawTexts().UBound(), 10);
  EXPECT_EQ(msg->ParamList().RawFlags().UBound(), 10);
  EXPECT_EQ(TextsOf(msg->Params()).UBound(), 10);
  msg->AddParam(u"11");
  EXPECT_EQ(msg->ParamList().RawTexts().UBound(), 20);
  EXPECT_EQ(msg->ParamList().RawFlags().UBound(), 20);
  const TextArray read = TextsOf(msg->Params());
  EXPECT_EQ(read.UBound(), 11);
  EXPECT_EQ(read(11), u"11");
  EXPECT_EQ(FlagsOf(msg->DBParams()).UBound(), 11);
}

// Reading only the flags cuts the flag array alone; the next append must
// still find room in both arrays.
TEST(MsgData, AppendAfterReadingOnlyOneArrayOfThePairKeepsBothLongEnough) {
  auto msg = Create<CMsgData>();
  for (int i = 0; i < 12; ++i) msg->AddParam(u"p");  // both arrays 0..20
  (void)msg->DBParams();                             // flags cut to 0..11, texts stay 0..20
  ASSERT_EQ(msg->ParamList().RawFlags().UBound(), 11);
  ASSERT_EQ(msg->ParamList().RawTexts().UBound(), 20);
  // This entry goes to index 12. The texts have room up to 20 but the flags end at 11, so each
  // array must be checked and grown on its own.
  msg->AddParam(u"last", true);
  EXPECT_EQ(TextsOf(msg->Params()).UBound(), 12);
  const BoolArray flags = FlagsOf(msg->DBParams());
  ASSERT_EQ(flags.UBound(), 12);
  EXPECT_TRUE(flags(12));

  auto dlg = Create<CDlgData>();
  for (int i = 0; i < 12; ++i) dlg->AddAnswer(u"a");
  (void)dlg->Answers();  // the texts cut, the flags not
  dlg->AddAnswer(u"b");
  (void)dlg->DBAnswers();
  // Index 13: reading the flags has just cut them to 0..12, so this time both arrays may have
  // different room again.
  dlg->AddAnswer(u"c", true);
  EXPECT_EQ(TextsOf(dlg->Answers())(13), u"c");
  EXPECT_TRUE(FlagsOf(dlg->DBAnswers())(13));
}

TEST(MsgData, WrittenArraysAreFittedToTheCountOnRead) {
  auto msg = Create<CMsgData>();
  msg->Params(Variant(TextArray(0, {u"x", u"y", u"z", u"v", u"w"})));
  EXPECT_EQ(TextsOf(msg->Params()), TextArray(0, {u""}));  // no parameters: one ""
  msg->AddParam(u"a");
  msg->AddParam(u"b");
  // The count is 2 by now, so only the first two of the five texts survive the read.
  msg->Params(Variant(TextArray(0, {u"x", u"y", u"z", u"v", u"w"})));
  EXPECT_EQ(TextsOf(msg->Params()), TextArray(0, {u"x", u"y"}));
  EXPECT_EQ(msg->ParamCount(), 2);  // writing never changes the count
}

// A single text, a number, an array of flags and a mixed array are all refused before the stored
// array is touched.
TEST(MsgData, WritingAnArrayOfTheWrongKindFailsAndKeepsTheStoredOne) {
  auto msg = Create<CMsgData>();
  msg->AddParam(u"keep", true);
  const Variant wrong[] = {Variant(u"text"), Variant(std::int32_t{3}), BoolArrayToVariant(BoolArray(0, {true})),
                           Variant(VariantArray(0, {Variant(u"a"), Variant(std::int32_t{1})}))};
  for (const auto& value : wrong) {
    try {
      msg->Params(value);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), ErrorCode::TypeMismatch);
    }
  }
  // Even the text "TRUE" is not converted to a flag.
  EXPECT_THROW(msg->DBParams(Variant(TextArray(0, {u"TRUE"}))), Error);
  EXPECT_EQ(TextsOf(msg->Params()), TextArray(0, {u"keep"}));
  EXPECT_EQ(FlagsOf(msg->DBParams()), BoolArray(0, {true}));
}

// Two parameters and three answers: a shared count would cut or pad one of the lists.
TEST(DlgData, ParametersAndAnswersAreCountedApart) {
  auto dlg = Create<CDlgData>();
  dlg->AddParam(u"p1");
  dlg->AddParam(u"p2");
  dlg->AddAnswer(u"Yes");
  dlg->AddAnswer(u"No", true);
  dlg->AddAnswer(u"Cancel");
  EXPECT_EQ(TextsOf(dlg->Params()), TextArray(0, {u"p1", u"p2"}));
  EXPECT_EQ(TextsOf(dlg->Answers()), TextArray(0, {u"Yes", u"No", u"Cancel"}));
  EXPECT_EQ(FlagsOf(dlg->DBAnswers()), BoolArray(0, {false, true, false}));
}

// The dialog's four arrays are written as the message's are: a copy is
// kept (read fitted to the count), and a wrong kind fails with TypeMismatch
// and keeps what was there.
TEST(DlgData, WrittenArraysReadBackAndAWrongKindKeepsTheStoredOnes) {
  auto dlg = Create<CDlgData>();
  for (const char16_t* each : {u"a", u"b"}) {
    dlg->AddParam(each);
    dlg->AddAnswer(each);
  }
  dlg->Params(Variant(TextArray(0, {u"p1", u"p2"})));
  dlg->DBParams(BoolArrayToVariant(BoolArray(0, {true, false})));
  dlg->Answers(Variant(TextArray(0, {u"Yes", u"No"})));
  dlg->DBAnswers(BoolArrayToVariant(BoolArray(0, {false, true})));
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "as written" : "after refused writes");
    EXPECT_EQ(TextsOf(dlg->Params()), TextArray(0, {u"p1", u"p2"}));
    EXPECT_EQ(FlagsOf(dlg->DBParams()), BoolArray(0, {true, false}));
    EXPECT_EQ(TextsOf(dlg->Answers()), TextArray(0, {u"Yes", u"No"}));
    EXPECT_EQ(FlagsOf(dlg->DBAnswers()), BoolArray(0, {false, true}));
    const Variant texts(TextArray(0, {u"TRUE"}));
    const Variant mixed(VariantArray(0, {Variant(u"a"), Variant(std::int32_t{1})}));
    for (const auto& write :
         std::initializer_list<std::function<void()>>{[&] { dlg->Params(mixed); }, [&] { dlg->DBParams(texts); },
                                                      [&] { dlg->Answers(Variant(u"Yes")); },
                                                      [&] { dlg->DBAnswers(texts); }}) {
      try {
        write();
        ADD_FAILURE() << "accepted";
      } catch (const Error& e) {
        EXPECT_EQ(e.Code(), ErrorCode::TypeMismatch);
      }
    }
  }
}

// The count is a 16-bit number. The 32768th append writes its entry at index 32767 first and fails
// only when the count would pass 32767, so the entry is in the storage but not counted.
TEST(MsgData, TheAppendAfter32767StoresItsEntryThenOverflows) {
  auto msg = Create<CMsgData>();
  for (int i = 0; i < 32767; ++i) msg->AddParam(u"p");
  try {
    msg->AddParam(u"extra", true);
    FAIL() << "no overflow";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Overflow);
  }
  EXPECT_EQ(msg->ParamCount(), 32767);
  EXPECT_EQ(msg->ParamList().RawTexts()(32767), u"extra");
  EXPECT_TRUE(msg->ParamList().RawFlags()(32767));
  // Must come after the raw checks, because this read cuts the arrays to 0..32766 and drops the
  // uncounted entry.
  EXPECT_EQ(TextsOf(msg->Params()).UBound(), 32766);
}

TEST(MsgData, AnAppendThatWouldGrowAnArrayPastTheLastIndexOverflowsAndKeepsTheRecord) {
  constexpr std::int32_t kTop = std::numeric_limits<std::int32_t>::max();
  auto msg = Create<CMsgData>();
  // A written array keeps its lower bound, so starting three below the largest index reaches the
  // limit with a single element.
  msg->Params(Variant(TextArray(kTop - 3, {u"x"})));
  msg->DBParams(BoolArrayToVariant(BoolArray(kTop - 3, {false})));
  msg->AddParam(u"first", true);  // fills index kTop - 3 without growing
  try {
    msg->AddParam(u"second");  // growing by ten would pass the last index
    FAIL() << "no overflow";
  } catch (const Error& e) {
    EXPECT_EQ(e.Code(), ErrorCode::Overflow);
  }
  // The failed append changed neither the count nor either array, so texts and flags still match.
  EXPECT_EQ(msg->ParamCount(), 1);
  EXPECT_EQ(TextsOf(msg->Params()), TextArray(kTop - 3, {u"first"}));
  EXPECT_EQ(FlagsOf(msg->DBParams()), BoolArray(kTop - 3, {true}));
}

}  // namespace
}  // namespace OrvaForm
