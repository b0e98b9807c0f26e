// talpex as a user runs it, for the tests: the program a process of its
// own, against the printer emulator on a real pseudo-terminal (port 1),
// through the real command link and serial library.
#pragma once

#include <gtest/gtest.h>
#include <prnlink.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "file_bytes.h"
#include "link/emulator.h"
#include "printer/printer.h"
#include "tape_state.h"
#include "test_folder.h"
#include "watched_printer.h"

namespace talpex::testing {

// Splits text at each newline. A last line without a newline still counts, and a trailing newline
// adds no empty line, so "a\nb\n" gives two lines.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// status stays -1 unless Finish records the child's exit.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

class Talpex : public ::testing::Test {
 protected:
  // The number of coupons the default printer twin is built with.
  static constexpr int kCoupons = 2;

  // Points the serial library's COM1 at a path inside the test folder, through CABRIX_COM1, before
  // any Serve or run uses it.
  void SetUp() override {
    link_ = root_ / "COM1";
    setenv("CABRIX_COM1", link_.c_str(), 1);
  }
  // Closes port 1, which some tests open in this process with AbrePorta, then stops the emulator
  // and drops the variable.
  void TearDown() override {
    FechaPorta(1);
    if (emulator_) emulator_->Stop();
    unsetenv("CABRIX_COM1");
  }

  // Serves the printer of ten closed days and kCoupons coupons (or another).
  void Serve(std::unique_ptr<velto::emu::Printer> printer = nullptr, bool pace = false,
             int baud = 9600) {
    // Stops the previous emulator first, so each Serve starts a fresh printer on the same link
    // path.
    if (emulator_) emulator_->Stop();
    // printer_ points into the wrapper handed to the emulator below, and the next Serve replaces
    // it.
    auto watched = std::make_unique<WatchedPrinter>(printer ? std::move(printer) : Twin());
    printer_ = watched.get();
    velto::emu::EmulatorOptions o;
    o.linkPath = link_.string();
    o.pace = pace;
    o.baud = baud;
    emulator_ = std::make_unique<velto::emu::Emulator>(std::move(watched), o);
    emulator_->Start();
  }

  static std::unique_ptr<velto::emu::Printer> Twin() {
    return velto::test::SequencePrinter(kCoupons);
  }

  // Puts the talpex program first as argv[0]; callers that run another program erase it or replace
  // the args. Standard error goes to stderr.txt, which Finish reads back.
  velto::test::ChildProcess::Options Program(std::vector<std::string> args,
                                             const std::filesystem::path& folder = {}) {
    args.insert(args.begin(), TALPEX_PROGRAM);
    velto::test::ChildProcess::Options o;
    o.args = std::move(args);
    o.folder = folder.string();
    o.readOutput = true;
    o.errorFile = (root_ / "stderr.txt").string();
    return o;
  }

  Outcome Finish(velto::test::ChildProcess& child) {
    Outcome r;
    while (auto line = child.ReadLine(std::chrono::seconds(60))) r.out += *line + "\n";
    r.status = child.Wait(std::chrono::seconds(60)).status;
    r.err = velto::test::ReadFile(root_ / "stderr.txt");
    return r;
  }

  Outcome Run(std::vector<std::string> args, const std::filesystem::path& folder = {}) {
    velto::test::ChildProcess child(Program(std::move(args), folder));
    return Finish(child);
  }

  // Adds --json, expects exit 0 (the log shows stderr otherwise), and parses standard output.
  nlohmann::json RunJson(std::vector<std::string> args) {
    args.push_back("--json");
    const Outcome r = Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return nlohmann::json::parse(r.out);
  }

  // The serial library's log goes under the temporary folder.
  velto::test::TestFolder folder_{"talpex-cli"};
  // Takes its value from folder_, so it must stay declared after folder_.
  std::filesystem::path root_ = folder_.path();
  std::filesystem::path link_;
  std::unique_ptr<velto::emu::Emulator> emulator_;
  WatchedPrinter* printer_ = nullptr;
};

}  // namespace talpex::testing
