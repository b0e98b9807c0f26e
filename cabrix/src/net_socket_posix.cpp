// TCP connections on POSIX: getaddrinfo, a non-blocking connect bounded by
// poll, an eventfd to end waits.
#include <fcntl.h>
#include <locale.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

#if __has_include(<linux/sockios.h>)
#include <linux/sockios.h>
#endif

#include "net_socket.h"
#include "velto/system_error.h"

namespace cabrix {

namespace {

// The system's reasons in the operator's language, as for a local port.
std::string SystemReason(int error) {
  return velto::SystemErrorText(error);
}

// The resolver's reason, in the same language: its texts follow the calling
// thread's locale, set for this one call.
std::string ResolverReason(int code) {
  if (code == EAI_SYSTEM) return SystemReason(errno);
  const locale_t operators = newlocale(LC_MESSAGES_MASK | LC_CTYPE_MASK, "pt_BR.UTF-8", locale_t{});
  if (operators == locale_t{}) return gai_strerror(code);
  const locale_t before = uselocale(operators);
  std::string text = gai_strerror(code);
  uselocale(before);
  freelocale(operators);
  return text;
}

class PosixSocket final : public NetSocket {
 public:
  PosixSocket(int fd, int wake) : fd_(fd), wake_(wake) {}
  ~PosixSocket() override {
    ::close(fd_);
    ::close(wake_);
  }

  bool SendAll(const std::uint8_t* bytes, std::size_t count, int timeoutMs) override {
    std::size_t done = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (done < count) {
      if (!connected_) return Fail(ENOTCONN);
      const ssize_t n = ::send(fd_, bytes + done, count - done, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return Fail(errno);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      pollfd p{fd_, POLLOUT, 0};
      if (left <= 0 || ::poll(&p, 1, static_cast<int>(left)) <= 0) return Fail(ETIMEDOUT);
    }
    return true;
  }

  int Receive(std::uint8_t* buffer, int max) override {
    if (!connected_) return -1;
    for (;;) {
      const ssize_t n = ::recv(fd_, buffer, static_cast<std::size_t>(max), MSG_DONTWAIT);
      if (n > 0) {
        AckAtOnce();
        return static_cast<int>(n);
      }
      if (n == 0) {
        reason_ = "o servidor encerrou a conexão";
        return -1;
      }
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      Fail(errno);
      return -1;
    }
  }

  Wait WaitInput(int timeoutMs, bool socketToo) override {
    pollfd p[2] = {{wake_, POLLIN, 0}, {fd_, POLLIN, 0}};
    const nfds_t n = (socketToo && connected_) ? 2 : 1;
    const int rc = ::poll(p, n, timeoutMs);
    if (rc <= 0) return Wait::Timeout;
    if (p[0].revents & POLLIN) {
      std::uint64_t v;
      [[maybe_unused]] ssize_t r = ::read(wake_, &v, sizeof v);
      return Wait::Woken;
    }
    return Wait::Readable;
  }

  bool WaitReadable(int timeoutMs) override {
    if (!connected_) return false;
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
  }

  void Wake() override {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t r = ::write(wake_, &one, sizeof one);
  }

  int Unsent() override {
#ifdef SIOCOUTQNSD
    int n = 0;
    if (connected_ && ::ioctl(fd_, SIOCOUTQNSD, &n) == 0) return n;
#endif
    return 0;
  }

  void Disconnect() override {
    if (connected_) ::shutdown(fd_, SHUT_RDWR);
    connected_ = false;
  }

  const std::string& reason() const override {
    return reason_;
  }

 private:
  bool Fail(int error) {
    reason_ = SystemReason(error);
    return false;
  }

  // What arrived is acknowledged at once rather than after the delayed-ACK
  // time: a server that holds its next small write until the last one is
  // acknowledged (Nagle's rule) would otherwise add some 40 ms to every
  // frame. The system drops back to delayed ACKs by itself, so this is asked
  // again after every read.
  void AckAtOnce() {
#ifdef TCP_QUICKACK
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
#endif
  }

  int fd_;
  int wake_;
  std::atomic<bool> connected_{true};
  std::string reason_;
};

// Connects one address within the time left; the descriptor or -1 with errno.
int ConnectOne(const addrinfo& a, int timeoutMs) {
  const int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) return -1;
  int rc = ::connect(fd, a.ai_addr, a.ai_addrlen);
  if (rc != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    rc = ::poll(&p, 1, timeoutMs);
    if (rc == 0) {
      ::close(fd);
      errno = ETIMEDOUT;
      return -1;
    }
    int error = 0;
    socklen_t len = sizeof error;
    if (rc < 0 || ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) error = errno;
    if (error != 0) {
      ::close(fd);
      errno = error;
      return -1;
    }
    rc = 0;
  }
  if (rc != 0) {
    const int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  // Each byte leaves at once: the link's frames are short and wait for answers.
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof one);
  return fd;
}

}  // namespace

std::unique_ptr<NetSocket> ConnectSocket(const std::string& host, std::uint16_t port, int timeoutMs,
                                         ConnectFailure* failure) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG | AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (rc != 0) {
    failure->what = NetFailure::Resolve;
    failure->reason = ResolverReason(rc);
    return nullptr;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int fd = -1;
  int error = ETIMEDOUT;
  for (const addrinfo* a = list; a && fd < 0; a = a->ai_next) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    fd = ConnectOne(*a, static_cast<int>(left));
    if (fd < 0) error = errno;
  }
  ::freeaddrinfo(list);
  if (fd < 0) {
    failure->what = NetFailure::Connect;
    failure->reason = SystemReason(error);
    return nullptr;
  }
  const int wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (wake < 0) {
    failure->what = NetFailure::Connect;
    failure->reason = SystemReason(errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<PosixSocket>(fd, wake);
}

}  // namespace cabrix
