// The virtual cell on its own: variables, jobs, events, the message window,
// the scripted operator and the logbook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvaForm/Error.h"
#include "simulator/VirtualCell.h"

using namespace OrvaForm;

namespace {

// One event as the target received it; the default comparison lets whole sequences be checked at
// once. The tests below start jobs on a cell, which queues an event for each outcome, deliver the
// queue by hand, and then take each result by its job number. A number is free again only when its
// job is over and none of its events is still queued, so the order of delivering and taking
// matters.
struct Delivered {
  std::int16_t job;
  // In these tests 0 reports a finished job, 1 a failed one and 2 a cancelled one.
  std::int32_t code;
  bool operator==(const Delivered&) const = default;
};

// A cell whose delivered events are recorded.
class VirtualCellTest : public ::testing::Test {
 protected:
  // Notices are read while their event is delivered, as a channel does.
  VirtualCellTest() {
    cell.SetEventTarget([this](std::int16_t job, std::int32_t code) {
      delivered.push_back({job, code});
      // Starts at -1 because handle 0 is a real result, meaning all messages.
      std::int32_t handle = -1;
      std::int16_t answer = 0;
      if (code == kJobMessageQuitted && cell.TakeQuitInfo(job, handle)) quitted.push_back(handle);
      // The answer is recorded together with its handle, so a test can tell which dialog was
      // answered.
      if (code == kJobDialogAnswered && cell.TakeDialogAnswer(job, handle, answer))
        answered.push_back({handle, answer});
    });
  }
  // Also delivers events that are queued during the loop, such as those of the scripted operator.
  void DeliverAll() {
    while (cell.DeliverNext()) {
    }
  }
  // The type defaults to an info message, which no operator has to acknowledge; parameters and
  // answers are left to the test.
  CellMessage Message(TextView key, std::int32_t type = eMessageTypeInfo) {
    CellMessage m;
    m.type = type;
    m.module = u"TPBASIS";
    m.cause = u"TPBASIS";
    m.key = key;
    return m;
  }

  VirtualCell cell;
  std::vector<Delivered> delivered;
  std::vector<std::int32_t> quitted;
  std::vector<std::pair<std::int32_t, std::int16_t>> answered;
};

TEST_F(VirtualCellTest, EvaluatesVariablesUnderModulePathsAndFunctions) {
  cell.Declare({u"/R1/PROG", u"COUNT", u"INT", u"7"});
  cell.Declare({u"", u"COUNT", u"INT", u"1"});
  cell.Declare({u"/R1/PROG", u"XP1", u"E6POS", u"{E6POS: X 1}", u"/R1/PROG.DAT"});
  const struct {
    const char16_t* module;
    const char16_t* expression;
    bool ok;
    const char16_t* value;
  } cases[] = {
      {u"", u"$EX_AX_NUM", true, u"2"},
      {u"", u"$ex_ax_num", true, u"2"},
      {u"/R1/PROG", u"COUNT", true, u"7"},
      {u"/r1/prog.src", u"count", true, u"7"},  // extension and case do not matter
      {u"", u"COUNT", true, u"1"},
      {u"/R1/OTHER", u"COUNT", true, u"1"},  // globals are seen from every module
      {u"/R1/OTHER", u"$EX_AX_NUM", true, u"2"},
      {u"", u"/R1/PROG/COUNT", true, u"7"},  // path inside the expression
      {u"", u"/R1/PROG.SRC/VARTYPE(\"XP1\") ", true, u"E6POS"},
      {u"/R1/PROG", u"GET_DECL_PLACE(\"XP1\")", true, u"\"/R1/PROG.DAT\""},
      {u"", u"GET_DECL_PLACE(\"$EX_AX_NUM\")", true, u"\"/R1/$CONFIG.DAT\""},
      {u"", u"VARSTATE(\"NOPE\")", true, u"#NOT_DECLARED"},
      {u"", u"$AXIS_VALUES", true,
       u"{E6AXIS: A1 0, A2 -90, A3 90, A4 0, A5 0, A6 0, E1 0, E2 0, E3 0, E4 0, E5 0, E6 0}"},
      {u"", u"NOPE", false, u""},
      {u"/R1/OTHER", u"XP1", false, u""},  // module variables stay in their module
      {u"", u"VARTYPE(\"NOPE\")", false, u""},
      {u"", u"", false, u""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(Text(c.module) + u" | " + c.expression));
    Evaluation e = cell.Evaluate(c.module, c.expression);
    EXPECT_EQ(e.ok, c.ok);
    EXPECT_EQ(e.value, c.value);
    if (!c.ok) {
      EXPECT_EQ(e.error.key, u"VarUnknown");
    }
  }
}

TEST_F(VirtualCellTest, FunctionsAndExpressionHandlersExtendTheEvaluation) {
  cell.AddFunction(u"twice",
                   [](TextView, TextView args) { return FromAscii(std::to_string(2 * std::stoi(ToUtf8(args)))); });
  cell.AddExpressionHandler([](TextView module, TextView expr) -> std::optional<Text> {
    if (expr.find(u':') == TextView::npos) return std::nullopt;
    if (expr == u"bad:bad") throw Error(ErrorCode::InvalidArgument, "no frames");
    return Text(module) + u"|" + Text(expr);
  });
  const struct {
    const char16_t* expression;
    bool ok;
    const char16_t* value;
    const char16_t* errorKey;
  } cases[] = {
      {u"TWICE(21)", true, u"42", u""},
      {u"/R1/PROG/{X 1}:{X 2}", true, u"/R1/PROG|{X 1}:{X 2}", u""},
      {u"bad:bad", false, u"", u"ExprFailed"},
      {u"$EX_AX_NUM", true, u"2", u""},  // variables still resolve
      {u"NOTAFUNCTION(1)", false, u"", u"VarUnknown"},
      {u"TWICE(x)", false, u"", u"ExprFailed"},  // a handler's own exception is caught too
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.expression));
    Evaluation e = cell.Evaluate(u"", c.expression);
    EXPECT_EQ(e.ok, c.ok);
    EXPECT_EQ(e.value, c.value);
    EXPECT_EQ(e.error.key, c.errorKey);
  }
}

