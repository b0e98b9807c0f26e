// The readings of commands 27, 28, 29 and 59: composed on the console's
// pages, decoded by the console's decoders, shown as the console shows them
// or as one JSON object.
#pragma once

#include <string>

#include "exit_codes.h"
#include "page/page_model.h"
#include "printer_link.h"

namespace talpex::cli {

struct ReadingOptions {
  bool json = false;
  bool raw = false;  // the printer's characters as they came (Windows-1252)
  ConsoleState state;
};

ExitCode RunTotals(PrinterLink& link, const std::string& type, const ReadingOptions& options);
// An empty type: ".28}" (the page's "Sem parâmetros").
ExitCode RunStatus(PrinterLink& link, const std::string& type, const ReadingOptions& options);
ExitCode RunTables(PrinterLink& link, const std::string& type, const ReadingOptions& options);
// from and to: reduction counters, or dates as ddmmyy (a "/" between the parts
// is dropped, as the console's entry mask takes only digits).
ExitCode RunReduction(PrinterLink& link, const std::string& from, const std::string& to,
                      const ReadingOptions& options);

// Checks the parts of a reading that need no printer; empty when all is
// well, else why not. Used before the port is opened.
std::string CheckReadingType(int command, const std::string& type, const ConsoleState& state);
std::string CheckReductionRange(const std::string& from, const std::string& to);

}  // namespace talpex::cli
