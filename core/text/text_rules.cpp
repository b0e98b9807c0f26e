/*
 * Each rule builds a new string, either skipping unwanted characters or appending padding.
 * PadDigits is built from the two strip rules, and no rule here shortens a text that is longer
 * than width.
 */
#include "text/text_rules.h"

#include <algorithm>

namespace talpex {

std::string StripSeparators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '.' && c != ',') out += c;
  }
  return out;
}

std::string StripSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != ' ') out += c;
  }
  return out;
}

std::string PadDigits(std::string_view text, std::size_t width) {
  std::string digits = StripSpaces(StripSeparators(text));
  // Width 2 turns "7" into "07"; a result already at least width long is left whole.
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string PadText(std::string_view text, std::size_t width) {
  std::string out(text);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

}  // namespace talpex
