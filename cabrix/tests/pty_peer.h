// The printer's end of a real pseudo-terminal, for tests: the library opens
// the slave side as its COM port (through CABRIX_COM<n>), the test reads and
// writes the master side with real bytes.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "velto/frame_codec.h"

namespace cabrix::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes B(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

class PtyPeer {
 public:
  // Opens a pair and maps COM port `com` to its slave side.
  explicit PtyPeer(int com = 1) : com_(com) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    grantpt(master_);
    unlockpt(master_);
    slave_ = ptsname(master_);
    // Raw on the master side too, so no byte is changed on its way.
    termios t{};
    tcgetattr(master_, &t);
    cfmakeraw(&t);
    tcsetattr(master_, TCSANOW, &t);
    setenv(("CABRIX_COM" + std::to_string(com_)).c_str(), slave_.c_str(), 1);
  }
  ~PtyPeer() {
    unsetenv(("CABRIX_COM" + std::to_string(com_)).c_str());
    if (master_ >= 0) close(master_);
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  const std::string& slave() const { return slave_; }
  int master() const { return master_; }

  // The printer's end goes away: the slave side sees a hang-up.
  void HangUp() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  void Write(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0)
        done += static_cast<std::size_t>(n);
      else
        Wait(POLLOUT, 100);
    }
  }
  void WriteFrame(std::string_view text) { Write(velto::BuildFrame(B(text))); }

  // Reads what arrives within `ms`, stopping early once `want` bytes came.
  Bytes Read(int ms, std::size_t want = SIZE_MAX) {
    Bytes out;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (out.size() < want) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0 || !Wait(POLLIN, static_cast<int>(left))) break;
      std::uint8_t buf[4096];
      const ssize_t n = ::read(master_, buf, std::min(sizeof buf, want - out.size()));
      if (n > 0) out.insert(out.end(), buf, buf + n);
    }
    return out;
  }

  // Reads one whole frame (STX .. ETX, check byte), skipping other bytes
  // (which go to *skipped when given). Empty on time-out.
  Bytes ReadFrame(int ms, Bytes* skipped = nullptr) {
    Bytes frame;
    bool afterEtx = false;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      Bytes b = Read(static_cast<int>(std::max<long>(left, 1)), 1);
      if (b.empty()) continue;
      const std::uint8_t c = b[0];
      if (frame.empty() && c != velto::kSTX) {
        if (skipped) skipped->push_back(c);
        continue;
      }
      // A frame that has begun gets the time to arrive whole: a writer slowed
      // down (a loaded machine, a sanitizer) must not see it cut in two.
      if (frame.empty())
        end = std::max(end, std::chrono::steady_clock::now() + std::chrono::seconds(2));
      frame.push_back(c);
      if (afterEtx) return frame;
      if (c == velto::kETX) afterEtx = true;
    }
    return {};
  }

  // The speed the library set on the slave side.
  speed_t SlaveSpeed() const {
    termios t{};
    tcgetattr(master_, &t);
    return cfgetospeed(&t);
  }

 private:
  bool Wait(short events, int ms) {
    pollfd p{master_, events, 0};
    return poll(&p, 1, ms) > 0;
  }

  int com_;
  int master_ = -1;
  std::string slave_;
};

}  // namespace cabrix::testing
