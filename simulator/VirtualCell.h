#pragma once
// The virtual robot cell: an in-process stand-in for the robot controller.
//
// It keeps what a controller keeps and what the operator interface talks
// to: variables (global and under module paths) with their types and
// declarations, the robot's axis position, the message window with its
// handles and dialogs, the logbook, the running jobs with their numbers,
// and the queue of events that the message pump delivers. A scripted
// operator acknowledges messages and answers dialogs by rule.
//
//   VirtualCell cell;
//   cell.Declare({u"/R1/PROG", u"COUNT", u"INT", u"0"});
//   auto job = cell.StartShowVar(u"/R1/PROG", u"COUNT");     // job 1
//   cell.SetEventTarget([](std::int16_t job, std::int32_t code) { ... });
//   cell.DeliverNext();                                       // (1, 0)
//   Text value; cell.TakeValue(job, value);                   // "COUNT=0"
//
// Jobs change the cell when they are started; their events wait in the
// queue until a pump delivers them, so callers see the asynchronous order of
// a real controller. A job number is handed out again only when its job is
// over and every event queued for it has been delivered. Events carry the
// job event codes of the control interface (kJobFinished, ...); message
// types are the values of EMessageType and EDialogType.
//
// A variable read answers "NAME=value", the name as declared. Failures of
// jobs come back as error records of the module "CELL" (keys VarUnknown,
// VarWriteProtected, VarValueInvalid, VarFault, ExprFailed).
//
// Everything runs on one thread; the cell is not safe for concurrent use.

#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "OrvaForm/BoundedArray.h"
#include "OrvaForm/CMsgData.h"
#include "OrvaForm/PlexaControl.h"
#include "OrvaForm/Object.h"
#include "OrvaForm/Text.h"
#include "simulator/CellGeometry.h"

namespace OrvaForm {

// The cell's own message-database module, used by its error records.
inline constexpr char16_t kCellMessageModule[] = u"CELL";

// A message as the controller keeps it: a message-database entry with its
// parameters (each plain text or itself a database key). Used for shown
// messages and dialogs and for the error records of failed jobs.
struct CellMessage {
  std::int32_t type = eMessageTypeInfo;
  std::int32_t number = 0;
  Text module;
  Text cause;
  Text key;
  TextArray params;
  BoolArray dbParams;
  TextArray answers;    // dialogs only
  BoolArray dbAnswers;  // dialogs only
  ObjectPtr time;       // the caller's time stamp, kept as handed in

  // Appends one parameter with its database flag.
  void AddParam(TextView text, bool dbKey = false);
  // Appends one answer button with its database flag.
  void AddAnswer(TextView text, bool dbKey = false);
};

// One entry of the message window.
struct WindowItem {
  std::int32_t handle = 0;
  bool dialog = false;
  CellMessage message;
  Text text;  // the formatted text the operator reads
};

// One logbook entry, with the values of the log request.
struct LogEntry {
  std::int32_t number = 0;  // 1, 2, ... in the order of writing
  Text source;
  Text instance;
  std::int32_t message = 0;
  std::int16_t level = 0;
  Text module;
  Text key;
  Text shortKey;
  TextArray params;
  BoolArray dbParams;
  Text optional;
  std::int32_t logClass = 0;
  std::int32_t logType = 0;
  Text text;  // formatted from the message database with the parameters
};

// A variable declaration. module is "" for a global variable, else a module
// path such as "/R1/PROG" (a file extension on the last part is ignored).
struct VariableDecl {
  VariableDecl() = default;
  VariableDecl(Text module_, Text name_, Text type_, Text value_, Text file_ = {}, bool readOnly_ = false)
      : module(std::move(module_)),
        name(std::move(name_)),
        type(std::move(type_)),
        value(std::move(value_)),
        file(std::move(file_)),
        readOnly(readOnly_) {}