// The rows build on each other: a refused value must leave the one written by an earlier row, so N
// still reads 42 after "1.5", after "abc" and after 3000000000, which exceeds 32 bits. Accepted
// values are stored in a uniform form, " 42 " as 42 and "2.50" as 2.5.
TEST_F(VirtualCellTest, AssignChecksTypeProtectionAndDeclaration) {
  cell.Declare({u"", u"N", u"INT", u"0"});
  cell.Declare({u"", u"R", u"REAL", u"0"});
  cell.Declare({u"", u"B", u"BOOL", u"FALSE"});
  cell.Declare({u"", u"P", u"E6POS", u"{E6POS: X 0}"});
  const struct {
    const char16_t* name;
    const char16_t* value;
    const char16_t* errorKey;  // "" when written
    // Null where the row does not check the value afterwards.
    const char16_t* reads;
  } cases[] = {
      {u"N", u" 42 ", u"", u"42"},
      {u"N", u"1.5", u"VarValueInvalid", u"42"},
      {u"N", u"3000000000", u"VarValueInvalid", u"42"},
      {u"N", u"abc", u"VarValueInvalid", u"42"},
      {u"R", u"2.50", u"", u"2.5"},
      {u"R", u"", u"VarValueInvalid", u"2.5"},
      {u"B", u"true", u"", u"TRUE"},
      {u"B", u"1", u"VarValueInvalid", u"TRUE"},
      {u"P", u"{E6POS: X 5}", u"", u"{E6POS: X 5}"},
      {u"P", u"X 5", u"VarValueInvalid", u"{E6POS: X 5}"},
      {u"$EX_AX_NUM", u"3", u"VarWriteProtected", u"2"},
      {u"$AXIS_VALUES", u"{E6AXIS: A1 1}", u"VarWriteProtected", nullptr},
      {u"UNDECLARED", u"1", u"VarUnknown", nullptr},
      {u"/R1/PROG/N", u"7", u"", u"7"},  // a path in front of a global name still finds it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(Text(c.name) + u" := " + c.value));
    auto error = cell.Assign(u"", c.name, c.value);
    if (*c.errorKey) {
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->key, c.errorKey);
      EXPECT_EQ(error->module, kCellMessageModule);
    } else {
      EXPECT_FALSE(error.has_value());
    }
    if (c.reads) {
      EXPECT_EQ(cell.Value(u"", c.name), c.reads);
    }
  }
  // Value throws for an unknown name, where Assign and Evaluate hand back an error record.
  EXPECT_THROW(cell.Value(u"", u"UNDECLARED"), Error);
  // Declare checks the initial value against the type, just as an assignment does.
  EXPECT_THROW(cell.Declare({u"", u"Q", u"INT", u"x"}), Error);
  EXPECT_THROW(cell.Declare({u"", u"", u"INT", u"1"}), Error);
}

