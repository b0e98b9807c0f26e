// A media capture from the command line: the console's capture page set up
// as an operator would, and its capture run (CaptureToFile) writing the day's
// capture file, or the file asked for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "capture/capture_run.h"
#include "exit_codes.h"
#include "page/page_model.h"
#include "printer_link.h"
#include "range_values.h"

namespace talpex::cli {

// The output that stands for standard output ("-o -").
inline constexpr std::string_view kStandardOutput = "-";

struct CaptureRequest {
  int mode = 1;                     // 1 to 5, the capture page's readings
  std::optional<std::string> from;  // the range fields, as typed (UTF-8)
  std::optional<std::string> to;
  bool simplified = false;  // modes 2 and 3
  std::string output;       // empty: the day's capture file in the current folder;
                            // kStandardOutput: standard output
  bool progress = false;    // the progress line on standard error
};

// Checks the request on the capture page without a printer; empty when all
// is well, else why not (the page's own range rules included). A message
// names the ends of the range so (none: only their values).
std::string CheckCaptureRequest(const CaptureRequest& request, const ConsoleState& state,
                                RangeNames names = {});

// What a capture tells as it goes, and asks between two blocks.
struct CaptureHooks {
  std::function<void(std::size_t bytes)> block;       // a block of this many bytes written
  std::function<bool()> stop;                         // true: stop the reading now
  std::function<void()> interrupt;                    // sends ".41N}"; empty: through send
  std::function<void(std::string_view)> earlierKept;  // the day's earlier file kept so
};

// How a capture ended.
struct CaptureOutcome {
  CaptureEnd end = CaptureEnd::NoSuchMode;  // NoSuchMode: the request was not usable
  bool interrupted = false;                 // stopped by the hook (".41N}" sent)
  ReplyKind failure = ReplyKind::Accepted;  // what the failing reply was
  std::string file;                         // the file created; empty when none
  std::string path;                         // its whole path, as messages name it
  std::string fileError;                    // why the file could not be written
  std::string gone;         // why the file is no longer under its name; empty while it is
  std::size_t lines = 0;    // the whole lines (blocks) the file holds
  std::uint64_t bytes = 0;  // and their bytes
  std::string said;         // what the run said, one line (UTF-8)
};

// The capture through send, with the page's checks first. A stop asked for
// tells the printer to stop its reading (ESC ".41N}"), and every block
// received stays in the file.
CaptureOutcome Capture(const SendFn& send, const CaptureRequest& request, const ConsoleState& state,
                       const CaptureHooks& hooks);

// Runs the capture. Ctrl-C (once CatchInterrupt was called) stops it between
// two blocks: the printer is told to stop its reading (ESC ".41N}") and every
// block received stays in the file. Prints the file's path on standard output
// when a file was written (the capture itself when it goes there).
ExitCode RunCapture(PrinterLink& link, const CaptureRequest& request, const ConsoleState& state);

}  // namespace talpex::cli
