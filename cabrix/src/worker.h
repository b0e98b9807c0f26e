// The link's worker: bringing the link up and down, the worker thread that
// owns the line while it is up, the hand-over of a frame from a host call to
// the worker, and the discovery of the printer's speed.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>

#include "settings.h"
#include "velto/frame_codec.h"

namespace cabrix {

struct Link;

// What the host's calls and the worker thread share about the frame in hand.
struct HandOver {
  std::array<std::uint8_t, velto::kMaxFrame> transmitFrame{};
  std::atomic<int> transmitLength{0};
  std::atomic<bool> pending{false};        // the frame still has to be sent or answered
  std::atomic<std::uint8_t> attempt{0};    // 0 none; 1 first transmission due; raised per send
  std::atomic<int> transmitResult{0};      // what TransmitBytes returned last
  std::atomic<std::uint8_t> lastAck{0};    // ACK, NAK or 0
  std::atomic<std::uint32_t> deadline{0};  // tick by which the frame is done, answered or not
  std::atomic<std::uint32_t> renotifyTime{0};
};

// The worker thread and what it says about itself.
struct WorkerState {
  std::thread thread;
  std::atomic<long> tid{0};
  std::atomic<bool> stop{false};     // set by CloseLink, read by every wait of the worker
  std::atomic<bool> running{false};  // the worker runs
  std::atomic<unsigned> wakes{0};    // cycles begun: an idle worker's each follow a wake

  // Wakes whoever waits on the worker: a host call waiting for it to finish
  // with a frame or to start or end, and the worker's own pauses (for the
  // stop request).
  std::mutex mutex;
  std::condition_variable changed;
  void Notify() {
    { std::lock_guard g(mutex); }
    changed.notify_all();
  }

  // The speed discovery's own rules while it runs.
  std::mutex rulesMutex;
  std::optional<LineRules> probeRules;
};

// The rules a transmission obeys now: the discovery's while it runs, else
// the settings'.
LineRules RulesInForce(Link& link);

// What a host's call on the link came to; the exports turn it into their
// numbers.
enum class Outcome {
  kDone,             // opened; sent and acknowledged
  kNotAcknowledged,  // sent, and the printer never acknowledged it
  kFailed,           // the link or the transmission failed
  kBadArgument,      // a bad length, buffer or size
  kBusy,             // another call holds the link
};

// OpenLink: kDone or kFailed (after its message).
Outcome OpenLink(Link& link, int port, int baud, int connectTime);
void CloseLink(Link& link, int port);

// kBadArgument bad count; kFailed the worker does not run or the last
// transmission failed; else kDone: the frame was sent.
Outcome QueueFrame(Link& link, const std::uint8_t* text, int count);

// The printer's answer to the frame last queued.
enum class Answer : std::uint8_t {
  kPending = 0,
  kAcknowledged = velto::kACK,
  kRefused = velto::kNAK,
};
Answer AwaitAck(Link& link);

// The speed found, 0 none; nothing when the port failed or there is none.
std::optional<int> DiscoverBaud(Link& link, int port);

// Sets the worker thread's priority on the five-level scale. True when set.
bool SetWorkerPriority(Link& link, int level);

// Wakes the worker to look at the link again: a setting that gives it a
// deadline changed, or the host took what it had waiting.
void WakeWorker(Link& link);

// The process is ending and the system has ended the worker thread already
// (Windows ends every other thread before it detaches the libraries): the
// link forgets the thread, so that a close made by the host's own
// end-of-process code does not wait for it.
void ForgetEndedWorker(Link& link);

// Posts the notification (1: a text is waiting; 0: none came in time) to
// the registered descriptor without waiting. False when it could not.
bool PostNotification(Link& link, int wparam);

}  // namespace cabrix
