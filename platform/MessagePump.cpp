/*
 * Queues callables posted under a lock and runs them one at a time, in posting order, when a pump
 * method is called. Both pump methods go through DeliverOne, which runs a message outside the
 * lock, so that it may post more, and keeps a failure as a count and a text instead of letting it
 * out.
 */
#include "OrvaForm/MessagePump.h"

#include <exception>
#include <utility>

#include "OrvaForm/Error.h"

namespace OrvaForm {

void PostedMessageQueue::Post(Message message) {
  if (!message) return;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(message));
  }
  posted_.notify_all();
}

bool PostedMessageQueue::WaitForMessages(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return posted_.wait_for(lock, timeout, [this] { return !queue_.empty(); });
}

std::size_t PostedMessageQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return queue_.size();
}

void PostedMessageQueue::Clear() {
  std::deque<Message> dropped;
  {
    std::lock_guard lock(mutex_);
    dropped.swap(queue_);
  }
  // Destroyed outside the lock: a message's captures may post when they go.
}

bool PostedMessageQueue::DeliverOne() {
  Message message;
  {
    std::lock_guard lock(mutex_);
    if (queue_.empty()) return false;
    // Taken off the queue before it runs, so that a nested pump never runs it twice.
    message = std::move(queue_.front());
    queue_.pop_front();
  }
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
  // True also for a message that failed, since it has been used up.
  return true;
}

void PostedMessageQueue::ProcessPendingMessages() {
  pumpThread_.Check("PostedMessageQueue::ProcessPendingMessages");
  // The count is taken first, so messages posted by these wait for the next call.
  for (std::size_t due = Pending(); due > 0 && DeliverOne(); --due) {
  }
}

std::size_t PostedMessageQueue::RunUntilIdle(std::size_t limit) {
  pumpThread_.Check("PostedMessageQueue::RunUntilIdle");
  // Messages posted meanwhile run too; limit ends a chain that keeps posting.
  std::size_t ran = 0;
  while (ran < limit && DeliverOne()) ++ran;
  return ran;
}

}  // namespace OrvaForm