  Text module;
  Text name;
  Text type;
  Text value;
  Text file;  // declaration place; "" gives "/R1/$CONFIG.DAT" (global) or module + ".DAT"
  bool readOnly = false;
  bool initialized = true;
};

// A variable whose value the cell computes on each read (the robot's
// position, a clock, ...); a write is refused unless set is given.
struct ComputedVariable {
  Text module;
  Text name;
  Text type;
  std::function<Text()> get;
  std::function<void(TextView value)> set;  // may throw Error to refuse
  Text file;
};

// The result of evaluating a variable or expression.
struct Evaluation {
  bool ok = false;
  Text name;          // the variable's declared name, or the expression as given
  Text value;         // as the controller prints it
  CellMessage error;  // when not ok
};

// A function of the controller's expression language, "NAME(args)".
// args is the text between the parentheses, untrimmed; module the module
// path the expression was asked under ("" when global). Throws
// OrvaForm::Error to fail (KeyNotFound reads as an unknown variable).
using CellFunction = std::function<Text(TextView module, TextView args)>;

// Evaluates an expression of a form the cell does not know itself (an
// operator between aggregates, ...); nullopt when the text is not of its
// form. Throws OrvaForm::Error to fail.
using ExpressionHandler = std::function<std::optional<Text>(TextView module, TextView expression)>;

// Looks up a message-database text by module and key; nullopt when none.
using MessageTextSource = std::function<std::optional<Text>(TextView module, TextView key)>;

// The robot's axis values in degrees (A1..A6) and external axes (E1..E6).
struct AxisPosition {
  std::array<double, 6> axes{0, -90, 90, 0, 0, 0};
  std::array<double, 6> external{0, 0, 0, 0, 0, 0};
};

// What a rule of the scripted operator does.
struct OperatorRule {
  enum class Action { Acknowledge, Answer };
  Action action = Action::Acknowledge;
  Text key;                 // message key to match (without regard to case); "" matches every key
  std::int16_t answer = 0;  // for Answer
  std::int32_t times = -1;  // how often the rule may fire; -1 without limit
};

// An event queued for delivery, as tests and the tool inspect it.
struct QueuedEvent {
  std::int16_t job = 0;
  std::int32_t code = 0;
};

class VirtualCell {
 public:
  using EventTarget = std::function<void(std::int16_t job, std::int32_t code)>;

  // A cell preloaded with the usual system variables ($EX_AX_NUM, $POS_ACT,
  // $AXIS_VALUES, $TOOL, $BASE, ...).
  VirtualCell();
  VirtualCell(const VirtualCell&) = delete;
  VirtualCell& operator=(const VirtualCell&) = delete;

  // ---- variables -------------------------------------------------------
  // Declares (or re-declares) a variable. Throws InvalidArgument for an
  // empty name or type, TypeMismatch for a value its type does not take.
  void Declare(VariableDecl decl);
  // Declares from a declaration line of a data file: "DECL [GLOBAL] type
  // name[=value]"; the module is the file's path without its extension,
  // global for GLOBAL or the system data files. Throws ParseError.
  void DeclareFromLine(TextView file, TextView line);
  // Declares a computed variable (replaces any variable of that name).
  void DefineComputed(ComputedVariable variable);
  // Removes a declaration; false when there was none.
  bool Undeclare(TextView module, TextView name);
  // Names may carry their module path in front ("/R1/PROG/COUNT"); it
  // takes the place of the module argument.
  // True when the name resolves under module (module variables first, then globals).
  bool IsDeclared(TextView module, TextView name) const;
  // Declared type ("INT", "E6POS", ...); "" when not declared.
  Text TypeOf(TextView module, TextView name) const;
  // Declaration place of the variable; "" when not declared.
  Text DeclarationPlace(TextView module, TextView name) const;
  // The declaration line "DECL type name=value"; "" when not declared.
  Text DeclarationLine(TextView module, TextView name) const;
  // Every declared variable as (module, name), in order of module and name.
  std::vector<std::pair<Text, Text>> Variables() const;
  // One line per variable: its declaration line, after its module when it has one.
  Text DescribeVariables() const;

