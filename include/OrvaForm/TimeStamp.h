#pragma once
// The time-stamp object that message records carry to and from the control.
//
// A record creates one when it is made, shares it by reference and releases
// it when it goes; the library never reads or changes its contents. A
// control may read When() (the moment the object was made) for its own use.
//
//   auto t = OrvaForm::Create<OrvaForm::TimeStamp>();
//   auto later = OrvaForm::Create<OrvaForm::TimeStamp>(t->When() + std::chrono::seconds(1));

#include <chrono>
#include <memory>

#include "OrvaForm/Object.h"

namespace OrvaForm {

// The time stamp a message record carries.
class TimeStamp : public Object {
 public:
  // The clock whose time points a time stamp holds.
  using Clock = std::chrono::system_clock;

  // Stamps the current time; never fails.
  TimeStamp() : when_(Clock::now()) {}
  // Stamps the given moment.
  explicit TimeStamp(Clock::time_point when) : when_(when) {}

  // The moment this object stands for.
  Clock::time_point When() const noexcept { return when_; }

  Text TypeName() const override;

 private:
  Clock::time_point when_;
};

using TimeStampPtr = std::shared_ptr<TimeStamp>;

}  // namespace OrvaForm
