// The link's settings, as the host's calls set them. Items that a host call
// and the worker thread share are atomic.
#pragma once

#include <atomic>
#include <cstdint>

namespace cabrix {

struct Settings {
  std::atomic<int> showDialogs{1};            // ShowDialogs
  std::atomic<int> logMode{500};              // LogMode: 0 none, 1 weekly, >1 KB limit
  std::atomic<int> connectTime{0};            // ConnectTime, seconds
  std::atomic<int> retryLimit{3};             // RetryLimit
  std::atomic<std::uint8_t> ackTime{5};       // AckTime, seconds
  std::atomic<int> checkCTS{1};               // CheckCTS
  std::atomic<int> checkDSR{1};               // CheckDSR
  std::atomic<std::uint32_t> offTime{0};      // OffTime, ms
  std::atomic<std::uint32_t> offDeadline{0};  // OffDeadline, tick
  std::atomic<int> notifyWindow{0};           // NotifyWindow: a descriptor, 0 none
  std::atomic<int> openPort{0};               // OpenPort, 0 while closed
  std::atomic<int> currentBaud{0};            // CurrentBaud
  std::atomic<int> logPort{0};                // the port the log is named after
};

// What a transmission obeys: the waits for the modem lines and for the
// printer's answer, and the attempts. A frame is sent under the link's
// settings; the speed discovery sends its probes under rules of its own.
struct LineRules {
  int connectTime = 0;       // seconds to wait for CTS and DSR before each byte
  int retryLimit = 3;        // transmissions of a frame at most
  std::uint8_t ackTime = 5;  // seconds to wait for ACK or NAK
  bool checkCts = true;
  bool checkDsr = true;
};

// The rules the settings give now.
inline LineRules RulesOf(const Settings& s) {
  return {s.connectTime.load(), s.retryLimit.load(), s.ackTime.load(), s.checkCTS.load() != 0,
          s.checkDSR.load() != 0};
}

// The number notifications carry: the window message registered under the
// name "VELTO-SERIAL" (where there is no such registry, a number derived from
// the name, the same in every process, within 0xC000..0xFFFF). The platform
// file provides it.
int NotifyMessage();

}  // namespace cabrix
