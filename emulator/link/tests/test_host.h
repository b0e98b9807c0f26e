// The host's end of the line, as the serial library drives it: opens the
// path the emulator serves, sets raw 8N1 at a speed, and sends and reads
// frames with the shared frame codec.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "velto/frame_codec.h"
#include "velto/termios_speed.h"

namespace velto::emu::test {

using namespace std::chrono_literals;
using TestClock = std::chrono::steady_clock;

inline std::span<const std::uint8_t> AsBytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

inline std::string AsText(std::span<const std::uint8_t> b) {
  return {reinterpret_cast<const char*>(b.data()), b.size()};
}

inline speed_t SpeedCode(int baud) {
  const std::optional<speed_t> code = velto::TermiosCodeOf(baud);
  if (!code) throw std::invalid_argument("speed");
  return *code;
}

class TestHost {
 public:
  // Opens path as a host opens its port. With configure false the line's
  // settings are left as they are (the host is the master of a pty).
  TestHost(const std::string& path, int baud, bool configure = true) {
    fd_ = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), path);
    if (configure) SetSpeed(baud);
  }
  explicit TestHost(int fd) : fd_(fd) {}
  ~TestHost() { Close(); }
  TestHost(const TestHost&) = delete;
  TestHost& operator=(const TestHost&) = delete;

  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

  void SetSpeed(int baud) {
    termios t{};
    tcgetattr(fd_, &t);
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&t, SpeedCode(baud));
    cfsetospeed(&t, SpeedCode(baud));
    if (tcsetattr(fd_, TCSANOW, &t) != 0) throw std::system_error(errno, std::generic_category());
  }

  void Write(std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
      } else if (n < 0 && errno == EAGAIN) {
        pollfd p{fd_, POLLOUT, 0};
        poll(&p, 1, 100);
      } else {
        throw std::system_error(errno, std::generic_category(), "write");
      }
    }
  }
  void SendFrame(std::string_view text) { Write(BuildFrame(AsBytes(text))); }
  void SendByte(std::uint8_t b) { Write({&b, 1}); }

  // The next byte, or nothing when none comes in time (or the line hung up).
  std::optional<std::uint8_t> ReadByte(std::chrono::milliseconds timeout) {
    const auto deadline = TestClock::now() + timeout;
    for (;;) {
      std::uint8_t b;
      const ssize_t n = read(fd_, &b, 1);
      if (n == 1) return b;
      if (n < 0 && errno != EAGAIN) return std::nullopt;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TestClock::now());
      if (left <= 0ms) return std::nullopt;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left.count()) + 1) <= 0) return std::nullopt;
      if (!(p.revents & POLLIN)) return std::nullopt;
    }
  }

  // The next frame, STX to check byte, skipping what comes before its STX
  // into skipped; empty when none comes whole in time.
  std::vector<std::uint8_t> ReadFrame(std::chrono::milliseconds timeout,
                                      std::vector<std::uint8_t>* skipped = nullptr) {
    const auto deadline = TestClock::now() + timeout;
    std::vector<std::uint8_t> frame;
    bool check = false;
    for (;;) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TestClock::now());
      const auto b = ReadByte(std::max(left, 0ms));
      if (!b) return {};
      if (check) {
        frame.push_back(*b);
        return frame;
      }
      if (*b == kSTX) {
        frame.assign(1, kSTX);
      } else if (frame.empty()) {
        if (skipped) skipped->push_back(*b);
      } else {
        frame.push_back(*b);
        if (*b == kETX) check = true;
      }
    }
  }

  // Everything that arrives until the line stays quiet for the given time,
  // or `most` bytes: an emulator that never falls quiet ends the read too.
  std::vector<std::uint8_t> ReadUntilQuiet(std::chrono::milliseconds quiet,
                                           std::size_t most = 65536) {
    std::vector<std::uint8_t> out;
    while (out.size() < most) {
      const auto b = ReadByte(quiet);
      if (!b) break;
      out.push_back(*b);
    }
    return out;
  }

  // Whether the emulator hangs the line up within the timeout.
  bool SeesHangUp(std::chrono::milliseconds timeout) {
    const auto deadline = TestClock::now() + timeout;
    while (TestClock::now() < deadline) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 10) > 0) {
        if (p.revents & POLLHUP) return true;
        std::uint8_t b;
        const ssize_t n = read(fd_, &b, 1);
        if (n == 0 || (n < 0 && errno != EAGAIN)) return true;
      }
    }
    return false;
  }

  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

inline bool CheckByteRight(std::span<const std::uint8_t> frame) {
  return frame.size() >= 3 && CheckByte(frame.first(frame.size() - 1)) == frame.back();
}

inline std::string TextOf(std::span<const std::uint8_t> frame) {
  return AsText(DecodeText(frame));
}

}  // namespace velto::emu::test
