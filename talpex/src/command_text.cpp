#include "command_text.h"

#include "velto/cp1252.h"
#include "velto/protocol.h"

namespace talpex::cli {

std::optional<std::string> CommandOfTyped(std::string_view typed, bool raw, std::string& error) {
  if (!typed.empty() && typed.front() == '\x1b') typed.remove_prefix(1);
  std::string bad;
  std::optional<std::string> text = raw ? std::string(typed) : velto::Utf8ToCp1252(typed, &bad);
  if (!text) {
    error = bad.empty() ? "the text is not valid UTF-8"
                        : "\"" + bad + "\" has no place in the printer's character set";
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

}  // namespace talpex::cli