  // Reads a variable or evaluates an expression (a registered function call
  // "NAME(args)", optionally after a module path: "/R1/PROG.SRC/VARTYPE(...)").
  // Never throws; a failure comes back as an error record.
  Evaluation Evaluate(TextView module, TextView expression) const;
  // The value, or throws KeyNotFound / the evaluation's failure as Error.
  Text Value(TextView module, TextView name) const;
  // Writes a value as a controller job would: checks declaration, write
  // protection and type. Every watch on the variable reports the change.
  // A failure comes back as an error record (never throws).
  std::optional<CellMessage> Assign(TextView module, TextView name, TextView value);
  // Writes from the cell's side (the robot moved, a program ran); throws Error.
  void SetValue(TextView module, TextView name, TextView value);
  // Registers a function of the expression language (name without regard to case).
  void AddFunction(TextView name, CellFunction function);
  // Adds a handler that Evaluate asks, in order of adding, after the
  // functions and before the cell's own operators (the frame composition
  // ":") and the variables.
  void AddExpressionHandler(ExpressionHandler handler);

  // ---- robot position ----------------------------------------------------
  // The robot's current axis values.
  const AxisPosition& Axes() const { return axes_; }
  // Moves the robot; watches on "$AXIS_VALUES" (and "$POS_ACT" once it is
  // computed from the axes) report the change.
  void MoveAxes(const AxisPosition& position);
  // Names of variables whose value follows the axes (watches on them report
  // every move). "$AXIS_VALUES" and "$POS_ACT" are two.
  void AddAxisDependent(TextView name);

  // ---- kinematics -----------------------------------------------------------
  // The robot's kinematic model (KinematicModel::Default() at first).
  const KinematicModel& Kinematics() const { return model_; }
  // Replaces the model; watches on the axis-dependent variables report.
  void Kinematics(const KinematicModel& model);
  // The frame a tool or base text names: an aggregate (missing components
  // 0), or a variable or expression holding one, read under module. "" is
  // the current value of fallback ("$TOOL", "$BASE"). Throws
  // Error(InvalidArgument) when the text names no frame.
  CellFrame FrameOf(TextView module, TextView text, TextView fallback) const;
  // True when the interpolation mode text names an external tool ("#FIXED_TOOL").
  static bool IsExternalTcp(TextView ipoMode);
  // The robot's Cartesian position for the axis values: the tool's point in
  // the base (with an external tool: the base on the flange in the tool).
  CellFrame CartesianPosition(const std::array<double, 6>& axes, const CellFrame& tool, const CellFrame& base,
                              bool externalTcp) const;
  // The position as a value of type ("E6POS" with E1..E6, "POS",
  // "FRAME", "E6AXIS", "AXIS"), for the given axes and frames.
  // Throws Error(InvalidArgument) for another type.
  Text PositionValue(TextView type, const AxisPosition& axes, const CellFrame& tool, const CellFrame& base,
                     bool externalTcp) const;
  // The current position as a value of type in the current $TOOL, $BASE
  // and $IPO_MODE (what "$POS_ACT" answers for "E6POS").
  Text CurrentPositionValue(TextView type) const;