// A line from a module's data file declares a variable of that module unless it says GLOBAL, while
// a line from $config.dat declares a global without the word.
TEST_F(VirtualCellTest, DeclarationLinesOfDataFiles) {
  cell.DeclareFromLine(u"/R1/PROG.DAT", u"DECL E6POS XP1={E6POS: X 1, Y 2}");
  cell.DeclareFromLine(u"/R1/PROG.DAT", u"DECL GLOBAL INT SHARED=3");
  cell.DeclareFromLine(u"/R1/$config.dat", u"DECL REAL TOL");
  EXPECT_EQ(cell.Value(u"/R1/PROG", u"XP1"), u"{E6POS: X 1, Y 2}");
  EXPECT_FALSE(cell.IsDeclared(u"", u"XP1"));
  EXPECT_EQ(cell.Value(u"/R1/OTHER", u"SHARED"), u"3");
  EXPECT_EQ(cell.TypeOf(u"", u"TOL"), u"REAL");
  // TOL was declared without a value, so it has a type and counts as declared, but its state is
  // #NO_VALUE.
  EXPECT_EQ(cell.Evaluate(u"", u"VARSTATE(\"TOL\")").value, u"#NO_VALUE");
  EXPECT_EQ(cell.DeclarationPlace(u"/R1/PROG", u"XP1"), u"/R1/PROG.DAT");
  EXPECT_EQ(cell.DeclarationLine(u"/R1/PROG", u"XP1"), u"DECL E6POS XP1={E6POS: X 1, Y 2}");
  const Text listing = cell.DescribeVariables();
  EXPECT_NE(listing.find(u"/R1/PROG DECL E6POS XP1={E6POS: X 1, Y 2}\n"), Text::npos);
  // The line break in front makes sure that a global is listed without a path before DECL.
  EXPECT_NE(listing.find(u"\nDECL REAL TOL\n"), Text::npos);
  EXPECT_NE(listing.find(u"\nDECL INT $EX_AX_NUM=2\n"), Text::npos);
  for (const char16_t* bad : {u"", u"DECL", u"DECL INT", u"DECL INT A B=1", u"DECL INT N=x"}) {
    SCOPED_TRACE(ToUtf8(bad));
    EXPECT_THROW(cell.DeclareFromLine(u"/R1/PROG.DAT", bad), Error);
  }
}

// A start only hands out a number; the outcome comes as an event in the order of starting. Each
// result can be taken once, and taking it ends the job.
TEST_F(VirtualCellTest, ShowVarAndSetVarJobsFinishThroughTheQueue) {
  const std::int16_t show = cell.StartShowVar(u"", u"$EX_AX_NUM");
  const std::int16_t set = cell.StartSetVar(u"", u"$SPEED_SCALE", u"50");
  const std::int16_t bad = cell.StartShowVar(u"", u"NOPE");
  EXPECT_TRUE(delivered.empty());  // nothing before the pump runs
  DeliverAll();
  EXPECT_EQ(delivered, (std::vector<Delivered>{{show, 0}, {set, 0}, {bad, 1}}));

  Text value;
  EXPECT_TRUE(cell.TakeValue(show, value));
  EXPECT_EQ(value, u"$EX_AX_NUM=2");
  EXPECT_FALSE(cell.TakeValue(show, value));  // a result is read once
  EXPECT_TRUE(cell.TakeSetVarResult(set));
  EXPECT_EQ(cell.Value(u"", u"$SPEED_SCALE"), u"50");

  // There is no value to take from a failed job, and trying does not use up its error, which is
  // read next.
  EXPECT_FALSE(cell.TakeValue(bad, value));
  CellMessage error;
  EXPECT_TRUE(cell.TakeJobError(bad, error));
  EXPECT_EQ(error.key, u"VarUnknown");
  EXPECT_EQ(error.params(0), u"NOPE");
  EXPECT_EQ(cell.FormatText(error), u"Unknown variable NOPE");
  EXPECT_FALSE(cell.TakeJobError(bad, error));
  EXPECT_EQ(cell.JobsInUse(), 0u);
}

