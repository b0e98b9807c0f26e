#include "line_io.h"

#include <chrono>
#include <optional>
#include <string>

#include "link.h"
#include "log.h"
#include "platform.h"
#include "port.h"
#include "port_reporting.h"
#include "text_format.h"
#include "worker.h"

namespace cabrix {

namespace {

// Waits for a modem line; 1 on, 0 its time (or the frame's deadline, a
// tick; 0 none) passed while off, -1 failure or stop.
int WaitLine(Link& link, std::optional<int> (*read)(Link&), bool check, std::uint32_t waitMs,
             std::uint32_t deadline, bool finishOnStop) {
  const std::uint32_t start = TickMs();
  for (;;) {
    const std::optional<int> v = read(link);
    if (!v || (!finishOnStop && link.worker.stop.load())) return -1;
    if (!check || *v > 0) return 1;
    const std::uint32_t now = TickMs();
    if (now - start >= waitMs) return 0;
    if (deadline != 0 && static_cast<std::int32_t>(now - deadline) >= 0) return 0;
    SleepMs(5);
  }
}

// The reason a host is given for a transmission the device failed: its own
// words when it has them (a connection that ended); none otherwise, and the
// host says what it always has.
std::string DeviceFailure(Link& link) {
  return LostReason(link);
}

// The log line of a failure of SioPutc or SioGetc; for the routine's other
// failures a conflict with its code.
std::string ByteFailure(SioResult rc, const char* routine) {
  if (rc == SioError::kNotOpen) return std::string("ERRO - PORTA NÃO ABERTA (") + routine + ")";
  if (rc == SioError::kBadIndex) return std::string("ERRO - PORTA NÃO EXISTE (") + routine + ")";
  return Format("ERRO - CONFLITO DE PORTA NO SISTEMA \r\n status =(%d) (", rc.number()) + routine +
         ")";
}

}  // namespace

int TransmitBytes(Link& link, const std::uint8_t* bytes, int count, std::string* why,
                  std::uint32_t deadline, bool finishOnStop) {
  const auto fail = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return -1;
  };
  if (!ReportDtrOn(link) || !ReportRtsOn(link)) return fail(DeviceFailure(link));
  const int p = link.ports.linkIndex;
  for (int i = 0; i < count; ++i) {
    const LineRules rules = RulesInForce(link);
    const std::uint32_t waitMs = static_cast<std::uint32_t>(rules.connectTime) * 1000u;
    const int cts = WaitLine(link, ReportCts, rules.checkCts, waitMs, deadline, finishOnStop);
    if (cts < 0) return fail(DeviceFailure(link));
    if (cts == 0) {
      LogNotice(link, "<<<< RTS ativado, mas nao tem CTS !!! >>>>");
      ShowError(link, "Printer conectada ? sem CTS - \n");
      return fail("sem CTS: a linha CTS do ECF está desligada");
    }
    const int dsr = WaitLine(link, ReportDsr, rules.checkDsr, waitMs, deadline, finishOnStop);
    if (dsr < 0) return fail(DeviceFailure(link));
    if (dsr == 0) {
      LogNotice(link,
                "<<<< nao vem DSR !!!  -  ECF ligado?   OCUPADO? "
                "sem TAMPA?    sem PAPEL?   CABO desconectado? >>>>");
      ShowError(link,
                "ERRO-VERIF. IMPRESSORA\r\n"
                "( LIGADA? OCUPADA?  SEM TAMPA?\r\n"
                "SEM PAPEL? CABO SOLTO? )");
      return fail("sem DSR: a linha DSR do ECF está desligada (ligado? cabo solto?)");
    }
    // Output queue: wait until it is empty or 100 ms have passed.
    std::optional<int> queued = ReportTxQue(link);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (queued && *queued > 0 && std::chrono::steady_clock::now() < until) {
      SleepByteTime(link, p);
      queued = ReportTxQue(link);
    }
    if (queued != 0) {
      LogNotice(link, "<<<< TXque nunca fica vazia ??? >>>>");
      if (!queued) return fail(DeviceFailure(link));
    }
    const SioResult rc = SioPutc(link, p, bytes[i]);
    if (rc.failed()) {
      // A byte the system refused to write was not sent: say so rather than
      // wait for an answer to a frame that never left.
      LogNotice(link, ByteFailure(rc, "SioPutc"));
      return fail(DeviceFailure(link));
    }
  }
  return count;
}

int ReceiveBytes(Link& link, std::uint8_t* buffer, int limit) {
  buffer[0] = 0;
  if (!ReportDtrOn(link) || !ReportRtsOff(link)) return -1;
  const int p = link.ports.linkIndex;
  int count = 0;
  while (count < limit) {
    const std::optional<int> queued = ReportRxQue(link);
    if (!queued) return -1;
    if (*queued == 0) return count;
    const SioResult c = SioGetc(link, p);
    if (c == SioError::kNoByte) {
      LogNotice(link, "ERRO - caracter sumiu !!! ??? (SioGetc)");
      return count;
    }
    if (c.failed()) {
      LogNotice(link, ByteFailure(c, "SioGetc"));
      return -1;
    }
    const SioResult errors = SioStatus(link, p, kOverrun | kFramingError);
    if (errors == SioError::kNotOpen) {
      LogNotice(link, "ERRO - PORTA NÃO ABERTA (SioStatus)");
      return -1;
    }
    if (errors == SioError::kBadIndex) {
      LogNotice(link, "ERRO - PORTA NÃO EXISTE (SioStatus)");
      return -1;
    }
    if (errors.number() != 0) {
      LogNotice(link, "ocorreu overrun/error frame");
      SleepMs(100);
      buffer[0] = 0;
      return ReportRxClear(link) ? 0 : -1;
    }
    buffer[count++] = static_cast<std::uint8_t>(c.value());
    if (count < limit) buffer[count] = 0;
  }
  return count;
}

}  // namespace cabrix
