// The eleven calls a host makes. The library holds one link, owned here;
// there is no handle.
//
// Decided here where the calling contract leaves it open:
// - ECFOpenSerial while a link is open closes that link first.
// - A null text, buffer or identification, or a negative size or count,
//   gets an error code (never a crash): the identification check fails, or
//   -2 for a bad length or buffer.
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

#include "baud_discovery.h"
#include "binary_lock.h"
#include "cabrix.h"
#include "cabrix_cancel.h"
#include "cabrix_dialog.h"
#include "cabrix_frame_order.h"
#include "cabrix_link_failure.h"
#include "cabrix_open_failure.h"
#include "framing.h"
#include "hand_over.h"
#include "link.h"
#include "link_lifecycle.h"
#include "log.h"
#include "platform.h"
#include "text_format.h"
#include "the_link.h"
#include "velto/c_text.h"
#include "velto/cp1252.h"
#include "velto/dialog.h"
#include "velto/frame_codec.h"
#include "velto/link_identification.h"
#include "velto/protocol.h"
#include "worker.h"

namespace cabrix {

// Returns the process's one link, built on the first call; a function-local static is initialised
// once even when several threads make that first call together, and the Link is never deleted.
Link& TheLink() {
  static Link& link = *new Link;  // outlives a worker still running at exit
  return link;
}

namespace {

// The number an outcome of the link is to the host.
int32_t Exported(Outcome outcome) {
  switch (outcome) {
    case Outcome::kDone:
      return CABRIX_DONE;
    case Outcome::kNotAcknowledged:
      return CABRIX_NOT_ACKNOWLEDGED;
    case Outcome::kFailed:
      return CABRIX_FAILED;
    case Outcome::kBadArgument:
      return CABRIX_BAD_ARGUMENT;
    case Outcome::kBusy:
      return CABRIX_BUSY;
  }
  // Reached only for a value outside the enumerators above, which the host then sees as a failure.
  return CABRIX_FAILED;
}

// Shared by the four setters that answer a bad identification with ShowError's result;
// ECFSetTempoOFFSerial has its own text.
constexpr const char* kSetterIdError =
    "E R R O:  STRING INFORMADA NAO É SERIAL \r\n VERIF. FORMATO DA CHAMADA";

}  // namespace
}  // namespace cabrix

using namespace cabrix;