// A question that does not fit the kind of job is refused and leaves the job untouched, so its
// proper result can still be fetched. Zero, negative and unused numbers are refused in the same
// way.
TEST_F(VirtualCellTest, ResultsOfTheWrongKindOrUnknownJobsAreRefused) {
  const std::int16_t show = cell.StartShowVar(u"", u"$EX_AX_NUM");
  std::int32_t handle = 0;
  std::int16_t answer = 0;
  CellMessage error;
  EXPECT_FALSE(cell.TakeSetVarResult(show));
  EXPECT_FALSE(cell.TakeAddResult(show, handle));
  EXPECT_FALSE(cell.TakeQuitInfo(show, handle));
  EXPECT_FALSE(cell.TakeDialogAnswer(show, handle, answer));
  EXPECT_FALSE(cell.TakeJobError(show, error));
  EXPECT_FALSE(cell.ConfirmJob(show));
  EXPECT_FALSE(cell.AnswerSyncDialog(show, 1));
  EXPECT_TRUE(cell.IsJobRunning(show));  // none of them ended the job
  for (std::int16_t unknown : {std::int16_t(0), std::int16_t(-1), std::int16_t(999), std::int16_t(32767)}) {
    Text value;
    EXPECT_FALSE(cell.TakeValue(unknown, value));
    EXPECT_FALSE(cell.CancelJob(unknown));
  }
}

// Job numbers fit a positive 16-bit integer. When all 32767 are taken a start returns 0 instead of
// throwing, and requests coming from the controller's side get 0 too.
TEST_F(VirtualCellTest, JobNumbersRunFrom1To32767AndAreReusedOnlyWhenFree) {
  std::int16_t last = 0;
  for (int i = 1; i <= 32767; ++i) {
    last = cell.StartShowVar(u"", u"$EX_AX_NUM");
    // Asserted, not just expected, so that a wrong number stops the loop at once instead of
    // failing thousands of times.
    ASSERT_EQ(last, i);
  }
  EXPECT_EQ(cell.StartShowVar(u"", u"$EX_AX_NUM"), 0);  // no number is free
  EXPECT_EQ(cell.RequestConfirmation(), 0);

  // Job 5 is over but its event is still queued: its number stays taken.
  EXPECT_TRUE(cell.CancelJob(5));
  EXPECT_EQ(cell.StartShowVar(u"", u"$EX_AX_NUM"), 0);
  // Reading a result ends the job, but job 1's own event is still queued.
  Text value;
  ASSERT_TRUE(cell.TakeValue(1, value));
  EXPECT_TRUE(cell.IsJobInUse(1));
  // Events leave in the order they were queued, so the first one delivered is that of job 1.
  ASSERT_TRUE(cell.DeliverNext());  // (1, 0): now job 1 is free
  EXPECT_FALSE(cell.IsJobInUse(1));
  EXPECT_EQ(cell.StartShowVar(u"", u"$EX_AX_NUM"), 1);
  // Only one number had become free, and the start before this one took it.
  EXPECT_EQ(cell.StartShowVar(u"", u"$EX_AX_NUM"), 0);
}

TEST_F(VirtualCellTest, AWatchReportsTheValueAndEveryLaterChangeUntilCancelled) {
  cell.Declare({u"/R1/PROG", u"COUNT", u"INT", u"0"});
  // Starting the watch already queues the current value, so COUNT=0 is reported before any change.
  const std::int16_t watch = cell.StartWatch(u"/R1/PROG", u"COUNT");
  ASSERT_GT(watch, 0);
  cell.SetValue(u"/R1/PROG", u"COUNT", u"1");
  EXPECT_FALSE(cell.Assign(u"/R1/PROG", u"COUNT", u"2").has_value());
  // This global has the same name but is not the variable watched in /R1/PROG, so it must not
  // cause a fourth event.
  cell.Declare({u"", u"COUNT", u"INT", u"9"});  // another variable of the same name
  DeliverAll();
  EXPECT_EQ(delivered, (std::vector<Delivered>{{watch, 0}, {watch, 0}, {watch, 0}}));
  std::vector<Text> values;
  Text value;
  while (cell.TakeValue(watch, value)) values.push_back(value);
  EXPECT_EQ(values, (std::vector<Text>{u"COUNT=0", u"COUNT=1", u"COUNT=2"}));
  // Unlike a plain read, a watch goes on after its values have been taken; it also hands out one
  // stored value per reading, oldest first.
  EXPECT_TRUE(cell.IsJobRunning(watch));
  EXPECT_EQ(cell.WatchCount(), 1u);

  // Cancelling queues one last event with code 2; the change to 3 that follows is not reported.
  EXPECT_TRUE(cell.CancelJob(watch));
  cell.SetValue(u"/R1/PROG", u"COUNT", u"3");
  delivered.clear();
  DeliverAll();
  EXPECT_EQ(delivered, (std::vector<Delivered>{{watch, 2}}));
  EXPECT_EQ(cell.WatchCount(), 0u);
  EXPECT_FALSE(cell.IsJobInUse(watch));
}

