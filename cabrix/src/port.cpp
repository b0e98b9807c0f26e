/*
 * Implements the port driver routines over the link's table of sixteen entries. Each routine
 * checks the index and takes the entry's device under the table mutex through DeviceOf. It then
 * calls the SerialDevice and turns the outcome into a value or an SioError. SioOpenPort puts a
 * device into the entry and resets its line flags, receive buffer and settings to the table's
 * defaults before applying them. SioClosePort detaches the device under the lock before closing
 * it. SioGetc hands out bytes from the entry's rx buffer and refills it from the device only when
 * it is empty, so the input counts add both. DTR and RTS states kept in lineFlags are raised again
 * after the line settings are reapplied.
 */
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

// Bits of PortEntry::lineFlags; SetLine keeps them and ReRaiseLines restores them.
constexpr unsigned kDtrFlag = 1;
constexpr unsigned kRtsFlag = 2;

bool ValidIndex(int p) {
  return p >= 0 && p < kPortCount;
}

// The open device of an index, or the routine's failure in *error.
std::shared_ptr<SerialDevice> DeviceOf(Link& link, int p, SioError* error) {
  // A bad index fails before the lock is taken, so the entries array is never indexed out of
  // range.
  if (!ValidIndex(p)) {
    *error = SioError::kBadIndex;
    return nullptr;
  }
  // The shared_ptr is copied under the lock, so the device stays alive for this caller even if
  // SioClosePort resets the entry on another thread.
  std::lock_guard g(link.ports.m);
  auto dev = link.ports.entries[static_cast<std::size_t>(p)].device;
  if (!dev) *error = SioError::kNotOpen;
  return dev;
}

// No index check and no lock: callers must already have validated p, through DeviceOf or
// ValidIndex.
PortEntry& Entry(Link& link, int p) {
  return link.ports.entries[static_cast<std::size_t>(p)];
}

// Only raises lines; a line that was cleared is left as Apply set it.
void ReRaiseLines(Link& link, int p, SerialDevice& dev) {
  const unsigned flags = Entry(link, p).lineFlags;
  if (flags & kDtrFlag) dev.SetDtr(true);
  if (flags & kRtsFlag) dev.SetRts(true);
}

// Logs what the device has to tell (a port on the network names its
// address and the system's reason for a failure).
void LogDeviceText(Link& link, SerialDevice& dev) {
  const std::string text = dev.TakeLogText();
  if (!text.empty()) LogNotice(link, text);
}

// The baud codes of the line speeds follow those of the slower rates.
constexpr std::uint32_t kSlowerRates[] = {110, 300, 1200, 2400, 4800};
// Five slower rates, so codes 0..4 map to them and code 5 is the first entry of
// velto::kLineSpeeds.
constexpr int kFirstLineSpeedCode = std::size(kSlowerRates);

}  // namespace

void SleepByteTime(Link& link, int p) {
  // An invalid index falls back to port 0's settings rather than failing.
  const std::uint32_t baud = Entry(link, ValidIndex(p) ? p : 0).line.baud;
  // Ten bit times per byte, in microseconds: at 19200 baud, 10,000,000 / 19200 = 520 µs. A zero
  // baud uses 1000 µs.
  const long us = baud > 0 ? static_cast<long>(10'000'000u / baud) : 1000;
  timespec ts{0, (us < 50 ? 50 : us) * 1000L};
  nanosleep(&ts, nullptr);
}

int BaudCodeOf(std::uint32_t rate) {
  for (std::size_t i = 0; i < velto::kLineSpeeds.size(); ++i) {
    if (static_cast<std::uint32_t>(velto::kLineSpeeds[i]) == rate) {
      return kFirstLineSpeedCode + static_cast<int>(i);
    }
  }
  // A rate found in neither table gets the first line speed's code.
  return kFirstLineSpeedCode;
}

