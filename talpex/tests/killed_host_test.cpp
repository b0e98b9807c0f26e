// A program that dies in the middle of a capture, by a signal at a random
// moment, leaves the printer in the middle of its reading: the next program
// that opens the port must still get each command's own reply. talpex as a
// process of its own, against the printer emulator on a real
// pseudo-terminal at the line's pace, through the real command link and
// serial library.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "talpex_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using velto::test::ChildProcess;

// Trials for each signal: enough to catch a fault that shows once in ten.
constexpr int kTrials = 20;

const std::string kStatus = "\x1b.23}";
const std::string kUnknown = "\x1b.99}";

struct Signal {
  const char* name;
  int number;
  int exitCode;  // what talpex ends with; -1: it cannot catch it
};

void PrintTo(const Signal& s, std::ostream* os) {
  *os << s.name;
}

class KilledHost : public talpex::testing::Talpex, public ::testing::WithParamInterface<Signal> {
 protected:
  // The detail tape of eight coupons at 115200 bps, at the line's pace: a
  // signal can come while a frame is on the line.
  void SetUp() override {
    Talpex::SetUp();
    Serve(velto::test::SequencePrinter(8), /*pace=*/true, /*baud=*/115200);
  }
  velto::test::ChildProcess::Options At115200(std::vector<std::string> args) {
    args.insert(args.begin(), {"--baud", "115200"});
    return Program(std::move(args), root_);
  }
};

// The capture of the detail tape is killed after a random number of blocks
// and a random part of the next exchange (the command on its way, the
// printer's block on the line, its ACK); then a batch whose middle command
// the printer refuses. Every reply printed is the printer's own answer to
// that very command: the batch stops at the refusal.
TEST_P(KilledHost, TheNextProgramGetsEachCommandsOwnReply) {
  const Signal signal = GetParam();
  std::random_device seeds;
  const unsigned seed = seeds();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int trial = 0; trial < kTrials; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const int blocks = std::uniform_int_distribution(1, 6)(random);
    const auto within = std::chrono::microseconds(std::uniform_int_distribution(0, 6000)(random));
    const fs::path file = root_ / "tape.txt";
    printer_->ForgetBlocks();
    {
      ChildProcess capture(At115200({"capture", "4", "-o", file.string()}));
      ASSERT_TRUE(printer_->WaitBlocks(blocks)) << velto::test::ReadFile(root_ / "stderr.txt");
      std::this_thread::sleep_for(within);  // the random moment within an exchange
      capture.Signal(signal.number);
      const ChildProcess::End end = capture.Wait(60s);
      if (signal.exitCode < 0) {
        EXPECT_EQ(end.status, 128 + signal.number);
      } else {
        // Caught: the reading is stopped, and every block received is kept.
        EXPECT_EQ(end.status, signal.exitCode) << velto::test::ReadFile(root_ / "stderr.txt");
        EXPECT_EQ(printer_->last(), "\x1b.41N}");
        const std::string text = velto::test::ReadFile(file);
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), printer_->blocks());
      }
    }

    const std::size_t from = printer_->commands().size();
    ChildProcess batch(At115200({"send", ".23}", ".99}", ".23}"}));
    std::vector<std::string> printed;
    while (auto line = batch.ReadLine(60s)) printed.push_back(*line);
    EXPECT_EQ(batch.Wait(60s).status, 1) << velto::test::ReadFile(root_ / "stderr.txt");

    // What the printer was given since, and what it answered to each.
    const std::vector<std::string> commands = printer_->commands();
    const std::vector<std::string> replies = printer_->replies();
    std::vector<std::string> asked(commands.begin() + static_cast<long>(from), commands.end());
    ASSERT_GE(asked.size(), 2u);
    ASSERT_EQ(replies.size(), commands.size());
    // The batch's last two commands (before them, what the killed program
    // still had on the line, and what the new one stepped in with).
    const std::vector<std::string> batchSent(asked.end() - 2, asked.end());
    EXPECT_EQ(batchSent, (std::vector<std::string>{kStatus, kUnknown}));
    const std::string statusReply = replies[replies.size() - 2];
    const std::string refusal = replies.back();
    EXPECT_TRUE(statusReply.starts_with(".+")) << statusReply;
    EXPECT_TRUE(refusal.starts_with(".-0001")) << refusal;
    EXPECT_EQ(printed, (std::vector<std::string>{statusReply, refusal}));
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, KilledHost,
                         ::testing::Values(Signal{"SIGKILL", SIGKILL, -1},
                                           Signal{"SIGTERM", SIGTERM, 143},
                                           Signal{"SIGHUP", SIGHUP, 129}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
