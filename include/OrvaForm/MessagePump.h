#pragma once
// The host's message pump: delivery of posted window messages on the host's
// user-interface thread.
//
// The controller-communication control does not call the library while a
// request is being made: it posts its job events, and the host's pump
// delivers them later. The host pumps from its own loop; the channel form
// pumps once itself when a command is started while more than 100 jobs are
// pending, so that events already waiting are delivered.
//
// PostedMessageQueue is a ready-made pump for hosts without a window system
// (the tool, tests, the embedded virtual cell):
//
//   auto pump = std::make_shared<OrvaForm::PostedMessageQueue>();
//   pump->Post([] { /* deliver a job event */ });
//   pump->ProcessPendingMessages();       // runs it
//   pump->RunUntilIdle();                 // also runs what deliveries post
//
// A control that raises its events on a thread of its own posts them from
// there; the host's thread waits for them and delivers them:
//
//   // control thread:  pump->Post([control, job, code] { control->Raise(job, code); });
//   // host thread:     while (running) { pump->WaitForMessages(50ms); pump->RunUntilIdle(); }

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "OrvaForm/Text.h"
#include "OrvaForm/ThreadCheck.h"

namespace OrvaForm {

// The host's message pump, which delivers posted messages on its thread.
class IMessagePump {
 public:
  virtual ~IMessagePump() = default;
  // Delivers the messages that are pending now (the processing of pending
  // window messages); a failure inside one delivery must not stop the pump.
  virtual void ProcessPendingMessages() = 0;
};

using MessagePumpPtr = std::shared_ptr<IMessagePump>;

// A first-in first-out queue of posted messages. Deliveries may post new
// messages and may pump again (nested); every message runs exactly once.
// Post, Pending, WaitForMessages and Clear may be called from any thread;
// the deliveries (ProcessPendingMessages, RunUntilIdle) and the failure
// counts belong to the thread that pumps first, the host's (checked in debug
// builds, see ThreadCheck.h).
class PostedMessageQueue : public IMessagePump {
 public:
  // A posted message: run once, on the pump's thread.
  using Message = std::function<void()>;

  // Queues a message behind the pending ones; an empty message is ignored.
  // Safe from any thread.
  void Post(Message message);
  // Waits until a message is pending or timeout has passed; true when one is.
  bool WaitForMessages(std::chrono::milliseconds timeout);

  // Delivers, in order, the messages pending at the call; messages posted
  // meanwhile wait for the next call. A delivery that throws is counted
  // (FailedDeliveries, LastFailure) and the next one runs.
  void ProcessPendingMessages() override;

  // Pumps until nothing is pending or limit messages ran; returns how many ran.
  std::size_t RunUntilIdle(std::size_t limit = 1000000);

  // Number of messages waiting.
  std::size_t Pending() const;
  // Number of deliveries that threw, and the message of the last one.
  std::size_t FailedDeliveries() const noexcept { return failed_; }
  const Text& LastFailure() const noexcept { return lastFailure_; }  // the message of the last one
  // Drops every waiting message without running it.
  void Clear();

 private:
  bool DeliverOne();

  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Message> queue_;  // guarded by mutex_
  std::size_t failed_ = 0;
  Text lastFailure_;
  ThreadCheck pumpThread_;
};

}  // namespace OrvaForm
