#include "money_field.h"

#include "composer/number_format.h"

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

}  // namespace talpex
