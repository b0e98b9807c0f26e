#include "port.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

#include "log.h"
#include "open_failure.h"
#include "platform.h"
#include "settings.h"
#include "text_format.h"

namespace cabrix {

namespace {

struct PortEntry {
  std::shared_ptr<SerialDevice> device;  // null while closed
  unsigned lineFlags = 0;                // bit 0 DTR raised, bit 1 RTS raised
  LineSettings line;
  // Bytes already taken from the device and not yet handed out by SioGetc.
  std::array<std::uint8_t, 4096> rx{};
  int rxHead = 0;
  int rxTail = 0;
};

constexpr unsigned kDtrFlag = 1;
constexpr unsigned kRtsFlag = 2;

struct PortTable {
  std::mutex m;  // guards the device pointers against a close on another thread
  std::array<PortEntry, kPortCount> entries;
  LineSettings defaults;  // 19200, no parity, one stop bit, 8 bits
  int linkIndex = 0;
};

PortTable& Table() {
  static PortTable& table = *new PortTable;  // outlives a worker still running at exit
  return table;
}

bool ValidIndex(int p) {
  return p >= 0 && p < kPortCount;
}

// The open device of an index, or the routine's error code in *code.
std::shared_ptr<SerialDevice> DeviceOf(int p, int* code) {
  if (!ValidIndex(p)) {
    *code = kBadIndex;
    return nullptr;
  }
  std::lock_guard g(Table().m);
  auto dev = Table().entries[static_cast<std::size_t>(p)].device;
  if (!dev) *code = kNotOpen;
  return dev;
}

PortEntry& Entry(int p) {
  return Table().entries[static_cast<std::size_t>(p)];
}

void ReRaiseLines(int p, SerialDevice& dev) {
  const unsigned flags = Entry(p).lineFlags;
  if (flags & kDtrFlag) dev.SetDtr(true);
  if (flags & kRtsFlag) dev.SetRts(true);
}

// Sleeps for about one byte time on the line, at least 50 microseconds.
void SleepByteTime(int p) {
  const std::uint32_t baud = Entry(ValidIndex(p) ? p : 0).line.baud;
  const long us = baud > 0 ? static_cast<long>(10'000'000u / baud) : 1000;
  timespec ts{0, (us < 50 ? 50 : us) * 1000L};
  nanosleep(&ts, nullptr);
}

// Logs what the device has to tell (a port on the network names its
// address and the system's reason for a failure).
void LogDeviceText(SerialDevice& dev) {
  const std::string text = dev.TakeLogText();
  if (!text.empty()) LogNotice(text);
}

}  // namespace

std::uint32_t BaudOfCode(int code) {
  static constexpr std::uint32_t kRates[] = {110,  300,   1200,  2400,  4800,
                                             9600, 19200, 38400, 57600, 115200};
  if (code >= 0 && code <= 9) return kRates[code];
  return static_cast<std::uint32_t>(code);
}

int SioOpenPort(int p, int inputQueue, int /*outputQueue*/) {
  if (!ValidIndex(p)) return kBadIndex;
  SetOpenFailure({});
  std::shared_ptr<SerialDevice> dev = OpenDevice(p);
  PortEntry& e = Entry(p);
  {
    std::lock_guard g(Table().m);
    e.device = dev;
    e.lineFlags = 0;
    e.rxHead = e.rxTail = 0;
    e.line = Table().defaults;
  }
  if (!dev) {
    if (OpenFailure().empty()) SetOpenFailure(OpenFailureText(DevicePath(p), "falha na abertura"));
    return kSystemError;
  }
  // XonLim and XoffLim have no counterpart: the line runs without flow control.
  (void)inputQueue;
  const bool applied = dev->Apply(e.line);
  LogDeviceText(*dev);
  if (!applied) {
    SetOpenFailure(OpenFailureText(DevicePath(p), "configuração da linha recusada"));
    return kSystemError;
  }
  dev->TakeLineErrors();  // drop pending errors
  return 0;
}

int SioClosePort(int p) {
  int code = 0;
  auto dev = DeviceOf(p, &code);
  if (!dev) return code;
  {
    std::lock_guard g(Table().m);
    Entry(p).device.reset();
    Entry(p).lineFlags = 0;
  }
  return dev->Close() ? 1 : 0;
}

int SioBaud(int p, int code) {
  if (p == -1) {
    Table().defaults.baud = BaudOfCode(code);
    return 0;
  }
  int rc = 0;
  auto dev = DeviceOf(p, &rc);
  if (!dev) return rc;
  Entry(p).line.baud = BaudOfCode(code);
  const bool applied = dev->Apply(Entry(p).line);
  LogDeviceText(*dev);
  return applied ? 1 : 0;
}

int SioParms(int p, int parity, int stopBits, int byteSize) {
  if (p == -1) {
    Table().defaults.parity = parity;
    Table().defaults.stopBits = stopBits;
    Table().defaults.byteSize = byteSize;
    return 0;
  }
  int rc = 0;
  auto dev = DeviceOf(p, &rc);
  if (!dev) return rc;
  LineSettings& line = Entry(p).line;
  line.parity = parity;
  line.stopBits = stopBits;
  line.byteSize = byteSize;
  if (dev->Apply(line)) ReRaiseLines(p, *dev);
  return 0;
}

int SioSetFlow(int p, char /*mode: always 'N', no flow control*/) {
  int rc = 0;
  auto dev = DeviceOf(p, &rc);
  if (!dev) return rc;
  dev->Apply(Entry(p).line);
  ReRaiseLines(p, *dev);
  return 0;
}

int SioDTR(int p, char cmd) {
  int rc = 0;
  auto dev = DeviceOf(p, &rc);
  if (!dev) return rc;
  const bool on = cmd == 'S';
  const bool ok = dev->SetDtr(on);
  if (on) {
    Entry(p).lineFlags |= kDtrFlag;
  } else {
    Entry(p).lineFlags &= ~kDtrFlag;
  }
  return ok ? 1 : 0;
}

int SioRTS(int p, char cmd) {
  int rc = 0;
  auto dev = DeviceOf(p, &rc);
  if (!dev) return rc;
  const bool on = cmd == 'S';
  const bool ok = dev->SetRts(on);
  if (on) {
    Entry(p).lineFlags |= kRtsFlag;
  } else {
    Entry(p).lineFlags &= ~kRtsFlag;
  }
  return ok ? 1 : 0;
}

int SioCTS(int p) {
  int rc = 0;
  auto dev = DeviceOf(p, &rc);
  if (!dev) return rc;
  const int status = dev->ModemStatus();
  LogDeviceText(*dev);
  if (status < 0) return kSystemError;
  return (status & kCtsOn) ? 1 : 0;
}

int SioDSR(int p) {
  int rc = 0;
  auto dev = DeviceOf(p, &rc);
  if (!dev) return rc;
  const int status = dev->ModemStatus();
  if (status < 0) return kSystemError;
  return (status & kDsrOn) ? 1 : 0;
}

int SioStatus(int p, unsigned mask) {
  int rc = 0;
  auto dev = DeviceOf(p, &rc);
  if (!dev) return rc;
  return static_cast<int>(dev->TakeLineErrors() & mask);
}

int SioTxQue(int p) {
  int rc = 0;
  auto dev = DeviceOf(p, &rc);
  if (!dev) return rc;
  const int n = dev->OutputQueue();
  return n < 0 ? 0 : n;
}

int SioRxQue(int p) {
  int rc = 0;
  auto dev = DeviceOf(p, &rc);
  if (!dev) return rc;
  const PortEntry& e = Entry(p);
  const int n = dev->InputQueue();
  LogDeviceText(*dev);
  return (e.rxTail - e.rxHead) + (n < 0 ? 0 : n);
}

int SioRxClear(int p) {
  int rc = 0;
  if (!DeviceOf(p, &rc)) return rc;
  while (SioGetc(p) >= 0) {
  }
  return 0;
}

int SioPutc(int p, std::uint8_t byte) {
  int rc = 0;
  auto dev = DeviceOf(p, &rc);
  if (!dev) return rc;
  const bool written = dev->Write(&byte, 1) == 1;
  if (!written) LogDeviceText(*dev);
  return written ? 0 : kSystemError;
}

int SioGetc(int p) {
  int rc = 0;
  auto dev = DeviceOf(p, &rc);
  if (!dev) return rc;
  PortEntry& e = Entry(p);
  if (e.rxHead == e.rxTail) {
    const int queued = dev->InputQueue();
    if (queued < 0) return kSystemError;
    if (queued == 0) return kNoByte;
    const int n = dev->Read(e.rx.data(), static_cast<int>(e.rx.size()));
    if (n < 0) return kSystemError;
    if (n == 0) return kNoByte;
    e.rxHead = 0;
    e.rxTail = n;
  }
  return e.rx[static_cast<std::size_t>(e.rxHead++)];
}

bool WaitPortInput(int p, int timeoutMs) {
  int rc = 0;
  auto dev = DeviceOf(p, &rc);
  if (!dev) {
    SleepMs(static_cast<unsigned>(timeoutMs));
    return false;
  }
  const PortEntry& e = Entry(p);
  if (e.rxTail != e.rxHead) return true;
  return dev->WaitInput(timeoutMs);
}

void WakePort(int p) {
  int rc = 0;
  if (auto dev = DeviceOf(p, &rc)) dev->Wake();
}

// ---- Reporting layer ----

void SetLinkIndex(int p) {
  Table().linkIndex = p;
}
int LinkIndex() {
  return Table().linkIndex;
}

int ReportBaud(int p, std::uint32_t rate) {
  int code = 5;
  switch (rate) {
    case 19200:
      code = 6;
      break;
    case 38400:
      code = 7;
      break;
    case 57600:
      code = 8;
      break;
    case 115200:
      code = 9;
      break;
    default:
      code = 5;
      break;
  }
  const int rc = SioBaud(p, code);
  if (rc == kBadIndex) {
    LogNotice("ERRO DE PORTA (Baud)");
    return -1;
  }
  if (rc < 0) {
    LogNotice(Format("ERRO - CONFLITO DE PORTA NO SISTEMA - status =(%d) (Baud)", rc));
    return -1;
  }
  return rc;
}

int ReportParms(int p) {
  const int rc = SioParms(p, 0, 0, 8);
  if (rc == kBadIndex) {
    LogNotice("ERRO DE PORTA (Parms)");
    return -1;
  }
  if (rc < 0) {
    LogNotice(Format("ERRO - CONFLITO DE PORTA NO SISTEMA \r\n status =(%d) (Parms)", rc));
    return -1;
  }
  return rc;
}

namespace {

// The reporting form shared by the line, status and queue calls.
int Reported(int rc, const char* what) {
  if (rc == kBadIndex) {
    LogNotice(std::string("ERRO - PORTA NÃO EXISTE (") + what + ")");
    return -1;
  }
  if (rc == kNotOpen) {
    LogNotice(std::string("ERRO - PORTA NÃO ABERTA (") + what + ")");
    return -1;
  }
  return rc;
}

}  // namespace

int ReportDtrOn() {
  return Reported(SioDTR(LinkIndex(), 'S'), "SioDTR");
}
int ReportRtsOn() {
  return Reported(SioRTS(LinkIndex(), 'S'), "SioRTS - set ");
}
int ReportRtsOff() {
  return Reported(SioRTS(LinkIndex(), 'C'), "SioRTS - clear");
}
int ReportCts() {
  return Reported(SioCTS(LinkIndex()), "SioCTS");
}
int ReportDsr() {
  return Reported(SioDSR(LinkIndex()), "SioDSR");
}
int ReportTxQue() {
  return Reported(SioTxQue(LinkIndex()), "SioTxQue");
}
int ReportRxQue() {
  return Reported(SioRxQue(LinkIndex()), "SioRxQue");
}
int ReportRxClear() {
  const int rc = Reported(SioRxClear(LinkIndex()), "SioRxClear");
  return rc < 0 ? rc : 0;
}

std::atomic<bool>& StopRequest() {
  static std::atomic<bool> stop{false};
  return stop;
}

// ---- Line level ----

namespace {

// Waits for a modem line; 1 on, 0 deadline passed while off, -1 failure or stop.
int WaitLine(int (*read)(), bool check, std::uint32_t waitMs) {
  const std::uint32_t start = TickMs();
  for (;;) {
    const int v = read();
    if (v < 0 || StopRequest().load()) return -1;
    if (!check || v > 0) return 1;
    if (TickMs() - start >= waitMs) return 0;
    SleepMs(5);
  }
}

}  // namespace

int TransmitBytes(const std::uint8_t* bytes, int count) {
  if (ReportDtrOn() < 0 || ReportRtsOn() < 0) return -1;
  const int p = LinkIndex();
  for (int i = 0; i < count; ++i) {
    const std::uint32_t waitMs = static_cast<std::uint32_t>(S().connectTime.load()) * 1000u;
    const int cts = WaitLine(ReportCts, S().checkCTS.load() != 0, waitMs);
    if (cts < 0) return -1;
    if (cts == 0) {
      LogNotice("<<<< RTS ativado, mas nao tem CTS !!! >>>>");
      ShowError("Printer conectada ? sem CTS - \n");
      return -1;
    }
    const int dsr = WaitLine(ReportDsr, S().checkDSR.load() != 0, waitMs);
    if (dsr < 0) return -1;
    if (dsr == 0) {
      LogNotice(
          "<<<< nao vem DSR !!!  -  ECF ligado?   OCUPADO? "
          "sem TAMPA?    sem PAPEL?   CABO desconectado? >>>>");
      ShowError(
          "ERRO-VERIF. IMPRESSORA\r\n"
          "( LIGADA? OCUPADA?  SEM TAMPA?\r\n"
          "SEM PAPEL? CABO SOLTO? )");
      return -1;
    }
    // Output queue: wait until it is empty or 100 ms have passed.
    int queued = ReportTxQue();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    while (queued > 0 && std::chrono::steady_clock::now() < until) {
      SleepByteTime(p);
      queued = ReportTxQue();
    }
    if (queued != 0) {
      LogNotice("<<<< TXque nunca fica vazia ??? >>>>");
      if (queued < 0) return -1;
    }
    const int rc = SioPutc(p, bytes[i]);
    if (rc == kNotOpen) {
      LogNotice("ERRO - PORTA NÃO ABERTA (SioPutc)");
      return -1;
    }
    if (rc == kBadIndex) {
      LogNotice("ERRO - PORTA NÃO EXISTE (SioPutc)");
      return -1;
    }
    if (rc < 0) {
      // A byte the system refused to write was not sent: say so rather than
      // wait for an answer to a frame that never left.
      LogNotice(Format("ERRO - CONFLITO DE PORTA NO SISTEMA \r\n status =(%d) (SioPutc)", rc));
      return -1;
    }
  }
  return count;
}

int ReceiveBytes(std::uint8_t* buffer, int limit) {
  buffer[0] = 0;
  if (ReportDtrOn() < 0 || ReportRtsOff() < 0) return -1;
  const int p = LinkIndex();
  int count = 0;
  while (count < limit) {
    const int queued = ReportRxQue();
    if (queued == 0) return count;
    if (queued < 0) return queued;
    const int c = SioGetc(p);
    if (c == kNoByte) {
      LogNotice("ERRO - caracter sumiu !!! ??? (SioGetc)");
      return count;
    }
    if (c == kNotOpen) {
      LogNotice("ERRO - PORTA NÃO ABERTA (SioGetc)");
      return -1;
    }
    if (c == kBadIndex) {
      LogNotice("ERRO - PORTA NÃO EXISTE (SioGetc)");
      return -1;
    }
    if (c < 0) {
      LogNotice(Format("ERRO - CONFLITO DE PORTA NO SISTEMA \r\n status =(%d) (SioGetc)", c));
      return -1;
    }
    const int errors = SioStatus(p, kOverrun | kFramingError);
    if (errors == kNotOpen) {
      LogNotice("ERRO - PORTA NÃO ABERTA (SioStatus)");
      return -1;
    }
    if (errors == kBadIndex) {
      LogNotice("ERRO - PORTA NÃO EXISTE (SioStatus)");
      return -1;
    }
    if (errors != 0) {
      LogNotice("ocorreu overrun/error frame");
      SleepMs(100);
      buffer[0] = 0;
      return ReportRxClear() < 0 ? -1 : 0;
    }
    buffer[count++] = static_cast<std::uint8_t>(c);
    if (count < limit) buffer[count] = 0;
  }
  return count;
}

}  // namespace cabrix
