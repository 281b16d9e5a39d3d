/*
 * In debug builds, binds an object to the first thread that calls Check and aborts the program
 * with a message when another thread calls it. With NDEBUG defined, Check does nothing.
 */
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "OrvaForm/ThreadCheck.h"

namespace OrvaForm {

void ThreadCheck::Check(const char* operation) noexcept {
#ifndef NDEBUG
  const std::thread::id self = std::this_thread::get_id();
  std::thread::id expected{};
  // The exchange claims an unowned check in one atomic step. When it fails, it writes the current
  // owner into expected, which the second test and the message use.
  if (owner_.compare_exchange_strong(expected, self) || expected == self) return;
  std::ostringstream ids;
  ids << "thread " << self << ", but it belongs to the host's thread " << expected;
  std::fprintf(stderr,
               "OrvaForm: %s was called on %s; only PostedMessageQueue::Post may be called from another thread\n",
               operation, ids.str().c_str());
  std::fflush(stderr);
  std::abort();
#else
  (void)operation;
#endif
}

// Leaves the check unowned; the next thread to call Check becomes the owner.
void ThreadCheck::Release() noexcept { owner_.store(std::thread::id{}); }

bool ThreadCheck::Enabled() noexcept {
#ifndef NDEBUG
  return true;
#else
  return false;
#endif
}

}  // namespace OrvaForm
