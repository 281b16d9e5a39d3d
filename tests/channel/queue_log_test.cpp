// The message queue and the log: what reaches the control from them.
#include <gtest/gtest.h>

#include "FakeControl.h"
#include "OrvaForm/CMessageQueue.h"
#include "OrvaForm/Clog.h"

namespace OrvaForm::testing {
namespace {

// Loads the channel and empties the call log before each test, so the checks see just what the
// queue or the log sends.
class QueueTest : public ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    Form();
    control->calls.clear();
  }
  std::shared_ptr<CMessageQueue> queue = Create<CMessageQueue>();
  TechHandlerPtr host;  // not used by the queue
};

// A missing key is reported by the return value 0, not by an exception, and leaves no record
// behind.
TEST_F(QueueTest, EmptyKeySendsNothing) {
  EXPECT_EQ(queue->Add(host, u"", 3, u"a|b", u"TPBASIS"), 0);
  EXPECT_EQ(queue->AddWithDBParams(host, u""), 0);
  EXPECT_TRUE(control->calls.empty());
}

// One empty text after the last separator is dropped, while empty texts elsewhere count: a|b|
// gives two parameters, |a also gives two, and || gives two empty ones.
TEST_F(QueueTest, ParametersAreSplitAtTheSeparator) {
  // A record without parameters reads as one "" with the flag false.
  struct Case {
    const char16_t* params;
    const char* texts;
    const char* flags;
  } cases[] = {
      {u"a|b|c", "[a|b|c]", "[000]"}, {u"a|b|", "[a|b]", "[00]"}, {u"|a", "[|a]", "[00]"},
      {u"x", "[x]", "[0]"},           {u"", "[]", "[0]"},         {u"|", "[]", "[0]"},
      {u"a||b", "[a||b]", "[000]"},   {u"||", "[|]", "[00]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.params));
    EXPECT_EQ(queue->Add(host, u"Key", 7, c.params, u"TPBASIS"), 1);  // an empty queue gives 1 every time
    // The fake joins the texts with the same separator, so no parameter and one empty parameter
    // print alike. The flags show the count in the other cases, such as [00] for two.
    EXPECT_EQ(control->Last("AddMessage"),
              std::string("AddMessage(time, 0, 1, 7, TPBASIS, TPBASIS, Key, ") + c.texts + ", " + c.flags + ")");
  }
}

// The mark is set for all parameters of a call or for none; the queue does not mix them within one
// record.
TEST_F(QueueTest, DatabaseParametersAreMarkedOnlyByAddWithDBParams) {
  queue->AddWithDBParams(host, u"Key", 0, u"a|b", u"M", eMessageTypeQuitt);
  EXPECT_EQ(control->Last("AddMessage"), "AddMessage(time, 0, 4, 0, M, M, Key, [a|b], [11])");
  queue->Add(host, u"Key", 0, u"a|b", u"M", eMessageTypeState);
  EXPECT_EQ(control->Last("AddMessage"), "AddMessage(time, 0, 2, 0, M, M, Key, [a|b], [00])");
}

// The module is passed by reference and changed in place, so a caller that uses its variable again
// sees the short name. The prefix has four letters and ignores case: oRvAX becomes X, while ORV is
// too short to match.
TEST_F(QueueTest, ModulePrefixIsDroppedAlsoInTheCallersVariable) {
  struct Case {
    const char16_t* module;
    const char16_t* after;
  } cases[] = {{u"OrvaTPBASIS", u"TPBASIS"}, {u"oRvAX", u"X"}, {u"ORV", u"ORV"}, {u"TPBASIS", u"TPBASIS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.module));
    Text module = c.module;
    queue->Add(host, u"Key", 0, u"", module);
    EXPECT_EQ(module, c.after);
    const std::string m = ToUtf8(c.after);
    EXPECT_EQ(control->Last("AddMessage"), "AddMessage(time, 0, 1, 0, " + m + ", " + m + ", Key, [], [0])");
  }
}

TEST_F(QueueTest, SentMessagesAreWithdrawnOnceShownExceptAcknowledgeType) {
  queue->Add(host, u"Info", 0, u"", u"M");
  queue->Add(host, u"Quit", 0, u"", u"M", eMessageTypeQuitt);
  // Nobody keeps the commands, so the finished add job of the first message lets it end and
  // withdraw itself. The acknowledge-type one moves to the message table and stays.
  control->Raise(1, kJobFinished);
  control->Raise(2, kJobFinished);
  EXPECT_EQ(control->CountOf("DelMessage"), 1u);
  EXPECT_EQ(control->Last("DelMessage"), "DelMessage(1001)");
  EXPECT_EQ(Shown(), 1);
}

TEST_F(QueueTest, AFailedSendingKeepsTheRecordForTheNextCall) {
  control->failing.insert("AddMessage");
  EXPECT_THROW(queue->Add(host, u"First", 0, u"", u"M"), Error);
  // A record leaves the queue once its sending has succeeded, so the exception costs no message.
  EXPECT_EQ(queue->Pending(), 1);
  control->failing.clear();
  // The result counts the records handled by this call: the one left over from the failure and the
  // new one.
  EXPECT_EQ(queue->Add(host, u"Second", 0, u"", u"M"), 2);
  EXPECT_EQ(queue->Pending(), 0);
  // The fake does not log a call that fails, so the two entries are the successful sendings.
  ASSERT_EQ(control->CountOf("AddMessage"), 2u);  // both, in order
  EXPECT_NE(control->calls[control->calls.size() - 2].find("First"), std::string::npos);
  EXPECT_NE(control->calls.back().find("Second"), std::string::npos);
}

// Sending can run waiting events (more than 100 jobs pending); an Add made
// there sends each record once and leaves the outer sending intact.
TEST_F(QueueTest, AnAddNestedInTheSendingSendsEveryRecordOnce) {
  auto factory = Create<CCmdFactory>();
  std::vector<std::shared_ptr<CShowVarCmd>> held;
  // These 100 pending jobs make the outer message job number 101, so its start runs the posted Add
  // while the queue is still sending.
  for (int i = 0; i < 100; ++i) held.push_back(factory->DoShowVar(u"", u"V"));
  control->calls.clear();
  bool nestedRan = false;
  pump->Post([&] {
    nestedRan = true;
    queue->Add(host, u"Nested", 0, u"", u"M");
  });
  // The outer call counts its own record alone, although the nested one was sent before it
  // returned.
  EXPECT_EQ(queue->Add(host, u"Outer", 0, u"", u"M"), 1);
  EXPECT_TRUE(nestedRan);
  // An exception in the nested Add would be caught and counted by the pump, so it would go
  // unnoticed without this check.
  EXPECT_EQ(pump->FailedDeliveries(), 0u);
  EXPECT_EQ(queue->Pending(), 0);
  std::vector<std::string> sent;
  for (const auto& call : control->calls)
    if (call.rfind("AddMessage(", 0) == 0) sent.push_back(call.substr(call.find("M, M, ") + 6));
  EXPECT_EQ(sent, (std::vector<std::string>{"Outer, [], [0])", "Nested, [], [0])"}));
}

class LogTest : public QueueTest {
 protected:
  std::shared_ptr<Clog> log = Create<Clog>();
};

// The gathered parameters go out as a single text joined by a comma with a space on both sides,
// hence the one flag. The given level 3 is replaced by 10, and the class sent follows the last
// argument: 2 for CLOG_WARNING, 1 for CLOG_INFO.
TEST_F(LogTest, FlushSendsTheJoinedParametersWithTheFixedValues) {
  log->LogKey(u"Done");
  log->AddToParam(u"XP1");
  log->AddToParam(u"BASE 2");
  log->FlushLog(u"TPBASIS", u"Inst", 3, u"Short", eLogClassError, CLOG_WARNING);
  EXPECT_EQ(control->Last("LogAddItem"),
            "LogAddItem(TPBASIS, Inst, 0, 10, TPBASIS, Done, , [XP1 , BASE 2], [0], , 2, 512)");
  EXPECT_EQ(log->LogKey(), u"");
  EXPECT_EQ(log->ParamCount(), 0);
}

// Parameters are cleared even when nothing is sent, so that they cannot slip into the next entry.
TEST_F(LogTest, FlushWithoutKeySendsNothingAndStillClears) {
  log->AddToParam(u"a");
  log->FlushLog(u"M", u"I", 10, u"", eLogClassInfo, CLOG_INFO);
  EXPECT_EQ(control->CountOf("LogAddItem"), 0u);
  EXPECT_EQ(log->ParamCount(), 0);
  log->FlushLog(u"M", u"I", 10, u"", eLogClassInfo, CLOG_INFO);  // no parameters: "" as the one text
  EXPECT_EQ(control->CountOf("LogAddItem"), 0u);
  log->LogKey(u"K");
  log->FlushLog(u"M", u"I", 10, u"", eLogClassInfo, CLOG_INFO);
  EXPECT_EQ(control->Last("LogAddItem"), "LogAddItem(M, I, 0, 10, M, K, , [], [0], , 1, 512)");
}

// Setting an empty key is ignored, so CancelLog or a flush is needed to clear it.
TEST_F(LogTest, EmptyKeyKeepsTheEarlierOne) {
  log->LogKey(u"First");
  log->LogKey(u"");
  EXPECT_EQ(log->LogKey(), u"First");
  log->CancelLog();
  EXPECT_EQ(log->LogKey(), u"");
}

// WriteLog must not touch the entry being gathered with LogKey and AddToParam. Its level text 55
// is read but not sent; the control gets 10.
TEST_F(LogTest, WriteLogUsesItsOwnEntryAndTheFixedLevelClassAndType) {
  log->LogKey(u"Mine");
  log->AddToParam(u"kept");
  log->WriteLog(u"Key", u"param", u"Mod", u"Inst", u"55", u"Short", eLogClassError, CLOG_WARNING);
  EXPECT_EQ(control->Last("LogAddItem"), "LogAddItem(Mod, Inst, 0, 10, Mod, Key, , [param], [0], , 2, 512)");
  EXPECT_EQ(log->LogKey(), u"Mine");
  EXPECT_EQ(log->ParamCount(), 1);
}

// The level is checked before sending, although its value is not passed on. 40000 is a number but
// exceeds 32767, so it overflows, while fractions are refused and not rounded: -0.5 does not
// become 0.
TEST_F(LogTest, WriteLogWithALevelThatIsNoSixteenBitNumberSendsNothing) {
  struct Case {
    const char16_t* level;
    ErrorCode code;
  } cases[] = {{u"abc", ErrorCode::TypeMismatch},  {u"40000", ErrorCode::Overflow},
               {u"", ErrorCode::TypeMismatch},     {u"1.5", ErrorCode::TypeMismatch},
               {u"-0.5", ErrorCode::TypeMismatch}, {u"2.5E-1", ErrorCode::TypeMismatch}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.level));
    try {
      log->WriteLog(u"Key", u"p", u"M", u"I", c.level, u"", eLogClassInfo, CLOG_INFO);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      EXPECT_EQ(e.Code(), c.code);
    }
  }
  EXPECT_EQ(control->CountOf("LogAddItem"), 0u);
}

