// The printer's reply envelope: reading a reply by fixed positions. The fixed
// commands of the block-wise readings and the reading of a reply's head are
// the protocol's own (velto/protocol.h).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace talpex {

// Sends one command text (ESC included, Windows-1252) to the printer and
// returns the reply text: EnviaComando as the readings use it.
using SendFn = std::function<std::string(std::string_view command)>;

// The characters of a reply from a 1-based position, as many as length;
// fewer, or none, where the reply ends earlier.
std::string_view ReplyField(std::string_view reply, std::size_t position, std::size_t length);

// The same field as UTF-8 for display (replies are Windows-1252).
std::string ReplyFieldUtf8(std::string_view reply, std::size_t position, std::size_t length);

}  // namespace talpex
