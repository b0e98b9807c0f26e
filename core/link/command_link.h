// The console's way to the printer: the three calls of the command-link
// library, behind one small interface so that tests can script the printer.
#pragma once

#include <string>

namespace talpex::shell {

class CommandLink {
 public:
  virtual ~CommandLink() = default;
  // Opens port 1 to 5 with the time-out of the window's field and the baud
  // rate; true when commands may be sent.
  virtual bool open(int port, int timeout, int baud) = 0;
  // Sends one command (ESC first, at most 1200 characters; it ends at its
  // first zero byte, if any) and gives back the printer's reply (0 to 255
  // characters).
  virtual std::string send(const std::string& command) = 0;
  // Closes the port; nothing when it is not open.
  virtual void close(int port) = 0;
  // Why the last open failed, in words (UTF-8): the device and the system's
  // reason; empty when it did not say.
  virtual std::string lastFailure() { return {}; }
};

}  // namespace talpex::shell
