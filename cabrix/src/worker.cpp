#include "worker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>

#include "binary_lock.h"
#include "cabrix.h"
#include "framing.h"
#include "hand_over.h"
#include "line_io.h"
#include "link.h"
#include "log.h"
#include "log_secrets.h"
#include "platform.h"
#include "port.h"
#include "text_format.h"
#include "ticks.h"

namespace cabrix {

namespace {

// The longest an idle worker waits for an event (port input, a queued frame,
// the stop request, a host call that gives it a deadline): a safety net for
// what no event announces.
constexpr std::uint32_t kLongestWaitMs = 1000;
// The pause between two cycles while a frame is in hand: a retransmission
// follows it.
constexpr int kFramePauseMs = 20;

// Sleeps, or less when the stop request comes.
void SleepUnlessStopped(Link& link, unsigned ms) {
  WorkerState& w = link.worker;
  std::unique_lock g(w.mutex);
  w.changed.wait_for(g, std::chrono::milliseconds(ms), [&w] { return w.stop.load(); });
}

void FrameDone(Link& link) {
  link.handOver.onLine = false;
  link.handOver.attempt = 0;
  link.handOver.pending = false;
  link.worker.Notify();
}

// The host's notifications: a text still unread, or none in time.
void NotifyHost(Link& link) {
  Settings& s = link.settings;
  HandOver& h = link.handOver;
  if (s.notifyWindow.load() == 0) return;
  const std::uint32_t now = TickMs();
  const int unread = link.reception.Unread();
  if (unread > 0) {
    if (unread > 4 && Reached(now, h.renotifyTime.load())) {
      LogNotice(link, "<<< texto pendente - notificando novamente aplicação >>>");
      PostNotification(link, 1);
      h.renotifyTime = now + 5000;
      s.offDeadline = 0;
    }
  } else {
    const std::uint32_t deadline = s.offDeadline.load();
    if (deadline != 0 && s.offTime.load() != 0 && Reached(now, deadline)) {
      LogNotice(link, "<<< sem texto - notificando OFF aplicação >>>");
      PostNotification(link, 0);
      s.offDeadline = 0;
    }
  }
}

// How long the worker may wait for an event before something of its own is
// due: the next attempt at a frame in hand, the repeated notification of an
// unread text, the notification that no text came.
int NextWaitMs(Link& link) {
  const HandOver& h = link.handOver;
  if (h.pending.load() && h.attempt.load() != 0) return kFramePauseMs;
  std::uint32_t wait = kLongestWaitMs;
  const Settings& s = link.settings;
  if (s.notifyWindow.load() != 0) {
    const std::uint32_t now = TickMs();
    const int unread = link.reception.Unread();
    if (unread > 4) wait = std::min(wait, Until(now, h.renotifyTime.load()));
    const std::uint32_t off = s.offDeadline.load();
    if (unread == 0 && off != 0 && s.offTime.load() != 0) wait = std::min(wait, Until(now, off));
  }
  return static_cast<int>(wait);
}

// A line lost for good (a connection that ended) ends the frame in hand at
// once, as a failed transmission: no answer can come over it.
void NoteLostLine(Link& link) {
  if (link.failure.lost()) return;
  std::string why = LostReason(link);
  if (why.empty()) return;
  link.failure.Lost(std::move(why));
  HandOver& h = link.handOver;
  if (h.pending.load()) {
    h.transmitResult = -1;
    FrameDone(link);
  }
}

void Transmit(Link& link) {
  HandOver& h = link.handOver;
  const LineRules rules = RulesInForce(link);
  const int attempt = h.attempt.load();
  if (attempt > 1)
    LogNotice(link, Format("<<< retransmitindo o texto abaixo - tentativa %d >>>", attempt));
  const int length = h.transmitLength.load();
  const auto logged = FrameForLog({h.transmitFrame.data(), static_cast<std::size_t>(length)});
  WriteLog(link, kFrameSent, logged.data(), logged.size());
  h.lastAck = 0;
  h.onLine = true;  // its answer can come from now on

  const std::uint32_t frameDeadline = h.deadline.load();
  std::string why;
  const int n = TransmitBytes(link, h.transmitFrame.data(), length, &why, frameDeadline);
  h.transmitResult = n;
  if (n > 0) {
    h.attempt = static_cast<std::uint8_t>(h.attempt.load() + 1);
    // Wait for ACK or NAK: the line's input and the stop request wake the
    // wait, the answer time (or the frame's own deadline) ends it. What
    // the line brings meanwhile is read in bounded batches and never moves
    // the deadline.
    std::uint32_t deadline = TickMs() + static_cast<std::uint32_t>(rules.ackTime) * 1000u + 300u;
    if (!Reached(frameDeadline, deadline)) deadline = frameDeadline;
    for (;;) {
      if (link.worker.stop.load()) break;
      if (h.cancel.load()) {
        FrameDone(link);
        break;
      }
      PollReceive(link);
      const std::uint8_t ack = h.lastAck.load();
      if (ack != 0) {
        if (ack == velto::kACK || h.attempt.load() > 3) {
          FrameDone(link);
        } else {
          SleepUnlessStopped(link, 500);  // a NAK: give the printer a moment
        }
        break;
      }
      NoteLostLine(link);  // what came before the loss was read above
      if (link.failure.lost()) break;
      const std::uint32_t now = TickMs();
      if (Reached(now, deadline)) break;
      WaitPortInput(link, static_cast<int>(deadline - now));
    }
  } else {
    LogNotice(link,
              Format("Erro: Falha na transmissão de texto para o ECF - Tentativa %d", attempt));
    link.failure.Transmission(why);
    if (attempt < rules.retryLimit && !link.failure.lost()) {
      h.lastAck = 0;
      h.attempt = static_cast<std::uint8_t>(attempt + 1);
      SleepMs(100);
    } else {
      FrameDone(link);
    }
  }
  if (h.lastAck.load() != velto::kACK && h.pending.load()) {
    PollReceive(link);
    if (h.lastAck.load() != velto::kACK &&
        (h.attempt.load() > rules.retryLimit || Reached(TickMs(), frameDeadline))) {
      FrameDone(link);
    }
  }
}

// What the worker does after the part of a cycle that holds BufferLock.
enum class Next {
  kLookAgain,    // bytes came in: more may be on their way
  kAwaitDialog,  // an error dialog is showing
  kAwaitEvent,   // wait for an event or the next deadline
};

// One cycle's duties, each on every cycle whatever the line brought: the
// notifications, one bounded batch of input, the frame in hand.
Next LockedCycle(Link& link) {
  if (DialogShowing(link)) return Next::kAwaitDialog;
  NotifyHost(link);
  const bool received = PollReceive(link) == 0;
  NoteLostLine(link);
  const HandOver& h = link.handOver;
  if (h.pending.load() && h.attempt.load() != 0) {
    // A frame given up goes out once at most, and is not waited for.
    if ((h.cancel.load() && h.attempt.load() > 1) || Reached(TickMs(), h.deadline.load())) {
      FrameDone(link);  // given up, or its time is up, answered or not
    } else {
      Transmit(link);
    }
  }
  return received ? Next::kLookAgain : Next::kAwaitEvent;
}

}  // namespace

void WorkerMain(Link& link) {
  WorkerState& w = link.worker;
  w.tid = CurrentThreadId();
  w.stop = false;
  w.running = true;
  w.Notify();  // OpenLink is waiting to hear that the worker runs
  while (!w.stop.load()) {
    ++w.wakes;
    if (link.reception.count.load() >= 6144) SleepUnlessStopped(link, 1000);
    Next next = Next::kAwaitEvent;
    {
      const LockHold buffer(link.bufferLock, std::chrono::milliseconds(500));
      if (!buffer.held()) continue;
      next = LockedCycle(link);
    }
    switch (next) {
      case Next::kLookAgain:
        break;
      case Next::kAwaitDialog:
        WaitPortInput(link, 10);
        break;
      case Next::kAwaitEvent:
        WaitPortInput(link, NextWaitMs(link));
        break;
    }
  }
  w.running = false;
  w.stop = false;
  w.Notify();
}

LineRules RulesInForce(Link& link) {
  std::lock_guard g(link.worker.rulesMutex);
  return link.worker.probeRules ? *link.worker.probeRules : RulesOf(link.settings);
}

bool PostNotification(Link& link, int wparam) {
  const int fd = link.settings.notifyWindow.load();
  if (fd == 0) return false;
  const CabrixNotification record{NotifyMessage(), wparam, 0};
  if (PostRecord(fd, &record, sizeof record)) return true;
  LogNotice(link, Format("<<< notificação perdida: o descritor %d não a aceitou >>>", fd));
  return false;
}

void ForgetEndedWorker(Link& link) {
  WorkerState& w = link.worker;
  if (w.thread.joinable()) w.thread.detach();
  w.running = false;
  w.Notify();
}

bool SetWorkerPriority(Link& link, int level) {
  const long tid = link.worker.tid.load();
  return tid != 0 && link.worker.running.load() && SetThreadPriorityLevel(tid, level);
}

void WakeWorker(Link& link) {
  WakePort(link);
}

}  // namespace cabrix
