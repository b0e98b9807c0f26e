/*
 * Pairs each exit code with its help words in one fixed table, which ExitCodeTable hands out as a
 * span and ExitCodeHelp formats into the help's closing lines.
 */
#include "exit_codes.h"

#include <cstdio>
#include <string>

namespace talpex::cli {

namespace {

constexpr ExitCodeText kCodes[] = {
    {kDone, "done"},
    {kRefused, "the printer refused a command (its reply begins \".-\")"},
    {kBadArguments, "bad arguments"},
    {kNoAnswer, "no answer from the printer"},
    {kPortNotOpened, "the port could not be opened"},
    {kFileError, "the capture file could not be written"},
    {kNeverEnded, "the printer never ended a reading (it was told to drop it)"},
    {kHungUp, "capture stopped by SIGHUP (the terminal went away; on Windows, its console closed)"},
    {kInterrupted, "capture stopped by Ctrl-C (SIGINT; on Windows, also Ctrl-Break)"},
    {kTerminated, "capture stopped by SIGTERM"},
};

}  // namespace

std::span<const ExitCodeText> ExitCodeTable() {
  return kCodes;
}

const char* ExitCodeHelp() {
  // Built once, on the first call, as a function-local static, so every call returns the same
  // pointer.
  static const std::string text = [] {
    std::string t = "Exit codes:\n";
    for (const ExitCodeText& c : kCodes) {
      char line[128];
      // %3d right-aligns the code: 2 prints as "    2  bad arguments".
      std::snprintf(line, sizeof line, "  %3d  %s\n", static_cast<int>(c.code), c.meaning);
      t += line;
    }
    return t;
  }();
  return text.c_str();
}

}  // namespace talpex::cli
