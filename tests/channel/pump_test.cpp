// The posted-message pump that stands in for the host's window messages.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "OrvaForm/Error.h"
#include "OrvaForm/MessagePump.h"

namespace OrvaForm {
namespace {

// ProcessPendingMessages runs only what was queued when it began, so the message posted by the
// first delivery waits. RunUntilIdle goes on to take such messages too and returns how many it
// delivered.
TEST(PostedMessageQueue, DeliversWhatIsPendingInOrderAndLeavesWhatDeliveriesPost) {
  PostedMessageQueue pump;
  std::vector<int> ran;
  pump.Post([&] {
    ran.push_back(1);
    pump.Post([&] { ran.push_back(3); });
  });
  pump.Post([&] { ran.push_back(2); });
  pump.ProcessPendingMessages();
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
  EXPECT_EQ(pump.Pending(), 1u);
  EXPECT_EQ(pump.RunUntilIdle(), 1u);
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

// The inner call already delivers 2 and 3, so the outer one must cope with finding fewer messages
// than it started with.
TEST(PostedMessageQueue, NestedPumpingRunsEveryMessageOnce) {
  PostedMessageQueue pump;
  std::vector<int> ran;
  pump.Post([&] {
    ran.push_back(1);
    pump.ProcessPendingMessages();  // as the channel does inside a delivery
  });
  pump.Post([&] { ran.push_back(2); });
  pump.Post([&] { ran.push_back(3); });
  pump.ProcessPendingMessages();
  EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(pump.Pending(), 0u);
}

// Exceptions of either type stay inside the pump; both are counted, but only the latest text is
// kept.
TEST(PostedMessageQueue, AFailingDeliveryIsCountedAndTheNextOneRuns) {
  PostedMessageQueue pump;
  bool after = false;
  pump.Post([] { throw Error(ErrorCode::ControlFailure, "broken"); });
  pump.Post([] { throw std::runtime_error("other"); });
  pump.Post([&] { after = true; });
  EXPECT_NO_THROW(pump.RunUntilIdle());
  EXPECT_TRUE(after);
  EXPECT_EQ(pump.FailedDeliveries(), 2u);
  EXPECT_EQ(pump.LastFailure(), u"other");
}

TEST(PostedMessageQueue, RunUntilIdleStopsAtItsLimit) {
  PostedMessageQueue pump;
  int ran = 0;
  // Captured by reference so that the function can post itself again; the queue never runs empty,
  // and only the limit ends the loop.
  std::function<void()> again = [&] {
    ++ran;
    pump.Post(again);
  };
  pump.Post(again);
  EXPECT_EQ(pump.RunUntilIdle(5), 5u);
  EXPECT_EQ(ran, 5);
  pump.Clear();
  EXPECT_EQ(pump.Pending(), 0u);
}

}  // namespace
}  // namespace OrvaForm
