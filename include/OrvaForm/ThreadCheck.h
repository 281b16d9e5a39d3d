#pragma once
// Which thread may use the library.
//
// Everything runs on the host's thread (its user-interface thread) with one
// exception: a controller-communication control may raise its events on a
// thread of its own, and hands them over by posting them to the host's
// pump, PostedMessageQueue::Post, which is safe from any thread. The pump
// then delivers them on the host's thread.
//
// The channel and the pump check this in debug builds (NDEBUG not defined
// when the library was built): a call on a wrong thread ends the process
// with a message naming the operation and both threads, instead of a data
// race that shows much later. Release builds do not check.
//
//   OrvaForm::ThreadCheck check;
//   check.Check("the pump");   // the first caller's thread owns it from now on
//   check.Release();           // the next caller's thread will own it

#include <atomic>
#include <thread>

namespace OrvaForm {

// The thread that owns an object: the first one to call Check.
class ThreadCheck {
 public:
  // In debug builds: binds to the calling thread on the first call, and on
  // a later call from another thread writes what was called and aborts.
  void Check(const char* operation) noexcept;
  // Forgets the owner (when the object is reset), so that the next Check binds anew.
  void Release() noexcept;
  // Whether checks are made (debug builds of the library).
  static bool Enabled() noexcept;

 private:
  std::atomic<std::thread::id> owner_{};
};

}  // namespace OrvaForm
