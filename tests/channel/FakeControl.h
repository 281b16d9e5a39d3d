/*
 * Lets a test play the controller for the channel code. ChannelTest installs a factory, and when
 * the channel asks it for a control it gets a FakeControl that the test can reach too. Requests,
 * results and replies go through a few private helpers, which journal the call and then answer
 * from the public fields. Nothing completes by itself: the test posts a job event, runs the shared
 * pump and then looks at the journal or the channel's tables. The control pointer is empty until
 * the channel has called the factory, so the form must be loaded first.
 */
#pragma once
// A recording control for the channel's own tests: every call is journaled
// as "Name(arg, arg, ...)", requests hand out job numbers 1, 2, ..., and the
// answers of results and queries are set by the test. Events are posted to
// a PostedMessageQueue, as a real control posts window messages.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "OrvaForm/CMsgData.h"
#include "OrvaForm/Error.h"
#include "OrvaForm/MessagePump.h"
#include "OrvaForm/PlexaControl.h"
#include "channel/frmPlexa.h"

namespace OrvaForm::testing {

// Must be owned by a shared_ptr, since Post asks for shared_from_this.
class FakeControl : public IPlexaControl, public std::enable_shared_from_this<FakeControl> {
 public:
  explicit FakeControl(std::shared_ptr<PostedMessageQueue> pump) : pump_(std::move(pump)) {}

  // ---- what the test sets ----
  std::int32_t nextJob = 1;              // the next job number handed out
  // A refused request is still journaled but uses up no job number: with 1 here the first request
  // returns 0 and the next one returns job 1.
  std::int32_t refuseNextRequests = 0;   // that many requests return job 0
  bool resultValue = true;               // answer of every ...Result and CancelJob
  std::map<std::int16_t, Text> replies;  // ShowVar/SetInfo reply text by job
  // With 1000, job 3 gets handle 1003. A base of 0 is a special case that gives handle 0 for every
  // job.
  std::int32_t handleBase = 1000;        // AddMessageResult/AddDialogResult give handleBase + job
  // Holds plain operation names such as SetVar. The name stays in the set, so the operation fails
  // until the test removes it.
  std::set<std::string> failing;         // operations that throw ControlFailure
  // The error record GetJobError hands out.
  std::int32_t errorType = eMessageTypeQuitt;
  Text errorModule = u"OrvaSYS";
  Text errorKey = u"ErrKey";
  TextArray errorParams = TextArray(0, {u"P0", u"P1"});
  BoolArray errorFlags = BoolArray(0, {false, true});
  // GetQuitInfo / GetDialogAnswer answers.
  std::int32_t quitHandle = 0;
  std::int32_t dialogHandle = 0;
  std::int16_t dialogAnswer = 0;

