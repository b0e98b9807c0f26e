// A Velto fiscal printer seen from its command side: it takes one command
// text (as it arrives in a frame, Windows-1252 bytes) and gives back the text
// of its reply. The serial side (frames, ACK/NAK, speed) is the link's.
#pragma once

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
};

class Printer {
 public:
  virtual ~Printer() = default;
  // Runs one command text (ESC ".NN...}", ESC ".++}", "*34", ...) and returns
  // the reply text (".+...}", ".-...}", ".]}", ...). Never throws.
  virtual std::string Execute(std::string_view command) = 0;
};

std::unique_ptr<Printer> MakePrinter(const PrinterOptions& options);

}  // namespace velto::emu
