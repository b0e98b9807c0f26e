/*
 * Builds command texts from page fields: Framed puts ESC before a body, Command wraps that in a
 * Composition that is sent, and Slot, CharsAt and SixDigits cut field text to fixed positions.
 */
#include "commands/programming_pieces.h"

namespace talpex {

std::string Framed(std::string_view body) {
  std::string text = "\x1b";
  text += body;
  return text;
}

Composition Command(std::string_view body) {
  Composition composition;
  composition.text = Framed(body);
  return composition;
}

Composition NotSent() {
  Composition composition;
  composition.send = false;
  return composition;
}

std::string_view Flag(const Fields& fields, std::string_view name) {
  return fields.checked(name) ? "S" : "N";
}

std::string Slot(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string CharsAt(std::string_view text,
                    std::initializer_list<std::pair<std::size_t, std::size_t>> ranges) {
  std::string out;
  for (const auto& [first, count] : ranges) {
    // Ranges that start at 0 or past the end are skipped, and substr trims an overlong count, so
    // CharsAt("12:34", {{4, 5}}) gives "34".
    if (first >= 1 && first <= text.size()) out += text.substr(first - 1, count);
  }
  return out;
}

std::string SixDigits(std::string_view text) {
  return CharsAt(text, {{1, 2}, {4, 2}, {7, 2}});
}

}  // namespace talpex
