// TCP connections on Windows through Winsock: getaddrinfo, a non-blocking
// connect bounded by select, an event object to end waits.
// Winsock before the rest of the system's headers, which would bring the
// older socket declarations.
#include <winsock2.h>
#include <ws2tcpip.h>
// then the rest of the system.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <mutex>

#include "net_socket.h"

namespace cabrix {

namespace {

// Language 0 lets the system choose its text. FormatMessageA returns the character count, 0 when
// it has none. Trailing CR, LF and spaces are trimmed, and an empty text becomes "erro" with the
// number.
std::string SystemReason(int error) {
  char text[256] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(error), 0, text, sizeof text, nullptr);
  std::string s(text, n);
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
  if (s.empty()) s = "erro " + std::to_string(error);
  return s;
}

// The static's initializer runs once even with concurrent callers, and its result, failure
// included, is kept for every later call.
bool StartWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

class WinsockSocket final : public NetSocket {
 public:
  WinsockSocket(SOCKET s, HANDLE wake, WSAEVENT readable)
      : socket_(s), wake_(wake), readable_(readable) {
    // WSAEventSelect also makes the socket non-blocking, which is why send and recv below can
    // return WSAEWOULDBLOCK; readable_ is signalled on input or close.
    WSAEventSelect(socket_, readable_, FD_READ | FD_CLOSE);
  }
  // Only destruction closes the socket and both events; Disconnect just shuts the connection down,
  // so waits on other threads keep valid handles.
  ~WinsockSocket() override {
    closesocket(socket_);
    WSACloseEvent(readable_);
    CloseHandle(wake_);
  }

  // Sends what remains and, on WSAEWOULDBLOCK, waits for room for the time left. With timeoutMs
  // 1500 and 200 ms spent, select gets 1 s and 300000 us.
  bool SendAll(const std::uint8_t* bytes, std::size_t count, int timeoutMs) override {
    std::size_t done = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (done < count) {
      if (!connected_) return Fail(WSAENOTCONN);
      const int n = send(socket_, reinterpret_cast<const char*>(bytes + done),
                         static_cast<int>(count - done), 0);
      if (n > 0) {
        done += static_cast<std::size_t>(n);
        continue;
      }
      const int error = WSAGetLastError();
      // Any other error ends the send, with its text in reason().
      if (error != WSAEWOULDBLOCK) return Fail(error);
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                            end - std::chrono::steady_clock::now())
                            .count();
      if (left <= 0) return Fail(WSAETIMEDOUT);
      fd_set w;
      FD_ZERO(&w);
      FD_SET(socket_, &w);
      timeval tv{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
      if (select(0, nullptr, &w, nullptr, &tv) <= 0) return Fail(WSAETIMEDOUT);
    }
    return true;
  }

  // A single non-blocking recv: WSAEWOULDBLOCK means nothing has arrived yet.
  int Receive(std::uint8_t* buffer, int max) override {
    if (!connected_) return -1;
    const int n = recv(socket_, reinterpret_cast<char*>(buffer), max, 0);
    if (n > 0) return n;
    // A return of 0 means the server closed the connection in order.
    if (n == 0) {
      reason_ = "o servidor encerrou a conexão";
      return -1;
    }
    const int error = WSAGetLastError();
    if (error == WSAEWOULDBLOCK) return 0;
    Fail(error);
    return -1;
  }

  Wait WaitInput(int timeoutMs, bool socketToo) override {
    HANDLE handles[2] = {wake_, readable_};
    // After Disconnect, only the wake event is waited on.
    const DWORD n = (socketToo && connected_) ? 2 : 1;
    // When both are signalled, the lowest index, wake_, is returned. wake_ is auto-reset, so
    // returning Woken consumes the wake.
    const DWORD rc = WaitForMultipleObjects(n, handles, FALSE, static_cast<DWORD>(timeoutMs));
    if (rc == WAIT_OBJECT_0) return Wait::Woken;
    if (rc == WAIT_OBJECT_0 + 1) {
      // The network event stays signalled until reset, so it is cleared before reporting;
      // otherwise the next wait would return at once.
      WSAResetEvent(readable_);
      return Wait::Readable;
    }
    // A timeout and a failed wait both come back as Timeout.
    return Wait::Timeout;
  }

