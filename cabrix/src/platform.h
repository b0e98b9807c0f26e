// What the library needs of the operating system: a serial device, the
// clock, the thread's priority, the log's folders. One platform file per
// system implements it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace cabrix {

// Modem status bits, as the modem-status call reports them.
inline constexpr int kCtsOn = 0x10;
inline constexpr int kDsrOn = 0x20;

// Line error bits, as the error-clearing call reports them.
inline constexpr unsigned kOverrun = 0x02;
inline constexpr unsigned kFramingError = 0x08;

struct LineSettings {
  std::uint32_t baud = 19200;
  int parity = 0;    // 0 none
  int stopBits = 0;  // 0 one
  int byteSize = 8;
};

// One open serial device. Every call returns false or -1 when the system
// call behind it failed.
class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  virtual bool Apply(const LineSettings& line) = 0;  // raw, no flow control
  virtual bool SetDtr(bool on) = 0;
  virtual bool SetRts(bool on) = 0;
  virtual int ModemStatus() = 0;                        // kCtsOn | kDsrOn bits
  virtual int InputQueue() = 0;                         // bytes waiting to be read
  virtual int OutputQueue() = 0;                        // bytes not yet sent
  virtual int Read(std::uint8_t* buffer, int max) = 0;  // never blocks; 0 nothing
  virtual int Write(const std::uint8_t* bytes, int count) = 0;
  virtual unsigned TakeLineErrors() = 0;  // errors since the last call
  // Waits up to timeoutMs for input or for Wake(); true when input is there.
  virtual bool WaitInput(int timeoutMs) = 0;
  virtual void Wake() = 0;
  virtual bool Close() = 0;
};

// Opens COM port `index + 1` exclusively. Null on failure.
using DeviceOpener = std::function<std::unique_ptr<SerialDevice>(int index)>;
std::unique_ptr<SerialDevice> OpenSystemDevice(int index);
// Tests replace the opener to reach a port that misbehaves on purpose.
void SetDeviceOpener(DeviceOpener opener);
std::unique_ptr<SerialDevice> OpenDevice(int index);

// The device path of COM port `index + 1`.
std::string DevicePath(int index);

// Milliseconds since the system started, wrapping at 2^32 like a tick count.
std::uint32_t TickMs();
void SleepMs(unsigned ms);

// The folder that stands for the drive "c:\".
std::string DriveRoot();

// Sets the calling-thread-independent priority of a thread (by its system
// id) on a five-level scale: -2 lowest to 2 highest. True when set.
bool SetThreadPriorityLevel(long threadId, int level);
long CurrentThreadId();

}  // namespace cabrix

namespace cabrix {

// Writes one record to a host's descriptor without blocking: all of it or
// nothing. False when the descriptor is full or closed.
bool PostRecord(int fd, const void* record, std::size_t size);

}  // namespace cabrix
