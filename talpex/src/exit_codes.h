// What talpex ends with: one code for each way a run can end.
#pragma once

#include <span>

namespace talpex::cli {

enum ExitCode : int {
  kDone = 0,
  kRefused = 1,        // the printer refused a command (its reply began ".-")
  kBadArguments = 2,   // the command line, or a text or range in it, is not usable
  kNoAnswer = 3,       // the printer did not answer (or the line dropped)
  kPortNotOpened = 4,  // the port could not be opened
  kFileError = 5,      // the capture file could not be created or written
  kNeverEnded = 6,     // the printer never ended a reading (it was told to drop it)
  kHungUp = 129,       // a capture stopped by SIGHUP (the terminal went away)
  kInterrupted = 130,  // a capture stopped by Ctrl-C (SIGINT)
  kTerminated = 143,   // a capture stopped by SIGTERM
};

struct ExitCodeText {
  ExitCode code;
  const char* meaning;
};

// The table the help shows.
std::span<const ExitCodeText> ExitCodeTable();

// The table as the help's closing lines.
const char* ExitCodeHelp();

}  // namespace talpex::cli
