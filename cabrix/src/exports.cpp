// The eleven calls a host makes. All state is process-wide; there is no
// handle.
//
// Decided here where the calling contract leaves it open:
// - ECFOpenSerial while a link is open closes that link first.
// - A null text, buffer or identification, or a negative size or count,
//   gets an error code (never a crash): the identification check fails, or
//   -2 for a bad length or buffer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "binary_lock.h"
#include "cabrix.h"
#include "cabrix_dialog.h"
#include "cabrix_open_failure.h"
#include "framing.h"
#include "log.h"
#include "open_failure.h"
#include "platform.h"
#include "port.h"
#include "settings.h"
#include "text_format.h"
#include "velto/c_text.h"
#include "velto/cp1252.h"
#include "velto/dialog.h"
#include "velto/frame_codec.h"
#include "worker.h"

namespace cabrix {
namespace {

bool IdentificationOk(const char* id) {
  if (id == nullptr) return false;
  static constexpr char kExpected[] = "SERIAL";
  for (int i = 0; i < 6; ++i) {
    const char c = id[i];
    if (c == '\0') return false;
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper != kExpected[i]) return false;
  }
  return true;
}

constexpr const char* kSetterIdError =
    "E R R O:  STRING INFORMADA NAO É SERIAL \r\n VERIF. FORMATO DA CHAMADA";

}  // namespace
}  // namespace cabrix

using namespace cabrix;

