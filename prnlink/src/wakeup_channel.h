// The channel through which the serial library wakes the command link: a
// pipe whose write end the library is given as its notification "window".
// All system calls of the command link live behind this class.
#pragma once

#include <chrono>
#include <cstdint>

namespace prnlink {

class WakeupChannel {
 public:
  WakeupChannel() = default;
  ~WakeupChannel() { close(); }
  WakeupChannel(const WakeupChannel&) = delete;
  WakeupChannel& operator=(const WakeupChannel&) = delete;

  // Creates the pipe; false when the system refuses.
  bool open();
  void close();
  bool isOpen() const { return readEnd_ >= 0; }

  // The descriptor the library writes its notifications to (never 0, which
  // the library reads as "none").
  int notifyDescriptor() const { return writeEnd_; }

  // Discards every notification waiting in the pipe.
  void drain();

  // Waits until a notification arrives or the time runs out; true when one
  // arrived (it is consumed, with any others waiting).
  bool wait(std::chrono::milliseconds timeout);

  // Ends a wait under way (or the next one) at once, as a notification
  // would; from any thread.
  void wake();

 private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
};

}  // namespace prnlink
