/*
 * Cuts texts at fixed positions, checking each position so that a short text yields fewer
 * characters instead of failing.
 */
#include "text/text_slices.h"

namespace talpex {

std::string Slot(std::string_view text, std::size_t width) {
  std::string out(text.substr(0, width));
  out.resize(width, ' ');
  return out;
}

std::string CharsAt(std::string_view text,
                    std::initializer_list<std::pair<std::size_t, std::size_t>> ranges) {
  std::string out;
  for (const auto& [first, count] : ranges) {
    // A range whose start falls outside the text is skipped, and substr clamps the count at the
    // text's end.
    if (first >= 1 && first <= text.size()) out += text.substr(first - 1, count);
  }
  return out;
}

std::string SixDigits(std::string_view text) {
  return CharsAt(text, {{1, 2}, {4, 2}, {7, 2}});
}

}  // namespace talpex
