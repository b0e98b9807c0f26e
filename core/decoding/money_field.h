// Money fields of the printer's replies: twelve digits holding hundredths.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talpex {

// The marks a number is shown with; Brazilian by default.
struct NumberMarks {
  char decimal = ',';
  char group = '.';
};

// The field read as a number, divided by 100 and written as
// "0,000,000,000.00": at least ten integer digits grouped by three and two
// decimals (1234.5 shows as 0.000.001.234,50). Empty when the field is not a
// number (an empty or blank field included).
std::optional<std::string> FormatMoneyField(std::string_view field, NumberMarks marks = {});

// The amount a money field holds (the field divided by 100); empty when the
// field is not a number.
std::optional<double> MoneyFieldAmount(std::string_view field);

}  // namespace talpex
