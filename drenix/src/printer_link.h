// The link to the printer through the serial library: the library once
// loaded, whether a link is open, the one-call-at-a-time rule of the
// exported calls, and the calls on the link (open, find the speed, exchange
// one command for its reply, close). The exports own the one link of the
// process.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "serial_library.h"
#include "velto/command_exchange.h"

namespace drenix {

class PrinterLink {
 public:
  // One exported call at a time: a call that finds another running is busy.
  std::unique_lock<std::mutex> TryCall() { return std::unique_lock(call_, std::try_to_lock); }

  // Loads the serial library the first time; false when it cannot be.
  bool EnsureSerialLibrary();
  const SerialLibrary* serialLibrary() const { return lib_; }
  bool open() const { return open_; }

  // Opens COM port `port` at `baud` with this library's link settings,
  // closing any link this library had open. False when it did not open.
  bool Open(int port, int baud, const char* id);
  // The speed at which the printer answers (the link is left at it); 0 or
  // less when none.
  int FindSpeed();
  // Sends a command and waits for the printer's own reply to it (never an
  // earlier exchange's: velto::CommandExchange); empty when the command was
  // not acknowledged or no reply came in time, the line was lost, the
  // printer never stopped sending or an earlier reply was still owed
  // (lastFailure() then says so when the serial library did).
  std::optional<std::string> Exchange(std::string_view command, const char* id);
  // The serial library's words for the last exchange that failed (UTF-8);
  // empty when it gave none.
  const std::string& lastFailure() const { return lastFailure_; }
  // Closes the link if one is open.
  void Close();

 private:
  // A link left open when the process ends is closed before the serial
  // library's own state goes away.
  static void CloseAtExit();
  // The serial library's calls for the exchanges of a link opened with id.
  velto::SerialCalls Calls(const char* id) const;

  std::mutex call_;
  const SerialLibrary* lib_ = nullptr;
  velto::CommandExchange exchange_;  // the open link's exchanges, in order
  bool open_ = false;
  bool closeAtExit_ = false;
  std::string lastFailure_;
};

PrinterLink& TheLink();

}  // namespace drenix
