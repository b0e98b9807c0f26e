/*
 * Turns the port band's settings into an opening, filling in port 1 and the first listed speed
 * where none is chosen and reading the time-out from its text.
 */
#include "cycle/port_settings.h"

#include <charconv>
#include <string_view>

#include "velto/protocol.h"

namespace talpex {
namespace {

// A whole number with an optional sign, blanks around it allowed.
bool ReadWhole(std::string_view text, int& value) {
  constexpr std::string_view kBlanks = " \t\r\n\f\v";
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return false;
  // Trims both ends, so " 7 " becomes "7". An all-blank text was already rejected, so the substr
  // bounds are valid.
  text = text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
  // from_chars takes a minus sign but not a plus, so a leading + is dropped first: "+12" reads as
  // 12.
  if (text.starts_with('+')) text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Trailing characters ("5x") or a value past int's range ("99999999999") fail the read.
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

PortOpening OpeningOf(const PortSettings& settings) {
  PortOpening opening;
  opening.port = settings.port != 0 ? settings.port : 1;
  opening.baud = settings.baud != 0 ? settings.baud : velto::kLineSpeeds[0];
  // A failed read sets error, but for "5x" from_chars has already stored 5 in timeout, so the
  // timeout counts only when error is empty.
  if (!ReadWhole(settings.timeout, opening.timeout))
    opening.error = "'" + settings.timeout + "' is not a valid integer value";
  return opening;
}

}  // namespace talpex
