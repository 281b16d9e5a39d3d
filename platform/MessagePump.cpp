#include "OrvaForm/MessagePump.h"

#include <exception>
#include <utility>

#include "OrvaForm/Error.h"

namespace OrvaForm {

void PostedMessageQueue::Post(Message message) {
  if (message) queue_.push_back(std::move(message));
}

bool PostedMessageQueue::DeliverOne() {
  if (queue_.empty()) return false;
  // Taken off the queue before it runs, so that a nested pump never runs it twice.
  Message message = std::move(queue_.front());
  queue_.pop_front();
  try {
    message();
  } catch (const Error& e) {
    ++failed_;
    lastFailure_ = e.Message();
  } catch (const std::exception& e) {
    ++failed_;
    lastFailure_ = FromUtf8(e.what());
  } catch (...) {
    ++failed_;
    lastFailure_ = u"unknown failure";
  }
  return true;
}

void PostedMessageQueue::ProcessPendingMessages() {
  for (std::size_t due = queue_.size(); due > 0 && DeliverOne(); --due) {
  }
}

std::size_t PostedMessageQueue::RunUntilIdle(std::size_t limit) {
  std::size_t ran = 0;
  while (ran < limit && DeliverOne()) ++ran;
  return ran;
}

}  // namespace OrvaForm
