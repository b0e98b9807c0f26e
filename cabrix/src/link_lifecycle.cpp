/*
 * Brings the link up and down around the worker thread. OpenLink clears the hand-over fields, the
 * reception and the failure text, and closes whatever the port index held. It then opens the port
 * and sets its parameters, rate and flow, creates the buffer lock already held, and starts the
 * worker under that hold. Last, it waits for the worker to report that it runs. CloseLink asks the
 * worker to stop, wakes it, and waits for it to end before the port is closed and the lock
 * destroyed.
 */
#include "link_lifecycle.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "binary_lock.h"
#include "line_io.h"
#include "link.h"
#include "log.h"
#include "port.h"
#include "port_reporting.h"
#include "text_format.h"
#include "worker.h"

namespace cabrix {

Outcome OpenLink(Link& link, int port, int baud, int connectTime) {
  HandOver& h = link.handOver;
  WorkerState& w = link.worker;
  link.reception.Reset();
  // Any buffer lock left from an earlier open goes here; a new one is created only after the port
  // is set up.
  link.bufferLock.Destroy();
  // Ports are counted from 1 and indexes from 0: COM1 is index 0.
  const int index = port - 1;
  link.settings.connectTime = connectTime;
  h.attempt = 0;
  h.pending = false;
  h.lastAck = 0;
  h.ackMarked = false;
  h.onLine = false;
  link.failure.Reset();
  link.ports.linkIndex = index;

  // Whatever this index held is closed before it is opened again; the result is not looked at.
  SioClosePort(link, index);
  const auto rate = static_cast<std::uint32_t>(baud);
  // The same two reports are made for index -1 before the open and for the port's own index after
  // it.
  if (!ReportParms(link, -1) || !ReportBaud(link, -1, rate)) return Outcome::kFailed;
  const SioResult rc = SioOpenPort(link, index, 3072, 3072);
  // A port that does not exist gets its own message; any other failure is reported as a conflict.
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
    // Assigning a new std::thread over one that is still joinable would call std::terminate, so a
    // left-behind thread is detached first.
    if (w.thread.joinable()) w.thread.detach();  // one left behind by a close that timed out
    w.stop = false;
    try {
      // std::thread throws when the thread cannot be created; the early return still releases the
      // hold through its destructor.
      w.thread = std::thread(WorkerMain, std::ref(link));
    } catch (...) {
      ShowError(link, "ERRO NA ALOCAÇÃO DO THREAD");
      return Outcome::kFailed;
    }
    // Set while the hold is kept, so the worker's first cycle already sees the new rate.
    link.settings.currentBaud = baud;
  }
  // Up to 100 rounds of 60 ms, about 6 s in all; each round ends early once the worker reports it
  // runs.
  for (int i = 0; i < 100 && !w.running.load(); ++i) {
    std::unique_lock g(w.mutex);
    w.changed.wait_for(g, std::chrono::milliseconds(60), [&w] { return w.running.load(); });
  }
  // A worker that has not started is only logged, and the open still returns kDone.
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
  // Stop is set before the wakes, so a worker that wakes finds it already set.
  w.stop = true;
  WakePort(link);
  w.Notify();
  bool ended = false;
  {
    std::unique_lock g(w.mutex);
    // ended is true only when running became false within 10 s.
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
  // Cleared here, so a later open starts without the old thread's id.
  w.tid = 0;
}

}  // namespace cabrix