  // ---- message window ------------------------------------------------------
  // Items in the order of their handles (the order shown).
  std::vector<WindowItem> MessageWindow() const;
  // The shown item under handle; null when none.
  const WindowItem* FindItem(std::int32_t handle) const;
  // Items whose key equals key (without regard to case).
  std::vector<WindowItem> ItemsWithKey(TextView key) const;
  // Every item shown, in the order shown (at most HistoryLimit of them, the
  // oldest dropped first), for looking at messages that are gone again.
  const std::deque<WindowItem>& History() const { return history_; }
  // How many items were shown since the cell was made, also those History
  // no longer keeps: History().back() is the item number ShownCount().
  std::uint64_t ShownCount() const { return shownCount_; }
  // How many shown items History keeps (10000 at first; 0 keeps none).
  std::size_t HistoryLimit() const { return historyLimit_; }
  void HistoryLimit(std::size_t limit);
  // One line per shown item: handle, kind, module, key, parameters, text.
  Text DescribeWindow() const;
  // The operator acknowledges a shown message of type quitt; raises code 50
  // under a new job, which ends once the event is delivered. False when no
  // such message is shown.
  bool Acknowledge(std::int32_t handle);
  // The operator's "acknowledge all": every quitt message leaves the window
  // and one code 50 with handle 0 is raised. False when none was shown.
  bool AcknowledgeAll();
  // The operator answers a shown dialog; raises code 70 under a new job
  // (or answers the synchronous job). The dialog stays shown until its
  // client removes it (DelMessage), and may be answered again until then.
  // False when no such dialog is shown.
  bool AnswerDialog(std::int32_t handle, std::int16_t answer);
  // The controller asks for a dialog for a synchronous job (code 100) or
  // for a confirmation (code 400). Returns the job number, 0 when none is free.
  std::int16_t RequestSyncDialog();
  std::int16_t RequestConfirmation();
  // The answer given to a synchronous job (AnswerSyncDialog); nullopt before.
  std::optional<std::int16_t> SyncAnswer(std::int16_t job) const;
  // Sets where message texts come from (by default the library's message
  // database); the cell's own texts are always known.
  void SetTextSource(MessageTextSource source);
  // Adds a text to the cell's own catalogue (module and key without regard to case).
  void AddMessageText(TextView module, TextView key, TextView text);
  // The text of a message: the database text with %1..%n replaced by the
  // parameters (database-key parameters translated); without a database
  // text, the key followed by the parameters in parentheses.
  Text FormatText(const CellMessage& message) const;

  // ---- scripted operator ---------------------------------------------------
  // Rules are tried in order when an item is shown; the first that matches
  // acts once the events queued before it have been delivered.
  void AddOperatorRule(OperatorRule rule);
  // Reads a rule from text: "acknowledge all", "acknowledge KEY",
  // "answer N to KEY", "answer N to all", optionally followed by "once" or
  // "N times". Throws ParseError.
  void AddOperatorRule(TextView rule);
  // Forgets every rule.
  void ClearOperatorRules();
  // The rules in order, with what is left of their limits.
  const std::vector<OperatorRule>& OperatorRules() const { return rules_; }

  // ---- logbook -----------------------------------------------------------
  // Every entry written, in order (at most LogbookLimit of them, the oldest
  // dropped first, as a controller's logbook keeps its latest entries).
  const std::deque<LogEntry>& Logbook() const { return logbook_; }
  // How many entries Logbook keeps (10000 at first; 0 keeps none). Entry
  // numbers go on counting.
  std::size_t LogbookLimit() const { return logbookLimit_; }
  void LogbookLimit(std::size_t limit);
  // One line per entry: number, class, type, module, key, parameters, text.
  Text DescribeLogbook() const;

  // ---- jobs ----------------------------------------------------------------
  // Each start returns the new job number, 0 when no number is free.
  std::int16_t StartSetVar(TextView module, TextView name, TextView value);
  std::int16_t StartShowVar(TextView module, TextView name, TextView option = {});
  // A watch reports the current value at once and then every change, each
  // as code 0 under the same job, until cancelled or failed.
  std::int16_t StartWatch(TextView module, TextView name, TextView option = {});
  std::int16_t StartLogAddItem(LogEntry entry);
  std::int16_t StartAddMessage(CellMessage message, bool dialog);
  std::int16_t StartDelMessage(std::int32_t handle);

