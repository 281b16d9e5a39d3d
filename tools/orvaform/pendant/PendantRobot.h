#pragma once
// The robot on the pendant: jogging its axes and touching up a motion's
// point, with the changes the touch-up made to the program's files.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvaForm/CTouchUp.h"
#include "PendantCell.h"

namespace orvaform_pendant {

class PendantRobot {
 public:
  explicit PendantRobot(PendantCell& cell);
  ~PendantRobot();
  PendantRobot(const PendantRobot&) = delete;
  PendantRobot& operator=(const PendantRobot&) = delete;

  Json Jog(const Json& request);  // {"axes": [a1..a6]}
  // {"program", "entry"}. A touch-up the cell refuses at once answers its
  // outcome (the reasons, the changes to the files); one that asks the
  // operator ends when the dialog is answered. Either way the next one can
  // start.
  Json TouchUp(const Json& request);
  // Takes the answer of a touch-up in progress, once it came.
  void FinishTouchUp();

  Json RobotPart() const;
  // The outcome of the last finished touch-up, if any.
  const std::optional<Json>& LastTouchUp() const { return lastTouchUp_; }

 private:
  struct TouchUpRun;
  class TouchUpReceiver;

  PendantCell& cell_;
  std::unique_ptr<TouchUpRun> touchUp_;
  std::optional<Json> lastTouchUp_;
  std::uint64_t finished_ = 0;  // touch-ups ended so far
};

}  // namespace orvaform_pendant