TEST_F(VirtualCellTest, AWatchOnTheAxesReportsEveryMove) {
  const std::int16_t watch = cell.StartWatch(u"", u"$AXIS_VALUES");
  AxisPosition p;
  // Only the first axis is set; the others keep the defaults of AxisPosition, among them -90 for
  // A2.
  p.axes[0] = 12.5;
  cell.MoveAxes(p);
  DeliverAll();
  Text value;
  ASSERT_TRUE(cell.TakeValue(watch, value));
  // The first reading gave the value from before the move; this one replaces it with the value
  // after it.
  ASSERT_TRUE(cell.TakeValue(watch, value));
  EXPECT_EQ(value.rfind(u"$AXIS_VALUES={E6AXIS: A1 12.5, A2 -90", 0), 0u);
  EXPECT_EQ(cell.StartWatch(u"", u"NOPE") > 0, true);  // fails through its event
}

TEST_F(VirtualCellTest, MessagesShowUnderHandlesWithTheirFormattedText) {
  cell.AddMessageText(u"TPBASIS", u"MsgA", u"Field %1 of %2 out of range");
  cell.AddMessageText(u"TPBASIS", u"UNIT", u"millimetres");
  CellMessage a = Message(u"MsgA", eMessageTypeQuitt);
  a.AddParam(u"X");
  a.AddParam(u"UNIT", true);
  CellMessage b = Message(u"NoText");
  b.AddParam(u"p1");
  b.AddParam(u"p2");
  const std::int16_t ja = cell.StartAddMessage(a, false);
  const std::int16_t jb = cell.StartAddMessage(b, false);
  std::int32_t ha = 0, hb = 0;
  DeliverAll();
  ASSERT_TRUE(cell.TakeAddResult(ja, ha));
  ASSERT_TRUE(cell.TakeAddResult(jb, hb));
  ASSERT_TRUE(cell.FindItem(ha));
  ASSERT_TRUE(cell.FindItem(hb));
  EXPECT_NE(ha, hb);
  EXPECT_EQ(cell.FindItem(ha)->text, u"Field X of millimetres out of range");
  EXPECT_EQ(cell.FindItem(hb)->text, u"NoText (p1, p2)");
  EXPECT_EQ(cell.ItemsWithKey(u"msga").size(), 1u);
  EXPECT_EQ(cell.DescribeWindow(), Text(u"1 quitt TPBASIS MsgA [X|UNIT]: Field X of millimetres out of range\n"
                                        u"2 info TPBASIS NoText [p1|p2]: NoText (p1, p2)\n"));

  const std::int16_t del = cell.StartDelMessage(hb);
  const std::int16_t delAgain = cell.StartDelMessage(hb);
  EXPECT_EQ(cell.FindItem(hb), nullptr);
  DeliverAll();
  EXPECT_TRUE(cell.TakeDelResult(del));
  EXPECT_FALSE(cell.TakeDelResult(delAgain));  // nothing left to remove
}

// The message is in the window from the start of the job, so cancelling has to take it out again.
// The finished event queued earlier is still delivered, followed by the cancelled one, and the
// result can no longer be taken.
TEST_F(VirtualCellTest, CancellingAnAddJobBeforeItsResultWithdrawsTheMessage) {
  const std::int16_t job = cell.StartAddMessage(Message(u"M"), false);
  ASSERT_EQ(cell.MessageWindow().size(), 1u);
  EXPECT_TRUE(cell.CancelJob(job));
  EXPECT_TRUE(cell.MessageWindow().empty());
  EXPECT_FALSE(cell.CancelJob(job));  // once
  DeliverAll();
  EXPECT_EQ(delivered, (std::vector<Delivered>{{job, 0}, {job, 2}}));
  std::int32_t handle = 0;
  EXPECT_FALSE(cell.TakeAddResult(job, handle));
}

