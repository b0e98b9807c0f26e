// One capture: the readings of a plan, block by block, into an output file.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture_types.h"

namespace drenix {

// Sends one command text (ESC included) and returns the printer's reply
// text; empty when the printer did not answer.
using SendFn = std::function<std::optional<std::string>(std::string_view command)>;

// The results of a capture, as the exported calls return them.
inline constexpr int kCaptured = 1;
inline constexpr int kRefused = 0;
inline constexpr int kNoAnswer = -1;
inline constexpr int kFileError = -4;

// Runs the readings of `commands` in order into `output`: each first
// command, then the continuation request (velto::kContinueCommand) after
// every data block, until the printer sends its end reply. Binary output
// gets each block's data bytes, text output each block's data as a line
// ended by CR LF; with append, they follow what `output` already holds.
//
// The file is created (with its folders) before anything is sent, and takes
// its final name once every reading has ended. kCaptured when it has;
// kRefused when the printer refused a command, kNoAnswer when it did not
// answer or answered with something that is not a reply, kFileError when
// the file could not be created or written, none of which touch `output` -
// with one exception: a printer that stops answering (silence, a line that
// drops or stays garbled) after blocks have arrived leaves them in `output`,
// which then holds every block received before the fault, and the result is
// still kNoAnswer. When a reading stops before its end reply on an
// answering printer, the printer is told to drop it
// (velto::kInterruptCommand, its answer not looked at).
struct CaptureReport {
  int blocks = 0;            // blocks written to the file
  std::string lastReply;     // the reply that stopped the capture, if any
  bool keptPartial = false;  // the blocks before a fault were kept in `output`
};
int RunCapture(const std::vector<std::string>& commands, OutputFormat format,
               const std::filesystem::path& output, bool append, const SendFn& send,
               CaptureReport* report = nullptr);

}  // namespace drenix
