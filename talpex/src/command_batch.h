// The commands of "talpex send -": one a line of standard input, as typed
// after the ESC byte.
#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talpex::cli {

// What a line of the input is.
struct BatchLine {
  bool skipped = false;  // empty, only blanks (spaces, tabs) or a comment ("#" first)
  std::string command;   // else the command (ESC first, Windows-1252)
  std::string error;     // or why the line is no command: the line's number, the text and why
};

// Reads line number `number` (a CR before its end taken off). A NUL byte is
// refused, never sent cut short; the rest as CommandOfTyped reads it.
BatchLine ReadBatchLine(std::string_view line, std::size_t number, bool raw);

// A batch that ends (a file, a pipe): every line read and checked before
// any command is sent. The commands in order; empty, with error set, when
// a line is no command.
std::vector<std::string> ReadWholeBatch(std::istream& in, bool raw, std::string& error);

}  // namespace talpex::cli
