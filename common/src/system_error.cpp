/*
 * Turns system errors and arbitrary texts into single printable lines. Error texts are asked for
 * in pt_BR.UTF-8, control bytes are written as escapes, and long names are shortened around an
 * ellipsis before FailureText joins name and reason.
 */
#include "velto/system_error.h"

namespace velto {

std::string SystemErrorText(int error) {
  return SystemErrorTextIn(error, "pt_BR.UTF-8");
}

std::string OneLine(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string line;
  line.reserve(text.size());
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    // Bytes from 80h up are kept so UTF-8 passes through; other control bytes become hex, ESC as
    // "\x1B".
    if (b >= 0x20 && b != 0x7F) {
      line += ch;
    } else if (ch == '\n') {
      line += "\\n";
    } else if (ch == '\r') {
      line += "\\r";
    } else if (ch == '\t') {
      line += "\\t";
    } else {
      line += "\\x";
      line += kHex[b >> 4];
      line += kHex[b & 0xF];
    }
  }
  return line;
}

std::string ShownName(std::string_view name) {
  const std::string line = OneLine(name);
  if (line.size() <= kLongestShownName) return line;
  // Moves a cut off the continuation bytes of a UTF-8 character.
  const auto boundary = [&line](std::size_t at) {
    // Both cuts move back to a lead byte, so the head can lose up to three bytes and the tail gain
    // as many.
    while (at > 0 && at < line.size() && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80)
      --at;
    return at;
  };
  constexpr std::size_t kHead = kLongestShownName * 3 / 5;
  constexpr std::size_t kTail = kLongestShownName - kHead - 3;
  const std::size_t head = boundary(kHead);
  const std::size_t tail = boundary(line.size() - kTail);
  return line.substr(0, head) + "..." + line.substr(tail);
}

std::string FailureText(std::string_view what, std::string_view reason) {
  std::string text = ShownName(what);
  text += ": ";
  text += OneLine(reason);
  return text;
}

}  // namespace velto
