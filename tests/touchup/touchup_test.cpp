// The point touch-up end to end on the virtual cell.

#include "TouchUpFixture.h"

namespace OrvaForm {
namespace {

using namespace testing;

class TouchUpTest : public TouchUpFixture {
 protected:
  CTouchUpPtr MakeTouchUp(TextView point, TextView tool = kTool, std::int16_t param = 2, std::int16_t count = 1) {
    auto t = Create<CTouchUp>();
    t->m_AnswerObject(spy_);
    t->Init(kProgram, point, tool, kBase, u"#BASE", param, count);
    t->Connect(events_);
    return t;
  }

  std::shared_ptr<AnswerSpy> spy_ = std::make_shared<AnswerSpy>();
  std::shared_ptr<EventSpy> events_ = std::make_shared<EventSpy>();
};

TEST_F(TouchUpTest, YesTouchesThePointUpInItsDataFile) {
  const std::string before = Data();
  host_->SetInlineFormOpen(true);
  Answer(5);
  auto touchUp = MakeTouchUp(u"P1");
  ASSERT_TRUE(touchUp->Fire(kAppTitle, host_));
  Run();

  // Only the value of XP1 changed, byte for byte.
  EXPECT_EQ(Data(), WithValue(before, "XP1", ToUtf8(kActual)));
  EXPECT_EQ(Value(u"XP1"), kActual);

  const auto dialogs = Shown(u"DlgYouAreSureTouchUpPoint");
  ASSERT_EQ(dialogs.size(), 1u);
  const CellMessage& dlg = dialogs[0].message;
  EXPECT_EQ(dlg.number, 102);
  EXPECT_EQ(dlg.module, u"TPBASIS");
  EXPECT_EQ(dlg.cause, u"TPArcTech");
  EXPECT_EQ(dlg.params, TextArray(0, {u"P1", kTool, kBase, u"#BASE"}));
  EXPECT_EQ(dlg.answers, TextArray(0, {u"", u"", u"", u"", u"", u"Yes", u"No"}));
  EXPECT_EQ(dlg.dbAnswers, BoolArray(0, {false, false, false, false, false, true, true}));

  const auto touched = Shown(u"PointTouched");
  ASSERT_EQ(touched.size(), 1u);
  EXPECT_EQ(touched[0].message.number, 104);
  EXPECT_EQ(touched[0].message.module, u"TPBASIS");
  EXPECT_EQ(touched[0].message.cause, u"TPArcTech");
  EXPECT_EQ(touched[0].message.params, TextArray(0, {u"P1"}));
  EXPECT_EQ(touched[0].text, u"Point P1 touched up");

  ASSERT_EQ(cell_->Logbook().size(), 1u);
  const LogEntry& log = cell_->Logbook()[0];
  EXPECT_EQ(log.key, u"TouchUp");
  EXPECT_EQ(log.module, u"TP_ORVA");
  EXPECT_EQ(log.instance, u"TPBASIS");
  EXPECT_EQ(log.params, TextArray(0, {u" Point P1"}));
  EXPECT_EQ(log.logClass, 2);
  EXPECT_EQ(log.logType, eLogTypeUserAction);

  ASSERT_EQ(spy_->answers.size(), 1u);
  const CTouchUpAnswer& a = *spy_->answers[0];
  EXPECT_TRUE(a.IlfIsOpen());
  EXPECT_TRUE(a.TouchUp());
  EXPECT_EQ(a.PointName(), u"P1");
  EXPECT_EQ(a.PointCount(), 1);
  EXPECT_EQ(a.PointParam(), 2);
  EXPECT_EQ(a.NewPos(), kActual);
  EXPECT_EQ(a.OldPos(), u"{X 115,Y 0,Z 895,A 0,B 0,C 180,S 2,T 2,E1 0,E2 0}");
  EXPECT_EQ(events_->count, 1);
  EXPECT_EQ(touchUp->m_AnswerObject(), nullptr);  // each answer reaches the receiver once
}

TEST_F(TouchUpTest, NoChangesNothing) {
  const auto before = Snapshot();
  Answer(6);
  auto touchUp = MakeTouchUp(u"P1");
  ASSERT_TRUE(touchUp->Fire(kAppTitle, host_));
  Run();
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(ShownKeys(), (std::vector<Text>{u"DlgYouAreSureTouchUpPoint"}));
  EXPECT_TRUE(cell_->Logbook().empty());
  ASSERT_EQ(spy_->answers.size(), 1u);
  EXPECT_FALSE(spy_->answers[0]->TouchUp());
  EXPECT_EQ(spy_->answers[0]->PointName(), u"P1");
  EXPECT_EQ(spy_->answers[0]->NewPos(), u"");
  EXPECT_EQ(spy_->answers[0]->OldPos(), u"");
  EXPECT_EQ(events_->count, 1);
}

TEST_F(TouchUpTest, ChecksRefuseWithTheirMessage) {
  const struct {
    const char16_t* point;
    const char16_t* tool;
    const char16_t* key;
    std::int32_t number;
    const char16_t* param;
  } cases[] = {
      {u"P2", kTool, u"CartesianDistanceOutOfTouchUpRange", 103, u"P2"},  // 30 mm from its master
      {u"P3", kTool, u"AngleModificationOutOfTouchUpRange", 104, u"P3"},  // turned 10 degrees
      // turned 178 degrees: the check must not take it for 2 degrees
      {u"TURN", kTool, u"AngleModificationOutOfTouchUpRange", 104, u"TURN"},
      {u"P4", kTool, u"DistanceExternalAxesOutOfTouchUpRange", 105, u"E1E2"},
      {u"GP1", kTool, u"GlobalPositionTouchUpNotAllowed", 30, u"GP1"},
      {u"P1", u"NO_SUCH_TOOL", u"PointCoordinatesNotAvailable", 105, u"$POS_ACT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.point) + " " + ToUtf8(c.key));
    Restart();
    Answer(5);
    spy_ = std::make_shared<AnswerSpy>();
    events_ = std::make_shared<EventSpy>();
    const auto before = Snapshot();
    auto touchUp = MakeTouchUp(c.point, c.tool);
    EXPECT_FALSE(touchUp->Fire(kAppTitle, host_));
    Run();
    EXPECT_EQ(ShownKeys(), (std::vector<Text>{c.key}));
    const auto shown = Shown(c.key);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message.number, c.number);
    EXPECT_EQ(shown[0].message.module, u"TPBASIS");
    EXPECT_EQ(shown[0].message.cause, u"TPArcTech");
    EXPECT_EQ(shown[0].message.params, TextArray(0, {c.param}));
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(spy_->answers.empty());
    EXPECT_EQ(events_->count, 1);
  }
}

}  // namespace
}  // namespace OrvaForm
