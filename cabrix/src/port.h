// The port driver: sixteen ports by index (COM number minus 1), each routine
// with its result codes. The reporting layer that logs their failures is
// port_reporting.h; the line-level routines that move bytes while watching
// the modem lines are line_io.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform.h"

namespace cabrix {

struct Link;

inline constexpr int kPortCount = 16;

// How a driver routine failed. The numbers are the routines' own; the log
// texts show them.
enum class SioError : int {
  kBadIndex = -1,
  kNotOpen = -3,
  kNoByte = -100,
  kSystemError = -103,
};

// A driver routine's result: a value (zero or more: a count, a byte, a line's
// state, 1 or 0 for done or not) or how it failed.
class SioResult {
 public:
  // A routine returns either a value or a failure.
  constexpr SioResult(int value) : raw_(value) {}
  constexpr SioResult(SioError error) : raw_(static_cast<int>(error)) {}

  constexpr bool failed() const { return raw_ < 0; }
  constexpr int value() const { return raw_ < 0 ? 0 : raw_; }
  // The routine's number: its value, or its failure's code.
  constexpr int number() const { return raw_; }
  constexpr bool operator==(SioError error) const { return raw_ == static_cast<int>(error); }
  constexpr bool operator==(const SioResult&) const = default;

 private:
  int raw_;
};

// One port of the table.
struct PortEntry {
  std::shared_ptr<SerialDevice> device;  // null while closed
  unsigned lineFlags = 0;                // bit 0 DTR raised, bit 1 RTS raised
  LineSettings line;
  // Bytes already taken from the device and not yet handed out by SioGetc.
  std::array<std::uint8_t, 4096> rx{};
  int rxHead = 0;
  int rxTail = 0;
};

struct PortTable {
  std::mutex m;  // guards the device pointers against a close on another thread
  std::array<PortEntry, kPortCount> entries;
  LineSettings defaults;  // 19200, no parity, one stop bit, 8 bits
  int linkIndex = 0;      // the port of the open link
  // Opens a port's device; tests set one to reach a port that misbehaves on
  // purpose. None: the system's device.
  DeviceOpener opener;
  // Why the last open failed; empty after one that succeeded or before any.
  std::string openFailure;
};

// Driver routines (p = port index; p = -1 sets the defaults where stated).
SioResult SioOpenPort(Link& link, int p, int inputQueue, int outputQueue);
SioResult SioClosePort(Link& link, int p);
SioResult SioBaud(Link& link, int p, int code);
SioResult SioParms(Link& link, int p, int parity, int stopBits, int byteSize);
SioResult SioSetFlow(Link& link, int p, char mode);
SioResult SioDTR(Link& link, int p, char cmd);
SioResult SioRTS(Link& link, int p, char cmd);
SioResult SioCTS(Link& link, int p);
SioResult SioDSR(Link& link, int p);
SioResult SioStatus(Link& link, int p, unsigned mask);
SioResult SioTxQue(Link& link, int p);
SioResult SioRxQue(Link& link, int p);
SioResult SioRxClear(Link& link, int p);
SioResult SioPutc(Link& link, int p, std::uint8_t byte);
SioResult SioGetc(Link& link, int p);

// Why the last SioOpenPort failed (OpenFailureText); empty after one that
// succeeded or before any.
std::string OpenFailure(Link& link);

// The rate a baud code stands for: 0..9 a table, above 9 the rate itself.
std::uint32_t BaudOfCode(int code);

// Waits up to timeoutMs for input on the link's port, or for WakePort.
bool WaitPortInput(Link& link, int timeoutMs);
void WakePort(Link& link);

// Why the link's port has lost its device for good (a connection that
// ended); empty while it holds.
std::string LostReason(Link& link);

// The baud code of a line speed (9600's for any rate that is none).
int BaudCodeOf(std::uint32_t rate);

// Sleeps for about one byte time on port p's line, at least 50 microseconds.
void SleepByteTime(Link& link, int p);

}  // namespace cabrix
