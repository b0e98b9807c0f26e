#include "worker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "binary_lock.h"
#include "cabrix.h"
#include "framing.h"
#include "link_state.h"
#include "log.h"
#include "log_secrets.h"
#include "open_failure.h"
#include "platform.h"
#include "port.h"
#include "settings.h"
#include "text_format.h"

namespace cabrix {

namespace {

// Never destroyed: a joinable thread destroyed at exit would end the process.
std::thread& g_worker = *new std::thread;
std::atomic<long> g_workerTid{0};

// Tick comparisons that survive the tick's wrap-around.
bool Reached(std::uint32_t now, std::uint32_t deadline) {
  return static_cast<std::int32_t>(now - deadline) >= 0;
}

void SleepUnlessStopped(unsigned ms) {
  const std::uint32_t start = TickMs();
  while (!StopRequest().load() && TickMs() - start < ms) {
    SleepMs(std::min<unsigned>(ms - (TickMs() - start), 50));
  }
}

void FrameDone() {
  LinkState& l = Link();
  l.attempt = 0;
  l.pending = false;
  l.NotifyDone();
}

void Notify() {
  if (S().notifyWindow.load() == 0) return;
  const std::uint32_t now = TickMs();
  if (UnreadBytes() > 0) {
    if (UnreadBytes() > 4 && Reached(now, Link().renotifyTime.load())) {
      LogNotice("<<< texto pendente - notificando novamente aplicação >>>");
      PostNotification(1);
      Link().renotifyTime = now + 5000;
      S().offDeadline = 0;
    }
  } else {
    const std::uint32_t deadline = S().offDeadline.load();
    if (deadline != 0 && S().offTime.load() != 0 && Reached(now, deadline)) {
      LogNotice("<<< sem texto - notificando OFF aplicação >>>");
      PostNotification(0);
      S().offDeadline = 0;
    }
  }
}

void Transmit() {
  LinkState& l = Link();
  const int index = LinkIndex();
  const int attempt = l.attempt.load();
  if (attempt > 1)
    LogNotice(Format("<<< retransmitindo o texto abaixo - tentativa %d >>>", attempt));
  const int length = l.transmitLength.load();
  const auto logged = FrameForLog({l.transmitFrame.data(), static_cast<std::size_t>(length)});
  WriteLog(kFrameSent, logged.data(), logged.size());
  l.lastAck = 0;

  const int n = TransmitBytes(l.transmitFrame.data(), length);
  l.transmitResult = n;
  if (n > 0) {
    l.attempt = static_cast<std::uint8_t>(l.attempt.load() + 1);
    // Wait for ACK or NAK; the line is watched, not polled in a loop.
    const std::uint32_t deadline =
        TickMs() + static_cast<std::uint32_t>(S().ackTime.load()) * 1000u + 300u;
    for (;;) {
      if (StopRequest().load()) break;
      PollReceive();
      const std::uint8_t ack = l.lastAck.load();
      if (ack != 0) {
        if (ack == velto::kACK || l.attempt.load() > 3) {
          FrameDone();
        } else {
          SleepUnlessStopped(500);  // a NAK: give the printer a moment
        }
        break;
      }
      const std::uint32_t now = TickMs();
      if (Reached(now, deadline)) break;
      WaitPortInput(index, static_cast<int>(std::min<std::uint32_t>(deadline - now, 100)));
    }
  } else {
    LogNotice(Format("Erro: Falha na transmissão de texto para o ECF - Tentativa %d", attempt));
    if (attempt < S().retryLimit.load()) {
      l.lastAck = 0;
      l.attempt = static_cast<std::uint8_t>(attempt + 1);
      SleepMs(100);
    } else {
      FrameDone();
    }
  }
  if (l.lastAck.load() != velto::kACK && l.pending.load()) {
    PollReceive();
    if (l.lastAck.load() != velto::kACK && l.attempt.load() > S().retryLimit.load()) FrameDone();
  }
}

void WorkerMain() {
  LinkState& l = Link();
  g_workerTid = CurrentThreadId();
  StopRequest() = false;
  l.running = true;
  l.NotifyDone();  // OpenLink is waiting to hear that the worker runs
  const int index = LinkIndex();
  while (!StopRequest().load()) {
    if (ReceptionCount() >= 6144) SleepUnlessStopped(1000);
    if (!BufferLock().Acquire(std::chrono::milliseconds(500))) continue;
    if (DialogShowing()) {
      PumpMessages();
      BufferLock().Release();
      WaitPortInput(index, 10);
      continue;
    }
    Notify();
    const bool received = PollReceive() == 0;
    if (!received && l.pending.load() && l.attempt.load() != 0) Transmit();
    BufferLock().Release();
    if (received) continue;  // more may be on its way: look again at once
    // Idle: wait for input, a queued frame or the stop request, 20 ms at
    // most. One wait of 20 ms rather than two of 10 with a look in between:
    // a queued frame and the stop request wake the wait themselves, and
    // there are no window messages to pump here, so the cycle is the same
    // with half the wake-ups.
    if (!WaitPortInput(index, 20) && l.attempt.load() == 0 && !StopRequest().load()) {
      PumpMessages();
    }
  }
  l.running = false;
  StopRequest() = false;
  l.NotifyDone();
}

}  // namespace

LinkState& Link() {
  static LinkState& state = *new LinkState;  // outlives a worker still running at exit
  return state;
}

bool PostNotification(int wparam) {
  const int fd = S().notifyWindow.load();
  if (fd == 0) return false;
  const CabrixNotification record{NotifyMessage(), wparam, 0};
  if (PostRecord(fd, &record, sizeof record)) return true;
  LogNotice(Format("<<< notificação perdida: o descritor %d não a aceitou >>>", fd));
  return false;
}

bool WorkerRunning() {
  return Link().running.load();
}

void ForgetEndedWorker() {
  if (g_worker.joinable()) g_worker.detach();
  Link().running = false;
  Link().NotifyDone();
}

int PumpMessages() {
  return 0;
}

bool SetWorkerPriority(int level) {
  const long tid = g_workerTid.load();
  return tid != 0 && Link().running.load() && SetThreadPriorityLevel(tid, level);
}

int OpenLink(int port, int baud, int connectTime) {
  LinkState& l = Link();
  ResetReception();
  BufferLock().Destroy();
  const int index = port - 1;
  S().connectTime = connectTime;
  l.attempt = 0;
  l.pending = false;
  l.lastAck = 0;
  SetLinkIndex(index);

  SioClosePort(index);
  if (ReportParms(-1) < 0 || ReportBaud(-1, static_cast<std::uint32_t>(baud)) < 0) return -1;
  const int rc = SioOpenPort(index, 3072, 3072);
  if (rc == kBadIndex) {
    const std::string msg = Format("PORTA SERIAL NÃO EXISTE \r\n informado: COM%d", port);
    LogNotice(msg);
    ShowError(msg);
    return -1;
  }
  if (rc < 0) {
    const std::string conflict = Format("CONFLITO DE PORTA NO SISTEMA \r\nstatus =(%d)", rc);
    LogNotice(conflict);
    ShowError(conflict);
    const std::string which = Format("<<<< Porta informada COM%d  >>>>", port);
    LogNotice(which);
    ShowError(which);
    // What the system said, with the device it was asked for.
    LogNotice("<<<< " + OpenFailure() + " >>>>");
    return -1;
  }
  LogNotice(
      Format("<<<< ECFopen > VELTO:    O   K    !!!  -  porta COM%d  inicializada >>>>", port));
  if (ReportParms(index) < 0 || ReportBaud(index, static_cast<std::uint32_t>(baud)) < 0) return -1;
  if (SioSetFlow(index, 'N') != 0) {
    LogNotice("Erro ao Programar Controle de Fluxo");
    return -1;
  }
  BufferLock().Create();
  if (g_worker.joinable()) g_worker.detach();  // one left behind by a close that timed out
  StopRequest() = false;
  try {
    g_worker = std::thread(WorkerMain);
  } catch (...) {
    ShowError("ERRO NA ALOCAÇÃO DO THREAD");
    BufferLock().Release();
    return -1;
  }
  S().currentBaud = baud;
  BufferLock().Release();
  for (int i = 0; i < 100 && !l.running.load(); ++i) {
    std::unique_lock g(l.doneMutex);
    l.done.wait_for(g, std::chrono::milliseconds(60), [&] { return l.running.load(); });
  }
  if (!l.running.load()) {
    LogNotice("THREAD NAO ENTROU AINDA !!!");
  } else if (baud >= 38400) {
    SetWorkerPriority(2);
  }
  return 0;
}

int CloseLink(int port) {
  LinkState& l = Link();
  const int index = port - 1;
  StopRequest() = true;
  WakePort(index);
  l.NotifyDone();
  bool ended = false;
  {
    std::unique_lock g(l.doneMutex);
    ended = l.done.wait_for(g, std::chrono::seconds(10), [&] { return !l.running.load(); });
  }
  if (g_worker.joinable()) {
    if (ended) {
      g_worker.join();
    } else {
      g_worker.detach();  // left alone; the port is closed under it
    }
  }
  const int rc = SioClosePort(index);
  if (rc == kBadIndex) {
    LogNotice(Format("ERRO PORTA COM%d DEIXOU DE EXISTIR ???", port));
  } else if (rc < 0) {
    LogNotice(Format("ERRO - CONFLITO DE PORTA NO SISTEMA - porta =(%d) ", port));
  }
  BufferLock().Destroy();
  g_workerTid = 0;
  return 0;
}

int QueueFrame(const std::uint8_t* text, int count) {
  if (count <= 0 || count > static_cast<int>(velto::kMaxText)) return -2;
  LinkState& l = Link();
  l.transmitLength = static_cast<int>(
      velto::BuildFrame({text, static_cast<std::size_t>(count)}, l.transmitFrame.data()));
  l.transmitResult = 0;
  l.attempt = 1;
  l.pending = true;
  WakePort(LinkIndex());
  {
    std::unique_lock g(l.doneMutex);
    while (l.running.load() && l.attempt.load() != 0 && l.pending.load()) {
      l.done.wait_for(g, std::chrono::milliseconds(5));
    }
  }
  l.attempt = 0;
  if (!l.running.load()) return -1;
  return l.transmitResult.load();
}

int AwaitAck() {
  LinkState& l = Link();
  if (l.pending.load()) {
    SleepMs(5);
    return 0;
  }
  if (l.lastAck.load() == velto::kACK) return velto::kACK;
  SleepMs(5);
  return velto::kNAK;
}

// Frames dropped at most before each probe of the baud discovery.
constexpr int kMostDropped = 50;

int DiscoverBaud(int port) {
  if (port == 0) return -1;
  const int index = port - 1;
  static constexpr int kSpeeds[] = {115200, 9600, 19200, 38400, 57600, 0};
  if (S().currentBaud.load() == 0) S().currentBaud = 9600;
  int start = 0;
  for (int i = 0; kSpeeds[i] != 0; ++i) {
    if (kSpeeds[i] == S().currentBaud.load()) start = i;
  }
  if (ReportBaud(index, static_cast<std::uint32_t>(S().currentBaud.load())) < 0) return -1;

  const int savedCts = S().checkCTS.load();
  const int savedDsr = S().checkDSR.load();
  const std::uint8_t savedAck = S().ackTime.load();
  const int savedRetry = S().retryLimit.load();
  const int savedBaud = S().currentBaud.load();
  S().retryLimit = 1;
  S().ackTime = 1;
  S().checkCTS = 0;
  S().checkDSR = 0;
  const int passes = start == 0 ? 1 : 2;
  int wrapped = 0;
  int next = start;
  int result = 0;
  bool found = false;
  for (;;) {
    LogNotice(Format("Tentando descobrir a velocidade serial: %u", S().currentBaud.load()));
    std::uint8_t area[511];
    // What the printer sent before is dropped - though not for ever, when
    // it never stops sending.
    for (int dropped = 0; dropped < kMostDropped && TakeFrame(area, sizeof area) > 0; ++dropped)
      SleepMs(100);
    int taken = 0;
    static constexpr std::uint8_t kProbe[] = {'*', '3', '4'};
    if (QueueFrame(kProbe, 3) >= 0) {
      int ack = 0;
      while ((ack = AwaitAck()) == 0) {
      }
      if (ack == velto::kACK) {
        for (int i = 0; i < 20 && taken == 0; ++i) {
          SleepMs(100);
          taken = TakeFrame(area, sizeof area);
        }
      }
    }
    if (taken > 3 && std::memcmp(area + 1, "*34", 3) == 0) {
      LogNotice(Format("velocidade detectada = %u", S().currentBaud.load()));
      result = S().currentBaud.load();
      found = true;
      break;
    }
    if (kSpeeds[next] == 0) {
      if (wrapped == 1) break;
      wrapped = 1;
      next = 0;
    }
    S().currentBaud = kSpeeds[next];
    ++next;
    const int rc = ReportBaud(index, static_cast<std::uint32_t>(S().currentBaud.load()));
    if (rc < 0) {
      result = rc;
      break;
    }
    if (wrapped >= passes) break;
  }
  if (!found) {
    S().currentBaud = savedBaud;
    ReportBaud(index, static_cast<std::uint32_t>(savedBaud));
  }
  S().checkCTS = savedCts;
  S().checkDSR = savedDsr;
  S().ackTime = savedAck;
  S().retryLimit = savedRetry;
  return result;
}

}  // namespace cabrix
