// The gripper package answering the controller and the operator: the force
// it reads from the controller, the press of its status key and the answer
// to the question that press asks. Each answer is a callable held by one
// connection member, so the package is disconnected from all three when it
// goes away. Runs on the embedded virtual cell, whose scripted operator
// answers "Open" to the question.
//
//   gripper_answers
//   force: 40
//   key GRIP pressed
//   operator answered: Open
#include <iostream>
#include <memory>

#include "OrvaForm/CMsgData.h"
#include "OrvaForm/CUsrStatKey.h"
#include "OrvaForm/PlexaCmd.h"
#include "simulator/VirtualControl.h"

using namespace OrvaForm;

namespace {

class GripperPackage {
 public:
  GripperPackage() {
    key_->Create(u"GRIP", u"Gripper", u"open");
    keyDown_ = key_->On(&CUsrStatKeyEvents::KeyDown, [this](bool) { AskTheOperator(); });
  }

  void ReadForce() {
    read_ = factory_->DoShowVar(u"/R1/GRIPPER", u"FORCE");
    if (!read_) return;
    forceRead_ = read_->On(&CShowVarCmdEvents::AnswerEvent,
                           [](const Text& value) { std::cout << "force: " << ToUtf8(value) << '\n'; });
  }

  CUsrStatKey& Key() { return *key_; }
  bool Answered() const { return answered_; }

 private:
  void AskTheOperator() {
    std::cout << "key " << ToUtf8(key_->Key()) << " pressed\n";
    auto question = Create<CDlgData>();
    question->DBModule(u"GRIPPER");
    question->DBMessage(u"MsgOpenGripper");
    question->AddAnswer(u"Open");
    question->AddAnswer(u"Keep closed");
    dialog_ = factory_->DoAsyncAddDialog(question);
    if (!dialog_) return;
    answer_ = dialog_->On(&CAsyncAddDialogCmdEvents::AnswerEvent, [this] {
      const std::int16_t answer = dialog_->Answer();
      std::cout << "operator answered: " << (answer == 1 ? "Open" : answer == 2 ? "Keep closed" : "nothing") << '\n';
      answered_ = true;
    });
  }

  std::shared_ptr<CCmdFactory> factory_ = Create<CCmdFactory>();
  CUsrStatKeyPtr key_ = Create<CUsrStatKey>();
  std::shared_ptr<CShowVarCmd> read_;
  std::shared_ptr<CAsyncAddDialogCmd> dialog_;
  bool answered_ = false;
  // Declared after what the callables use, so they are disconnected first.
  Connection forceRead_, keyDown_, answer_;
};

}  // namespace

int main() {
  auto sim = InstallVirtualCell();
  sim->cell->Declare({u"/R1/GRIPPER", u"FORCE", u"INT", u"40"});
  sim->cell->AddOperatorRule(u"answer 1 to MsgOpenGripper");
  bool answered = false;
  {
    GripperPackage package;
    package.ReadForce();
    sim->pump->RunUntilIdle();
    package.Key().FireEvent(EVNT_USKB_KEY_DOWN, true);
    sim->pump->RunUntilIdle();
    answered = package.Answered();
  }
  sim->pump->RunUntilIdle();
  UninstallVirtualCell();
  return answered ? 0 : 1;
}
