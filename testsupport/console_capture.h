// The console's capture path without its window: the capture run of the
// capture page (CaptureToFile) with plain fields and a view that records what
// the window would show, sending through whatever the caller gives it (the
// command-link library, in the benchmark and the fault tests).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture_run.h"

namespace velto::test {

struct ConsoleCapture {
  talpex::CaptureEnd end = talpex::CaptureEnd::Busy;
  std::vector<std::string> messages;   // message boxes, in order
  std::vector<std::string> view;       // lines of the capture view (when kept)
  std::size_t viewLines = 0;           // lines the capture view was given
  std::vector<std::string> replyArea;  // what the reply area shows at the end
  std::filesystem::path file;          // the day's capture file in the folder
};

// Runs one capture of `mode` (1 to 5) with the range fields EdSnIni and
// EdSnFim holding `first` and `last`, writing the day's capture file into
// `folder`. With keepView false only the view's lines are counted, so that
// the run's memory is the capture path's own.
ConsoleCapture RunConsoleCapture(int mode, std::string_view first, std::string_view last,
                                 const talpex::SendFn& send, const std::filesystem::path& folder,
                                 bool keepView = true);

// EnviaComando of the command-link library as the console sends, through
// the toolkit's one command link over prnlink.
std::string SendThroughPrnlink(std::string_view command);

}  // namespace velto::test
