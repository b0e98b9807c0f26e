// What the host's calls and the worker thread share while a link is up.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "velto/frame_codec.h"

namespace cabrix {

struct LinkState {
  std::array<std::uint8_t, velto::kMaxFrame> transmitFrame{};
  std::atomic<int> transmitLength{0};
  std::atomic<bool> pending{false};      // the frame still has to be sent or answered
  std::atomic<std::uint8_t> attempt{0};  // 0 none; 1 first transmission due; raised per send
  std::atomic<int> transmitResult{0};    // what TransmitBytes returned last
  std::atomic<std::uint8_t> lastAck{0};  // ACK, NAK or 0
  std::atomic<bool> running{false};      // the worker runs
  std::atomic<std::uint32_t> renotifyTime{0};

  // Wakes a host call waiting for the worker to finish with a frame.
  std::mutex doneMutex;
  std::condition_variable done;
  void NotifyDone() {
    { std::lock_guard g(doneMutex); }
    done.notify_all();
  }
};

LinkState& Link();

// Posts the notification (1: a text is waiting; 0: none came in time) to
// the registered descriptor without waiting. False when it could not.
bool PostNotification(int wparam);

}  // namespace cabrix
