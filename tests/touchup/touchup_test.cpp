// The point touch-up end to end on the virtual cell.

#include "TouchUpFixture.h"

#include "OrvaForm/Error.h"

namespace OrvaForm {
namespace {

using namespace testing;

// Drives a point touch-up from its checks through the operator's dialog to the data file, and
// compares the files, messages, log entries and answers it leaves. A test registers the operator's
// answer first, then fires the touch-up, whose result says whether the point got through to the
// dialog. Pumping the queue afterwards lets the dialog be answered and the point written, so those
// effects are checked after it. Two spies record the answer objects and the completion events; a
// refusal raises the event without an answer object.
class TouchUpTest : public TouchUpFixture {
 protected:
  // Attaches the spies current at the time of the call, so a test that replaces them must do so
  // before it makes the touch-up. param and count come back in the answer object as PointParam and
  // PointCount.
  CTouchUpPtr MakeTouchUp(TextView point, TextView tool = kTool, std::int16_t param = 2, std::int16_t count = 1) {
    auto t = Create<CTouchUp>();
    t->m_AnswerObject(spy_);
    t->Init(kProgram, point, tool, kBase, u"#ARM_TOOL", param, count);
    t->Connect(events_);
    return t;
  }

  std::shared_ptr<AnswerSpy> spy_ = std::make_shared<AnswerSpy>();
  std::shared_ptr<EventSpy> events_ = std::make_shared<EventSpy>();
};

TEST_F(TouchUpTest, YesTouchesThePointUpInItsDataFile) {
  const std::string before = Data();
  host_->SetInlineFormOpen(true);
  // Answers are indexes into the dialog's answer array checked below: 5 is Yes and 6 is No.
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
  EXPECT_EQ(dlg.params, TextArray(0, {u"P1", kTool, kBase, u"#ARM_TOOL"}));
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
  // The old value keeps the spelling of the data file, without a type prefix and with two external
  // axes; the new one has the form of the robot's position.
  EXPECT_EQ(a.OldPos(), u"{X 115,Y 0,Z 895,A 0,B 0,C 180,E1 0,E2 0}");
  EXPECT_EQ(events_->count, 1);
  EXPECT_EQ(touchUp->m_AnswerObject(), nullptr);  // each answer reaches the receiver once
}

TEST_F(TouchUpTest, NoChangesNothing) {
  const auto before = Snapshot();
  Answer(6);
  auto touchUp = MakeTouchUp(u"P1");
  // Fire reports that the question could be asked, not how it was answered, so it is true for a No
  // as well.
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

// E1E2 in the P4 row joins the names of both axes that are out of range. In the last row the tool
// names no frame, so the robot's position cannot be read and the message names $POS_ACT instead of
// the point.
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
    // A new cell starts with an empty message history, so exactly one key can be expected per row.
    // It also drops the operator rule, which is why Answer has to follow.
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

TEST_F(TouchUpTest, ExpertLevelSkipsTheChecksAndUpdatesTheMaster) {
  UserLevel(20);
  const std::string before = Data();
  Answer(5);
  auto touchUp = MakeTouchUp(u"P2");  // 30 mm from its master: refused below expert level
  ASSERT_TRUE(touchUp->Fire(kAppTitle, host_));
  Run();
  // The inner call replaces the taught value and the outer one the master; every other byte must
  // be as before.
  EXPECT_EQ(Data(), WithValue(WithValue(before, "XP2", ToUtf8(kActual)), "MP2", ToUtf8(kActual)));
  EXPECT_EQ(Shown(u"PointTouched").size(), 1u);
  ASSERT_EQ(spy_->answers.size(), 1u);
  EXPECT_TRUE(spy_->answers[0]->TouchUp());
}

// The switch lifts the checks at the fixture's level 10. The robot stands at X 120 and the master
// at X 150, the 30 mm that would otherwise be refused, and the master stays where it is.
TEST_F(TouchUpTest, UserModeSwitchOffLetsEveryPointThrough) {
  cell_->SetValue(u"", u"UM_TOUCHUP", u"FALSE");
  Answer(5);
  auto touchUp = MakeTouchUp(u"P2");
  ASSERT_TRUE(touchUp->Fire(kAppTitle, host_));
  Run();
  EXPECT_EQ(Value(u"XP2"), kActual);
  EXPECT_EQ(Value(u"MP2"), u"{X 150,Y 0,Z 895,A 0,B 0,C 180,E1 0,E2 0}");  // not at expert level
}

TEST_F(TouchUpTest, PointWithoutMasterGetsOneFromTheTaughtValue) {
  const std::string before = Data();
  Answer(6);
  auto touchUp = MakeTouchUp(u"NEW");
  ASSERT_TRUE(touchUp->Fire(kAppTitle, host_));
  Run();
  const std::string line = "DECL E6POS XNEW={X 117,Y 0,Z 895,A 0,B 0,C 180,E1 0,E2 0}\n";
  std::string expected = before;
  // After a No the added master is the sole change expected. It goes directly before ENDDAT and
  // repeats the taught X 117, not the robot's X 120.
  expected.insert(expected.find("ENDDAT"), "DECL E6POS MNEW={X 117,Y 0,Z 895,A 0,B 0,C 180,E1 0,E2 0}\n");
  EXPECT_EQ(Data(), expected);
}

TEST_F(TouchUpTest, EpsilonRulesOfTheAngleCheck) {
  const std::string config =
      "<Config><Epsilon>0.01</Epsilon><FactorAbsolutAccurracy>3</FactorAbsolutAccurracy></Config>";
  const struct {
    const char* name;
    std::optional<std::string> config;
    bool absoluteAccuracy;
    double angle;  // turn of axis 6, the tool's own axis
    bool passes;
  } cases[] = {
      {"default epsilon, inside", std::nullopt, false, 0.001, true},
      {"default epsilon, outside", std::nullopt, false, 0.002, false},
      {"default factor 5, inside", std::nullopt, true, 0.007, true},
      {"default factor 5, outside", std::nullopt, true, 0.008, false},
      {"configured, inside", config, false, 0.009, true},
      {"configured, outside", config, false, 0.011, false},
      {"configured factor, inside", config, true, 0.029, true},
      {"configured factor, outside", config, true, 0.031, false},
      {"no number: epsilon 0", "<Config><Epsilon>abc</Epsilon></Config>", false, 3, true},
      {"no Config element", "<Settings><Epsilon>1</Epsilon></Settings>", false, 0.002, false},
      {"comments inside a setting and outside Config",
       "<?xml version=\"1.0\"?><!-- saved --><Config><Epsilon>0.01<!-- rad --></Epsilon></Config><?done?>", false,
       0.011, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    // Restart renews the programs but not the installation directory, so the previous row's
    // configuration would stay. Each row writes its own or, with none given, removes the file.
    Config(c.config);
    cell_->SetValue(u"", u"ROTATION_ANGLE", u"0");  // compare with epsilon
    cell_->SetValue(u"", u"$ABS_ACCUR", c.absoluteAccuracy ? u"TRUE" : u"FALSE");
    AxisPosition turned;
    turned.axes[5] = c.angle;
    cell_->MoveAxes(turned);
    auto touchUp = MakeTouchUp(u"P1");
    EXPECT_EQ(touchUp->Fire(kAppTitle, host_), c.passes);
    Run();
    EXPECT_EQ(Shown(u"AngleModificationOutOfTouchUpRange").empty(), c.passes);
    // A file without a Config element counts as missing, just like no file: the defaults apply and
    // one log entry is left. In the row with XML comments the empty log is what shows that the
    // settings were found, as 0.011 would fail under the default epsilon too.
    const bool missing = !c.config || c.config->find("<Config>") == std::string::npos;
    if (missing) {
      ASSERT_EQ(LogKeys(), (std::vector<Text>{u"Missing"}));
      const LogEntry& log = cell_->Logbook()[0];
      EXPECT_EQ(log.module, u"TP_ORVA");
      EXPECT_EQ(log.instance, u"TPBASIS");
      // The path as the library builds it, and the file it is on this machine.
      const std::filesystem::path onDisk = Install() /
                                           "HMI/Config/Save/CheckingPosCorrection.DLL.CheckingPosCorrection.Config.cfg";
      const Text written = FromUtf8(Install().string()) +
                           u"\\HMI\\Config\\Save\\"
                           u"CheckingPosCorrection.DLL.CheckingPosCorrection.Config.cfg";
#if defined(_WIN32)
      EXPECT_EQ(log.params(0), written + u" ");
#else
      // Off Windows the entry also gives the local path in parentheses, since the one built with
      // backslashes does not lead to the file there.
      EXPECT_EQ(log.params(0), written + u" (on this machine " + FromUtf8(onDisk.string()) + u") ");
#endif
    } else {
      EXPECT_TRUE(LogKeys().empty());
    }
  }
}

TEST_F(TouchUpTest, ZeroCartesianToleranceLetsAnyDistancePass) {
  // 0 switches the distance check off instead of asking for an exact match; P2 lies 30 mm from its
  // master.
  cell_->SetValue(u"", u"CARTESIAN_TOL", u"0");
  auto touchUp = MakeTouchUp(u"P2");
  EXPECT_TRUE(touchUp->Fire(kAppTitle, host_));
}

TEST_F(TouchUpTest, PalpascopeTitleSelectsTheResultModule) {
  Answer(5);
  auto touchUp = MakeTouchUp(u"P1");
  ASSERT_TRUE(touchUp->Fire(u"OrvaTPPalpaScope", host_));
  Run();
  EXPECT_EQ(Shown(u"DlgYouAreSureTouchUpPoint")[0].message.module, u"TPBASIS");
  const auto touched = Shown(u"PointTouched");
  ASSERT_EQ(touched.size(), 1u);
  // The title changes the module of the result message, while the question before it still comes
  // from TPBASIS. The cause is the title without its leading Orva.
  EXPECT_EQ(touched[0].message.module, u"TPPALPASCOPE");
  EXPECT_EQ(touched[0].message.cause, u"TPPalpaScope");
}

TEST_F(TouchUpTest, FailingHostTouchUpSendsUnTouched) {
  UserLevel(20);  // no check, so the tool that names no frame reaches the touch-up itself
  const auto before = Snapshot();
  Answer(5);
  auto touchUp = MakeTouchUp(u"P1", u"NO_SUCH_TOOL", 2, 2);
  ASSERT_TRUE(touchUp->Fire(kAppTitle, host_));
  Run();
  EXPECT_EQ(Snapshot(), before);
  const auto shown = Shown(u"TargetPointUnTouched");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].message.number, 105);
  EXPECT_TRUE(spy_->answers.empty());
  EXPECT_TRUE(cell_->Logbook().empty());
  EXPECT_EQ(events_->count, 1);
}

TEST_F(TouchUpTest, AxisPointIsComparedInCartesianAndTouchedUpAsAxes) {
  // The master is read before the check sets the motion's frames: the
  // robot stands in them already, as after running the motion.
  cell_->SetValue(u"", u"$TOOL", kTool);
  cell_->SetValue(u"", u"$BASE", kBase);
  AxisPosition moved;
  moved.axes = {1, -90, 90, 0, 0, 0};
  cell_->MoveAxes(moved);
  Answer(5);
  auto touchUp = MakeTouchUp(u"P5");
  ASSERT_TRUE(touchUp->Fire(kAppTitle, host_));
  Run();
  // The point keeps its axis form although the check compared frames. Only A1 differs from the
  // taught value, by 1 degree.
  EXPECT_EQ(Value(u"XP5"), u"{E6AXIS: A1 1, A2 -90, A3 90, A4 0, A5 0, A6 0, E1 0, E2 0, E3 0, E4 0, E5 0, E6 0}");
  // the master was copied from the axis value as read
  EXPECT_EQ(Value(u"MP5"), u"{E6AXIS: A1 0,A2 -90,A3 90,A4 0,A5 0,A6 0,E1 0,E2 0}");
}

TEST_F(TouchUpTest, EndOfTheObjectNotifiesTheHost) {
  auto touchUp = MakeTouchUp(u"P1");
  touchUp->Fire(kAppTitle, host_);
  // The test holds the last reference, so the reset ends the object at once and the host hears of
  // it without the queue being pumped.
  touchUp.reset();
  EXPECT_EQ(host_->Notifications(), (std::vector<std::int32_t>{8}));
  Create<CTouchUp>().reset();  // never fired: no host to notify
  EXPECT_EQ(host_->Notifications().size(), 1u);
}

TEST_F(TouchUpTest, FailingHostDuringTheCheckRefusesSilently) {
  host_->FailOperations(true);
  KeyedCollection<CMsgDataPtr> messages;
  auto touchUp = MakeTouchUp(u"P1");
  // Called directly rather than through Fire, so that the collected messages can be counted.
  EXPECT_FALSE(touchUp->CheckUserTouchUp(host_, kProgram, u"P1", messages));
  EXPECT_EQ(messages.Count(), 0);
}

TEST_F(TouchUpTest, ExceedLimitCollectsEveryExceededTolerance) {
  KeyedCollection<CMsgDataPtr> messages;
  auto touchUp = MakeTouchUp(u"P9");
  auto differences = Create<CMoxStruct>();
  differences->E1(3), differences->E2(1);
  // One exceeded limit does not stop the others from being judged. The difference of 1 on E2 is
  // within its tolerance, so the third message names E1 alone.
  EXPECT_TRUE(touchUp->ExceedLimit(host_, 6, 25, differences, 2, messages));
  ASSERT_EQ(messages.Count(), 3);
  EXPECT_EQ(messages.Item(1)->DBMessage(), u"CartesianDistanceOutOfTouchUpRange");
  EXPECT_EQ(messages.Item(2)->DBMessage(), u"AngleModificationOutOfTouchUpRange");
  EXPECT_EQ(messages.Item(3)->DBMessage(), u"DistanceExternalAxesOutOfTouchUpRange");
  EXPECT_EQ(messages.Item(3)->ParamsArray()(0), u"E1");

  // An active axis whose tolerance cannot be read fails the call.
  cell_->FailJobsOn(u"EXTAX_TOL[2]");
  KeyedCollection<CMsgDataPtr> none;
  // Distance and angle are 0 here, yet the axis tolerances are still read. A failed read must
  // throw, not pass as within range.
  EXPECT_THROW(touchUp->ExceedLimit(host_, 0, 0, differences, 2, none), Error);
}

// A host that lets go of another touch-up while it answers a read, as a
// host may when it tidies up its dialogs.
class ReleasingHost : public VirtualHost {
 public:
  using VirtualHost::VirtualHost;
  CTouchUpPtr other;
  void ReadVariable(TextView expression, Text& value, TextView reserved, bool& valid) override {
    // The check reads an expression with INV_POS, so the other touch-up ends in the middle of it.
    // The release comes before the base class reads; on later reads the pointer is already empty
    // and the reset does nothing.
    if (TextView(expression).find(u"INV_POS") != TextView::npos) other.reset();
    VirtualHost::ReadVariable(expression, value, reserved, valid);
  }
};

TEST_F(TouchUpTest, AnotherTouchUpEndingDuringTheCheckDoesNotDisturbIt) {
  auto host = std::make_shared<ReleasingHost>(cell_);
  host->OpenProgramDirectory(Root());
  host->other = Create<CTouchUp>();  // its end releases the shared position object
  auto touchUp = MakeTouchUp(u"P2");
  KeyedCollection<CMsgDataPtr> messages;
  EXPECT_FALSE(touchUp->CheckUserTouchUp(host, kProgram, u"P2", messages));
  ASSERT_EQ(messages.Count(), 1);  // the check ran to its end
  EXPECT_EQ(messages.Item(1)->DBMessage(), u"CartesianDistanceOutOfTouchUpRange");
}

// Config may hold elements and nothing beside them. A comment within a setting is accepted, as the
// epsilon test shows, but one next to the settings is refused. Epsilon and EPSILON count as the
// same element, so a difference in case does not avoid the duplicate.
TEST_F(TouchUpTest, FaultyConfigurationRefusesWithoutMessage) {
  const struct {
    const char* name;
    const char* config;
  } cases[] = {
      {"text beside the elements", "<Config>0.5<Epsilon>0.01</Epsilon></Config>"},
      {"character data beside the elements", "<Config><![CDATA[x]]><Epsilon>0.01</Epsilon></Config>"},
      {"a comment beside the elements", "<Config><!-- tuned --><Epsilon>0.01</Epsilon></Config>"},
      {"a processing instruction beside the elements", "<Config><?editor keep?><Epsilon>0.01</Epsilon></Config>"},
      {"an element twice", "<Config><Epsilon>0.01</Epsilon><EPSILON>0.02</EPSILON></Config>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    Config(std::string(c.config));
    auto touchUp = MakeTouchUp(u"P1");
    KeyedCollection<CMsgDataPtr> messages;
    // All differences are 0, so the configuration is what makes the call throw. Fire turns the
    // same error into a plain refusal.
    EXPECT_THROW(touchUp->ExceedLimit(host_, 0, 0, Create<CMoxStruct>(), 0, messages), Error);
    EXPECT_FALSE(touchUp->Fire(kAppTitle, host_));
    Run();
    EXPECT_TRUE(ShownKeys().empty());
  }
}

TEST_F(TouchUpTest, WithdrawnDialogCountsAsNo) {
  auto touchUp = MakeTouchUp(u"P1");
  // No operator answer is registered, so the dialog is still open after the first run and there is
  // a command to abort.
  ASSERT_TRUE(touchUp->Fire(kAppTitle, host_));
  Run();
  ASSERT_TRUE(touchUp->m_objAsyncDlgCmd());
  touchUp->m_objAsyncDlgCmd()->Abort();
  Run();
  ASSERT_EQ(spy_->answers.size(), 1u);
  EXPECT_FALSE(spy_->answers[0]->TouchUp());
  EXPECT_FALSE(touchUp->TouchUpFlag());
  EXPECT_EQ(events_->count, 1);
  EXPECT_TRUE(cell_->MessageWindow().empty());
}

TEST_F(TouchUpTest, WithoutHostAtExpertLevelNothingIsTouched) {
  UserLevel(20);
  Answer(5);
  auto touchUp = MakeTouchUp(u"P1");
  // Expert level skips the checks that would need a host, so Fire succeeds without one. The lack
  // of it shows only after the Yes, as a message and no answer object.
  ASSERT_TRUE(touchUp->Fire(kAppTitle, nullptr));
  Run();
  EXPECT_EQ(Shown(u"PointUnTouched").size(), 1u);
  EXPECT_TRUE(spy_->answers.empty());
}

}  // namespace
}  // namespace OrvaForm
