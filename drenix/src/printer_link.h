// The link to the printer through the serial library: open, find the speed,
// exchange one command for its reply, close.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "serial_library.h"

namespace drenix {

class PrinterLink {
 public:
  explicit PrinterLink(const SerialLibrary& lib) : lib_(lib) {}

  // Opens COM port `port` at `baud` with this library's link settings.
  bool Open(int port, int baud, const char* id);
  // The speed at which the printer answers (the link is left at it); 0 or
  // less when none.
  int FindSpeed();
  // Sends a command and waits for the printer's reply; empty when the
  // command was not acknowledged or no reply came in time.
  std::optional<std::string> Exchange(std::string_view command, const char* id);
  void Close();

 private:
  const SerialLibrary& lib_;
};

}  // namespace drenix