std::uint32_t BaudOfCode(int code) {
  // Example: code 2 gives 1200; codes past both tables are taken as the rate itself, so 57600
  // gives 57600.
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
  // Records why the open failed, under the lock, and reports kSystemError.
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
    // An opener that gave no reason still leaves a text naming the port's path.
    return failed(failure.empty() ? OpenFailureText(DevicePath(p), "falha na abertura") : failure);
  }
  // XonLim and XoffLim have no counterpart: the line runs without flow control.
  (void)inputQueue;
  // LogDeviceText runs before the result is checked, so what the device reported is logged on
  // failure as well.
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
    // Detaching first makes every other routine see kNotOpen from now on; the local dev keeps the
    // device alive for Close. The result is 1 if the close succeeded, 0 if not.
    std::lock_guard g(link.ports.m);
    Entry(link, p).device.reset();
    Entry(link, p).lineFlags = 0;
  }
  return dev->Close() ? 1 : 0;
}

SioResult SioBaud(Link& link, int p, int code) {
  // p == -1 changes only the defaults that later opens copy; no open port is touched.
  if (p == -1) {
    link.ports.defaults.baud = BaudOfCode(code);
    return 0;
  }
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) return error;
  // The entry's settings are updated before Apply, so a later SioParms or SioSetFlow reapplies the
  // new rate.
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
  // On Windows, Apply's DCB disables DTR and RTS, so lines that were raised are raised again. The
  // result is 0 whether or not Apply succeeded.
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
  // Any command other than 'S' clears the line.
  const bool on = cmd == 'S';
  const bool ok = flag == kDtrFlag ? dev->SetDtr(on) : dev->SetRts(on);
  // The flag is recorded even if the device call failed.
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
  // Negative means failure. A port with no modem lines reports CTS and DSR both on.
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
  // TakeLineErrors clears all accumulated errors, so bits outside mask are discarded too.
  return static_cast<int>(dev->TakeLineErrors() & mask);
}

SioResult SioTxQue(Link& link, int p) {
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) return error;
  const int n = dev->OutputQueue();
  // A failed queue read is reported as an empty queue.
  return n < 0 ? 0 : n;
}

SioResult SioRxQue(Link& link, int p) {
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) return error;
  const PortEntry& e = Entry(link, p);
  const int n = dev->InputQueue();
  LogDeviceText(link, *dev);
  // Bytes already buffered but not handed out, plus those still queued in the device.
  return (e.rxTail - e.rxHead) + (n < 0 ? 0 : n);
}

SioResult SioRxClear(Link& link, int p) {
  SioError error{};
  if (!DeviceOf(link, p, &error)) return error;
  // Reads until any failure (kNoByte or a system error); each refill also consumes bytes that
  // arrive during the drain.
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
  // The device is read only when the buffer is empty, and only after InputQueue shows bytes
  // waiting. A read fills up to all 4096 bytes of rx.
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
  // The byte, 0..255, is returned as a non-negative value.
  return e.rx[static_cast<std::size_t>(e.rxHead++)];
}

bool WaitPortInput(Link& link, int timeoutMs) {
  const int p = link.ports.linkIndex;
  SioError error{};
  auto dev = DeviceOf(link, p, &error);
  if (!dev) {
    // With no open device the whole timeout is slept, so a caller polling in a loop does not spin.
    SleepMs(static_cast<unsigned>(timeoutMs));
    return false;
  }
  const PortEntry& e = Entry(link, p);
  // Bytes already buffered count as input without waiting on the device.
  if (e.rxTail != e.rxHead) return true;
  return dev->WaitInput(timeoutMs);
}

std::string LostReason(Link& link) {
  SioError error{};
  auto dev = DeviceOf(link, link.ports.linkIndex, &error);
  // Empty when the link's port is not open.
  return dev ? dev->LostReason() : std::string();
}

void WakePort(Link& link) {
  SioError error{};
  // Does nothing while the link's port is closed.
  if (auto dev = DeviceOf(link, link.ports.linkIndex, &error)) dev->Wake();
}
}  // namespace cabrix
