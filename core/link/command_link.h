// The way to the printer of the console, talpex, the benchmarks and the
// fault tests: the three calls of the command-link library behind one small
// interface, so that tests can script the printer.
#pragma once

#include <string>

namespace talpex {

class CommandLink {
 public:
  virtual ~CommandLink() = default;
  // Opens COM port `port` with a time-out in seconds and a line speed; true
  // when commands may be sent.
  virtual bool open(int port, int timeout, int baud) = 0;
  // Sends one command (ESC first, at most velto::kMaxCommandLength
  // characters; it ends at its first zero byte, if any) and gives back the
  // printer's reply (0 to 255 characters), or the link's refusal in words.
  virtual std::string send(const std::string& command) = 0;
  // Closes the port; nothing when it is not open.
  virtual void close(int port) = 0;
  // Why the last open failed, in words (UTF-8): the device and the system's
  // reason; empty when it did not say.
  virtual std::string lastFailure() { return {}; }
};

}  // namespace talpex
