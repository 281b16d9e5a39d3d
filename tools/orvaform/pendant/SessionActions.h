#pragma once
// How the session front runs one action when it is recorded: the state
// before, the action, the cell settled, the state after and the outcome
// handed to the recorder. Included by the session's own sources only.
#include "PendantSession.h"
#include "SessionRecord.h"

namespace orvaform_pendant {

template <class Action>
Json PendantSession::Perform(const char* name, const Json& request, Action&& action) {
  if (!record_) return action();
  if (!observed_) observed_ = std::make_unique<ObservedState>(Observe(*this));
  RecordedAction recorded;
  recorded.name = name;
  recorded.request = request.is_object() ? request : Json::object();
  Json answer;
  std::exception_ptr refusal;
  try {
    answer = action();
  } catch (const RequestError& e) {
    answer = {{"refused", e.Status()}, {"error", e.what()}};
    refusal = std::current_exception();
  }
  Settle();
  auto after = Observe(*this);
  recorded.outcome = OutcomeOf(*observed_, after, answer, *this);
  *observed_ = std::move(after);
  record_(recorded);
  if (refusal) std::rethrow_exception(refusal);
  return answer;
}

}  // namespace orvaform_pendant
