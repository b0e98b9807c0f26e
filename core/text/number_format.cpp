/*
 * Converts between field texts with Brazilian marks and exact decimals, using only WideInt
 * arithmetic so that neither floating point nor the machine's locale plays any part. ParseNumber
 * builds a Decimal digit by digit, as a whole count of units plus a scale. FormatNumber rescales
 * that Decimal to the decimals the layout asks for, then writes the integer digits, the grouping
 * and the fraction digits itself.
 */
#include "text/number_format.h"

#include <cctype>

namespace talpex {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Caps the decimals kept. With the 10^30 limit on units below, every value stays far inside
// WideInt, even after the multiply by 10.
constexpr int kMaxDecimals = 30;

// Computes 10^n by repeated multiplication; any n of zero or less gives 1.
WideInt Pow10(int n) {
  WideInt p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

std::optional<Decimal> ParseNumber(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  std::string_view t = text.substr(b, e - b);
  bool negative = false;
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
    negative = t[0] == '-';
    t.remove_prefix(1);
  }
  Decimal d;
  bool anyDigit = false;
  bool inFraction = false;
  for (char c : t) {
    if (c >= '0' && c <= '9') {
      // Decimals past the 30th cannot change a value shown with fewer (they
      // are cut, never rounded), and keeping them would overflow.
      if (inFraction && d.scale == kMaxDecimals) {
        anyDigit = true;
        continue;
      }
      // Beyond 30 significant digits a field is not a number the printer takes.
      if (d.units > Pow10(30)) return std::nullopt;
      // Each digit shifts units left by one place, and each fraction digit also raises the scale:
      // "7,5" ends as units 75 with scale 1. Leading zeros leave units at 0, so a long run of them
      // is harmless.
      d.units = d.units * 10 + (c - '0');
      if (inFraction) ++d.scale;
      anyDigit = true;
    } else if (c == ',' && !inFraction) {
      inFraction = true;
    } else {
      return std::nullopt;
    }
  }
  // Rejects an empty or blank text, a lone sign and a lone comma.
  if (!anyDigit) return std::nullopt;
  // The sign is applied last, so "-0" gives units 0.
  if (negative) d.units = -d.units;
  return d;
}

std::string FormatNumber(const Decimal& value, std::string_view layout) {
  // For the layout "000,000,000.00" the point is at 11, which gives 2 decimals, grouping, and a
  // minimum of 9 integer digits. A layout with no "." is all integer part.
  const std::size_t point = layout.find('.');
  const std::string_view intPart = layout.substr(0, point);
  const int decimals =
      point == std::string_view::npos ? 0 : static_cast<int>(layout.size() - point - 1);
  bool grouped = false;
  int minInt = 0;
  for (char c : intPart) {
    if (c == ',') grouped = true;
    if (c == '0') ++minInt;
  }

  // Bring the value to the layout's decimals, rounding halves away from zero.
  WideInt units = value.units < 0 ? -value.units : value.units;
  const bool negative = value.units < 0;
  // Rounding example: 0,005 (units 5, scale 3) in 2 decimals divides by 10 and leaves rest 5.
  // Since 5*2 >= 10, units becomes 1 and the result prints as 0,01. The sign was set aside
  // earlier, so halves round away from zero.
  if (value.scale > decimals) {
    const WideInt div = Pow10(value.scale - decimals);
    const WideInt rest = units % div;
    units /= div;
    if (rest * 2 >= div) ++units;
  } else {
    units *= Pow10(decimals - value.scale);
  }

  const WideInt scale = Pow10(decimals);
  WideInt whole = units / scale;
  WideInt frac = units % scale;

  std::string digits;
  // The do-while always emits at least one digit, so a zero whole part still prints as "0".
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(whole % 10)));
    whole /= 10;
  } while (whole > 0);
  if (static_cast<int>(digits.size()) < minInt)
    digits.insert(0, static_cast<std::size_t>(minInt) - digits.size(), '0');
  // Dots go in from the right every three digits, so "000000012" becomes "000.000.012".
  if (grouped) {
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3)
      digits.insert(static_cast<std::size_t>(i), 1, '.');
  }
  // The sign is tested after rounding, so a negative value that rounds to zero prints with no "-".
  std::string out = (negative && units != 0) ? "-" + digits : digits;
  if (decimals > 0) {
    std::string f(static_cast<std::size_t>(decimals), '0');
    // The fraction is filled from its last digit and keeps its leading zeros: frac 5 in 2 decimals
    // gives "05".
    for (int i = decimals - 1; i >= 0; --i) {
      f[static_cast<std::size_t>(i)] = static_cast<char>('0' + static_cast<int>(frac % 10));
      frac /= 10;
    }
    out += "," + f;
  }
  return out;
}

std::string NotANumberMessage(std::string_view fieldText) {
  return "'" + std::string(fieldText) + "' is not a valid floating point value";
}

}  // namespace talpex
