// A printer with a detail tape, served by the emulator on a real
// pseudo-terminal with the faults a test chooses; the toolkit's own shared
// libraries talk to it as the console and the capture test driver do.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "drenix.h"
#include "file_bytes.h"
#include "link/emulator.h"
#include "printer/printer.h"
#include "prnlink.h"
#include "tape_state.h"
#include "test_folder.h"
#include "velto/protocol.h"

namespace velto::faults {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The detail tape of every coupon, the reading the captures ask for.
inline const std::string kWholeTape = "\x1b.55000001999999#}";

using velto::test::ReadFile;

// What the code run wrote to standard error (the libraries tell the
// operator there).
inline std::string StderrOf(const std::function<void()>& run) {
  ::testing::internal::CaptureStderr();
  run();
  return ::testing::internal::GetCapturedStderr();
}

// A printer whose clock stands still at 10:00 of 14 September 2005, with
// `coupons` coupons sold: two printers made so are alike in every byte.
inline std::unique_ptr<emu::Printer> PrinterWithCoupons(int coupons) {
  emu::PrinterOptions o;
  o.localClock = [] { return test::September2005(14); };
  auto printer = emu::MakePrinter(o);
  test::SellCoupons(*printer, coupons);
  return printer;
}

// The data of every block of a reading, asked of the printer directly.
inline std::vector<std::string> Blocks(emu::Printer& printer, const std::string& first) {
  std::vector<std::string> data;
  std::string reply = printer.Execute(first);
  while (velto::HeadOf(reply) == velto::ReplyHead::kAccepted) {
    data.emplace_back(velto::BlockData(reply));
    reply = printer.Execute(velto::kContinueCommand);
  }
  return data;
}

// Hands a printer's replies on, and after `commands` of them calls
// `afterwards` (on the emulator's thread): a printer that goes silent or a
// line that breaks at a chosen point of a capture.
class TurnsAfter : public emu::Printer {
 public:
  TurnsAfter(std::unique_ptr<emu::Printer> inner, int commands, std::function<void()> afterwards)
      : inner_(std::move(inner)), left_(commands), afterwards_(std::move(afterwards)) {}
  std::string Execute(std::string_view command) override {
    std::string reply = inner_->Execute(command);
    if (--left_ == 0) afterwards_();
    return reply;
  }

 private:
  std::unique_ptr<emu::Printer> inner_;
  int left_;
  std::function<void()> afterwards_;
};

// A fault the link must ride out, named for the test's name.
struct RiddenOut {
  const char* what;
  emu::Faults faults;
};

inline void PrintTo(const RiddenOut& r, std::ostream* os) {
  *os << r.what;
}

class FaultTest : public ::testing::Test {
 protected:
  static constexpr int kCoupons = 6;  // some 300 blocks of detail tape

  void SetUp() override {
    link_ = root_ / "COM1";
    setenv("CABRIX_COM1", link_.c_str(), 1);
    auto twin = PrinterWithCoupons(kCoupons);
    tape_ = Blocks(*twin, kWholeTape);
    ASSERT_GT(tape_.size(), 100u);
  }
  void TearDown() override {
    FechaPorta(1);
    CloseDllECF(0, "serial");
    if (emulator_) emulator_->Stop();
    unsetenv("CABRIX_COM1");
  }

  // Serves a printer with the coupons (or `printer`), unpaced unless asked.
  void StartEmulator(emu::Faults faults, std::unique_ptr<emu::Printer> printer = nullptr,
                     int baud = 9600, bool pace = false) {
    emu::EmulatorOptions o;
    o.linkPath = link_.string();
    o.baud = baud;
    o.pace = pace;
    o.faults = faults;
    emulator_ = std::make_unique<emu::Emulator>(
        printer ? std::move(printer) : PrinterWithCoupons(kCoupons), o);
    emulator_->Start();
  }

  // The first `n` blocks of the tape as a capture's text file holds them.
  std::string TapeLines(std::size_t n, const char* indent = "") const {
    std::string out;
    for (std::size_t i = 0; i < n && i < tape_.size(); ++i) out += indent + tape_[i] + "\r\n";
    return out;
  }

  // The whole tape captured through drenix into "c:\FD.TXT", over a line
  // with `fault`: the link rode the fault out, and the emulator saw it act.
  void ExpectDrenixCapturesTheTapeRidingOut(const RiddenOut& fault) {
    ASSERT_EQ(OpenDllPorta(1, 9600, "serial"), 1);
    EXPECT_EQ(CaptTxtDllECF(7, "", "", "c:\\FD.TXT", 0, "serial"), 1);
    CloseDllECF(0, "serial");
    EXPECT_TRUE(ReadFile(root_ / "FD.TXT") == TapeLines(tape_.size()));

    const auto stats = emulator_->Stats();
    EXPECT_EQ(stats.repliesAbandoned, 0u);
    if (fault.faults.nakEvery) {
      EXPECT_GT(stats.naksSent, 0u);
    }
    if (fault.faults.badCheckEvery) {
      EXPECT_GT(stats.hostNaks, 0u);
    }
  }

  static double SecondsSince(Clock::time_point t0) {
    return std::chrono::duration<double>(Clock::now() - t0).count();
  }

  // The serial library's log and the captures' "c:\" go under it.
  velto::test::TestFolder folder_{"talpex-faults"};
  fs::path root_ = folder_.path();
  fs::path link_;
  std::vector<std::string> tape_;  // the data of every block of kWholeTape
  std::unique_ptr<emu::Emulator> emulator_;
};

}  // namespace velto::faults
