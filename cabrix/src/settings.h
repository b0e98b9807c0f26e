// The library's settings and shared state. One link at a time: everything is
// process-wide. Items that a host call and the worker thread share are atomic.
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

Settings& S();

// The number notifications carry: the window message registered under the
// name "VELTO-SERIAL" (where there is no such registry, a number derived from
// the name, the same in every process, within 0xC000..0xFFFF). The platform
// file provides it.
int NotifyMessage();

}  // namespace cabrix
