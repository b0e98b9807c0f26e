#include "hand_over.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include "link.h"
#include "log.h"
#include "platform.h"
#include "port.h"
#include "worker.h"

namespace cabrix {

namespace {

// The longest a frame may be in hand, from its hand-over to the worker to
// its last answer: every attempt may wait for both modem lines, send, wait
// for the answer and pause after a NAK or a failure; one second more for
// the worker's own cycle.
std::uint32_t FrameTimeMs(const LineRules& rules) {
  const auto attempts = static_cast<std::uint32_t>(std::max(rules.retryLimit, 1));
  const std::uint32_t attempt =
      2u * static_cast<std::uint32_t>(std::max(rules.connectTime, 0)) * 1000u +
      rules.ackTime * 1000u + 300u + 500u + 100u;
  return attempts * attempt + 1000u;
}

}  // namespace

Outcome QueueFrame(Link& link, const std::uint8_t* text, int count) {
  if (count <= 0 || count > static_cast<int>(velto::kMaxText)) return Outcome::kBadArgument;
  HandOver& h = link.handOver;
  WorkerState& w = link.worker;
  // A frame given up on below is still the worker's until it lets go.
  if (h.pending.load() && w.running.load()) return Outcome::kFailed;
  h.cancel = false;
  h.ackMarked = false;
  h.onLine = false;
  link.failure.ForgetTransmission();
  if (link.failure.lost()) return Outcome::kFailed;
  h.transmitLength = static_cast<int>(
      velto::BuildFrame({text, static_cast<std::size_t>(count)}, h.transmitFrame.data()));
  h.transmitResult = 0;
  const std::uint32_t frameTime = FrameTimeMs(RulesInForce(link));
  h.deadline = TickMs() + frameTime;
  h.attempt = 1;
  h.pending = true;
  WakePort(link);
  // The worker ends the frame by its deadline; this wait has one of its own
  // besides, for a worker held up in a system call.
  const auto giveUp =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(frameTime + 2000u);
  bool gaveUp = false;
  {
    std::unique_lock g(w.mutex);
    while (w.running.load() && h.attempt.load() != 0 && h.pending.load()) {
      if (std::chrono::steady_clock::now() >= giveUp) {
        gaveUp = true;
        break;
      }
      w.changed.wait_for(g, std::chrono::milliseconds(5));
    }
  }
  if (gaveUp) {
    LogNotice(link, "<<< o texto não saiu a tempo: a linha ficou presa >>>");
    link.failure.Transmission("a linha ficou presa na transmissão");
    return Outcome::kFailed;
  }
  h.attempt = 0;
  if (!w.running.load() || h.transmitResult.load() < 0) return Outcome::kFailed;
  return Outcome::kDone;
}

Answer AwaitAck(Link& link) {
  const HandOver& h = link.handOver;
  if (h.pending.load()) {
    SleepMs(5);
    return Answer::kPending;
  }
  if (h.lastAck.load() == velto::kACK) return Answer::kAcknowledged;
  SleepMs(5);
  return Answer::kRefused;
}

void CancelFrame(Link& link) {
  link.handOver.cancel = true;
  WakeWorker(link);
  link.worker.Notify();
}

}  // namespace cabrix