TEST_F(VirtualCellTest, TheOperatorAcknowledgesAndAnswersOnlyAfterEarlierEvents) {
  cell.AddOperatorRule(u"acknowledge all");
  cell.AddOperatorRule(u"answer 5 to KeyX");
  CellMessage dialog = Message(u"KeyX", eMessageTypeDialog);
  dialog.AddAnswer(u"Yes");
  dialog.AddAnswer(u"No");
  const std::int16_t quit = cell.StartAddMessage(Message(u"Q", eMessageTypeQuitt), false);
  const std::int16_t info = cell.StartAddMessage(Message(u"I"), false);
  const std::int16_t dlg = cell.StartAddMessage(dialog, true);
  const std::int16_t other = cell.StartAddMessage(Message(u"KeyY", eMessageTypeDialog), true);
  EXPECT_EQ(cell.MessageWindow().size(), 4u);  // shown until the operator gets to them

  std::int32_t handles[4] = {};
  ASSERT_TRUE(cell.DeliverNext());  // (quit, 0)
  ASSERT_TRUE(cell.TakeAddResult(quit, handles[0]));
  ASSERT_NE(cell.FindItem(handles[0]), nullptr);
  DeliverAll();
  ASSERT_TRUE(cell.TakeAddResult(info, handles[1]));
  ASSERT_TRUE(cell.TakeAddResult(dlg, handles[2]));
  ASSERT_TRUE(cell.TakeAddResult(other, handles[3]));
  ASSERT_EQ(delivered.size(), 6u);
  EXPECT_EQ(delivered[4].code, kJobMessageQuitted);
  EXPECT_EQ(delivered[5].code, kJobDialogAnswered);

  EXPECT_EQ(quitted, std::vector<std::int32_t>{handles[0]});
  EXPECT_EQ(answered, (std::vector<std::pair<std::int32_t, std::int16_t>>{{handles[2], 5}}));
  // The info message and the dialog no rule matches stay, and so does the
  // answered dialog until its client removes it.
  auto window = cell.MessageWindow();
  ASSERT_EQ(window.size(), 3u);
  EXPECT_EQ(window[0].handle, handles[1]);
  EXPECT_EQ(window[1].handle, handles[2]);
  EXPECT_EQ(window[2].handle, handles[3]);
  EXPECT_EQ(cell.JobsInUse(), 0u);
}

TEST_F(VirtualCellTest, ManualAcknowledgementsAndAnswers) {
  const std::int16_t q1 = cell.StartAddMessage(Message(u"Q1", eMessageTypeQuitt), false);
  cell.StartAddMessage(Message(u"Q2", eMessageTypeQuitt), false);
  cell.StartAddMessage(Message(u"I"), false);
  cell.StartAddMessage(Message(u"D", eMessageTypeDialog), true);
  DeliverAll();
  std::int32_t h1 = 0;
  ASSERT_TRUE(cell.TakeAddResult(q1, h1));
  EXPECT_FALSE(cell.Acknowledge(3));       // an info message is not acknowledged
  EXPECT_FALSE(cell.Acknowledge(4));       // nor a dialog
  EXPECT_FALSE(cell.AnswerDialog(h1, 1));  // a message is not answered
  EXPECT_FALSE(cell.Acknowledge(99));
  EXPECT_TRUE(cell.AcknowledgeAll());
  EXPECT_FALSE(cell.AcknowledgeAll());
  EXPECT_EQ(cell.MessageWindow().size(), 2u);
  delivered.clear();
  DeliverAll();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(quitted, std::vector<std::int32_t>{0});  // "all"
  std::int32_t handle = -1;
  EXPECT_FALSE(cell.TakeQuitInfo(delivered[0].job, handle));  // read while delivered, or never
  EXPECT_FALSE(cell.IsJobInUse(delivered[0].job));
}