// The form of the text does not matter as long as the value is whole: 1E2 is 100 and &H1F is 31.
// Both ends of the 16-bit range belong to it.
TEST_F(LogTest, WriteLogTakesEveryTextThatIsAWholeNumber) {
  const char16_t* levels[] = {u"7", u" 7 ", u"-32768", u"32767", u"2.0", u"1E2", u"&H1F"};
  for (const char16_t* level : levels) {
    SCOPED_TRACE(ToUtf8(level));
    log->WriteLog(u"Key", u"p", u"M", u"I", level, u"", eLogClassInfo, CLOG_INFO);
  }
  EXPECT_EQ(control->CountOf("LogAddItem"), std::size(levels));
}

TEST(ChannelClasses, RecordsQueueLogAndFactoryAreCreatableByName) {
  for (const char16_t* name : {u"OrvaForm.CMsgData", u"OrvaForm.CDlgData", u"OrvaForm.CCmdFactory",
                               u"OrvaForm.CMessageQueue", u"OrvaForm.Clog"}) {
    SCOPED_TRACE(ToUtf8(name));
    auto object = CreateObject(name);
    ASSERT_TRUE(object);
    // TypeName gives the name without the library prefix, so adding the prefix must lead back to
    // the name used for creation.
    EXPECT_EQ(u"OrvaForm." + object->TypeName(), name);
  }
}

}  // namespace
}  // namespace OrvaForm::testing
