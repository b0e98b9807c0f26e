// The library's operating-system layer on Linux: termios serial devices,
// the monotonic clock, nice values for thread priorities.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <string_view>

#include "network_device.h"
#include "open_failure.h"
#include "platform.h"
#include "port_url.h"
#include "settings.h"
#include "velto/system_error.h"
#include "velto/termios_speed.h"

#if __has_include(<linux/serial.h>)
#include <linux/serial.h>
// Defined when the kernel's serial header exists, which turns on the error counters read through
// TIOCGICOUNT.
#define CABRIX_HAVE_ICOUNT 1
#endif

namespace cabrix {

namespace {

// A local serial line. fd_ is the opened and locked terminal, and wake_ is an eventfd that Wake
// writes and WaitInput polls beside the line, so another thread can end a wait.
class TermiosDevice final : public SerialDevice {
 public:
  // The counters' current totals become the baseline, so errors counted before the open are not
  // reported by the first TakeLineErrors.
  TermiosDevice(int fd, int wakeFd) : fd_(fd), wake_(wakeFd) {
#ifdef CABRIX_HAVE_ICOUNT
    serial_icounter_struct ic{};
    if (ioctl(fd_, TIOCGICOUNT, &ic) == 0) {
      overruns_ = ic.overrun + ic.buf_overrun;
      frames_ = ic.frame;
    }
#endif
  }
  ~TermiosDevice() override {
    Close();
  }

  // Starts from the current attributes made raw. A speed with no termios code gives B0 and fails
  // before anything changes. Parity codes 3 and 4 set no parity here, stopBits 1 gives one stop
  // bit, and sizes outside 5 to 7 give 8.
  bool Apply(const LineSettings& line) override {
    termios t{};
    if (tcgetattr(fd_, &t) != 0) return false;
    const speed_t speed = velto::TermiosCodeOf(static_cast<int>(line.baud)).value_or(B0);
    if (speed == B0) return false;
    cfmakeraw(&t);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    switch (line.byteSize) {
      case 5:
        t.c_cflag |= CS5;
        break;
      case 6:
        t.c_cflag |= CS6;
        break;
      case 7:
        t.c_cflag |= CS7;
        break;
      default:
        t.c_cflag |= CS8;
        break;
    }
    if (line.parity == 1 || line.parity == 2) {
      t.c_cflag |= PARENB;
      if (line.parity == 1) t.c_cflag |= PARODD;
    }
    if (line.stopBits == 2) t.c_cflag |= CSTOPB;
    // Flow control is off both ways. CLOCAL ignores modem lines, and VMIN and VTIME of 0 make read
    // return at once.
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return tcsetattr(fd_, TCSANOW, &t) == 0;
  }

  bool SetLine(int bit, bool on) {
    if (noModemLines_) return true;
    // TIOCMBIS sets the bit and TIOCMBIC clears it.
    const int rc = ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit);
    if (rc != 0 && errno == ENOTTY) {
      // A device without modem lines (a pseudo-terminal): changes count as done.
      noModemLines_ = true;
      return true;
    }
    return rc == 0;
  }
  bool SetDtr(bool on) override {
    return SetLine(TIOCM_DTR, on);
  }
  bool SetRts(bool on) override {
    return SetLine(TIOCM_RTS, on);
  }

  int ModemStatus() override {
    if (noModemLines_) return kCtsOn | kDsrOn;
    int bits = 0;
    if (ioctl(fd_, TIOCMGET, &bits) != 0) {
      // Either error marks the device as having no modem lines, and from then on no ioctl is made;
      // any other error gives -1.
      if (errno == ENOTTY || errno == EINVAL) {
        noModemLines_ = true;
        return kCtsOn | kDsrOn;
      }
      return -1;
    }
    return ((bits & TIOCM_CTS) ? kCtsOn : 0) | ((bits & TIOCM_DSR) ? kDsrOn : 0);
  }

  int InputQueue() override {
    int n = 0;
    return ioctl(fd_, FIONREAD, &n) == 0 ? n : -1;
  }
  int OutputQueue() override {
    int n = 0;
    return ioctl(fd_, TIOCOUTQ, &n) == 0 ? n : -1;
  }

