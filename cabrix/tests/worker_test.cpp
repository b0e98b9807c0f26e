// The worker's cycle on a real pseudo-terminal: how often it wakes while
// nothing happens, what wakes it at once, and what a line that hangs up does
// to it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

#include "baud_discovery.h"
#include "core_fixture.h"
#include "hand_over.h"
#include "link_lifecycle.h"
#include "pty_peer.h"
#include "worker.h"

namespace cabrix::testing {
namespace {

// The system's device, with every wait on its input counted.
struct WaitCounts {
  std::atomic<int> waits{0};
  std::atomic<int> longest{0};  // the longest wait asked for, in ms
};

class CountingDevice final : public SerialDevice {
 public:
  CountingDevice(std::unique_ptr<SerialDevice> real, std::shared_ptr<WaitCounts> counts)
      : real_(std::move(real)), counts_(std::move(counts)) {}
  bool Apply(const LineSettings& line) override { return real_->Apply(line); }
  bool SetDtr(bool on) override { return real_->SetDtr(on); }
  bool SetRts(bool on) override { return real_->SetRts(on); }
  int ModemStatus() override { return real_->ModemStatus(); }
  int InputQueue() override { return real_->InputQueue(); }
  int OutputQueue() override { return real_->OutputQueue(); }
  int Read(std::uint8_t* buffer, int max) override { return real_->Read(buffer, max); }
  int Write(const std::uint8_t* bytes, int count) override { return real_->Write(bytes, count); }
  unsigned TakeLineErrors() override { return real_->TakeLineErrors(); }
  bool WaitInput(int timeoutMs) override {
    ++counts_->waits;
    int longest = counts_->longest.load();
    while (timeoutMs > longest && !counts_->longest.compare_exchange_weak(longest, timeoutMs)) {
    }
    return real_->WaitInput(timeoutMs);
  }
  void Wake() override { real_->Wake(); }
  bool Close() override { return real_->Close(); }

 private:
  std::unique_ptr<SerialDevice> real_;
  std::shared_ptr<WaitCounts> counts_;
};

class WorkerTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    link_.ports.opener = [c = counts_](int index,
                                       std::string* failure) -> std::unique_ptr<SerialDevice> {
      auto real = OpenSystemDevice(index, failure);
      if (!real) return nullptr;
      return std::make_unique<CountingDevice>(std::move(real), c);
    };
  }
  void TearDown() override {
    CloseLink(link_, 1);
    CoreTest::TearDown();
  }
  // The waits of the worker while the test sleeps for `ms`.
  int WaitsDuring(unsigned ms) {
    const int before = counts_->waits.load();
    SleepMs(ms);
    return counts_->waits.load() - before;
  }

  std::shared_ptr<WaitCounts> counts_ = std::make_shared<WaitCounts>();
};

TEST_F(WorkerTest, AnIdleLinkWakesItsWorkerAboutOnceASecond) {
  PtyPeer peer;
  ASSERT_EQ(OpenLink(link_, 1, 9600, 1), Outcome::kDone);
  ASSERT_TRUE(link_.worker.running.load());
  // Nothing is due: the worker waits on the line, a second at most at a time.
  const unsigned before = link_.worker.wakes.load();
  SleepMs(3000);
  EXPECT_LE(link_.worker.wakes.load() - before, 4u);
  EXPECT_LE(counts_->longest.load(), 1000);

  // Input wakes it at once: a frame is acknowledged long before the wait
  // would have ended.
  const auto t0 = std::chrono::steady_clock::now();
  peer.WriteFrame(".+0000}");
  EXPECT_EQ(peer.Read(1000, 1), Bytes{velto::kACK});
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));

  // And so does the stop request: the close does not wait out the wait.
  const auto t1 = std::chrono::steady_clock::now();
  CloseLink(link_, 1);
  EXPECT_FALSE(link_.worker.running.load());
  EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::milliseconds(500));
}

TEST_F(WorkerTest, OpeningTheLinkWaitsOnlyUntilTheWorkerRuns) {
  // The worker says when it runs: the opening does not sleep through the
  // 60 ms between its looks (the best of three, on a loaded machine).
  PtyPeer peer;
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(OpenLink(link_, 1, 9600, 1), Outcome::kDone);
    best = std::min(
        best,
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    EXPECT_TRUE(link_.worker.running.load());
    CloseLink(link_, 1);
  }
  EXPECT_LT(best, 40.0);
}

TEST_F(WorkerTest, ALineThatHangsUpDoesNotSpinTheWorker) {
  auto peer = std::make_unique<PtyPeer>();
  ASSERT_EQ(OpenLink(link_, 1, 9600, 1), Outcome::kDone);
  SleepMs(100);
  peer->HangUp();
  SleepMs(50);
  // A hung-up line stays hung up: the worker keeps its cycle instead of
  // finding "input" there again and again.
  EXPECT_LE(WaitsDuring(1000), 60);
  // And a frame queued meanwhile fails as a failed transmission, promptly.
  const std::uint8_t text[] = {'*', '3', '4'};
  EXPECT_EQ(QueueFrame(link_, text, 3), Outcome::kFailed);
}

}  // namespace
}  // namespace cabrix::testing
