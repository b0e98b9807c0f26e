#include "worker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "binary_lock.h"
#include "cabrix.h"
#include "framing.h"
#include "link.h"
#include "log.h"
#include "log_secrets.h"
#include "platform.h"
#include "port.h"
#include "text_format.h"
#include "velto/protocol.h"

namespace cabrix {

namespace {

// The longest an idle worker waits for an event (port input, a queued frame,
// the stop request, a host call that gives it a deadline): a safety net for
// what no event announces.
constexpr std::uint32_t kLongestWaitMs = 1000;
// The pause between two cycles while a frame is in hand: a retransmission
// follows it.
constexpr int kFramePauseMs = 20;

// Tick comparisons that survive the tick's wrap-around.
bool Reached(std::uint32_t now, std::uint32_t deadline) {
  return static_cast<std::int32_t>(now - deadline) >= 0;
}

// Milliseconds from now to a deadline, 0 once it is reached.
std::uint32_t Until(std::uint32_t now, std::uint32_t deadline) {
  return Reached(now, deadline) ? 0 : deadline - now;
}

// Sleeps, or less when the stop request comes.
void SleepUnlessStopped(Link& link, unsigned ms) {
  WorkerState& w = link.worker;
  std::unique_lock g(w.mutex);
  w.changed.wait_for(g, std::chrono::milliseconds(ms), [&w] { return w.stop.load(); });
}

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

void FrameDone(Link& link) {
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
    if (Reached(TickMs(), h.deadline.load())) {
      FrameDone(link);  // its time is up, answered or not
    } else {
      Transmit(link);
    }
  }
  return received ? Next::kLookAgain : Next::kAwaitEvent;
}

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

// The order the discovery tries the speeds in: the fastest first, then the
// others from the slowest up.
constexpr auto kDiscoveryOrder = [] {
  std::array<int, velto::kLineSpeeds.size()> order{};
  order[0] = velto::kLineSpeeds.back();
  for (std::size_t i = 0; i + 1 < velto::kLineSpeeds.size(); ++i) {
    order[i + 1] = velto::kLineSpeeds[i];
  }
  return order;
}();

// Frames dropped at most before each probe of the baud discovery.
constexpr int kMostDropped = 50;

// The discovery's rules in force over a scope.
class ProbeRules {
 public:
  ProbeRules(WorkerState& worker, const LineRules& rules) : worker_(worker) {
    std::lock_guard g(worker_.rulesMutex);
    worker_.probeRules = rules;
  }
  ~ProbeRules() {
    std::lock_guard g(worker_.rulesMutex);
    worker_.probeRules.reset();
  }
  ProbeRules(const ProbeRules&) = delete;
  ProbeRules& operator=(const ProbeRules&) = delete;

 private:
  WorkerState& worker_;
};

}  // namespace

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

Outcome OpenLink(Link& link, int port, int baud, int connectTime) {
  HandOver& h = link.handOver;
  WorkerState& w = link.worker;
  link.reception.Reset();
  link.bufferLock.Destroy();
  const int index = port - 1;
  link.settings.connectTime = connectTime;
  h.attempt = 0;
  h.pending = false;
  h.lastAck = 0;
  link.failure.Reset();
  link.ports.linkIndex = index;

  SioClosePort(link, index);
  const auto rate = static_cast<std::uint32_t>(baud);
  if (!ReportParms(link, -1) || !ReportBaud(link, -1, rate)) return Outcome::kFailed;
  const SioResult rc = SioOpenPort(link, index, 3072, 3072);
  if (rc == SioError::kBadIndex) {
    const std::string msg = Format("PORTA SERIAL NÃO EXISTE \r\n informado: COM%d", port);
    LogNotice(link, msg);
    ShowError(link, msg);
    return Outcome::kFailed;
  }
  if (rc.failed()) {
    const std::string conflict =
        Format("CONFLITO DE PORTA NO SISTEMA \r\nstatus =(%d)", rc.number());
    LogNotice(link, conflict);
    ShowError(link, conflict);
    const std::string which = Format("<<<< Porta informada COM%d  >>>>", port);
    LogNotice(link, which);
    ShowError(link, which);
    // What the system said, with the device it was asked for.
    LogNotice(link, "<<<< " + OpenFailure(link) + " >>>>");
    return Outcome::kFailed;
  }
  LogNotice(link, Format("<<<< ECFopen > VELTO:    O   K    !!!  -  porta COM%d  inicializada >>>>",
                         port));
  if (!ReportParms(link, index) || !ReportBaud(link, index, rate)) return Outcome::kFailed;
  if (SioSetFlow(link, index, 'N').number() != 0) {
    LogNotice(link, "Erro ao Programar Controle de Fluxo");
    return Outcome::kFailed;
  }
  link.bufferLock.Create();
  {
    // Released at the end of the scope: the worker's cycles can start.
    const LockHold buffer(link.bufferLock, std::adopt_lock);
    if (w.thread.joinable()) w.thread.detach();  // one left behind by a close that timed out
    w.stop = false;
    try {
      w.thread = std::thread(WorkerMain, std::ref(link));
    } catch (...) {
      ShowError(link, "ERRO NA ALOCAÇÃO DO THREAD");
      return Outcome::kFailed;
    }
    link.settings.currentBaud = baud;
  }
  for (int i = 0; i < 100 && !w.running.load(); ++i) {
    std::unique_lock g(w.mutex);
    w.changed.wait_for(g, std::chrono::milliseconds(60), [&w] { return w.running.load(); });
  }
  if (!w.running.load()) {
    LogNotice(link, "THREAD NAO ENTROU AINDA !!!");
  } else if (baud >= 38400) {
    SetWorkerPriority(link, 2);
  }
  return Outcome::kDone;
}

