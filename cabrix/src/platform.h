// What the library needs of the operating system: a serial device, the
// clock, the thread's priority, the log's files and folders, notifications.
// One platform file per system implements it (platform_posix.cpp,
// platform_win32.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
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
  // A line for the log that the device has to tell (a failure and the
  // system's reason, a setting it cannot carry), once; empty when none.
  virtual std::string TakeLogText() { return {}; }
  // Why the device's connection has ended for good (the far end closed or
  // reset it), in words; empty while it holds, and after the library itself
  // closed it.
  virtual std::string LostReason() { return {}; }
};

// Opens COM port `index + 1` exclusively. Null on failure, with the reason
// (OpenFailureText) in *failure. A port mapped to rfc2217://HOST:PORT or
// socket://HOST:PORT is a port on the network.
std::unique_ptr<SerialDevice> OpenSystemDevice(int index, std::string* failure);
// What opens a port's device; tests give one to reach a port that misbehaves
// on purpose.
using DeviceOpener = std::function<std::unique_ptr<SerialDevice>(int index, std::string* failure)>;

// The device path of COM port `index + 1`, or the URL of a port on the
// network.
std::string DevicePath(int index);

// Milliseconds since the system started, wrapping at 2^32 like a tick count.
std::uint32_t TickMs();
void SleepMs(unsigned ms);

// The folder that stands for the drive "c:\", and the separator of folders
// in a path.
std::string DriveRoot();
extern const char kFolderSeparator[];

// The log's file calls. A file is its system handle; kNoFile when none.
using FileHandle = std::intptr_t;
inline constexpr FileHandle kNoFile = -1;
// An existing file for reading and appending, shared for both; kNoFile when
// it does not exist or cannot be opened.
FileHandle OpenFileForAppend(const std::string& name);
// Deletes the file and creates it empty, for reading and writing, not
// shared; kNoFile on failure.
FileHandle CreateEmptyFile(const std::string& name);
// The file's size in bytes; -1 on failure.
std::int64_t FileSize(FileHandle file);
// Reads up to `size` bytes from the file's start; the count, -1 on failure.
long ReadFileHead(FileHandle file, char* buffer, std::size_t size);
// True when all `size` bytes were written.
bool WriteToFile(FileHandle file, const void* data, std::size_t size);
bool CloseFile(FileHandle file);
// Creates one folder; failures (it exists already, among them) are ignored.
void MakeFolder(const std::string& path);

// The local date and time of a moment.
std::tm LocalTime(std::time_t moment);

// Sets the calling-thread-independent priority of a thread (by its system
// id) on a five-level scale: -2 lowest to 2 highest. True when set.
bool SetThreadPriorityLevel(long threadId, int level);
long CurrentThreadId();

}  // namespace cabrix

namespace cabrix {

// Writes one record to a host's descriptor without blocking: all of it or
// nothing. False when the descriptor is full or closed. On Windows the
// descriptor is a window and the record a CabrixNotification, sent as that
// window's message without waiting for the window to handle it.
bool PostRecord(int fd, const void* record, std::size_t size);

}  // namespace cabrix
