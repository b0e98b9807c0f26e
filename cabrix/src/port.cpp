#include "port.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "link.h"
#include "log.h"
#include "open_failure.h"
#include "platform.h"
#include "text_format.h"
#include "velto/protocol.h"

namespace cabrix {

namespace {

constexpr unsigned kDtrFlag = 1;
constexpr unsigned kRtsFlag = 2;

bool ValidIndex(int p) {
  return p >= 0 && p < kPortCount;
}

// The open device of an index, or the routine's failure in *error.
std::shared_ptr<SerialDevice> DeviceOf(Link& link, int p, SioError* error) {
  if (!ValidIndex(p)) {
    *error = SioError::kBadIndex;
    return nullptr;
  }
  std::lock_guard g(link.ports.m);
  auto dev = link.ports.entries[static_cast<std::size_t>(p)].device;
  if (!dev) *error = SioError::kNotOpen;
  return dev;
}

PortEntry& Entry(Link& link, int p) {
  return link.ports.entries[static_cast<std::size_t>(p)];
}

void ReRaiseLines(Link& link, int p, SerialDevice& dev) {
  const unsigned flags = Entry(link, p).lineFlags;
  if (flags & kDtrFlag) dev.SetDtr(true);
  if (flags & kRtsFlag) dev.SetRts(true);
}

// Sleeps for about one byte time on the line, at least 50 microseconds.
void SleepByteTime(Link& link, int p) {
  const std::uint32_t baud = Entry(link, ValidIndex(p) ? p : 0).line.baud;
  const long us = baud > 0 ? static_cast<long>(10'000'000u / baud) : 1000;
  timespec ts{0, (us < 50 ? 50 : us) * 1000L};
  nanosleep(&ts, nullptr);
}

// Logs what the device has to tell (a port on the network names its
// address and the system's reason for a failure).
void LogDeviceText(Link& link, SerialDevice& dev) {
  const std::string text = dev.TakeLogText();
  if (!text.empty()) LogNotice(link, text);
}

// The baud codes of the line speeds follow those of the slower rates.
constexpr std::uint32_t kSlowerRates[] = {110, 300, 1200, 2400, 4800};
constexpr int kFirstLineSpeedCode = std::size(kSlowerRates);

}  // namespace

std::uint32_t BaudOfCode(int code) {
  if (code >= 0 && code < kFirstLineSpeedCode) return kSlowerRates[code];
  const int speed = code - kFirstLineSpeedCode;
  if (speed >= 0 && speed < static_cast<int>(velto::kLineSpeeds.size())) {
    return static_cast<std::uint32_t>(velto::kLineSpeeds[static_cast<std::size_t>(speed)]);
  }
  return static_cast<std::uint32_t>(code);
}

std::string OpenFailure(Link& link) {
  std::lock_guard g(link.ports.m);
  return link.ports.openFailure;
}

SioResult SioOpenPort(Link& link, int p, int inputQueue, int /*outputQueue*/) {
  if (!ValidIndex(p)) return SioError::kBadIndex;
  const auto failed = [&link](std::string why) {
    std::lock_guard g(link.ports.m);
    link.ports.openFailure = std::move(why);
    return SioError::kSystemError;
  };
  std::string failure;
  std::shared_ptr<SerialDevice> dev =
      link.ports.opener ? link.ports.opener(p, &failure) : OpenSystemDevice(p, &failure);
  PortEntry& e = Entry(link, p);
  {
    std::lock_guard g(link.ports.m);
    e.device = dev;
    link.ports.openFailure.clear();
    e.lineFlags = 0;
    e.rxHead = e.rxTail = 0;
    e.line = link.ports.defaults;
  }
  if (!dev) {
    return failed(failure.empty() ? OpenFailureText(DevicePath(p), "falha na abertura") : failure);
  }
  // XonLim and XoffLim have no counterpart: the line runs without flow control.
  (void)inputQueue;
  const bool applied = dev->Apply(e.line);
  LogDeviceText(link, *dev);
  if (!applied) return failed(OpenFailureText(DevicePath(p), "configuração da linha recusada"));
  dev->TakeLineErrors();  // drop pending errors
  return 0;
}

SioResult SioClosePort(Link& link, int p) {
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) return error;
  {
    std::lock_guard g(link.ports.m);
    Entry(link, p).device.reset();
    Entry(link, p).lineFlags = 0;
  }
  return dev->Close() ? 1 : 0;
}

SioResult SioBaud(Link& link, int p, int code) {
  if (p == -1) {
    link.ports.defaults.baud = BaudOfCode(code);
    return 0;
  }
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) return error;
  Entry(link, p).line.baud = BaudOfCode(code);
  const bool applied = dev->Apply(Entry(link, p).line);
  LogDeviceText(link, *dev);
  return applied ? 1 : 0;
}