void CloseLink(Link& link, int port) {
  WorkerState& w = link.worker;
  const int index = port - 1;
  w.stop = true;
  WakePort(link);
  w.Notify();
  bool ended = false;
  {
    std::unique_lock g(w.mutex);
    ended = w.changed.wait_for(g, std::chrono::seconds(10), [&w] { return !w.running.load(); });
  }
  if (w.thread.joinable()) {
    if (ended) {
      w.thread.join();
    } else {
      w.thread.detach();  // left alone; the port is closed under it
    }
  }
  const SioResult rc = SioClosePort(link, index);
  if (rc == SioError::kBadIndex) {
    LogNotice(link, Format("ERRO PORTA COM%d DEIXOU DE EXISTIR ???", port));
  } else if (rc.failed()) {
    LogNotice(link, Format("ERRO - CONFLITO DE PORTA NO SISTEMA - porta =(%d) ", port));
  }
  link.bufferLock.Destroy();
  w.tid = 0;
}

Outcome QueueFrame(Link& link, const std::uint8_t* text, int count) {
  if (count <= 0 || count > static_cast<int>(velto::kMaxText)) return Outcome::kBadArgument;
  HandOver& h = link.handOver;
  WorkerState& w = link.worker;
  // A frame given up on below is still the worker's until it lets go.
  if (h.pending.load() && w.running.load()) return Outcome::kFailed;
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

std::optional<int> DiscoverBaud(Link& link, int port) {
  if (port == 0) return std::nullopt;
  const int index = port - 1;
  Settings& s = link.settings;
  if (s.currentBaud.load() == 0) s.currentBaud = 9600;
  const int saved = s.currentBaud.load();
  std::size_t start = 0;
  for (std::size_t i = 0; i < kDiscoveryOrder.size(); ++i) {
    if (kDiscoveryOrder[i] == saved) start = i;
  }
  if (!ReportBaud(link, index, static_cast<std::uint32_t>(saved))) return std::nullopt;

  // The probes go out once each, with the shortest answer time and without
  // a look at the modem lines; the host's settings stay as they are.
  const ProbeRules probing(link.worker, {s.connectTime.load(), 1, 1, false, false});
  const int passes = start == 0 ? 1 : 2;
  int wrapped = 0;
  std::size_t next = start;
  int baud = saved;
  std::optional<int> result = 0;
  for (;;) {
    LogNotice(link,
              Format("Tentando descobrir a velocidade serial: %u", static_cast<unsigned>(baud)));
    std::uint8_t area[511];
    // What the printer sent before is dropped - though not for ever, when
    // it never stops sending.
    for (int dropped = 0; dropped < kMostDropped && TakeFrame(link, area, sizeof area) > 0;
         ++dropped) {
      WakeWorker(link);
      SleepMs(100);
    }
    int taken = 0;
    static constexpr std::uint8_t kProbe[] = {'*', '3', '4'};
    if (QueueFrame(link, kProbe, 3) == Outcome::kDone) {
      Answer ack = Answer::kPending;
      while ((ack = AwaitAck(link)) == Answer::kPending) {
      }
      if (ack == Answer::kAcknowledged) {
        for (int i = 0; i < 20 && taken == 0; ++i) {
          SleepMs(100);
          taken = TakeFrame(link, area, sizeof area);
        }
        if (taken != 0) WakeWorker(link);
      }
    }
    if (taken > 3 && std::memcmp(area + 1, "*34", 3) == 0) {
      LogNotice(link, Format("velocidade detectada = %u", static_cast<unsigned>(baud)));
      s.currentBaud = baud;
      return baud;
    }
    if (next == kDiscoveryOrder.size()) {
      if (wrapped == 1) break;
      wrapped = 1;
      next = 0;
    }
    baud = kDiscoveryOrder[next];
    ++next;
    if (!ReportBaud(link, index, static_cast<std::uint32_t>(baud))) {
      result = std::nullopt;
      break;
    }
    if (wrapped >= passes) break;
  }
  ReportBaud(link, index, static_cast<std::uint32_t>(saved));
  return result;
}

}  // namespace cabrix
