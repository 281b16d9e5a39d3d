// Job events raised on a control's own thread and handed over to the host's
// thread through the pump; run under ThreadSanitizer by the tsan preset.
// In debug builds a call on a wrong thread ends the process with a clear
// message (death tests).
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "OrvaForm/PlexaCmd.h"
#include "OrvaForm/ThreadCheck.h"
#include "channel/FakeControl.h"

namespace OrvaForm::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kEvents = 100000;

// Pumps on the calling thread until done() holds; fails after a minute
// without a message.
template <class Done>
void PumpUntil(PostedMessageQueue& pump, Done done) {
  while (!done()) {
    pump.RunUntilIdle();
    if (!done()) {
      ASSERT_TRUE(pump.WaitForMessages(60s)) << "no message came";
    }
  }
}

TEST(PumpAcrossThreads, MessagesPostedFromTwoThreadsRunOnceEachInTheirOrderOnThePumpingThread) {
  PostedMessageQueue pump;
  const auto host = std::this_thread::get_id();
  std::vector<int> next(2, 0);  // touched by the deliveries only
  int delivered = 0;
  bool orderKept = true, onHost = true;
  auto poster = [&](int which) {
    for (int i = 0; i < kEvents / 2; ++i)
      pump.Post([&, which, i] {
        orderKept = orderKept && next[which] == i;
        next[which] = i + 1;
        onHost = onHost && std::this_thread::get_id() == host;
        ++delivered;
      });
  };
  std::thread first(poster, 0), second(poster, 1);
  PumpUntil(pump, [&] { return delivered == kEvents; });
  first.join();
  second.join();
  EXPECT_TRUE(orderKept);
  EXPECT_TRUE(onHost);
  EXPECT_EQ(pump.Pending(), 0u);
}

// A control that works on its jobs on a thread of its own, as a real one
// does: a ShowVar request is handed to the control's thread, which prepares
// the reply and posts the job event to the host's pump; the result is read
// on the host's thread when the event is delivered.
class ThreadedControl : public FakeControl {
 public:
  explicit ThreadedControl(std::shared_ptr<PostedMessageQueue> pump)
      : FakeControl(std::move(pump)), worker_([this] { Work(); }) {}
  ~ThreadedControl() override { Stop(); }

  std::int32_t ShowVar(TextView, TextView) override {
    const std::int16_t job = static_cast<std::int16_t>(nextJob_ = nextJob_ % 30000 + 1);
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(job);
    }
    requested_.notify_one();
    return job;
  }
  bool ShowVarResult(std::int16_t job, Text& value) override {
    std::lock_guard lock(mutex_);
    const auto it = replies_.find(job);
    if (it == replies_.end()) return false;
    value = it->second;
    replies_.erase(it);
    return true;
  }
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    requested_.notify_one();
    if (worker_.joinable()) worker_.join();
  }
  std::thread::id WorkerId() const { return worker_.get_id(); }

 private:
  // The control's thread: answers each request and posts its job event.
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      requested_.wait(lock, [this] { return stopping_ || !requests_.empty(); });
      if (requests_.empty()) return;
      const std::int16_t job = requests_.front();
      requests_.pop_front();
      replies_[job] = u"VALUE=" + FromAscii(std::to_string(job));
      lock.unlock();
      Post(job, kJobFinished);
      lock.lock();
    }
  }

  std::int32_t nextJob_ = 0;  // host's thread only
  std::mutex mutex_;
  std::condition_variable requested_;
  std::deque<std::int16_t> requests_;
  std::map<std::int16_t, Text> replies_;
  bool stopping_ = false;
  std::thread worker_;
};

struct AnswerCounter : CShowVarCmdEvents {
  std::thread::id host = std::this_thread::get_id();
  int answers = 0;
  int wrong = 0;  // not the job's number behind "VALUE=", or not on the host's thread
  void AnswerEvent(const Text& value) override {
    ++answers;
    const bool number = !value.empty() && value.find_first_not_of(u"0123456789") == Text::npos;
    if (std::this_thread::get_id() != host || !number) ++wrong;
  }
};

class ThreadedChannel : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetChannel();
    SetMessagePump(pump);
    SetControlFactory([this] {
      control = std::make_shared<ThreadedControl>(pump);
      return control;
    });
  }
  void TearDown() override {
    if (control) control->Stop();
    ResetChannel();
    SetControlFactory(nullptr);
    SetMessagePump(nullptr);
  }
  std::shared_ptr<PostedMessageQueue> pump = std::make_shared<PostedMessageQueue>();
  std::shared_ptr<ThreadedControl> control;
};

TEST_F(ThreadedChannel, AHundredThousandJobEventsFromTheControlsThreadReachTheirCommandsOnTheHostsThread) {
  auto factory = Create<CCmdFactory>();
  auto counter = std::make_shared<AnswerCounter>();
  constexpr int kInFlight = 50;  // below the 100 pending jobs at which the channel pumps itself
  int started = 0;
  while (counter->answers < kEvents) {
    while (started < kEvents && started - counter->answers < kInFlight) {
      auto cmd = factory->DoShowVar(u"", u"COUNT");
      ASSERT_TRUE(cmd && cmd->JobNr() > 0);
      cmd->Connect(std::static_pointer_cast<CShowVarCmdEvents>(counter));
      ++started;
    }
    pump->RunUntilIdle();
    if (counter->answers < started && pump->Pending() == 0) {
      ASSERT_TRUE(pump->WaitForMessages(60s))
          << "no event came; started " << started << ", answered " << counter->answers << ", failed deliveries "
          << pump->FailedDeliveries() << " " << ToUtf8(pump->LastFailure());
    }
  }
  EXPECT_EQ(counter->answers, kEvents);
  EXPECT_EQ(counter->wrong, 0);
  EXPECT_EQ(frmPlexa::Instance()->JobTable().Count(), 0);
  std::cout << "thread test: " << kEvents << " job events handed over from the control's thread\n";
}

#ifndef NDEBUG

TEST_F(ThreadedChannel, AJobEventRaisedOnTheControlsThreadEndsTheProcessWithAClearMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        frmPlexa::Instance();
        std::thread([this] { control->Raise(1, kJobFinished); }).join();
      },
      "the job event of the channel was called on thread .*, but it belongs to the host's thread");
}

TEST(PumpAcrossThreads, PumpingFromASecondThreadEndsTheProcessWithAClearMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        PostedMessageQueue pump;
        pump.RunUntilIdle();
        std::thread([&] { pump.ProcessPendingMessages(); }).join();
      },
      "PostedMessageQueue::ProcessPendingMessages was called on thread");
}

#endif

}  // namespace
}  // namespace OrvaForm::testing