SioResult SioParms(Link& link, int p, int parity, int stopBits, int byteSize) {
  if (p == -1) {
    link.ports.defaults.parity = parity;
    link.ports.defaults.stopBits = stopBits;
    link.ports.defaults.byteSize = byteSize;
    return 0;
  }
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) return error;
  LineSettings& line = Entry(link, p).line;
  line.parity = parity;
  line.stopBits = stopBits;
  line.byteSize = byteSize;
  if (dev->Apply(line)) ReRaiseLines(link, p, *dev);
  return 0;
}

SioResult SioSetFlow(Link& link, int p, char /*mode: always 'N', no flow control*/) {
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) return error;
  dev->Apply(Entry(link, p).line);
  ReRaiseLines(link, p, *dev);
  return 0;
}

namespace {

// SioDTR and SioRTS: raises ('S') or clears the line and keeps its state.
SioResult SetLine(Link& link, int p, char cmd, unsigned flag) {
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) return error;
  const bool on = cmd == 'S';
  const bool ok = flag == kDtrFlag ? dev->SetDtr(on) : dev->SetRts(on);
  if (on) {
    Entry(link, p).lineFlags |= flag;
  } else {
    Entry(link, p).lineFlags &= ~flag;
  }
  return ok ? 1 : 0;
}

}  // namespace

SioResult SioDTR(Link& link, int p, char cmd) {
  return SetLine(link, p, cmd, kDtrFlag);
}

SioResult SioRTS(Link& link, int p, char cmd) {
  return SetLine(link, p, cmd, kRtsFlag);
}

SioResult SioCTS(Link& link, int p) {
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) return error;
  const int status = dev->ModemStatus();
  LogDeviceText(link, *dev);
  if (status < 0) return SioError::kSystemError;
  return (status & kCtsOn) ? 1 : 0;
}

SioResult SioDSR(Link& link, int p) {
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) return error;
  const int status = dev->ModemStatus();
  if (status < 0) return SioError::kSystemError;
  return (status & kDsrOn) ? 1 : 0;
}

SioResult SioStatus(Link& link, int p, unsigned mask) {
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) return error;
  return static_cast<int>(dev->TakeLineErrors() & mask);
}

SioResult SioTxQue(Link& link, int p) {
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) return error;
  const int n = dev->OutputQueue();
  return n < 0 ? 0 : n;
}

SioResult SioRxQue(Link& link, int p) {
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) return error;
  const PortEntry& e = Entry(link, p);
  const int n = dev->InputQueue();
  LogDeviceText(link, *dev);
  return (e.rxTail - e.rxHead) + (n < 0 ? 0 : n);
}

SioResult SioRxClear(Link& link, int p) {
  SioError error{};
  if (!DeviceOf(link, p, &error)) return error;
  while (!SioGetc(link, p).failed()) {
  }
  return 0;
}

SioResult SioPutc(Link& link, int p, std::uint8_t byte) {
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) return error;
  const bool written = dev->Write(&byte, 1) == 1;
  if (written) return 0;
  LogDeviceText(link, *dev);
  return SioError::kSystemError;
}

SioResult SioGetc(Link& link, int p) {
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) return error;
  PortEntry& e = Entry(link, p);
  if (e.rxHead == e.rxTail) {
    const int queued = dev->InputQueue();
    if (queued < 0) return SioError::kSystemError;
    if (queued == 0) return SioError::kNoByte;
    const int n = dev->Read(e.rx.data(), static_cast<int>(e.rx.size()));
    if (n < 0) return SioError::kSystemError;
    if (n == 0) return SioError::kNoByte;
    e.rxHead = 0;
    e.rxTail = n;
  }
  return e.rx[static_cast<std::size_t>(e.rxHead++)];
}

bool WaitPortInput(Link& link, int timeoutMs) {
  const int p = link.ports.linkIndex;
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) {
    SleepMs(static_cast<unsigned>(timeoutMs));
    return false;
  }
  const PortEntry& e = Entry(link, p);
  if (e.rxTail != e.rxHead) return true;
  return dev->WaitInput(timeoutMs);
}

std::string LostReason(Link& link) {
  SioError error{};
  auto dev = DeviceOf(link, link.ports.linkIndex, &error);
  return dev ? dev->LostReason() : std::string();
}

void WakePort(Link& link) {
  SioError error{};
  if (auto dev = DeviceOf(link, link.ports.linkIndex, &error)) dev->Wake();
}

// ---- Reporting layer ----

namespace {

// The reporting form of the speed and line-parameter calls: the port that
// does not exist, or a conflict with the routine's code.
bool ReportedSetting(Link& link, SioResult rc, const char* noPort, const char* conflict) {
  if (rc == SioError::kBadIndex) {
    LogNotice(link, noPort);
    return false;
  }
  if (rc.failed()) {
    LogNotice(link, Format(conflict, rc.number()));
    return false;
  }
  return true;
}

}  // namespace

bool ReportBaud(Link& link, int p, std::uint32_t rate) {
  int code = kFirstLineSpeedCode;  // 9600, and any rate that is no line speed
  for (std::size_t i = 0; i < velto::kLineSpeeds.size(); ++i) {
    if (static_cast<std::uint32_t>(velto::kLineSpeeds[i]) == rate) {
      code = kFirstLineSpeedCode + static_cast<int>(i);
    }
  }
  return ReportedSetting(link, SioBaud(link, p, code), "ERRO DE PORTA (Baud)",
                         "ERRO - CONFLITO DE PORTA NO SISTEMA - status =(%d) (Baud)");
}

