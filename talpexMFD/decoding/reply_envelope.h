// The printer's reply envelope: reading a reply by fixed positions, and the
// fixed texts of the block-wise readings.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace talpex {

// The continuation request (ESC included): the next block of a block-wise
// reading.
inline constexpr std::string_view kContinueCommand = "\x1b.++}";

// The interruption: the printer drops the reading under way (command 41
// with the parameter "N").
inline constexpr std::string_view kInterruptCommand = "\x1b.41N}";

// The printer's end-of-data reply of a block-wise reading.
inline constexpr std::string_view kEndOfDataReply = ".]}";

// Sends one command text (ESC included, Windows-1252) to the printer and
// returns the reply text: EnviaComando as the readings use it.
using SendFn = std::function<std::string(std::string_view command)>;

// The characters of a reply from a 1-based position, as many as length;
// fewer, or none, where the reply ends earlier.
std::string_view ReplyField(std::string_view reply, std::size_t position, std::size_t length);

// The same field as UTF-8 for display (replies are Windows-1252).
std::string ReplyFieldUtf8(std::string_view reply, std::size_t position, std::size_t length);

// True when the printer refused the command: the reply begins with ".-".
bool IsRefusedReply(std::string_view reply);

}  // namespace talpex
