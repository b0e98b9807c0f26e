// A serial device whose modem lines, queues and failures a test controls:
// for what a pseudo-terminal cannot show (CTS or DSR down, line errors, a
// port that vanishes, a write that fails).
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "link.h"
#include "platform.h"

namespace cabrix::testing {

struct FakeLine {
  std::mutex m;
  bool cts = true;
  bool dsr = true;
  int outputQueue = 0;
  unsigned lineErrors = 0;  // reported once, on the next TakeLineErrors
  bool vanished = false;    // every call fails from now on
  bool writeFails = false;
  std::deque<std::uint8_t> input;
  std::vector<std::uint8_t> written;
};

class FakeDevice final : public SerialDevice {
 public:
  explicit FakeDevice(std::shared_ptr<FakeLine> line) : line_(std::move(line)) {}
  bool Apply(const LineSettings&) override { return !Gone(); }
  bool SetDtr(bool) override { return !Gone(); }
  bool SetRts(bool) override { return !Gone(); }
  int ModemStatus() override {
    std::lock_guard g(line_->m);
    if (line_->vanished) return -1;
    return (line_->cts ? kCtsOn : 0) | (line_->dsr ? kDsrOn : 0);
  }
  int InputQueue() override {
    std::lock_guard g(line_->m);
    return line_->vanished ? -1 : static_cast<int>(line_->input.size());
  }
  int OutputQueue() override {
    std::lock_guard g(line_->m);
    return line_->vanished ? -1 : line_->outputQueue;
  }
  int Read(std::uint8_t* buffer, int max) override {
    std::lock_guard g(line_->m);
    if (line_->vanished) return -1;
    int n = 0;
    while (n < max && !line_->input.empty()) {
      buffer[n++] = line_->input.front();
      line_->input.pop_front();
    }
    return n;
  }
  int Write(const std::uint8_t* bytes, int count) override {
    std::lock_guard g(line_->m);
    if (line_->vanished || line_->writeFails) return -1;
    line_->written.insert(line_->written.end(), bytes, bytes + count);
    return count;
  }
  unsigned TakeLineErrors() override {
    std::lock_guard g(line_->m);
    const unsigned e = line_->lineErrors;
    line_->lineErrors = 0;
    return e;
  }
  bool WaitInput(int timeoutMs) override {
    SleepMs(static_cast<unsigned>(timeoutMs > 5 ? 5 : timeoutMs));
    std::lock_guard g(line_->m);
    return !line_->input.empty();
  }
  void Wake() override {}
  bool Close() override { return true; }

 private:
  bool Gone() {
    std::lock_guard g(line_->m);
    return line_->vanished;
  }
  std::shared_ptr<FakeLine> line_;
};

// Makes every port of the link open onto the same fake line.
inline std::shared_ptr<FakeLine> UseFakeLine(Link& link) {
  auto line = std::make_shared<FakeLine>();
  link.ports.opener = [line](int, std::string*) { return std::make_unique<FakeDevice>(line); };
  return line;
}

}  // namespace cabrix::testing
