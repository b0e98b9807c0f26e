// An emulator serving a scripted printer on a fresh pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "link/emulator.h"
#include "scripted_printer.h"
#include "test_host.h"

namespace velto::emu::test {

// A folder of its own for a test's files, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velto-emu-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::filesystem::path operator/(const char* name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

class EmulatorTest : public ::testing::Test {
 protected:
  // Unpaced, with a short wait for the host's ACK, so that tests run fast.
  static EmulatorOptions Fast() {
    EmulatorOptions o;
    o.pace = false;
    o.ackTimeout = 300ms;
    return o;
  }

  void StartEmulator(EmulatorOptions options = Fast()) {
    emulator =
        std::make_unique<Emulator>(std::make_unique<ScriptedPrinter>(script), std::move(options));
    emulator->Start();
  }

  std::unique_ptr<TestHost> Connect(int baud = 9600) {
    return std::make_unique<TestHost>(emulator->SlavePath(), baud);
  }

  // Waits until the emulator's counts satisfy the condition.
  bool StatsReach(const std::function<bool(const EmulatorStats&)>& condition,
                  std::chrono::milliseconds timeout = 2s) {
    const auto deadline = TestClock::now() + timeout;
    while (TestClock::now() < deadline) {
      if (condition(emulator->Stats())) return true;
      std::this_thread::sleep_for(5ms);
    }
    return condition(emulator->Stats());
  }

  // One whole exchange as the host does it: frame, ACK, reply, ACK.
  std::string Exchange(TestHost& host, std::string_view text) {
    host.SendFrame(text);
    const auto answer = host.ReadByte(1s);
    if (answer != kACK) return "<no ACK>";
    const auto frame = host.ReadFrame(1s);
    if (frame.empty() || !CheckByteRight(frame)) return "<no good reply>";
    host.SendByte(kACK);
    return TextOf(frame);
  }

  std::shared_ptr<PrinterScript> script = std::make_shared<PrinterScript>();
  std::unique_ptr<Emulator> emulator;
};

}  // namespace velto::emu::test