  // ---- what the test reads ----
  std::vector<std::string> calls;
  // The bracket belongs to the search text: without it a count of SetVar would include SetVarPath
  // and SetVarResult.
  std::size_t CountOf(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& c : calls)
      if (c.rfind(name + "(", 0) == 0) ++n;
    return n;
  }
  // Searches from the newest call back, and gives an empty text when the operation was never
  // journaled.
  std::string Last(const std::string& name) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->rfind(name + "(", 0) == 0) return *it;
    return {};
  }

  // Posts the job event, as the controller does when a job changes state.
  void Post(std::int16_t nJob, std::int32_t nCode) {
    // The queued event holds the control weakly. If the channel has dropped the control by the
    // time the pump runs, the event is lost and does not keep the control alive.
    std::weak_ptr<FakeControl> weak = shared_from_this();
    pump_->Post([weak, nJob, nCode] {
      if (auto self = weak.lock()) self->RaiseJobEvent(nJob, nCode);
    });
  }
  // Raises it now, bypassing the pump.
  void Raise(std::int16_t nJob, std::int32_t nCode) { RaiseJobEvent(nJob, nCode); }

  void Connect(TextView a, TextView b, std::int32_t n) override { Log("Connect", {U(a), U(b), N(n)}); }
  void Disconnect() override { Log("Disconnect", {}); }
  // Like the other requests, this only journals and hands out a number. The job stays open until
  // the test sends its event.
  std::int32_t SetVar(TextView n, TextView v) override { return Request("SetVar", {U(n), U(v)}); }
  bool SetVarResult(std::int16_t j) override { return Result("SetVarResult", j); }
  std::int32_t SetVarPath(TextView p, TextView n, TextView v) override {
    return Request("SetVarPath", {U(p), U(n), U(v)});
  }
  bool SetVarPathResult(std::int16_t j) override { return Result("SetVarPathResult", j); }
  std::int32_t ShowVar(TextView n, TextView o) override { return Request("ShowVar", {U(n), U(o)}); }
  bool ShowVarResult(std::int16_t j, Text& v) override { return Reply("ShowVarResult", j, v); }
  std::int32_t ShowVarPath(TextView p, TextView n, TextView o) override {
    return Request("ShowVarPath", {U(p), U(n), U(o)});
  }
  bool ShowVarPathResult(std::int16_t j, Text& v) override { return Reply("ShowVarPathResult", j, v); }
  std::int32_t SetInfo(TextView n, TextView o) override { return Request("SetInfo", {U(n), U(o)}); }
  bool SetInfoResult(std::int16_t j, Text& v) override { return Reply("SetInfoResult", j, v); }
  std::int32_t SetInfoPath(TextView p, TextView n, TextView o) override {
    return Request("SetInfoPath", {U(p), U(n), U(o)});
  }
  bool SetInfoPathResult(std::int16_t j, Text& v) override { return Reply("SetInfoPathResult", j, v); }
  std::int32_t LogAddItem(TextView source, TextView instance, std::int32_t message, std::int16_t level, TextView module,
                          TextView key, TextView shortKey, const TextArray& params, const BoolArray& flags,
                          TextView optional, std::int32_t logClass, std::int32_t logType) override {
    return Request("LogAddItem", {U(source), U(instance), N(message), N(level), U(module), U(key), U(shortKey),
                                  Texts(params), Flags(flags), U(optional), N(logClass), N(logType)});
  }
  bool LogAddItemResult(std::int16_t j, std::int32_t& v) override {
    // Set before the call is journaled, so the caller gets the value even when the answer is false
    // or the operation is made to fail.
    v = 77;
    return Result("LogAddItemResult", j);
  }
  std::int32_t AddMessage(const TimeStampPtr& time, std::int32_t handle, std::int32_t type, std::int32_t number,
                          TextView module, TextView cause, TextView key, const TextArray& params,
                          const BoolArray& flags) override {
    // The time differs from run to run, so the journal only notes whether one was given.
    return Request("AddMessage", {time ? "time" : "none", N(handle), N(type), N(number), U(module), U(cause), U(key),
                                  Texts(params), Flags(flags)});
  }
  bool AddMessageResult(std::int16_t j, std::int32_t& h) override {
    h = handleBase == 0 ? 0 : handleBase + j;
    return Result("AddMessageResult", j);
  }
  std::int32_t AddDialog(const TimeStampPtr& time, std::int32_t handle, std::int32_t type, std::int32_t number,
                         TextView module, TextView cause, TextView key, const TextArray& params, const BoolArray& flags,
                         const TextArray& answers, const BoolArray& answerFlags) override {
    return Request("AddDialog", {time ? "time" : "none", N(handle), N(type), N(number), U(module), U(cause), U(key),
                                 Texts(params), Flags(flags), Texts(answers), Flags(answerFlags)});
  }
  bool AddDialogResult(std::int16_t j, std::int32_t& h) override {
    h = handleBase == 0 ? 0 : handleBase + j;
    return Result("AddDialogResult", j);
  }
  std::int32_t DelMessage(std::int32_t h) override { return Request("DelMessage", {N(h)}); }
  bool DelMessageResult(std::int16_t j) override { return Result("DelMessageResult", j); }
  // Only answers. It raises no event for the job, so a test that needs one must send it.
  bool CancelJob(std::int16_t j) override { return Result("CancelJob", j); }
  bool GetJobError(std::int16_t j, TimeStampPtr& time, std::int32_t& handle, std::int32_t& type, std::int32_t& number,
                   Text& module, Text& cause, Text& key, TextArray& params, BoolArray& flags) override {
    // The record is filled from the error fields, and the module text serves as the cause too. The
    // answer is true whatever resultValue says; only an entry in the failing set makes this call
    // go wrong.
    Log("GetJobError", {N(j)});
    time = Create<TimeStamp>();
    handle = 0;
    type = errorType;
    number = 4711;
    module = errorModule;
    cause = errorModule;
    key = errorKey;
    params = errorParams;
    flags = errorFlags;
    return true;
  }
  bool GetQuitInfo(std::int16_t j, std::int32_t& h) override {
    Log("GetQuitInfo", {N(j)});
    h = quitHandle;
    return true;
  }
  bool GetDialogAnswer(std::int16_t j, std::int32_t& h, std::int16_t& a) override {
    Log("GetDialogAnswer", {N(j)});
    h = dialogHandle;
    a = dialogAnswer;
    return true;
  }
  void QueryDialog(std::int16_t j, const TimeStampPtr&, std::int32_t handle, std::int32_t type, std::int32_t number,
                   TextView module, TextView, TextView key, const TextArray& params, const BoolArray&,
                   const TextArray& answers, const BoolArray&) override {
    // The unnamed arguments, among them the time and both flag arrays, do not appear in the
    // journal.
    Log("QueryDialog", {N(j), N(handle), N(type), N(number), U(module), U(key), Texts(params), Texts(answers)});
  }
  void AnswerSyncDialog(std::int16_t j, std::int32_t reserved, std::int16_t& a) override {
    // Journals the answer as it came in and leaves it unchanged. ConfirmJob does the same with its
    // value and text.
    Log("AnswerSyncDialog", {N(j), N(reserved), N(a)});
  }
  void ConfirmJob(std::int16_t j, std::int16_t& v, Text& t) override { Log("ConfirmJob", {N(j), N(v), U(t)}); }

 private:
  static std::string U(TextView t) { return ToUtf8(t); }
  static std::string N(std::int64_t n) { return std::to_string(n); }
  static std::string Texts(const TextArray& a) {
    std::string s = "[";
    // Runs from the lower to the upper bound, both included, because an array need not begin at 0.
    // The two default error parameters give [P0|P1].
    for (std::int32_t i = a.LBound(); i <= a.UBound(); ++i) s += (i > a.LBound() ? "|" : "") + ToUtf8(a(i));
    return s + "]";
  }
  static std::string Flags(const BoolArray& a) {
    std::string s = "[";
    // One digit for each flag without a separator, so the default error flags give [01].
    for (std::int32_t i = a.LBound(); i <= a.UBound(); ++i) s += a(i) ? "1" : "0";
    return s + "]";
  }
  void Log(const std::string& name, const std::vector<std::string>& args) {
    // Comes before the journal entry, so a call that fails on demand leaves no trace in the calls
    // and, for a request, uses up no job number.
    if (failing.count(name)) throw Error(ErrorCode::ControlFailure, name + " failed on demand");
    std::string call = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) call += (i ? ", " : "") + args[i];
    calls.push_back(call + ")");
  }
  // Journals first and refuses afterwards, so a test can count the attempts that were turned down.
  std::int32_t Request(const std::string& name, const std::vector<std::string>& args) {
    Log(name, args);
    if (refuseNextRequests > 0) {
      --refuseNextRequests;
      return 0;
    }
    return nextJob++;
  }
  bool Result(const std::string& name, std::int16_t job) {
    Log(name, {N(job)});
    return resultValue;
  }
  bool Reply(const std::string& name, std::int16_t job, Text& value) {
    Log(name, {N(job)});
    auto it = replies.find(job);
    // A job without a prepared reply gives an empty text but still the general answer, so a
    // missing entry looks like a successful empty reply.
    value = it == replies.end() ? Text() : it->second;
    return resultValue;
  }

  std::shared_ptr<PostedMessageQueue> pump_;
};