// An empty key stands for all messages and -1 times for no limit. A text that is not understood
// throws and adds no rule; that includes an answer beyond 16 bits, such as 40000, and a limit of 0
// times.
TEST_F(VirtualCellTest, OperatorRulesFromText) {
  const struct {
    const char16_t* text;
    bool ok;
    OperatorRule::Action action;
    const char16_t* key;
    std::int16_t answer;
    std::int32_t times;
  } cases[] = {
      {u"acknowledge all", true, OperatorRule::Action::Acknowledge, u"", 0, -1},
      {u"Acknowledge KeyQ once", true, OperatorRule::Action::Acknowledge, u"KeyQ", 0, 1},
      {u"answer 5 to KeyX", true, OperatorRule::Action::Answer, u"KeyX", 5, -1},
      {u"answer -1 to all 3 times", true, OperatorRule::Action::Answer, u"", -1, 3},
      {u"", false, {}, u"", 0, 0},
      {u"acknowledge", false, {}, u"", 0, 0},
      {u"answer x to KeyX", false, {}, u"", 0, 0},
      {u"answer 40000 to KeyX", false, {}, u"", 0, 0},
      {u"answer 5 KeyX", false, {}, u"", 0, 0},
      {u"acknowledge all twice", false, {}, u"", 0, 0},
      {u"acknowledge all 0 times", false, {}, u"", 0, 0},
      {u"reboot the robot", false, {}, u"", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.text));
    // Rules pile up in the cell, so they are cleared to let each row expect exactly one or none.
    cell.ClearOperatorRules();
    if (!c.ok) {
      EXPECT_THROW(cell.AddOperatorRule(TextView(c.text)), Error);
      EXPECT_TRUE(cell.OperatorRules().empty());
      continue;
    }
    cell.AddOperatorRule(TextView(c.text));
    ASSERT_EQ(cell.OperatorRules().size(), 1u);
    const OperatorRule& r = cell.OperatorRules()[0];
    EXPECT_EQ(r.action, c.action);
    EXPECT_EQ(r.key, c.key);
    EXPECT_EQ(r.answer, c.answer);
    EXPECT_EQ(r.times, c.times);
  }
}

// The rule is used up by the first message, so the second stays in the window.
TEST_F(VirtualCellTest, ARuleWithALimitFiresThatOften) {
  cell.AddOperatorRule(u"acknowledge Q once");
  cell.StartAddMessage(Message(u"Q", eMessageTypeQuitt), false);
  cell.StartAddMessage(Message(u"Q", eMessageTypeQuitt), false);
  DeliverAll();
  EXPECT_EQ(cell.MessageWindow().size(), 1u);
}

// These jobs come from the controller's side and announce themselves with the codes 100 and 400.
// Each can be answered or confirmed once, which ends it, but the answer to the dialog stays
// readable through SyncAnswer.
TEST_F(VirtualCellTest, SynchronousDialogAndConfirmationRequests) {
  const std::int16_t sync = cell.RequestSyncDialog();
  const std::int16_t confirm = cell.RequestConfirmation();
  DeliverAll();
  EXPECT_EQ(delivered, (std::vector<Delivered>{{sync, 100}, {confirm, 400}}));
  EXPECT_TRUE(cell.QuerySyncDialog(sync));
  EXPECT_FALSE(cell.SyncAnswer(sync).has_value());
  EXPECT_TRUE(cell.AnswerSyncDialog(sync, 2));
  EXPECT_FALSE(cell.AnswerSyncDialog(sync, 3));
  EXPECT_EQ(cell.SyncAnswer(sync), std::optional<std::int16_t>(2));
  EXPECT_TRUE(cell.ConfirmJob(confirm));
  EXPECT_FALSE(cell.ConfirmJob(confirm));
  EXPECT_EQ(cell.JobsInUse(), 0u);
}

