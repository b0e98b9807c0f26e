// A Velto fiscal printer seen from its command side: it takes one command
// text (as it arrives in a frame, Windows-1252 bytes) and gives back the text
// of its reply. The serial side (frames, ACK/NAK, speed) is the link's.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velto::emu {

enum class ModelLine { Kova, Pirel };

struct PrinterOptions {
  ModelLine line = ModelLine::Pirel;
  bool qx = true;
  std::string statePath;    // SQLite file of the fiscal state; empty = a fresh state in memory
  std::string paperPath;    // text file the printed tape is appended to; empty = none
  bool freshState = false;  // start from a new, empty fiscal state even if statePath exists
  // The host's local wall-clock time, as seconds from 1970-01-01 00:00 read
  // as a calendar (no time zone); empty = the system clock. The printer's
  // own clock runs at this time plus the offset that ESC.35 and ESC.36 set.
  std::function<std::int64_t()> localClock;
  // Where the printer tells why it answers ".-0036" (its state file cannot
  // be read or written): each reason once, until a command succeeds again.
  // Empty = standard error.
  std::function<void(const std::string&)> report;
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Runs one command text (ESC ".NN...}", ESC ".++}", "*34", ...) and returns
  // the reply text (".+...}", ".-...}", ".]}", ...). Never throws.
  virtual std::string Execute(std::string_view command) = 0;
};

// Throws std::runtime_error, naming the file and the reason, when the state
// file cannot be opened or read or is in use by another emulator, or when
// the paper file cannot be opened for appending (a missing folder, a
// folder in its place).
std::unique_ptr<Printer> MakePrinter(const PrinterOptions& options);

}  // namespace velto::emu
