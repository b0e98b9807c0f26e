#include "command_text.h"

#include <cstdio>

#include "velto/cp1252.h"
#include "velto/protocol.h"
#include "velto/utf8.h"

namespace talpex::cli {

std::optional<std::string> CommandOfTyped(std::string_view typed, bool raw, std::string& error) {
  if (!typed.empty() && typed.front() == '\x1b') typed.remove_prefix(1);
  // Bytes of another character set (Latin-1, Windows-1252) are not UTF-8;
  // with --raw they go out as they are.
  if (!raw && !velto::IsUtf8(typed)) {
    error = "not UTF-8 text; --raw sends its bytes as they are (Windows-1252)";
    return std::nullopt;
  }
  std::string bad;
  std::optional<std::string> text = raw ? std::string(typed) : velto::Utf8ToCp1252(typed, &bad);
  if (!text) {
    error = "\"" + bad + "\" has no place in the printer's character set";
    return std::nullopt;
  }
  if (text->empty()) {
    error = "an empty command";
    return std::nullopt;
  }
  if (text->front() != '.') text->insert(0, ".");
  if (text->back() != '}') text->push_back('}');
  text->insert(0, "\x1b");
  // Never sent cut: a command longer than the printer takes is refused here.
  if (text->size() > velto::kMaxCommandLength) {
    error = "the command has " + std::to_string(text->size()) +
            " characters with its ESC, more than the " + std::to_string(velto::kMaxCommandLength) +
            " the printer takes";
    return std::nullopt;
  }
  return text;
}

std::string Quoted(std::string_view typed) {
  std::string out = "\"";
  for (std::size_t i = 0; i < typed.size();) {
    if (const std::size_t n = velto::Utf8CharLength(typed, i); n > 0) {
      out += typed.substr(i, n);
      i += n;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(typed[i]));
    out += escaped;
    ++i;
  }
  return out + "\"";
}

}  // namespace talpex::cli
