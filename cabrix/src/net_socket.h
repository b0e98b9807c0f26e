// A TCP connection to a port server, as the network device needs it: a
// bounded connect, sends that wait a bounded time, receives that never block,
// and a wait for input that another thread can end. One platform file per
// system implements it (net_socket_posix.cpp, net_socket_win32.cpp).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "port_url.h"

namespace cabrix {

class NetSocket {
 public:
  enum class Wait { Readable, Woken, Timeout };

  virtual ~NetSocket() = default;
  // All bytes, waiting up to timeoutMs for room; false when the connection
  // failed (reason() says why).
  virtual bool SendAll(const std::uint8_t* bytes, std::size_t count, int timeoutMs) = 0;
  // What has arrived, at most max bytes: the count, 0 when nothing, -1 when
  // the connection ended or failed (reason() says why).
  virtual int Receive(std::uint8_t* buffer, int max) = 0;
  // Waits up to timeoutMs for input (or the end of the connection) and for
  // Wake(); with socketToo false, for Wake() alone.
  virtual Wait WaitInput(int timeoutMs, bool socketToo) = 0;
  // Waits up to timeoutMs for input on the connection alone (Wake() is left
  // for the thread that waits with WaitInput); true when there is some.
  virtual bool WaitReadable(int timeoutMs) = 0;
  virtual void Wake() = 0;
  // Bytes handed over and not yet sent on the wire; 0 when unknown.
  virtual int Unsent() = 0;
  // Ends the connection (the system's handle stays until destruction, so a
  // wait on another thread is safe); waits for Wake() go on working.
  virtual void Disconnect() = 0;
  virtual const std::string& reason() const = 0;
};

struct ConnectFailure {
  NetFailure what = NetFailure::Connect;
  std::string reason;
};

// Resolves the host and connects, within timeoutMs for the connection.
// Null on failure, with the failure in *failure.
std::unique_ptr<NetSocket> ConnectSocket(const std::string& host, std::uint16_t port, int timeoutMs,
                                         ConnectFailure* failure);

}  // namespace cabrix
