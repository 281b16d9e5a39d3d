#include "PendantSession.h"

#include "PendantCell.h"
#include "PendantEditor.h"
#include "PendantOperator.h"
#include "PendantPackages.h"
#include "PendantRobot.h"
#include "SessionActions.h"

namespace orvaform_pendant {

PendantSession::PendantSession(const PendantOptions& options) {
  cell_ = std::make_unique<PendantCell>(options);
  packages_ = std::make_unique<PendantPackages>(*cell_);
  editor_ = std::make_unique<PendantEditor>(*cell_, *packages_);
  operator_ = std::make_unique<PendantOperator>(*cell_, *packages_);
  robot_ = std::make_unique<PendantRobot>(*cell_);
  cell_->Workbench().Pump();
  if (!options.record.empty()) {
    auto recorder = std::make_shared<SessionRecorder>(options.record);
    Record([recorder](const RecordedAction& action) { recorder->Write(action); });
  }
}

PendantSession::~PendantSession() {
  // The commands and keys go before the cell they talk to.
  robot_.reset();
  operator_.reset();
  editor_.reset();
  packages_.reset();
  cell_.reset();
}

const std::filesystem::path& PendantSession::ProgramRoot() const { return cell_->Root(); }

Json PendantSession::Program(const std::string& program) {
  return Perform("program", {{"program", program}}, [&] { return editor_->Program(program); });
}
Json PendantSession::OpenForm(const Json& request) {
  return Perform("form/open", request, [&] { return editor_->OpenForm(request); });
}
Json PendantSession::InsertForm(const Json& request) {
  return Perform("form/insert", request, [&] { return editor_->InsertForm(request); });
}
Json PendantSession::SetValue(const Json& request) {
  return Perform("form/set", request, [&] { return editor_->SetValue(request); });
}
Json PendantSession::Accept() {
  return Perform("form/accept", Json::object(), [&] { return editor_->Accept(); });
}
Json PendantSession::Cancel() {
  return Perform("form/cancel", Json::object(), [&] { return editor_->Cancel(); });
}

Json PendantSession::Acknowledge(const Json& request) {
  return Perform("messages/ack", request, [&] { return operator_->Acknowledge(request); });
}
Json PendantSession::AnswerDialog(const Json& request) {
  return Perform("dialogs/answer", request, [&] { return operator_->AnswerDialog(request); });
}
Json PendantSession::PressKey(const Json& request) {
  return Perform("keys/press", request, [&] { return operator_->PressKey(request); });
}
Json PendantSession::Watch(const Json& request) {
  return Perform("watch", request, [&] { return operator_->Watch(request); });
}

Json PendantSession::Jog(const Json& request) {
  return Perform("robot/jog", request, [&] { return robot_->Jog(request); });
}
Json PendantSession::TouchUp(const Json& request) {
  return Perform("robot/touchup", request, [&] { return robot_->TouchUp(request); });
}

Json PendantSession::State() {
  Json state = editor_->ProgramsPart();
  state["forms"] = packages_->FormsPart();
  state["messages"] = operator_->MessagesPart();
  state["logbook"] = operator_->LogbookPart();
  state["robot"] = robot_->RobotPart();
  state["keys"] = operator_->KeysPart();
  state["watch"] = operator_->WatchPart();
  state["packages"] = packages_->PackagesPart();
  state["form"] = editor_->IsOpen() ? editor_->FormView() : Json();
  return state;
}

std::vector<PendantEvent> PendantSession::Snapshot() {
  std::vector<PendantEvent> events;
  events.push_back({"programs", editor_->ProgramsPart()});
  events.push_back({"messages", operator_->MessagesPart()});
  events.push_back({"logbook", operator_->LogbookPart()});
  events.push_back({"robot", robot_->RobotPart()});
  events.push_back({"keys", operator_->KeysPart()});
  events.push_back({"watch", operator_->WatchPart()});
  events.push_back({"packages", packages_->PackagesPart()});
  events.push_back({"forms", packages_->FormsPart()});
  events.push_back({"editor", editor_->EditorPart()});
  if (robot_->LastTouchUp()) events.push_back({"touchup", *robot_->LastTouchUp()});
  return events;
}

std::vector<PendantEvent> PendantSession::Pump() {
  cell_->Workbench().Pump();
  robot_->FinishTouchUp();
  editor_->PackagesChanged(packages_->Set().AfterPump());
  std::vector<PendantEvent> changed;
  for (auto& event : Snapshot()) {
    std::string text = event.data.dump();
    auto& last = sent_[event.name];
    if (last == text) continue;
    last = std::move(text);
    changed.push_back(std::move(event));
  }
  return changed;
}

}  // namespace orvaform_pendant
