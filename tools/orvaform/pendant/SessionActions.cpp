/*
 * Runs session actions by name, and gives recording and replay a settled state to compare.
 * RunAction looks the name up in a table and calls the matching session method, so a replayed
 * action takes the same path as a direct call. Record and Settle work together: the cell's events
 * are delivered before the first state is observed.
 */
#include "SessionActions.h"

#include <map>

#include "PendantCell.h"
#include "PendantEditor.h"
#include "PendantOperator.h"
#include "PendantPackages.h"
#include "PendantRobot.h"

namespace orvaform_pendant {

namespace {

// How many rounds of delivery Settle takes at most: a command's answer may
// start another command, whose answer comes in the next round.
constexpr int kSettleRounds = 4;

}  // namespace

Json PendantSession::RunAction(const std::string& action, const Json& request) {
  using Call = Json (*)(PendantSession&, const Json&);
  // Built once and shared by all sessions: the lambdas capture nothing and get the session as an
  // argument.
  static const std::map<std::string, Call> actions = {
      {"program", [](PendantSession& s, const Json& r) { return s.Program(TextMember(r, "program")); }},
      {"form/open", [](PendantSession& s, const Json& r) { return s.OpenForm(r); }},
      {"form/insert", [](PendantSession& s, const Json& r) { return s.InsertForm(r); }},
      {"form/set", [](PendantSession& s, const Json& r) { return s.SetValue(r); }},
      {"form/accept", [](PendantSession& s, const Json& r) { return s.Accept(r); }},
      {"form/cancel", [](PendantSession& s, const Json& r) { return s.Cancel(r); }},
      {"form/usermode", [](PendantSession& s, const Json& r) { return s.SetUserMode(r); }},
      {"messages/ack", [](PendantSession& s, const Json& r) { return s.Acknowledge(r); }},
      {"dialogs/answer", [](PendantSession& s, const Json& r) { return s.AnswerDialog(r); }},
      {"keys/press", [](PendantSession& s, const Json& r) { return s.PressKey(r); }},
      {"robot/jog", [](PendantSession& s, const Json& r) { return s.Jog(r); }},
      {"robot/touchup", [](PendantSession& s, const Json& r) { return s.TouchUp(r); }},
      {"watch", [](PendantSession& s, const Json& r) { return s.Watch(r); }},
      {"unwatch", [](PendantSession& s, const Json& r) { return s.Unwatch(r); }},
  };
  const auto found = actions.find(action);
  // No session method has run at this point, so the sink hears nothing; ReplaySession recognises
  // an unknown action by that.
  if (found == actions.end()) throw RequestError(404, "no action \"" + action + "\"");
  return found->second(*this, request);
}

void PendantSession::Record(std::function<void(const RecordedAction&)> sink) {
  // Settling first keeps events still pending from being counted as the outcome of the first
  // recorded action. An empty sink stops recording and drops the observed state.
  Settle();
  record_ = std::move(sink);
  observed_ = record_ ? std::make_unique<ObservedState>(Observe(*this)) : nullptr;
}

Json PendantSession::OperatorState() {
  return {{"messages", operator_->MessagesPart()},
          {"logbook", operator_->LogbookPart()},
          {"keys", operator_->KeysPart()}};
}

std::string PendantSession::OpenFormId() const { return editor_->OpenId(); }

void PendantSession::Settle() {
  // Every round runs, even when nothing is pending. AfterPackages comes last because a command
  // started there is answered by a later Pump at the earliest; one started in the fourth round
  // waits for the next call.
  for (int round = 0; round < kSettleRounds; ++round) {
    cell_->Workbench().Pump();
    robot_->FinishTouchUp();
    AfterPackages();
  }
}

}  // namespace orvaform_pendant
