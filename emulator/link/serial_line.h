// The emulator's end of the serial line, and the operating system calls it
// needs: a pseudo-terminal whose slave side the host opens as its port, or a
// real serial device; the wake-up channel that stops the emulator's thread;
// the symbolic link that names the slave side.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

namespace velto::emu {

using Clock = std::chrono::steady_clock;

// Lets another thread wake the emulator's thread out of any wait. Once
// signalled it stays signalled.
class Waker {
 public:
  Waker();
  ~Waker();
  Waker(const Waker&) = delete;
  Waker& operator=(const Waker&) = delete;

  void Signal();
  int fd() const { return fds_[0]; }

 private:
  int fds_[2] = {-1, -1};
};

// Sleeps until the deadline; false when the waker was signalled first.
bool SleepUntil(const Waker& waker, Clock::time_point deadline);

// Speeds the line can be set to, in bits per second: the printer's line
// speeds (velto::kLineSpeeds) and slower ones.
bool IsTerminalSpeed(int baud);

class SerialLine {
 public:
  enum class WaitResult { Readable, Timeout, HungUp, Woken };

  // A new pseudo-terminal: raw, 8N1 at baud on its slave side. Throws
  // std::system_error when the system gives none.
  static std::unique_ptr<SerialLine> OpenPty(int baud);
  // A serial device: raw, 8N1 at baud, no flow control, modem lines ignored.
  // Throws std::system_error when it cannot be opened or set up.
  static std::unique_ptr<SerialLine> OpenDevice(const std::string& path, int baud);

  ~SerialLine();
  SerialLine(const SerialLine&) = delete;
  SerialLine& operator=(const SerialLine&) = delete;

  // The path the host opens: the slave side of a pseudo-terminal, or the device.
  const std::string& path() const { return path_; }
  bool isPty() const { return isPty_; }

  // The speed the host has set on its side of a pseudo-terminal (0 when it is
  // none this line knows). On a device the hardware sorts out speeds: the
  // configured speed is returned.
  int HostBaud() const;

  // Waits for bytes from the host, a hang-up, the waker or the deadline.
  WaitResult Wait(const Waker& waker, std::optional<Clock::time_point> deadline);

  // Reads what has arrived, at most buffer.size() bytes: the count (0 when
  // nothing), or -1 when the line has hung up.
  long Read(std::span<std::uint8_t> buffer);

  // Puts bytes on the line. When the far end stops taking them for a second,
  // the rest is lost, as on a wire nobody listens to. False when woken.
  bool Write(std::span<const std::uint8_t> bytes, const Waker& waker);

  // A pseudo-terminal hangs up while no host holds its slave side open.
  bool HungUp() const;

  // Drops whatever waits in either direction.
  void Discard();

 private:
  SerialLine(int fd, std::string path, bool isPty, int baud);

  int fd_;
  std::string path_;
  bool isPty_;
  int baud_;
};

// Makes link a symbolic link to target, replacing an earlier symbolic link
// in one step. Throws std::system_error, and refuses to replace anything that
// is not a symbolic link.
void PointLink(const std::string& link, const std::string& target);

// Removes link when it is a symbolic link to target.
void RemoveLink(const std::string& link, const std::string& target);

}  // namespace velto::emu
