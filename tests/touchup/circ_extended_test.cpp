// The extended and the circular touch-ups end to end on the virtual cell.

#include "TouchUpFixture.h"

namespace OrvaForm {
namespace {

using namespace testing;

class ExtendedTest : public TouchUpFixture {
 protected:
  // Reads spy_ when called, so a test that replaces the spy has to do it first. With withReceiver
  // false no receiver is set, while the events are connected either way.
  CTouchUpExtendedPtr MakeExtended(TextView point, bool withReceiver = true) {
    auto t = Create<CTouchUpExtended>();
    if (withReceiver) t->m_AnswerObject2(spy_);
    t->Init(kProgram, point, kTool, kBase, u"#ARM_TOOL", 2, 1, u"CORR_1");
    t->Connect(events_);
    return t;
  }
  std::shared_ptr<ExtendedSpy> spy_ = std::make_shared<ExtendedSpy>();
  std::shared_ptr<EventSpy> events_ = std::make_shared<EventSpy>();
};

// Answer 5 is the position of Yes in the confirmation dialog's answers, 6 that of No. After Yes
// the work goes to the receiver's TouchUp2; its true leads to the PointTouched message, the log
// entry and the call of AnswerObject.
TEST_F(ExtendedTest, ReceiverTouchesUpAndTheResultIsReported) {
  const auto before = Snapshot();
  Answer(5);
  auto touchUp = MakeExtended(u"P1");
  ASSERT_TRUE(touchUp->Fire(kAppTitle, host_));
  Run();

  ASSERT_EQ(spy_->descriptions.size(), 1u);
  const CTouchUpAnswerExtended& d = *spy_->descriptions[0];
  EXPECT_EQ(d.Path(), kProgram);
  EXPECT_EQ(d.PointName(), u"P1");
  EXPECT_EQ(d.PosCorrection(), u"CORR_1");
  EXPECT_EQ(d.ToolFrame(), kTool);
  EXPECT_EQ(d.BaseFrame(), kBase);
  EXPECT_EQ(d.IpoMode(), u"#ARM_TOOL");
  EXPECT_EQ(d.NewPos(), u"");
  EXPECT_EQ(d.OldPos(), u"");

  EXPECT_EQ(Shown(u"PointTouched").size(), 1u);
  EXPECT_EQ(LogKeys(), (std::vector<Text>{u"TouchUp"}));
  ASSERT_EQ(spy_->answers.size(), 1u);
  EXPECT_TRUE(spy_->answers[0]->TouchUp());
  EXPECT_EQ(spy_->answers[0]->PointName(), u"P1");
  EXPECT_EQ(events_->count, 1);
  EXPECT_EQ(Snapshot(), before);  // the receiver, not the host, touched the point up
}

// A receiver that answers false and no receiver at all end alike: PointUnTouched with number 105,
// no log entry and no call of AnswerObject. This differs from a No in the dialog, which does reach
// the receiver.
TEST_F(ExtendedTest, NotTouchedWhenTheReceiverSaysNoOrIsMissing) {
  for (bool withReceiver : {true, false}) {
    SCOPED_TRACE(withReceiver ? "receiver says no" : "no receiver");
    // Has to come before Answer: the operator rule is stored in the cell, which Restart replaces.
    // The new cell also starts with an empty history, so the messages counted below belong to this
    // case.
    Restart();
    spy_ = std::make_shared<ExtendedSpy>();
    spy_->touchUp = false;
    Answer(5);
    auto touchUp = MakeExtended(u"P1", withReceiver);
    ASSERT_TRUE(touchUp->Fire(kAppTitle, host_));
    Run();
    const auto shown = Shown(u"PointUnTouched");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message.number, 105);
    EXPECT_TRUE(cell_->Logbook().empty());
    EXPECT_TRUE(spy_->answers.empty());
  }
}

// No skips TouchUp2, hence no description, but the receiver still gets an answer record with
// TouchUp false.
TEST_F(ExtendedTest, DeclinedAnswerReachesTheReceiver) {
  Answer(6);
  auto touchUp = MakeExtended(u"P1");
  ASSERT_TRUE(touchUp->Fire(kAppTitle, host_));
  Run();
  EXPECT_TRUE(spy_->descriptions.empty());
  ASSERT_EQ(spy_->answers.size(), 1u);
  EXPECT_FALSE(spy_->answers[0]->TouchUp());
}

// At level 20 a touch-up also writes the master, here MP1. It gets what TouchUp2 put into the
// record's NewPos, character for character; if that stays empty the file is unchanged, although
// the point counts as touched. XP1 keeps its value in both cases, since changing it is up to the
// receiver.
TEST_F(ExtendedTest, MasterPointTakesOnlyAPositionTheReceiverReported) {
  const std::string reported = "{E6POS: X 1,Y 2,Z 3,A 0,B 0,C 0}";
  for (bool withPosition : {true, false}) {
    SCOPED_TRACE(withPosition ? "position reported" : "no position");
    Restart();
    UserLevel(20);
    spy_ = std::make_shared<ExtendedSpy>();
    if (withPosition) spy_->newPos = FromUtf8(reported);
    const std::string before = Data();
    Answer(5);
    auto touchUp = MakeExtended(u"P1");
    ASSERT_TRUE(touchUp->Fire(kAppTitle, host_));
    Run();
    EXPECT_EQ(Shown(u"PointTouched").size(), 1u);
    EXPECT_EQ(Data(), withPosition ? WithValue(before, "MP1", reported) : before);
  }
}

// P2 is too far from its master at level 10, so Fire returns false and no dialog opens, which is
// why no operator rule is set. The event is raised once even so.
TEST_F(ExtendedTest, RefusedCheckSendsItsMessage) {
  auto touchUp = MakeExtended(u"P2");
  EXPECT_FALSE(touchUp->Fire(kAppTitle, host_));
  Run();
  EXPECT_EQ(ShownKeys(), (std::vector<Text>{u"CartesianDistanceOutOfTouchUpRange"}));
  EXPECT_EQ(Shown(u"CartesianDistanceOutOfTouchUpRange")[0].message.cause, u"TPArcTech");
  EXPECT_EQ(events_->count, 1);
}

class CircTest : public TouchUpFixture {
 protected:
  // Answers the first of two dialogs; the fixture's Answer deals with the confirmation that
  // follows. The number is the position in the dialog's answers: 0 Cancel, 5 Auxiliary, 6 Target.
  void Choose(int answer) {
    cell_->AddOperatorRule(u"answer " + FromAscii(std::to_string(answer)) + u" to TouchCircDlgTargetOrHelp");
  }
  std::shared_ptr<AnswerSpy> spy_ = std::make_shared<AnswerSpy>();
  std::shared_ptr<ExtendedSpy> spy2_ = std::make_shared<ExtendedSpy>();
  std::shared_ptr<CircSpy> events_ = std::make_shared<CircSpy>();
};

// Fire itself puts the dialog up: the window is examined without Run. The cause keeps the blank
// that followed ORVA in the title, the module does not.
TEST_F(CircTest, ChoiceDialog) {
  auto circ = Create<CTouchCirc>();
  circ->Init(kProgram, u"AUX1", u"TGT1", kTool, kBase, u"#ARM_TOOL", 0, 2);
  ASSERT_TRUE(circ->Fire(u"ORVA TPBASIS", host_));
  const auto dialogs = Shown(u"TouchCircDlgTargetOrHelp");
  ASSERT_EQ(dialogs.size(), 1u);
  const CellMessage& dlg = dialogs[0].message;
  EXPECT_EQ(dlg.number, 103);
  EXPECT_EQ(dlg.module, u"TPBASIS");  // the title without its leading "ORVA" token
  EXPECT_EQ(dlg.cause, u" TPBASIS");
  EXPECT_EQ(dlg.params, TextArray(0, {u""}));
  EXPECT_EQ(dlg.answers, TextArray(0, {u"Cancel", u"", u"", u"", u"", u"Auxiliary", u"Target"}));
  EXPECT_EQ(dlg.dbAnswers, BoolArray(0, {true, false, false, false, false, true, true}));
}

// Position 1 has no label in the dialog, yet it leads to the auxiliary point like 5. The started
// touch-up carries parameter 1 for the auxiliary and 2 for the target point, not the 0 given to
// Init.
TEST_F(CircTest, ChoosesTheAuxiliaryOrTheTargetPoint) {
  const struct {
    int choice;
    const char16_t* point;
    const char16_t* message;
    std::int16_t param;
  } cases[] = {
      {5, u"AUX1", u"HelpPointTouched", 1},
      {1, u"AUX1", u"HelpPointTouched", 1},
      {6, u"TGT1", u"TargetPointTouched", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    Restart();
    spy_ = std::make_shared<AnswerSpy>();
    events_ = std::make_shared<CircSpy>();
    Choose(c.choice);
    Answer(5);
    auto circ = Create<CTouchCirc>();
    circ->m_AnswerObjectCirc(spy_);
    circ->Connect(std::static_pointer_cast<CTouchCircEvents>(events_));
    circ->Init(kProgram, u"AUX1", u"TGT1", kTool, kBase, u"#ARM_TOOL", 0, 2);
    ASSERT_TRUE(circ->Fire(kAppTitle, host_));
    Run();

    ASSERT_EQ(events_->count, 1);
    ASSERT_TRUE(events_->touchUp);
    // Init got prog.src, but the touch-up started from here has the extension DAT. An extended
    // touch-up fired directly reports the path as it was given.
    EXPECT_EQ(events_->touchUp->Path(), u"C:\\ORC\\R1\\Program\\prog.DAT");
    EXPECT_EQ(events_->touchUp->PointName(), c.point);
    EXPECT_EQ(events_->touchUp->PointParam(), c.param);
    EXPECT_EQ(events_->touchUp->PointCount(), 2);
    EXPECT_EQ(Value(u"X" + Text(c.point)), kActual);
    EXPECT_EQ(Shown(c.message).size(), 1u);
    ASSERT_EQ(spy_->answers.size(), 1u);
    EXPECT_EQ(spy_->answers[0]->PointParam(), c.param);
  }
}

TEST_F(CircTest, CancelStartsNothing) {
  const auto before = Snapshot();
  Choose(0);
  auto circ = Create<CTouchCirc>();
  circ->Connect(std::static_pointer_cast<CTouchCircEvents>(events_));
  circ->Init(kProgram, u"AUX1", u"TGT1", kTool, kBase, u"#ARM_TOOL", 0, 2);
  ASSERT_TRUE(circ->Fire(kAppTitle, host_));
  Run();
  // The event comes after Cancel too, with a null touch-up, so a handler has to test the pointer
  // before using it.
  EXPECT_EQ(events_->count, 1);
  EXPECT_EQ(events_->touchUp, nullptr);
  EXPECT_EQ(ShownKeys(), (std::vector<Text>{u"TouchCircDlgTargetOrHelp"}));
  EXPECT_EQ(Snapshot(), before);
}

// Stricter than the plain class: position 1 starts nothing here, and without a receiver neither do
// 5 and 6. The event is still raised in these cases, with a null pointer.
TEST_F(CircTest, ExtendedStartsOnlyWithAuxiliaryOrTargetAndAReceiver) {
  const struct {
    int choice;
    bool receiver;
    const char16_t* point;  // nullptr: nothing started
  } cases[] = {
      {5, true, u"AUX1"}, {6, true, u"TGT1"}, {1, true, nullptr}, {5, false, nullptr}, {6, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.choice << (c.receiver ? " with receiver" : " without receiver"));
    Restart();
    spy2_ = std::make_shared<ExtendedSpy>();
    events_ = std::make_shared<CircSpy>();
    Choose(c.choice);
    Answer(5);
    auto circ = Create<CTouchCircExtended>();
    if (c.receiver) circ->m_AnswerObjectCirc2(spy2_);
    circ->Connect(std::static_pointer_cast<CTouchCircExtendedEvents>(events_));
    circ->Init(kProgram, u"AUX1", u"TGT1", kTool, kBase, u"#ARM_TOOL", 0, 2, u"CORR_2");
    ASSERT_TRUE(circ->Fire(kAppTitle, host_));
    Run();
    ASSERT_EQ(events_->count, 1);
    if (!c.point) {
      EXPECT_EQ(events_->extended, nullptr);
      EXPECT_EQ(ShownKeys(), (std::vector<Text>{u"TouchCircDlgTargetOrHelp"}));
      continue;
    }
    ASSERT_TRUE(events_->extended);
    ASSERT_EQ(spy2_->descriptions.size(), 1u);
    EXPECT_EQ(spy2_->descriptions[0]->PointName(), c.point);
    EXPECT_EQ(spy2_->descriptions[0]->PosCorrection(), u"CORR_2");
    EXPECT_EQ(spy2_->descriptions[0]->Path(), u"C:\\ORC\\R1\\Program\\prog.DAT");
    EXPECT_EQ(spy2_->answers.size(), 1u);
  }
}

TEST_F(CircTest, EndOfTheObjectNotifiesTheHost) {
  auto circ = Create<CTouchCirc>();
  circ->Fire(kAppTitle, host_);
  // The notification is sent when the object ends, so this must drop the last reference. Fire has
  // given the object its host; Init is not needed for that.
  circ.reset();
  EXPECT_EQ(host_->Notifications(), (std::vector<std::int32_t>{8}));
}

TEST(TouchUpRecordsTest, FillersTellWhetherThereIsAPointName) {
  CTouchUpAnswer a;
  EXPECT_TRUE(a.Init(true, true, u"P1", 2, 1, u"{X 1}", u"{X 0}"));
  EXPECT_EQ(a.NewPos(), u"{X 1}");
  EXPECT_FALSE(a.Init(false, false, u"", 0, 0, u"", u""));

  CTouchUpAnswerExtended e;
  EXPECT_TRUE(e.Init_TouchUp(u"path", u"P1", u"corr", u"new", u"old", u"tool", u"base", u"#FIXED_TOOL"));
  EXPECT_EQ(e.BaseFrame(), u"base");
  EXPECT_EQ(e.IpoMode(), u"#FIXED_TOOL");
  // Returns false for the empty name but stores the touch-up flag all the same, as the next line
  // shows.
  EXPECT_FALSE(e.Init_Answer(false, true, u"", 0, 0, u"", u""));
  EXPECT_TRUE(e.TouchUp());

  // ITouchUp2 can be created as it is, and its own TouchUp2 answers false. A receiver that does
  // not override it therefore leaves the point untouched.
  auto plain = Create<ITouchUp2>();
  CTouchUpAnswerExtendedPtr record = Create<CTouchUpAnswerExtended>();
  EXPECT_FALSE(plain->TouchUp2(record));
  for (const char16_t* name : {u"OrvaForm.CTouchUp", u"OrvaForm.CTouchCircExtended", u"OrvaForm.CMoxStruct",
                               u"OrvaForm.ITouchUp2", u"OrvaForm.CTouchUpAnswerExtended"})
    EXPECT_TRUE(IsClassRegistered(name)) << ToUtf8(name);
}

}  // namespace
}  // namespace OrvaForm
