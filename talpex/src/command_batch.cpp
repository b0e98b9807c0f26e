/*
 * Turns batch input into commands: ReadBatchLine strips a trailing CR, refuses a NUL byte, skips
 * blank and "#" lines and hands the rest to CommandOfTyped; ReadWholeBatch numbers lines from 1
 * and stops at the first error.
 */
#include "command_batch.h"

#include "command_text.h"

namespace talpex::cli {

namespace {

bool Blank(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

BatchLine ReadBatchLine(std::string_view line, std::size_t number, bool raw) {
  BatchLine read;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::string where = "line " + std::to_string(number);
  if (line.find('\0') != std::string_view::npos) {
    read.error = where + " holds a NUL byte, which no command has";
    return read;
  }
  // Blank is tested first, so front() is never read on an empty line.
  if (Blank(line) || line.front() == '#') {
    read.skipped = true;
    return read;
  }
  std::string why;
  const std::optional<std::string> command = CommandOfTyped(line, raw, why);
  if (!command) {
    read.error = where + ": " + why;
    return read;
  }
  read.command = *command;
  return read;
}

std::vector<std::string> ReadWholeBatch(std::istream& in, bool raw, std::string& error) {
  std::vector<std::string> commands;
  std::size_t number = 0;
  for (std::string line; std::getline(in, line);) {
    const BatchLine read = ReadBatchLine(line, ++number, raw);
    if (!read.error.empty()) {
      error = read.error;
      // Commands read so far are dropped, so one bad line sends nothing.
      return {};
    }
    if (!read.skipped) commands.push_back(read.command);
  }
  return commands;
}

}  // namespace talpex::cli