  // Results. Each returns false for a job that is unknown, of another kind
  // or not finished; a result read ends its job (a watch's stays running).
  // True when the write of job was done.
  bool TakeSetVarResult(std::int16_t job);
  // The next reply of a read or watch ("NAME=value"); "" and false when none waits.
  bool TakeValue(std::int16_t job, Text& value);
  // The number of the logbook entry job wrote.
  bool TakeLogResult(std::int16_t job, std::int32_t& entryNumber);
  // The handle under which job showed its message or dialog.
  bool TakeAddResult(std::int16_t job, std::int32_t& handle);
  // True when the removal job found the item shown and removed it.
  bool TakeDelResult(std::int16_t job);
  // The error record of a failed job; false (record cleared) when the job
  // did not fail.
  bool TakeJobError(std::int16_t job, CellMessage& error);
  // The handle an acknowledgement notice names (0: all quitt messages);
  // readable only while the notice's event is delivered.
  bool TakeQuitInfo(std::int16_t job, std::int32_t& handle);
  // The dialog and answer an answer notice names; as TakeQuitInfo.
  bool TakeDialogAnswer(std::int16_t job, std::int32_t& handle, std::int16_t& answer);
  // Reads the synchronous dialog request (the values stay the caller's).
  bool QuerySyncDialog(std::int16_t job);
  // Answers a synchronous dialog request and ends its job.
  bool AnswerSyncDialog(std::int16_t job, std::int16_t answer);
  // Confirms a confirmation request and ends its job.
  bool ConfirmJob(std::int16_t job);
  // Cancels a job that is not over: raises code 2 for it; a message or
  // dialog whose add result was never read leaves the window. False when
  // the job is unknown or over.
  bool CancelJob(std::int16_t job);

  // Number of jobs whose number is taken (running, or over with events still queued).
  std::size_t JobsInUse() const { return jobs_.size(); }
  // True while job holds a number.
  bool IsJobInUse(std::int16_t job) const { return jobs_.count(job) != 0; }
  // True when the job is running: not over, not cancelled.
  bool IsJobRunning(std::int16_t job) const;
  // Running watches.
  std::size_t WatchCount() const;

  // ---- events --------------------------------------------------------------
  // Where delivered events go; without a target they are dropped.
  void SetEventTarget(EventTarget target) { target_ = std::move(target); }
  // Queues an event as if the controller raised it (for fault tests).
  void InjectEvent(std::int16_t job, std::int32_t code);
  // Delivers the first queued event or runs the first operator action;
  // false when the queue is empty or held. A target that throws does not
  // stop the cell: the failure is counted and passed on to the caller.
  bool DeliverNext();
  // Number of queued events and operator actions.
  std::size_t PendingEvents() const { return queue_.size(); }
  // The queued events (operator actions not included), first first.
  std::vector<QueuedEvent> QueuedEvents() const;

  // ---- faults on demand ----------------------------------------------------
  // Every job on this variable fails with an error record (key "VarFault").
  void FailJobsOn(TextView name);
  // Lets jobs on every variable go through again.
  void ClearFailingVariables();
  // Holds every event back until ReleaseEvents.
  void HoldEvents() { held_ = true; }
  // Lets the pump deliver the held events (and later ones) again.
  void ReleaseEvents() { held_ = false; }
  // True while events are held back.
  bool EventsHeld() const { return held_; }

 private:
  enum class JobKind {
    SetVar,
    ShowVar,
    Watch,
    LogAddItem,
    AddMessage,
    AddDialog,
    DelMessage,
    QuitNotice,
    AnswerNotice,
    SyncDialog,
    Confirm
  };
  struct Job {
    JobKind kind = JobKind::SetVar;
    bool finished = false;     // result ready (code 0 raised)
    bool failed = false;       // error record ready (code 1 raised)
    bool over = false;         // ended: result read, cancelled, aborted
    std::int32_t queued = 0;   // events queued for this job
    std::uint64_t serial = 0;  // tells a job from a later one under the same number
    Text module, name;
    Text variableKey;  // the resolved variable of a watch
    bool written = false;
    std::deque<Text> values;  // values waiting to be read (show, watch)
    std::int32_t number = 0;  // log entry number, message handle
    std::int16_t answer = 0;
    std::optional<CellMessage> error;
  };
  struct QueueItem {
    enum class Kind { Event, Operator } kind = Kind::Event;
    std::int16_t job = 0;
    std::int32_t code = 0;
    bool counted = false;     // counted in its job's queued events
    std::int32_t handle = 0;  // operator action on this item
    OperatorRule::Action action = OperatorRule::Action::Acknowledge;
    std::int16_t answer = 0;
  };
  struct Variable {
    VariableDecl decl;
    std::function<Text()> get;
    std::function<void(TextView)> set;
  };