// Installs a fresh FakeControl and pump for each test, and unloads the
// channel before and after.
class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Unloads the channel before the new pump and factory are set, so nothing loaded earlier goes
    // on with the old ones.
    ResetChannel();
    SetMessagePump(pump);
    // Runs whenever the channel needs a control. After a reload the pointer therefore shows the
    // newest one, with an empty journal and job numbers from 1 again.
    SetControlFactory([this] {
      control = std::make_shared<FakeControl>(pump);
      return control;
    });
  }
  void TearDown() override {
    // The channel goes first, while its pump is still set. The factory must be cleared as well,
    // because it refers to this fixture, which ends after the test.
    ResetChannel();
    SetControlFactory(nullptr);
    SetMessagePump(nullptr);
  }
  // The loaded form (loading it when needed).
  frmPlexa& Form() { return *frmPlexa::Instance(); }
  // Goes through Form, so even asking for the count loads the channel and creates its control.
  std::int32_t Jobs() { return Form().JobTable().Count(); }
  std::int32_t Shown() { return Form().MessageTable().Count(); }
  // The table is keyed by the job number as decimal text, so job 3 is looked up as "3".
  bool InJobs(std::int16_t job) { return Form().JobTable().Contains(FromAscii(std::to_string(job))); }

  std::shared_ptr<PostedMessageQueue> pump = std::make_shared<PostedMessageQueue>();
  std::shared_ptr<FakeControl> control;
};

// Records the events of any command.
struct CommandSpy : CShowVarCmdEvents,
                    CSetInfoCmdEvents,
                    CSetVarCmdEvents,
                    CAsyncAddMessageCmdEvents,
                    CAsyncAddDialogCmdEvents {
  std::vector<Text> answers;
  int answerEvents = 0;
  std::vector<CMsgDataPtr> errors;
  // One override serves all the bases that declare this signature. Commands that answer with a
  // value are collected here, and those that answer without one are only counted below.
  void AnswerEvent(const Text& value) override { answers.push_back(value); }
  void AnswerEvent() override { ++answerEvents; }
  // The record comes in by reference and could be replaced for the caller; the spy only keeps the
  // pointer and leaves it as it is.
  void ErrorEvent(CMsgDataPtr& record) override { errors.push_back(record); }
};

}  // namespace OrvaForm::testing