TEST_F(VirtualCellTest, TheLogbookKeepsItsLatestEntries) {
  for (int i = 0; i < 3; ++i) {
    LogEntry e;
    e.module = u"TPBASIS";
    e.key = u"LogKey";
    e.params = TextArray(0, {Text(u"a , b")});
    e.dbParams = BoolArray(0, {false});
    e.logClass = 2;
    e.logType = 512;
    const std::int16_t job = cell.StartLogAddItem(e);
    DeliverAll();
    std::int32_t number = 0;
    EXPECT_TRUE(cell.TakeLogResult(job, number));
    // Entries are numbered from 1, and the number is the result of the job.
    EXPECT_EQ(number, i + 1);
  }
  ASSERT_EQ(cell.Logbook().size(), 3u);
  EXPECT_EQ(cell.Logbook()[2].text, u"LogKey (a , b)");
  EXPECT_EQ(cell.Logbook()[2].logClass, 2);
  const Text line = u"1 class 2 type 512 TPBASIS LogKey [a , b]: LogKey (a , b)\n";
  // Compares only the beginning, because two more entries follow in the listing.
  EXPECT_EQ(cell.DescribeLogbook().substr(0, line.size()), line);

  // A limit keeps the latest entries, as a controller's logbook does; the
  // numbers go on counting.
  cell.LogbookLimit(2);
  ASSERT_EQ(cell.Logbook().size(), 2u);
  const std::int16_t job = cell.StartLogAddItem(LogEntry{});
  DeliverAll();
  std::int32_t number = 0;
  EXPECT_TRUE(cell.TakeLogResult(job, number));
  EXPECT_EQ(number, 4);
  ASSERT_EQ(cell.Logbook().size(), 2u);
  EXPECT_EQ(cell.Logbook()[0].number, 3);
  EXPECT_EQ(cell.Logbook()[1].number, 4);
}

// Jobs on a failing variable still start and get a number; the fault arrives as an event with code
// 1 and an error to be taken. The name is matched without regard to case.
TEST_F(VirtualCellTest, FaultsOnDemand) {
  cell.FailJobsOn(u"$speed_scale");
  const std::int16_t show = cell.StartShowVar(u"", u"$SPEED_SCALE");
  const std::int16_t set = cell.StartSetVar(u"", u"$SPEED_SCALE", u"10");
  const std::int16_t watch = cell.StartWatch(u"", u"$SPEED_SCALE");
  cell.HoldEvents();
  // While events are held, DeliverNext reports nothing to deliver although three are waiting, so
  // false does not mean that the queue is empty.
  EXPECT_FALSE(cell.DeliverNext());
  EXPECT_EQ(cell.PendingEvents(), 3u);
  cell.ReleaseEvents();
  DeliverAll();
  EXPECT_EQ(delivered, (std::vector<Delivered>{{show, 1}, {set, 1}, {watch, 1}}));
  for (std::int16_t job : {show, set, watch}) {
    CellMessage error;
    EXPECT_TRUE(cell.TakeJobError(job, error));
    EXPECT_EQ(error.key, u"VarFault");
  }
  cell.ClearFailingVariables();
  // Still 100, since the failed job did not write its 10.
  EXPECT_EQ(cell.Value(u"", u"$SPEED_SCALE"), u"100");
}

// Injected events take their turn behind those already queued. They are passed on unchecked, even
// for the negative number -3 that no job can have.
TEST_F(VirtualCellTest, InjectedEventsAreDeliveredInOrderAndKeepTheirJobTaken) {
  const std::int16_t job = cell.StartShowVar(u"", u"$EX_AX_NUM");
  cell.InjectEvent(job, 70);
  cell.InjectEvent(-3, 0);
  Text value;
  ASSERT_TRUE(cell.TakeValue(job, value));
  ASSERT_TRUE(cell.DeliverNext());
  // Its result has been taken and its own event delivered, yet the number must not be given out
  // while another event for it is waiting.
  EXPECT_TRUE(cell.IsJobInUse(job));  // the injected event is still queued
  DeliverAll();
  EXPECT_EQ(delivered, (std::vector<Delivered>{{job, 0}, {job, 70}, {-3, 0}}));
  EXPECT_FALSE(cell.IsJobInUse(job));
}

// The exception reaches the caller of DeliverNext, but the event is gone from the queue by then
// and is not delivered again.
TEST_F(VirtualCellTest, AThrowingTargetDoesNotStopTheCell) {
  cell.SetEventTarget([](std::int16_t, std::int32_t) { throw Error(ErrorCode::ControlFailure, "handler failed"); });
  const std::int16_t job = cell.StartShowVar(u"", u"$EX_AX_NUM");
  // Cancelling adds a second event, so the job must stay taken after the first failure and become
  // free after the second.
  ASSERT_TRUE(cell.CancelJob(job));
  EXPECT_THROW(cell.DeliverNext(), Error);
  EXPECT_TRUE(cell.IsJobInUse(job));
  EXPECT_THROW(cell.DeliverNext(), Error);
  EXPECT_FALSE(cell.IsJobInUse(job));  // freed although the target failed
  EXPECT_FALSE(cell.DeliverNext());
}

}  // namespace