bool ReportParms(Link& link, int p) {
  return ReportedSetting(link, SioParms(link, p, 0, 0, 8), "ERRO DE PORTA (Parms)",
                         "ERRO - CONFLITO DE PORTA NO SISTEMA \r\n status =(%d) (Parms)");
}

namespace {

// The reporting form shared by the line, status and queue calls: the value,
// or nothing for a failure (logged when the port does not exist or is not
// open).
std::optional<int> Reported(Link& link, SioResult rc, const char* what) {
  if (rc == SioError::kBadIndex) {
    LogNotice(link, std::string("ERRO - PORTA NÃO EXISTE (") + what + ")");
  } else if (rc == SioError::kNotOpen) {
    LogNotice(link, std::string("ERRO - PORTA NÃO ABERTA (") + what + ")");
  }
  if (rc.failed()) return std::nullopt;
  return rc.value();
}

}  // namespace

bool ReportDtrOn(Link& link) {
  return Reported(link, SioDTR(link, link.ports.linkIndex, 'S'), "SioDTR").has_value();
}
bool ReportRtsOn(Link& link) {
  return Reported(link, SioRTS(link, link.ports.linkIndex, 'S'), "SioRTS - set ").has_value();
}
bool ReportRtsOff(Link& link) {
  return Reported(link, SioRTS(link, link.ports.linkIndex, 'C'), "SioRTS - clear").has_value();
}
std::optional<int> ReportCts(Link& link) {
  return Reported(link, SioCTS(link, link.ports.linkIndex), "SioCTS");
}
std::optional<int> ReportDsr(Link& link) {
  return Reported(link, SioDSR(link, link.ports.linkIndex), "SioDSR");
}
std::optional<int> ReportTxQue(Link& link) {
  return Reported(link, SioTxQue(link, link.ports.linkIndex), "SioTxQue");
}
std::optional<int> ReportRxQue(Link& link) {
  return Reported(link, SioRxQue(link, link.ports.linkIndex), "SioRxQue");
}
bool ReportRxClear(Link& link) {
  return Reported(link, SioRxClear(link, link.ports.linkIndex), "SioRxClear").has_value();
}

// ---- Line level ----

namespace {

// Waits for a modem line; 1 on, 0 its time (or the frame's deadline, a
// tick; 0 none) passed while off, -1 failure or stop.
int WaitLine(Link& link, std::optional<int> (*read)(Link&), bool check, std::uint32_t waitMs,
             std::uint32_t deadline) {
  const std::uint32_t start = TickMs();
  for (;;) {
    const std::optional<int> v = read(link);
    if (!v || link.worker.stop.load()) return -1;
    if (!check || *v > 0) return 1;
    const std::uint32_t now = TickMs();
    if (now - start >= waitMs) return 0;
    if (deadline != 0 && static_cast<std::int32_t>(now - deadline) >= 0) return 0;
    SleepMs(5);
  }
}

// The reason a host is given for a transmission that failed: the device's
// own words when it has them.
std::string DeviceFailure(Link& link, const char* fallback) {
  const std::string lost = LostReason(link);
  return lost.empty() ? std::string(fallback) : lost;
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
                  std::uint32_t deadline) {
  const auto fail = [why](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return -1;
  };
  if (!ReportDtrOn(link) || !ReportRtsOn(link))
    return fail(DeviceFailure(link, "falha da porta ao ligar DTR e RTS"));
  const int p = link.ports.linkIndex;
  for (int i = 0; i < count; ++i) {
    const LineRules rules = RulesInForce(link);
    const std::uint32_t waitMs = static_cast<std::uint32_t>(rules.connectTime) * 1000u;
    const int cts = WaitLine(link, ReportCts, rules.checkCts, waitMs, deadline);
    if (cts < 0) return fail(DeviceFailure(link, "falha da porta ao ler CTS"));
    if (cts == 0) {
      LogNotice(link, "<<<< RTS ativado, mas nao tem CTS !!! >>>>");
      ShowError(link, "Printer conectada ? sem CTS - \n");
      return fail("sem CTS: a linha CTS do ECF está desligada");
    }
    const int dsr = WaitLine(link, ReportDsr, rules.checkDsr, waitMs, deadline);
    if (dsr < 0) return fail(DeviceFailure(link, "falha da porta ao ler DSR"));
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
      if (!queued) return fail(DeviceFailure(link, "falha da porta na fila de saída"));
    }
    const SioResult rc = SioPutc(link, p, bytes[i]);
    if (rc.failed()) {
      // A byte the system refused to write was not sent: say so rather than
      // wait for an answer to a frame that never left.
      LogNotice(link, ByteFailure(rc, "SioPutc"));
      return fail(DeviceFailure(link, "a porta recusou o byte"));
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
