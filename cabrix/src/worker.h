// The worker thread that owns the line while the link is up: it reads and
// acknowledges the printer's frames, sends the frame in hand and keeps its
// answer time, and notifies the host.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "settings.h"

namespace cabrix {

struct Link;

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

// The worker thread's body: cycles until the stop request. Each cycle does
// every duty whatever the line brought: the notifications, one bounded
// batch of input, the frame in hand (its transmission and answer time), so
// that no peer can hold a deadline back by sending.
void WorkerMain(Link& link);

// The rules a transmission obeys now: the discovery's while it runs, else
// the settings'.
LineRules RulesInForce(Link& link);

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