  bool WaitReadable(int timeoutMs) override {
    if (!connected_) return false;
    fd_set r;
    FD_ZERO(&r);
    FD_SET(socket_, &r);
    // The timeout is split for select: 2500 ms gives 2 s and 500000 us.
    timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
    return select(0, &r, nullptr, nullptr, &tv) > 0;
  }

  void Wake() override { SetEvent(wake_); }

  // 0 means unknown here.
  int Unsent() override { return 0; }

  void Disconnect() override {
    if (connected_) shutdown(socket_, SD_BOTH);
    connected_ = false;
  }

  const std::string& reason() const override { return reason_; }

 private:
  bool Fail(int error) {
    reason_ = SystemReason(error);
    return false;
  }

  SOCKET socket_;
  HANDLE wake_;
  WSAEVENT readable_;
  std::atomic<bool> connected_{true};
  std::string reason_;
};

// Connects one address within timeoutMs; INVALID_SOCKET on failure, with the reason in *error.
SOCKET ConnectOne(const addrinfo& a, int timeoutMs, int* error) {
  SOCKET s = socket(a.ai_family, a.ai_socktype, a.ai_protocol);
  if (s == INVALID_SOCKET) {
    *error = WSAGetLastError();
    return INVALID_SOCKET;
  }
  u_long nonBlocking = 1;
  // Non-blocking, so connect returns WSAEWOULDBLOCK at once and select bounds the wait.
  ioctlsocket(s, FIONBIO, &nonBlocking);
  if (connect(s, a.ai_addr, static_cast<int>(a.ai_addrlen)) != 0) {
    const int e = WSAGetLastError();
    if (e != WSAEWOULDBLOCK) {
      *error = e;
      closesocket(s);
      return INVALID_SOCKET;
    }
    fd_set w, x;
    FD_ZERO(&w);
    FD_ZERO(&x);
    FD_SET(s, &w);
    FD_SET(s, &x);
    timeval tv{static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
    // Writable means connected; a failed non-blocking connect is reported through the exception
    // set.
    const int rc = select(0, nullptr, &w, &x, &tv);
    int soError = 0;
    int len = sizeof soError;
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&soError), &len);
    if (rc <= 0 || FD_ISSET(s, &x) || soError != 0) {
      *error = rc == 0 ? WSAETIMEDOUT : (soError != 0 ? soError : WSAECONNREFUSED);
      closesocket(s);
      return INVALID_SOCKET;
    }
  }
  const BOOL one = TRUE;
  // Short frames leave at once rather than waiting to be coalesced; keepalive lets a silent dead
  // peer be detected.
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  setsockopt(s, SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&one), sizeof one);
  return s;
}

}  // namespace

std::unique_ptr<NetSocket> ConnectSocket(const std::string& host, std::uint16_t port, int timeoutMs,
                                         ConnectFailure* failure) {
  // Winsock must be started before getaddrinfo or any socket call.
  if (!StartWinsock()) {
    failure->what = NetFailure::Connect;
    failure->reason = SystemReason(WSAGetLastError());
    return nullptr;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  const int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
  if (rc != 0) {
    failure->what = NetFailure::Resolve;
    // Winsock's getaddrinfo returns WSA error codes, which FormatMessageA can describe.
    failure->reason = SystemReason(rc);
    return nullptr;
  }
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  SOCKET s = INVALID_SOCKET;
  int error = WSAETIMEDOUT;
  // Addresses are tried in turn against one shared deadline, and the loop stops at the first that
  // connects.
  for (const addrinfo* a = list; a && s == INVALID_SOCKET; a = a->ai_next) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) break;
    s = ConnectOne(*a, static_cast<int>(left), &error);
  }
  freeaddrinfo(list);
  if (s == INVALID_SOCKET) {
    failure->what = NetFailure::Connect;
    failure->reason = SystemReason(error);
    return nullptr;
  }
  // An auto-reset event, created unsignalled.
  HANDLE wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  WSAEVENT readable = WSACreateEvent();
  if (!wake || readable == WSA_INVALID_EVENT) {
    failure->what = NetFailure::Connect;
    // GetLastError holds the error of the creation that failed.
    failure->reason = SystemReason(static_cast<int>(GetLastError()));
    if (wake) CloseHandle(wake);
    if (readable != WSA_INVALID_EVENT) WSACloseEvent(readable);
    closesocket(s);
    return nullptr;
  }
  return std::make_unique<WinsockSocket>(s, wake, readable);
}

}  // namespace cabrix