extern "C" {

CABRIX_API int32_t CABRIX_CALL ECFOpenSerial(int32_t port, int32_t baud, int32_t timeout,
                                             int32_t logMode, int32_t dialogs, const char* id) {
  if (S().openPort.load() != 0) ECFCloseSerial();
  S().showDialogs = dialogs;
  if (!IdentificationOk(id)) {
    ShowError(
        "E R R O:  STRING INFORMADA NAO É  =  S E R I A L \r\nVERIFICAR FORMATO DA CHAMADA "
        "ECFOpenSerial()");
    return -1;
  }
  if (baud != 9600 && baud != 19200 && baud != 38400 && baud != 57600 && baud != 115200) {
    ShowError(Format("E R R O:  Velocidade incorreta: %u", static_cast<unsigned>(baud)));
    return -1;
  }
  LogLock().Create();
  LogLock().Release();
  S().logPort = port;
  S().openPort = 0;
  if (port == 0) {
    LogNotice("ERRO - PORTA SERIAL INVALIDA = COM0 ? - VERIFICAR FORMATO DA CHAMADA");
  }
  S().logMode = logMode;
  if (timeout <= 0 || timeout > 60) {
    const std::string msg =
        Format("ERRO - TIMEOUT EXCEDE 1 MINUTO \r\nou zero = %u - VERIFICAR FORMATO DA CHAMADA",
               static_cast<unsigned>(timeout), 0);
    LogNotice(msg);
    ShowError(msg);
    return -1;
  }
  LogNotice(Format("VELOCIDADE: %u", static_cast<unsigned>(baud)));
  int effective = timeout;
  if (timeout == 1) {
    effective = 2;
    LogNotice(Format("TIMEOUT: assumido tempo mínimo: %u", 2u));
  } else {
    LogNotice(Format("Timeout informado == %d  segundos", timeout));
  }
  ApiLock().Create();
  const int rc = OpenLink(port, baud, effective);
  if (rc == 0) S().openPort = port;
  ApiLock().Release();
  return rc;
}

CABRIX_API int32_t CABRIX_CALL ECFCloseSerial(void) {
  const int port = S().openPort.load();
  if (port == 0) return 0;
  CloseLink(port);
  S().openPort = 0;
  ApiLock().Destroy();
  LogLock().Destroy();
  return 0;
}

CABRIX_API int32_t CABRIX_CALL ECFWriteSerial(const char* text, int32_t count, const char* id) {
  if (S().openPort.load() == 0) {
    ShowError("ERRO SISTEMA \r\n NÃO FOI CHAMADO ECFOpenSerial()");
    return -1;
  }
  if (!IdentificationOk(id)) {
    ShowError(
        "E R R O:  STRING INF. NAO É = SERIAL  \r\n VERIF. FORMATO DA CHAMADA ECFWriteSerial()");
    return -1;
  }
  if (!ApiLock().Acquire(std::chrono::milliseconds(100))) return -3;
  const int rc =
      text == nullptr ? -2 : QueueFrame(reinterpret_cast<const std::uint8_t*>(text), count);
  if (rc == -2) {
    ShowError(
        Format("ERRO - ECFWriteSerial() \r\ntamanho do texto excede limite bytes\n - informado: %u "
               "limite: %u",
               static_cast<unsigned>(count), static_cast<unsigned>(velto::kMaxText)));
    ApiLock().Release();
    return -2;
  }
  if (rc < 0) {
    ApiLock().Release();
    return -1;
  }
  int ack = 0;
  while ((ack = AwaitAck()) == 0) {
  }
  ApiLock().Release();
  return ack == velto::kACK ? 0 : 1;
}

CABRIX_API int32_t CABRIX_CALL ECFReadSerial(char* buffer, int32_t size, const char* id) {
  if (buffer != nullptr && size > 0) buffer[0] = 0;
  if (S().openPort.load() == 0) return 0;
  if (!IdentificationOk(id)) {
    ShowError(
        "E R R O:  STRING INFORMADA NAO É  =  SERIAL \r\nVERIF. FORMATO DA CHAMADA "
        "ECFReadSerial()");
    return -2;
  }
  if (size == 0) {
    ShowError("E R R O:   EXTENSÃO IGUAL A ZERO \r\nVERIF. FORMATO DA CHAMADA ECFReadSerial()");
    return -2;
  }
  if (size < 0 || buffer == nullptr) return -2;
  if (!ApiLock().Acquire(std::chrono::milliseconds(100))) return -3;
  static std::uint8_t area[4096];
  const int taken = TakeFrame(area, sizeof area);
  if (taken == 0) {
    ApiLock().Release();
    return 0;
  }
  constexpr const char* kTooSmall =
      "Erro - ECFReadSerial() - Extensão informada insuficiente para receber registro";
  if (taken < 0) {
    LogNotice(kTooSmall);
    ApiLock().Release();
    return 0;
  }
  std::memset(buffer, 0, static_cast<std::size_t>(size));
  const auto decoded =
      velto::DecodeText({area, static_cast<std::size_t>(taken)},
                        reinterpret_cast<std::uint8_t*>(buffer), static_cast<std::size_t>(size));
  if (!decoded.fits) {
    LogNotice(kTooSmall);
    std::memset(buffer, 0, static_cast<std::size_t>(size));
    ApiLock().Release();
    return 0;
  }
  ApiLock().Release();
  return static_cast<int32_t>(decoded.stored);
}

CABRIX_API int32_t CABRIX_CALL ECFGetMessageONSerial(int32_t window, const char* id) {
  if (!IdentificationOk(id)) {
    ShowError("E R R O:  STRING INFORMADA NAO É = SERIAL  \r\n VERIF. FORMATO DA CHAMADA");
    return -1;
  }
  S().notifyWindow = window;
  return NotifyMessage();
}

CABRIX_API int32_t CABRIX_CALL ECFSetTempoOFFSerial(int32_t seconds, const char* id) {
  if (!IdentificationOk(id)) {
    return ShowError("E R R O:  STRING INFORMADA NAO É = SERIAL \r\nVERIF. FORMATO DA CHAMADA");
  }
  const std::uint32_t off = static_cast<std::uint32_t>(seconds) * 1000u;
  S().offTime = off;
  const std::uint32_t deadline = TickMs() + off;
  S().offDeadline = deadline;
  return static_cast<int32_t>(deadline);
}

CABRIX_API int32_t CABRIX_CALL ECFSetPrioritySerial(int32_t priority, const char* id) {
  if (!IdentificationOk(id)) return ShowError(kSetterIdError);
  return SetWorkerPriority(priority) ? 1 : 0;
}

CABRIX_API int32_t CABRIX_CALL ECFSetTimeConexaoSerial(int32_t seconds, int32_t attempts,
                                                       const char* id) {
  if (!IdentificationOk(id)) return ShowError(kSetterIdError);
  S().connectTime = seconds == 0 ? 1 : seconds;
  S().retryLimit = attempts == 0 ? 1 : attempts;
  return S().retryLimit.load();
}

CABRIX_API int32_t CABRIX_CALL ECFSetSinaisSerial(int32_t cts, int32_t dsr, const char* id) {
  if (!IdentificationOk(id)) return ShowError(kSetterIdError);
  S().checkCTS = cts;
  S().checkDSR = dsr;
  return cts;
}

CABRIX_API int32_t CABRIX_CALL ECFSetTempoAckSerial(int32_t seconds, const char* id) {
  if (!IdentificationOk(id)) return ShowError(kSetterIdError);
  const int32_t value = seconds < 2 ? 2 : seconds;
  S().ackTime = static_cast<std::uint8_t>(value & 0xFF);
  return value;
}

CABRIX_API int32_t CABRIX_CALL ECFGetBaudRateSerial(void) {
  const int port = S().openPort.load();
  if (port == 0) return -1;
  if (!ApiLock().Acquire(std::chrono::seconds(30))) return -3;
  const int rc = DiscoverBaud(port);
  ApiLock().Release();
  return rc;
}

CABRIX_API void CABRIX_CALL CabrixSetDialogHandler(CabrixDialogHandler handler) {
  velto::SetDialogHandler(handler);
}

CABRIX_API int CABRIX_CALL CabrixOpenFailure(char* buffer, int size) {
  const std::string utf8 = OpenFailure();
  return velto::CopyToCaller(velto::Utf8ToCp1252(utf8).value_or(utf8), buffer, size);
}

}  // extern "C"

#ifndef _WIN32
// A host that ends with the link still open: stop the worker and close the
// port before the process goes, so that nothing runs on a vanishing process.
__attribute__((destructor)) static void CloseAtUnload() {
  if (S().openPort.load() != 0) ECFCloseSerial();
}
#endif