  int Read(std::uint8_t* buffer, int max) override {
    const ssize_t n = ::read(fd_, buffer, static_cast<std::size_t>(max));
    // The descriptor is non-blocking, so EAGAIN means nothing to read and gives 0, as EINTR does.
    if (n < 0) return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
    return static_cast<int>(n);
  }
  int Write(const std::uint8_t* bytes, int count) override {
    int done = 0;
    while (done < count) {
      const ssize_t n = ::write(fd_, bytes + done, static_cast<std::size_t>(count - done));
      if (n < 0) {
        if (errno == EINTR) continue;
        // On a full output buffer, each poll waits up to a second for room. A poll that fails or
        // times out returns -1, even if part of the data was written.
        if (errno == EAGAIN) {
          pollfd p{fd_, POLLOUT, 0};
          if (poll(&p, 1, 1000) <= 0) return -1;
          continue;
        }
        return -1;
      }
      done += static_cast<int>(n);
    }
    return done;
  }

  unsigned TakeLineErrors() override {
#ifdef CABRIX_HAVE_ICOUNT
    // Asked after every byte received: a driver that keeps no counters (a
    // pseudo-terminal) is not asked again.
    if (noCounters_) return 0;
    serial_icounter_struct ic{};
    if (ioctl(fd_, TIOCGICOUNT, &ic) != 0) {
      if (errno == ENOTTY || errno == EINVAL) noCounters_ = true;
      return 0;
    }
    // Reports whether each count changed since the last call, not by how much: overruns going from
    // 3 to 5 give kOverrun once.
    unsigned errors = 0;
    const long overruns = ic.overrun + ic.buf_overrun;
    if (overruns != overruns_) errors |= kOverrun;
    if (ic.frame != frames_) errors |= kFramingError;
    overruns_ = overruns;
    frames_ = ic.frame;
    return errors;
#else
    return 0;
#endif
  }

  bool WaitInput(int timeoutMs) override {
    pollfd p[2] = {{fd_, POLLIN, 0}, {wake_, POLLIN, 0}};
    const int rc = poll(p, 2, timeoutMs);
    if (rc <= 0) return false;
    // Reading the eventfd resets its counter, so several Wake calls end only one wait.
    if (p[1].revents & POLLIN) TakeWake();
    if (!(p[0].revents & (POLLHUP | POLLERR | POLLNVAL))) return (p[0].revents & POLLIN) != 0;
    // A line that has hung up (the far end closed, the device went away)
    // wakes poll at once, for good. Bytes left on it are still input;
    // otherwise only a wake-up ends the wait, so that the caller keeps its
    // pace instead of finding the hang-up again and again.
    if (InputQueue() > 0) return true;
    // When no wake-up came with the hang-up, the wait continues for one, for up to timeoutMs
    // again.
    if (!(p[1].revents & POLLIN)) {
      pollfd w{wake_, POLLIN, 0};
      if (poll(&w, 1, timeoutMs) > 0) TakeWake();
    }
    return false;
  }
  void TakeWake() {
    std::uint64_t v;
    [[maybe_unused]] ssize_t r = ::read(wake_, &v, sizeof v);
  }
  void Wake() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(wake_, &one, sizeof one);
  }

  // Releases the flock and the exclusive mode before closing. Setting fd_ to -1 makes later calls,
  // the destructor's among them, return true at once.
  bool Close() override {
    if (fd_ < 0) return true;
    flock(fd_, LOCK_UN);
    ioctl(fd_, TIOCNXCL);
    const bool ok = ::close(fd_) == 0;
    ::close(wake_);
    fd_ = -1;
    wake_ = -1;
    return ok;
  }

 private:
  int fd_;
  int wake_;
  bool noModemLines_ = false;
  bool noCounters_ = false;
  long overruns_ = 0;
  long frames_ = 0;
};

}  // namespace

std::string DevicePath(int index) {
  const std::string name = "CABRIX_COM" + std::to_string(index + 1);
  if (const char* path = std::getenv(name.c_str()); path && *path) return path;
  return "/dev/ttyS" + std::to_string(index);
}

std::unique_ptr<SerialDevice> OpenSystemDevice(int index, std::string* failure) {
  const std::string path = DevicePath(index);
  if (IsPortUrl(path)) return OpenUrlDevice(path, failure);
  // O_NONBLOCK keeps the open and later reads from waiting, and O_NOCTTY keeps the port from
  // becoming the controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *failure = OpenFailureText(path, errno);
    return nullptr;
  }
  // Closes fd before the failure is returned, so no failing path leaks it.
  auto fail = [&](std::string reason) {
    ::close(fd);
    *failure = OpenFailureText(path, reason);
    return nullptr;
  };
  if (!isatty(fd)) return fail("não é uma porta serial (" + velto::SystemErrorText(ENOTTY) + ")");
  // Exclusive, like a COM port: another holder of the lock (or, for users
  // without the right to override it, of the terminal) makes the open fail.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int error = errno;
    return fail(error == EWOULDBLOCK ? std::string("porta em uso por outro programa")
                                     : velto::SystemErrorText(error));
  }
  if (ioctl(fd, TIOCEXCL) != 0) return fail(velto::SystemErrorText(errno));
  // Non-blocking, so TakeWake on an empty counter returns at once.
  const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) return fail(velto::SystemErrorText(errno));
  return std::make_unique<TermiosDevice>(fd, wake);
}