  static Text ModuleKey(TextView module);
  // Takes a module path in front of name ("/R1/PROG/COUNT") in place of module.
  static std::pair<Text, Text> SplitModulePath(TextView module, TextView name);
  static Text VariableKey(TextView module, TextView name);
  const Variable* Resolve(TextView module, TextView name) const;
  Variable* Resolve(TextView module, TextView name);
  Text ReadValue(const Variable& v) const;
  void Preload();
  void AddBuiltinFunctions();
  void AddBuiltinTexts();
  CellMessage CellError(TextView key, std::initializer_list<TextView> params) const;
  // The error record of an expression whose evaluation threw.
  CellMessage FailureRecord(TextView expression, const std::exception& failure) const;
  std::optional<CellMessage> InjectedFault(TextView name) const;
  void NotifyWatches(const Variable& v);
  void NotifyAxisDependents();
  // A structure variable assigned the name of another variable takes that
  // variable's value ("$TOOL = TOOL_FRAMES[1]").
  Text ResolveAssignedValue(TextView module, const Variable& target, TextView value) const;
  void AddGeometryFunctions();

  std::int16_t AllocateJob(JobKind kind);
  Job* FindJob(std::int16_t job);
  const Job* FindJob(std::int16_t job) const;
  void Raise(std::int16_t job, std::int32_t code);
  void EndJob(std::int16_t job);
  void FreeIfDone(std::int16_t job);
  std::int32_t AllocateHandle();
  std::int16_t RaiseNotice(JobKind kind, std::int32_t code, std::int32_t handle, std::int16_t answer);
  void ApplyOperatorRules(const WindowItem& item);
  void RunOperatorAction(const QueueItem& item);
  std::optional<Text> LookupText(TextView module, TextView key) const;

  std::map<Text, Variable> variables_;  // key: module key + "\n" + upper name
  std::unordered_map<Text, CellFunction, NoCaseHash, NoCaseEqual> functions_;
  std::vector<ExpressionHandler> expressionHandlers_;
  std::vector<ExpressionHandler> builtinHandlers_;  // asked after those added by callers
  std::vector<Text> axisDependents_;
  AxisPosition axes_;
  KinematicModel model_ = KinematicModel::Default();

  std::map<std::int32_t, WindowItem> window_;
  std::deque<WindowItem> history_;
  std::uint64_t shownCount_ = 0;
  std::size_t historyLimit_ = 10000;
  std::int32_t nextHandle_ = 1;
  std::unordered_map<Text, Text, NoCaseHash, NoCaseEqual> catalogue_;  // module + "\n" + key
  MessageTextSource textSource_;
  std::vector<OperatorRule> rules_;
  std::deque<LogEntry> logbook_;
  std::size_t logbookLimit_ = 10000;
  std::int32_t logbookWritten_ = 0;
  std::map<std::int16_t, std::optional<std::int16_t>> syncAnswers_;

  std::unordered_map<std::int16_t, Job> jobs_;
  std::int16_t nextJob_ = 1;
  std::uint64_t serial_ = 0;
  std::deque<QueueItem> queue_;
  EventTarget target_;
  bool held_ = false;
  std::vector<Text> failingVariables_;
};

}  // namespace OrvaForm
