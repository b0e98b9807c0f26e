// The printer's port as the service keeps it: opened at the start, watched
// for as long as the service runs, given up when its device vanishes (a USB
// adapter unplugged, a printer switched off with its own USB port, a
// pseudo-terminal whose emulator ended, a connection of a network port
// lost) and opened again when the same device path or URL is back. Each
// loss and return is a journal entry and an event; the health tells the
// truth about the port and the printer behind it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "events.h"
#include "journal.h"
#include "printer_link.h"

namespace talpex::serve {

struct PortHealth {
  std::string device;  // the device's path, or the URL of a port on the network
  bool open = false;
  std::optional<bool> answering;  // unknown until the printer answered once
  std::string lastAnswer;         // when the printer last answered (UTC); "" never
  std::string lastFailure;        // why the last exchange or the port failed; "" none
  std::string lastFailureTime;
  std::string lostSince;  // while the port is lost: since when
};

class PortKeeper {
 public:
  PortKeeper(const cli::LinkOptions& link, Journal& journal, EventHub& events);
  ~PortKeeper();
  PortKeeper(const PortKeeper&) = delete;
  PortKeeper& operator=(const PortKeeper&) = delete;

  // Opens the port the first time; false, with why, when it cannot.
  bool Open(std::string& why);
  // Watches the port from here on (a thread of its own) until Stop.
  void Watch();
  // Stops watching and closes the port.
  void Stop();

  struct Sent {
    bool sent = false;
    std::string reply;  // Windows-1252, as the link gave it
    std::string why;    // not sent: why (the port is lost)
  };
  // Sends a command (ESC first, Windows-1252) while the port is open.
  // before() runs first, the port held: it writes the command's journal
  // entry, and when it throws nothing goes out (the exception passes on).
  Sent Send(std::string_view command, const std::function<void()>& before);

  // Waits up to wait for the port to be open; false, with why, when it
  // stayed lost.
  bool AwaitOpen(std::chrono::milliseconds wait, std::string& why);

  // An exchange ended: the printer answered or not (failure: why not).
  void Exchanged(bool answered, const std::string& failure);

  PortHealth Health() const;
  // How long since the last exchange ended (or the port opened).
  std::chrono::steady_clock::duration IdleFor() const;

 private:
  void Run();
  // Why the port is gone ("" while its device is the one opened, or its
  // connection on the network holds). Called by the watch, or with the
  // link held.
  std::string GoneWhy() const;
  // The port is gone: why. Journaled, told, and the link closed; once for
  // a loss, whoever sees it first.
  void Lose(const std::string& why);
  void LoseIfGone();
  // Opens the port again; true when it is back.
  bool Reopen();
  std::string LostWhy() const;

  cli::LinkOptions options_;
  Journal& journal_;
  EventHub& events_;
  std::string device_;
  bool network_ = false;

  // The link: held for each exchange and while the port closes or opens.
  std::mutex linkMutex_;
  std::optional<cli::PrinterLink> link_;
  std::string identity_;  // the device's identity when it was opened

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  PortHealth health_;
  std::string lostWhy_;  // why the port was lost last
  std::chrono::steady_clock::time_point lastExchange_ = std::chrono::steady_clock::now();
  bool stopping_ = false;
  std::thread watch_;
};

}  // namespace talpex::serve
