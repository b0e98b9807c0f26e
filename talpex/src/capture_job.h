// A media capture from the command line: the console's capture page set up
// as an operator would, and its capture run (CaptureToFile) writing the day's
// capture file, or the file asked for.
#pragma once

#include <optional>
#include <string>

#include "exit_codes.h"
#include "page/page_model.h"
#include "printer_link.h"

namespace talpex::cli {

struct CaptureRequest {
  int mode = 1;                     // 1 to 5, the capture page's readings
  std::optional<std::string> from;  // the range fields, as typed (UTF-8)
  std::optional<std::string> to;
  bool simplified = false;  // modes 2 and 3
  std::string output;       // empty: the day's capture file in the current folder
  bool progress = false;    // the progress line on standard error
};

// Checks the request on the capture page without a printer; empty when all
// is well, else why not (the page's own range rules included).
std::string CheckCaptureRequest(const CaptureRequest& request, const ConsoleState& state);

// Runs the capture. Ctrl-C (once CatchInterrupt was called) stops it between
// two blocks: the printer is told to stop its reading (ESC ".41N}") and every
// block received stays in the file. Prints the file's path on standard output
// when a file was written.
ExitCode RunCapture(PrinterLink& link, const CaptureRequest& request, const ConsoleState& state);

}  // namespace talpex::cli
