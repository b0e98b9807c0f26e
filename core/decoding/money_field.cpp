#include "decoding/money_field.h"

#include "text/number_format.h"

namespace talpex {

std::optional<std::string> FormatMoneyField(std::string_view field, NumberMarks marks) {
  std::optional<Decimal> value = ParseNumber(field);
  if (!value) return std::nullopt;
  value->scale += 2;
  // FormatNumber writes Brazilian marks; swap them for the ones asked for.
  std::string text = FormatNumber(*value, "0,000,000,000.00");
  for (char& c : text) {
    if (c == '.')
      c = marks.group;
    else if (c == ',')
      c = marks.decimal;
  }
  return text;
}

std::optional<double> MoneyFieldAmount(std::string_view field) {
  const std::optional<Decimal> value = ParseNumber(field);
  if (!value) return std::nullopt;
  // One division by a power of ten (exact as a double): the amount nearest
  // to the decimal value.
  double divisor = 1;
  for (int i = 0; i < value->scale + 2; ++i) divisor *= 10;
  return static_cast<double>(value->units) / divisor;
}

}  // namespace talpex
