// A Velto printer on a serial line: the printer's side of the link protocol
// in front of a Printer, on a pseudo-terminal (or a real serial device),
// served on a thread of its own until stopped.
//
//   auto emulator = std::make_unique<Emulator>(std::move(printer), options);
//   emulator->Start();                      // the line is open when this returns
//   Host opens emulator->SlavePath() ...
//   emulator->SetFaults({.nakEvery = 3});   // any time, from any thread
//   emulator->Stop();                       // or let the destructor do it
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "link/faults.h"
#include "printer/printer.h"

namespace velto::emu {

struct EmulatorOptions {
  // Serve this serial device instead of a new pseudo-terminal.
  std::string devicePath;
  // Keep a symbolic link here to the slave side of the pseudo-terminal,
  // re-pointed when the line comes back after a hang-up and removed at stop.
  std::string linkPath;
  // The printer's line speed. A host at any other speed is not understood.
  int baud = 9600;
  // Send at the line's speed (ten bit times a byte) and answer a frame only
  // once it would have wholly arrived; off, everything goes at once.
  bool pace = true;
  // How long a reply frame waits for the host's ACK, and how many times in
  // all it is sent while the host answers NAK or nothing.
  std::chrono::milliseconds ackTimeout{2000};
  unsigned replyAttempts = 3;
  Faults faults;
  // Told of every exchange on the line, one line of text each (on the
  // emulator's thread).
  std::function<void(std::string_view)> log;
  // Told the path a host opens each time a line is opened: the link when
  // there is one, else the slave side or the device (on the thread that
  // opened it).
  std::function<void(const std::string&)> serving;
};

struct EmulatorStats {
  std::uint64_t framesIntact = 0;  // host frames whose check byte was right
  std::uint64_t framesBad = 0;     // host frames refused for their check byte or length
  std::uint64_t garbledBytes = 0;  // bytes that arrived at the wrong speed
  std::uint64_t acksSent = 0;
  std::uint64_t naksSent = 0;
  std::uint64_t framesSwallowed = 0;  // intact host frames left unanswered on purpose
  std::uint64_t commands = 0;         // texts handed to the printer
  std::uint64_t replyFrames = 0;      // reply frames put on the line, resends included
  std::uint64_t repliesAcked = 0;
  std::uint64_t repliesAbandoned = 0;  // replies the host never acknowledged
  std::uint64_t hostAcks = 0;
  std::uint64_t hostNaks = 0;
  std::uint64_t hangUps = 0;   // hosts that closed the line
  std::uint64_t drops = 0;     // connections the emulator hung up itself
  std::uint64_t lines = 0;     // lines opened (pseudo-terminals or device opens)
  std::uint64_t bytesIn = 0;   // bytes read from the line, as they arrived
  std::uint64_t bytesOut = 0;  // bytes put on the line: ACK/NAK, noise, reply frames
};

class Emulator {
 public:
  Emulator(std::unique_ptr<Printer> printer, EmulatorOptions options);
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Opens the line (and the link) and starts serving it. Throws
  // std::system_error when the line cannot be opened, std::invalid_argument
  // for a speed the line does not have; may be called once.
  void Start();
  // Stops serving, closes the line and removes the link. Returns promptly
  // whatever the emulator is doing; safe to call more than once.
  void Stop();

  // The path a host opens now: the slave side of the pseudo-terminal (it
  // changes when the line comes back after a hang-up) or the device.
  std::string SlavePath() const;

  void SetFaults(const Faults& faults);
  Faults GetFaults() const;
  EmulatorStats Stats() const;
  // Waits until the counts satisfy `done` (as the emulator's thread has
  // counted what it read from the line); false when the time ran out first.
  bool AwaitStats(const std::function<bool(const EmulatorStats&)>& done,
                  std::chrono::milliseconds timeout) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velto::emu
