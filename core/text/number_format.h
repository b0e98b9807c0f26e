// Numbers as the console's fields hold them: Brazilian marks ("," decimal,
// "." grouping), whatever the machine's locale.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talpex {

// Wide enough for any number a field can hold.
__extension__ typedef __int128 WideInt;

// An exact decimal: value = units / 10^scale.
struct Decimal {
  WideInt units = 0;
  int scale = 0;
};

// Reads a number: blanks before and after, an optional sign, digits, and at
// most one decimal comma followed by digits. A "." (as decimal mark or
// grouping), letters or anything else make it not a number.
std::optional<Decimal> ParseNumber(std::string_view text);

// Writes a value in a layout such as "0.000", "00.00", "000,000,000.00" or
// "000": "0" a digit always shown, "." the decimal mark (shown as ","), a ","
// in the integer part asks for grouping by three with ".". The value is
// rounded to the layout's last decimal, exact halves away from zero; a
// negative value gets a leading "-"; integer digits are never cut.
std::string FormatNumber(const Decimal& value, std::string_view layout);

// The conversion-error text for a field text that is not a number.
std::string NotANumberMessage(std::string_view fieldText);

}  // namespace talpex