extern "C" {

CABRIX_API int32_t CABRIX_CALL ECFOpenSerial(int32_t port, int32_t baud, int32_t timeout,
                                             int32_t logMode, int32_t dialogs, const char* id) {
  Link& link = TheLink();
  Settings& s = link.settings;
  // An open link is closed first, which also destroys the API and log locks; both are created
  // again below.
  if (s.openPort.load() != 0) ECFCloseSerial();
  // Stored before any check, so it is already in place when the checks below call ShowError.
  s.showDialogs = dialogs;
  if (!velto::IsLinkIdentification(id)) {
    ShowError(link,
              "E R R O:  STRING INFORMADA NAO É  =  S E R I A L \r\nVERIFICAR FORMATO DA CHAMADA "
              "ECFOpenSerial()");
    return Exported(Outcome::kFailed);
  }
  if (!velto::IsLineSpeed(baud)) {
    ShowError(link, Format("E R R O:  Velocidade incorreta: %u", static_cast<unsigned>(baud)));
    return Exported(Outcome::kFailed);
  }
  // Created before the first LogNotice of this call.
  link.log.lock.CreateFree();
  s.logPort = port;
  // openPort stays 0 until OpenLink succeeds, so a failed open leaves the link closed and the
  // other calls refuse to work.
  s.openPort = 0;
  // Port 0 is only logged, not refused: the call goes on to OpenLink.
  if (port == 0) {
    LogNotice(link, "ERRO - PORTA SERIAL INVALIDA = COM0 ? - VERIFICAR FORMATO DA CHAMADA");
  }
  s.logMode = logMode;
  // Accepts 1 to 60 seconds; 0, negatives and 61 or more fail, and a negative value prints as a
  // large unsigned number.
  if (timeout <= 0 || timeout > 60) {
    const std::string msg =
        Format("ERRO - TIMEOUT EXCEDE 1 MINUTO \r\nou zero = %u - VERIFICAR FORMATO DA CHAMADA",
               static_cast<unsigned>(timeout));
    LogNotice(link, msg);
    ShowError(link, msg);
    return Exported(Outcome::kFailed);
  }
  LogNotice(link, Format("VELOCIDADE: %u", static_cast<unsigned>(baud)));
  int effective = timeout;
  // One second is raised to two, e.g. timeout 1 gives effective 2, while timeout 30 stays 30.
  if (timeout == 1) {
    effective = 2;
    LogNotice(link, Format("TIMEOUT: assumido tempo mínimo: %u", 2u));
  } else {
    LogNotice(link, Format("Timeout informado == %d  segundos", timeout));
  }
  link.apiLock.Create();
  // adopt_lock tells the hold the lock is already taken, so OpenLink runs under the API lock and
  // the lock is released when this call returns.
  const LockHold api(link.apiLock, std::adopt_lock);
  const Outcome opened = OpenLink(link, port, baud, effective);
  if (opened == Outcome::kDone) s.openPort = port;
  return Exported(opened);
}

CABRIX_API int32_t CABRIX_CALL ECFCloseSerial(void) {
  Link& link = TheLink();
  const int port = link.settings.openPort.load();
  // Closing a closed link is not an error; 0 is returned either way.
  if (port == 0) return 0;
  CloseLink(link, port);
  link.settings.openPort = 0;
  // Destroyed only after CloseLink, so the close itself can still log and take the API lock.
  link.apiLock.Destroy();
  link.log.lock.Destroy();
  return 0;
}

CABRIX_API int32_t CABRIX_CALL ECFWriteSerial(const char* text, int32_t count, const char* id) {
  Link& link = TheLink();
  if (link.settings.openPort.load() == 0) {
    ShowError(link, "ERRO SISTEMA \r\n NÃO FOI CHAMADO ECFOpenSerial()");
    return Exported(Outcome::kFailed);
  }
  if (!velto::IsLinkIdentification(id)) {
    ShowError(link,
              "E R R O:  STRING INF. NAO É = SERIAL  \r\n VERIF. FORMATO DA CHAMADA "
              "ECFWriteSerial()");
    return Exported(Outcome::kFailed);
  }
  // Waits at most 100 ms for another call holding the API lock; after that the host gets the busy
  // code and nothing is queued.
  const LockHold api(link.apiLock, std::chrono::milliseconds(100));
  if (!api.held()) return Exported(Outcome::kBusy);
  // A null text counts as a bad argument, so it gets the same size message as an out-of-range
  // count.
  const Outcome queued = text == nullptr
                             ? Outcome::kBadArgument
                             : QueueFrame(link, reinterpret_cast<const std::uint8_t*>(text), count);
  if (queued == Outcome::kBadArgument) {
    ShowError(link, Format("ERRO - ECFWriteSerial() \r\ntamanho do texto excede limite bytes\n - "
                           "informado: %u limite: %u",
                           static_cast<unsigned>(count), static_cast<unsigned>(velto::kMaxText)));
    return Exported(queued);
  }
  if (queued != Outcome::kDone) return Exported(queued);
  Answer answer = Answer::kPending;
  // AwaitAck sleeps 5 ms per pending turn, so this polls every 5 ms until the worker clears
  // pending, which it does by the frame's deadline.
  while ((answer = AwaitAck(link)) == Answer::kPending) {
  }
  return Exported(answer == Answer::kAcknowledged ? Outcome::kDone : Outcome::kNotAcknowledged);
}

CABRIX_API int32_t CABRIX_CALL ECFReadSerial(char* buffer, int32_t size, const char* id) {
  Link& link = TheLink();
  // Cleared first so that every early return with a usable buffer leaves the host an empty text.
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  // A closed link reads as no frame: 0, with no dialog.
  if (link.settings.openPort.load() == 0) return 0;
  if (!velto::IsLinkIdentification(id)) {
    ShowError(link,
              "E R R O:  STRING INFORMADA NAO É  =  SERIAL \r\nVERIF. FORMATO DA CHAMADA "
              "ECFReadSerial()");
    return Exported(Outcome::kBadArgument);
  }
  // Only size 0 shows a dialog; a negative size or a null buffer gets the code silently.
  if (size == 0) {
    ShowError(link,
              "E R R O:   EXTENSÃO IGUAL A ZERO \r\nVERIF. FORMATO DA CHAMADA ECFReadSerial()");
    return Exported(Outcome::kBadArgument);
  }
  if (size < 0 || buffer == nullptr) return Exported(Outcome::kBadArgument);
  const LockHold api(link.apiLock, std::chrono::milliseconds(100));
  if (!api.held()) return Exported(Outcome::kBusy);
  // A frame longer than this gives TakeFrame -2, and that frame counts as taken, so it is dropped,
  // not kept for a later read.
  std::uint8_t area[4096];
  const int taken = TakeFrame(link, area, sizeof area);
  if (taken == 0) return 0;
  // Also called when the frame did not fit, since it was removed from the buffer all the same.
  WakeWorker(link);  // what the worker notifies the host of has changed
  constexpr const char* kTooSmall =
      "Erro - ECFReadSerial() - Extensão informada insuficiente para receber registro";
  if (taken < 0) {
    LogNotice(link, kTooSmall);
    return 0;
  }
  // Zeroed before decoding, and again on failure, so the host never sees part of a frame.
  std::memset(buffer, 0, static_cast<std::size_t>(size));
  const auto decoded =
      velto::DecodeText({area, static_cast<std::size_t>(taken)},
                        reinterpret_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(size));
  if (!decoded.fits) {
    LogNotice(link, kTooSmall);
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    return 0;
  }
  // The number of bytes DecodeText stored in the host's buffer.
  return static_cast<int32_t>(decoded.stored);
}

CABRIX_API int32_t CABRIX_CALL ECFGetMessageONSerial(int32_t window, const char* id) {
  Link& link = TheLink();
  if (!velto::IsLinkIdentification(id)) {
    ShowError(link, "E R R O:  STRING INFORMADA NAO É = SERIAL  \r\n VERIF. FORMATO DA CHAMADA");
    return Exported(Outcome::kFailed);
  }
  // Window 0 turns notifications off: ParseInput posts only while notifyWindow is nonzero.
  link.settings.notifyWindow = window;
  WakeWorker(link);  // a text already waiting is notified now
  return NotifyMessage();
}

CABRIX_API int32_t CABRIX_CALL ECFSetTempoOFFSerial(int32_t seconds, const char* id) {
  Link& link = TheLink();
  if (!velto::IsLinkIdentification(id)) {
    return ShowError(link,
                     "E R R O:  STRING INFORMADA NAO É = SERIAL \r\nVERIF. FORMATO DA CHAMADA");
  }
  // Milliseconds; the deadline adds to the tick modulo 2^32, e.g. 30 s at tick 4294960000 gives
  // off 30000 and deadline 22704.
  const std::uint32_t off = static_cast<std::uint32_t>(seconds) * 1000u;
  link.settings.offTime = off;
  const std::uint32_t deadline = TickMs() + off;
  link.settings.offDeadline = deadline;
  WakeWorker(link);  // the worker waits for the new deadline
  // The tick itself is returned to the host, so it may show as negative.
  return static_cast<int32_t>(deadline);
}

CABRIX_API int32_t CABRIX_CALL ECFSetPrioritySerial(int32_t priority, const char* id) {
  Link& link = TheLink();
  if (!velto::IsLinkIdentification(id)) return ShowError(link, kSetterIdError);
  // 1 when the worker's priority was set, 0 otherwise.
  return SetWorkerPriority(link, priority) ? 1 : 0;
}

CABRIX_API int32_t CABRIX_CALL ECFSetTimeConexaoSerial(int32_t seconds, int32_t attempts,
                                                       const char* id) {
  Link& link = TheLink();
  if (!velto::IsLinkIdentification(id)) return ShowError(link, kSetterIdError);
  // Zero becomes 1 in both values, others are kept; e.g. (0, 0) returns 1 and (5, 3) returns 3.
  link.settings.connectTime = seconds == 0 ? 1 : seconds;
  link.settings.retryLimit = attempts == 0 ? 1 : attempts;
  return link.settings.retryLimit.load();
}

CABRIX_API int32_t CABRIX_CALL ECFSetSinaisSerial(int32_t cts, int32_t dsr, const char* id) {
  Link& link = TheLink();
  if (!velto::IsLinkIdentification(id)) return ShowError(link, kSetterIdError);
  link.settings.checkCTS = cts;
  link.settings.checkDSR = dsr;
  return cts;
}

CABRIX_API int32_t CABRIX_CALL ECFSetTempoAckSerial(int32_t seconds, const char* id) {
  Link& link = TheLink();
  if (!velto::IsLinkIdentification(id)) return ShowError(link, kSetterIdError);
  // Below two seconds is raised to two, e.g. 0 gives 2 and 10 stays 10; the value returned is this
  // one.
  const int32_t value = seconds < 2 ? 2 : seconds;
  link.settings.ackTime = static_cast<std::uint8_t>(value & 0xFF);
  return value;
}

CABRIX_API int32_t CABRIX_CALL ECFGetBaudRateSerial(void) {
  Link& link = TheLink();
  const int port = link.settings.openPort.load();
  if (port == 0) return Exported(Outcome::kFailed);
  // Discovery may try several speeds, so this waits up to 30 s for the API lock rather than 100
  // ms.
  const LockHold api(link.apiLock, std::chrono::seconds(30));
  if (!api.held()) return Exported(Outcome::kBusy);
  const std::optional<int> speed = DiscoverBaud(link, port);
  return speed ? *speed : Exported(Outcome::kFailed);
}

CABRIX_API void CABRIX_CALL CabrixSetDialogHandler(CabrixDialogHandler handler) {
  velto::SetDialogHandler(handler);
}

CABRIX_API int CABRIX_CALL CabrixOpenFailure(char* buffer, int size) {
  const std::string utf8 = OpenFailure(TheLink());
  // The UTF-8 text is converted to CP1252; when conversion fails, the UTF-8 bytes are copied as
  // they are.
  return velto::CopyToCaller(velto::Utf8ToCp1252(utf8).value_or(utf8), buffer, size);
}

CABRIX_API void CABRIX_CALL CabrixCancelWrite(void) {
  // Takes no API lock, so another thread can call it while ECFWriteSerial holds that lock waiting
  // for its frame.
  CancelFrame(TheLink());
}

CABRIX_API int32_t CABRIX_CALL CabrixDropEarlierFrames(void) {
  Link& link = TheLink();
  if (link.settings.openPort.load() == 0) return 0;
  const LockHold api(link.apiLock, std::chrono::milliseconds(100));
  if (!api.held()) return Exported(Outcome::kBusy);
  // Returns 0 when the frame last queued has no ACK marked yet, since nothing is then known to
  // precede it.
  const int dropped = DropFramesBeforeAck(link);
  if (dropped > 0) WakeWorker(link);  // what the worker notifies the host of has changed
  return dropped;
}

CABRIX_API int CABRIX_CALL CabrixLinkFailure(char* buffer, int size) {
  const std::string utf8 = TheLink().failure.Text();
  // Converted the same way as CabrixOpenFailure's text.
  return velto::CopyToCaller(velto::Utf8ToCp1252(utf8).value_or(utf8), buffer, size);
}

}  // extern "C"

#ifndef _WIN32
// A host that ends with the link still open: stop the worker and close the
// port before the process goes, so that nothing runs on a vanishing process.
__attribute__((destructor)) static void CloseAtUnload() {
  // Only an open link is closed, so a host that already called ECFCloseSerial sees no second
  // close.
  if (TheLink().settings.openPort.load() != 0) ECFCloseSerial();
}
#endif
