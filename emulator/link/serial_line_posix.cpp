// Pseudo-terminals, serial devices, polling and symbolic links on POSIX.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <ctime>
#include <system_error>
#include <utility>

#include "link/serial_line.h"
#include "velto/termios_speed.h"

namespace velto::emu {

namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
  // errno is read when the exception is built, so this must run before any other call can change
  // it.
  throw std::system_error(errno, std::generic_category(), what);
}

// Raw 8N1 at baud, no flow control, modem lines ignored.
void SetRaw(int fd, int baud, const std::string& what) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) ThrowErrno(what + ": tcgetattr");
  cfmakeraw(&t);
  // Clearing CSIZE before setting CS8 gives eight data bits, with no parity, one stop bit and no
  // hardware flow control. CLOCAL ignores the modem lines and HUPCL lowers them on last close.
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CLOCAL | CREAD | HUPCL;
  // With software flow control off, XON and XOFF bytes reach the reader as data.
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
  // With VMIN and VTIME at zero, read never waits and returns whatever is there; the waiting is
  // done by poll.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  // The optional is dereferenced without a check, so callers must pass a speed IsTerminalSpeed
  // accepts, as both Open functions check first.
  const speed_t code = *velto::TermiosCodeOf(baud);
  cfsetispeed(&t, code);
  cfsetospeed(&t, code);
  if (tcsetattr(fd, TCSANOW, &t) != 0) ThrowErrno(what + ": tcsetattr");
}

timespec ToTimespec(Clock::duration d) {
  // A deadline that has already passed becomes a zero timeout, so ppoll checks once and returns.
  // For example, 1.5 s becomes {1, 500000000}.
  if (d < Clock::duration::zero()) d = Clock::duration::zero();
  const auto s = std::chrono::duration_cast<std::chrono::seconds>(d);
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(d - s);
  return timespec{static_cast<time_t>(s.count()), static_cast<long>(ns.count())};
}

// poll() with a deadline of any precision, restarted after signals.
int PollUntil(pollfd* fds, nfds_t n, std::optional<Clock::time_point> deadline) {
  for (;;) {
    int r;
    if (deadline) {
      // The remaining time is worked out again on each pass, so a restart after a signal never
      // pushes the deadline back.
      const timespec ts = ToTimespec(*deadline - Clock::now());
      r = ppoll(fds, n, &ts, nullptr);
    } else {
      r = ppoll(fds, n, nullptr, nullptr);
    }
    // Gives the ready count, 0 when the deadline passed, or -1 with errno for any error other than
    // EINTR.
    if (r >= 0 || errno != EINTR) return r;
  }
}

}  // namespace

Waker::Waker() {
  // Both ends are non-blocking, so Signal never blocks, and neither end is passed on across exec.
  if (pipe2(fds_, O_CLOEXEC | O_NONBLOCK) != 0) ThrowErrno("pipe2");
}

Waker::~Waker() {
  for (int fd : fds_) {
    if (fd >= 0) close(fd);
  }
}

// The byte is left in the pipe, so the read end stays readable and each later poll on it wakes at
// once.
void Waker::Signal() {
  const char b = 1;
  // A full pipe is already signalled.
  [[maybe_unused]] const auto n = write(fds_[1], &b, 1);
}

bool SleepUntil(const Waker& waker, Clock::time_point deadline) {
  pollfd p{waker.fd(), POLLIN, 0};
  // Returns true only once the deadline has passed with the waker still quiet.
  while (Clock::now() < deadline) {
    if (PollUntil(&p, 1, deadline) > 0) return false;
  }
  return true;
}

bool IsTerminalSpeed(int baud) {
  return velto::TermiosCodeOf(baud).has_value();
}

std::unique_ptr<SerialLine> SerialLine::OpenPty(int baud) {
  if (!IsTerminalSpeed(baud))
    throw std::system_error(EINVAL, std::generic_category(), "line speed");
  // The master side is non-blocking, does not become the process's controlling terminal, and is
  // closed across exec.
  const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowErrno("posix_openpt");
  std::array<char, 128> name{};
  // grantpt and unlockpt make the slave side openable, and ptsname_r writes its path into name,
  // which becomes path().
  if (grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name.data(), name.size()) != 0) {
    // errno is saved because close may change it.
    const int e = errno;
    close(fd);
    throw std::system_error(e, std::generic_category(), "pseudo-terminal");
  }
  // Settings made on the master side are the slave side's: the host finds
  // the line raw at the emulator's speed until it sets its own.
  std::unique_ptr<SerialLine> line(new SerialLine(fd, name.data(), true, baud));
  // The SerialLine owns fd before SetRaw can throw, so a failed setup still closes it through the
  // destructor.
  SetRaw(fd, baud, "pseudo-terminal");
  return line;
}