std::uint32_t TickMs() {
  timespec ts{};
  // CLOCK_BOOTTIME keeps counting through suspend. Truncating the result to 32 bits makes it wrap
  // about every 49.7 days.
  clock_gettime(CLOCK_BOOTTIME, &ts);
  const std::uint64_t ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

void SleepMs(unsigned ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // nanosleep writes the time left back into ts, so a signal resumes the sleep for what remains
  // only.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

std::string DriveRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = (tmp && *tmp) ? tmp : "/tmp";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

const char kFolderSeparator[] = "/";

FileHandle OpenFileForAppend(const std::string& name) {
  // Without O_CREAT a missing file fails, giving -1, which is kNoFile; O_NOFOLLOW fails on a
  // symbolic link.
  return ::open(name.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
}

FileHandle CreateEmptyFile(const std::string& name) {
  ::unlink(name.c_str());
  // Read as well as written: the weekly renewal reads the file's first entry.
  return ::open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
}

std::int64_t FileSize(FileHandle file) {
  struct stat st {};
  if (::fstat(static_cast<int>(file), &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

long ReadFileHead(FileHandle file, char* buffer, std::size_t size) {
  // pread reads from offset 0 whatever the file's append position.
  return static_cast<long>(::pread(static_cast<int>(file), buffer, size, 0));
}

bool WriteToFile(FileHandle file, const void* data, std::size_t size) {
  return ::write(static_cast<int>(file), data, size) == static_cast<ssize_t>(size);
}

bool CloseFile(FileHandle file) {
  return ::close(static_cast<int>(file)) == 0;
}

void MakeFolder(const std::string& path) {
  ::mkdir(path.c_str(), 0755);
}

std::tm LocalTime(std::time_t moment) {
  std::tm tm{};
  localtime_r(&moment, &tm);
  return tm;
}

// Levels -2, -1, 1 and 2 become nice values 10, 5, -5 and -10, and anything else becomes 0. With a
// thread id, setpriority on Linux changes that thread only.
bool SetThreadPriorityLevel(long threadId, int level) {
  int nice = 0;
  switch (level) {
    case -2:
      nice = 10;
      break;
    case -1:
      nice = 5;
      break;
    case 1:
      nice = -5;
      break;
    case 2:
      nice = -10;
      break;
    default:
      nice = 0;
      break;
  }
  return setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), nice) == 0;
}

long CurrentThreadId() {
  return static_cast<long>(syscall(SYS_gettid));
}

}  // namespace cabrix

#include <sys/socket.h>

namespace cabrix {

int NotifyMessage() {
  // No registry of window messages here: FNV-1a of the registered name,
  // folded into the range of registered window messages.
  static const int number = [] {
    std::uint32_t h = 2166136261u;
    for (char c : std::string_view("VELTO-SERIAL")) {
      h ^= static_cast<std::uint8_t>(c);
      h *= 16777619u;
    }
    // The hash is computed once. h % 0x4000 is at most 0x3FFF, so the number falls between 0xC000
    // and 0xFFFF.
    return static_cast<int>(0xC000u + (h % 0x4000u));
  }();
  return number;
}

bool PostRecord(int fd, const void* record, std::size_t size) {
  // A socket takes the record whole or not at all without blocking.
  ssize_t n = ::send(fd, record, size, MSG_DONTWAIT | MSG_NOSIGNAL);
  if (n >= 0) return static_cast<std::size_t>(n) == size;
  // Any socket error, a full buffer among them, fails; only a descriptor that is not a socket goes
  // on to the pipe path.
  if (errno != ENOTSOCK) return false;
  // A pipe: writable means at least PIPE_BUF bytes free, and a write of a
  // record that small is atomic.
  pollfd p{fd, POLLOUT, 0};
  if (poll(&p, 1, 0) != 1 || !(p.revents & POLLOUT)) return false;
  n = ::write(fd, record, size);
  return n >= 0 && static_cast<std::size_t>(n) == size;
}

}  // namespace cabrix
