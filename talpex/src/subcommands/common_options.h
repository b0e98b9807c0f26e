// What every subcommand of talpex shares: the options given before (or
// after) the subcommand's name, the help's closing lines, the one line a
// failure prints, and the opening of the printer's port.
#pragma once

#include <CLI/CLI.hpp>
#include <string>

#include "exit_codes.h"
#include "page/page_model.h"
#include "printer_link.h"

namespace talpex::cli {

struct CommonOptions {
  LinkOptions link;
  std::string line = "pirel";
  bool qx = true;
  bool raw = false;

  // The console's settings these options stand for.
  ConsoleState State() const;
};

// Declares the common options on the program's command line.
void AddCommonOptions(CLI::App& app, CommonOptions& common);

// A subcommand's help's closing lines: its example, where the common options
// are, and the exit codes.
std::string Footer(const char* example);

// The failure's one line on standard error; returns its code.
ExitCode Fail(ExitCode code, const std::string& message);

// Opens the port the common options name; false when it could not be opened.
bool OpenLink(PrinterLink& link, const CommonOptions& common);

// The port the common options name could not be opened: the line that says
// why, and its code.
ExitCode PortFailure(const CommonOptions& common);

// After "no answer": the speed tried, and how to find the printer's (nothing
// when no port was opened).
void SpeedHint();

}  // namespace talpex::cli