std::unique_ptr<SerialLine> SerialLine::OpenDevice(const std::string& path, int baud) {
  if (!IsTerminalSpeed(baud))
    throw std::system_error(EINVAL, std::generic_category(), "line speed");
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) ThrowErrno(path);
  std::unique_ptr<SerialLine> line(new SerialLine(fd, path, false, baud));
  SetRaw(fd, baud, path);
  // Drops whatever was queued on the device, in either direction, before the emulator opened it.
  tcflush(fd, TCIOFLUSH);
  return line;
}

SerialLine::SerialLine(int fd, std::string path, bool isPty, int baud)
    : fd_(fd), path_(std::move(path)), isPty_(isPty), baud_(baud) {}

SerialLine::~SerialLine() {
  close(fd_);
}

int SerialLine::HostBaud() const {
  if (!isPty_) return baud_;
  // On the master side, tcgetattr reads the slave side's settings: the
  // speed the host asked for.
  termios t{};
  // A failure to read the settings reports 0, the same as a speed this line does not know.
  if (tcgetattr(fd_, &t) != 0) return 0;
  return velto::BaudOfTermiosCode(cfgetospeed(&t));
}

SerialLine::WaitResult SerialLine::Wait(const Waker& waker,
                                        std::optional<Clock::time_point> deadline) {
  std::array<pollfd, 2> p{pollfd{fd_, POLLIN, 0}, pollfd{waker.fd(), POLLIN, 0}};
  const int r = PollUntil(p.data(), p.size(), deadline);
  if (r < 0) ThrowErrno("poll");
  // The waker is checked first, so a stop is never held up by a busy line. Data is checked before
  // hang-up, so bytes written just before the host closed are still read.
  if (p[1].revents != 0) return WaitResult::Woken;
  if (p[0].revents & POLLIN) return WaitResult::Readable;
  if (p[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return WaitResult::HungUp;
  // Reached when ppoll timed out or reported nothing handled above.
  return WaitResult::Timeout;
}

long SerialLine::Read(std::span<std::uint8_t> buffer) {
  for (;;) {
    const ssize_t n = read(fd_, buffer.data(), buffer.size());
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    // EAGAIN on this non-blocking descriptor means nothing is waiting. Any other error is reported
    // as a hang-up.
    if (errno == EAGAIN) return 0;
    return -1;
  }
}

bool SerialLine::Write(std::span<const std::uint8_t> bytes, const Waker& waker) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) return true;  // the line is gone: the bytes are lost
    // A refused or empty write waits for room or the waker, with a fresh second for each stall. A
    // slow reader that keeps taking some bytes is therefore written to in full.
    std::array<pollfd, 2> p{pollfd{fd_, POLLOUT, 0}, pollfd{waker.fd(), POLLIN, 0}};
    const int r = PollUntil(p.data(), p.size(), Clock::now() + std::chrono::seconds(1));
    if (r <= 0) return true;  // nobody takes them
    // The waker wins even when room appeared at the same moment.
    if (p[1].revents != 0) return false;
    // A hang-up or error without room drops the rest of the bytes.
    if (!(p[0].revents & POLLOUT)) return true;
  }
  return true;
}

bool SerialLine::HungUp() const {
  pollfd p{fd_, POLLIN, 0};
  // A failed poll reads as not hung up.
  if (poll(&p, 1, 0) < 0) return false;
  // A hang-up is reported only once no data is left to read, so the host's last bytes are drained
  // first.
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && !(p.revents & POLLIN);
}

void SerialLine::Discard() {
  tcflush(fd_, TCIOFLUSH);
}

void PointLink(const std::string& link, const std::string& target) {
  struct stat st {};
  // A missing link is fine and an existing symbolic link is replaced. Anything else at the path is
  // refused, so a file or directory is never overwritten.
  if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    throw std::system_error(EEXIST, std::generic_category(),
                            link + " exists and is not a symbolic link");
  }
  // A new link beside the old one, renamed over it: a host never finds the
  // name missing.
  const std::string temporary = link + ".new-" + std::to_string(getpid());
  // A leftover temporary under this name would make symlink fail, so it is removed first.
  unlink(temporary.c_str());
  if (symlink(target.c_str(), temporary.c_str()) != 0) ThrowErrno(temporary);
  // rename replaces the old link in one step.
  if (rename(temporary.c_str(), link.c_str()) != 0) {
    const int e = errno;
    // errno is saved before unlink can change it.
    unlink(temporary.c_str());
    throw std::system_error(e, std::generic_category(), link);
  }
}

void RemoveLink(const std::string& link, const std::string& target) {
  std::array<char, 4096> buffer{};
  // readlink writes no terminating zero, so the string is built from the length n. A missing path,
  // or one that is not a symbolic link, makes readlink fail and leaves everything alone.
  const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size() - 1);
  if (n < 0) return;
  // Only a link that still points at target is removed; one pointed elsewhere in the meantime is
  // kept.
  if (std::string(buffer.data(), static_cast<std::size_t>(n)) == target) unlink(link.c_str());
}

}  // namespace velto::emu
