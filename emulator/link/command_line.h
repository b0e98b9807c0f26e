// The velto-emu program's command line.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "link/emulator.h"
#include "printer/printer.h"

namespace velto::emu {

struct ProgramOptions {
  EmulatorOptions emulator;  // the log and serving hooks are the program's to set
  PrinterOptions printer;
  bool verbose = false;
  bool stats = false;  // print the line's statistics on SIGUSR1 and at the end
  bool help = false;
};

struct CommandLine {
  ProgramOptions options;
  std::string error;  // empty when the command line is good
};

// Reads the arguments that follow the program's name.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

// The statistics as velto-emu --stats prints them: one line of name=value
// pairs, starting "stats".
std::string StatsLine(const EmulatorStats& stats);

// What --help prints.
std::string HelpText();

}  // namespace velto::emu
