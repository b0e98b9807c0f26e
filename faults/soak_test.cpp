// Ten thousand commands through the command link, one after the other, as
// the console sends them: no reply lost, doubled or mixed up, and nothing
// left behind (descriptors, threads, memory).
#include <prnlink.h>

#include <string>

#include "console_capture.h"
#include "fault_fixture.h"

namespace velto::faults {
namespace {

// What the process holds of the system.
struct Holdings {
  int descriptors = 0;
  int threads = 0;
  long residentKb = 0;
};

Holdings Now() {
  Holdings h;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++h.descriptors;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task")) ++h.threads;
  std::istringstream status(ReadFile("/proc/self/status"));
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) h.residentKb = std::stol(line.substr(6));
  }
  return h;
}

// Under the address sanitizer freed memory is held back on purpose (and
// leaks are the sanitizer's own to find): resident memory says nothing there.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentMemoryMeansSomething = false;
#else
constexpr bool kResidentMemoryMeansSomething = true;
#endif

// The accepted-command counter at the head of a reply (".+SSSS..."); -1 when
// the reply is not an acceptance.
int Counter(const std::string& reply) {
  if (reply.size() < 7 || !reply.starts_with(".+")) return -1;
  return std::stoi(reply.substr(2, 4));
}

TEST_F(FaultTest, TenThousandCommandsLoseNoReplyAndLeakNothing) {
  // With the emulator unpaced a command takes well under a millisecond; the
  // bound below leaves room for a loaded machine.
  StartEmulator({});
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  // Warm up, so that what the first commands set up is not taken for a leak.
  int previous = Counter(test::SendThroughPrnlink("\x1b.23}"));
  for (int i = 0; i < 200; ++i) previous = Counter(test::SendThroughPrnlink("\x1b.23}"));
  ASSERT_GE(previous, 0);
  const Holdings before = Now();
  const auto t0 = Clock::now();
  int lost = 0;
  for (int i = 0; i < 10000; ++i) {
    // Each reply is the next one: the printer's counter goes up by one.
    const int counter = Counter(test::SendThroughPrnlink("\x1b.23}"));
    if (counter != (previous + 1) % 10000) {
      ++lost;
      ADD_FAILURE() << "command " << i << ": counter " << counter << " after " << previous;
      if (lost > 5) break;
    }
    previous = counter;
  }
  const double seconds = SecondsSince(t0);
  const Holdings after = Now();
  FechaPorta(1);
  EXPECT_EQ(lost, 0);
  EXPECT_LT(seconds, 50.0);
  RecordProperty("seconds", std::to_string(seconds));
  EXPECT_EQ(after.descriptors, before.descriptors);
  EXPECT_EQ(after.threads, before.threads);
  if (kResidentMemoryMeansSomething) {
    EXPECT_LT(after.residentKb - before.residentKb, 2048) << "KB of resident memory gained";
  }
  // The last reply's ACK left before the port closed; the emulator counts it
  // once it has read it from the line.
  EXPECT_TRUE(emulator_->AwaitStats(
      [](const emu::EmulatorStats& s) { return s.repliesAcked >= 10201; }, 10s));
  const auto stats = emulator_->Stats();
  EXPECT_EQ(stats.naksSent + stats.hostNaks + stats.repliesAbandoned, 0u);
  EXPECT_EQ(stats.repliesAcked, 10201u);
}

TEST_F(FaultTest, OpeningAndClosingThePortAgainAndAgainLeaksNothing) {
  StartEmulator({});
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  ASSERT_TRUE(test::SendThroughPrnlink("\x1b.23}").starts_with(".+"));
  FechaPorta(1);
  const Holdings before = Now();
  for (int i = 0; i < 100; ++i) {
    ASSERT_EQ(AbrePorta(1, 2, 9600), 1) << i;
    if (i % 10 == 0) {
      ASSERT_TRUE(test::SendThroughPrnlink("\x1b.23}").starts_with(".+")) << i;
    }
    FechaPorta(1);
  }
  const Holdings after = Now();
  EXPECT_EQ(after.descriptors, before.descriptors);
  EXPECT_EQ(after.threads, before.threads);
  if (kResidentMemoryMeansSomething) {
    EXPECT_LT(after.residentKb - before.residentKb, 1024) << "KB of resident memory gained";
  }
}

}  // namespace
}  // namespace velto::faults
