/*
 * Checks a range's ends before anything is sent: CheckRange runs WhyNot on each end given, from
 * first, returning the first complaint with that end's name, then for CounterOrDate requires both
 * ends of one kind. Dates come as dd/mm/yy or ddmmyy and must be real days of 2000 to 2099.
 */
#include "range_values.h"

#include <algorithm>

#include "command_text.h"

namespace talpex::cli {

namespace {

constexpr const char* kCounterForm = "a reduction counter (0 to 9999)";
constexpr const char* kCooForm = "a COO (0 to 999999)";
constexpr const char* kDateForm = "a date (dd/mm/yy)";

bool Digits(std::string_view text, std::size_t most) {
  return !text.empty() && text.size() <= most &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int Number(std::string_view two) {
  return (two[0] - '0') * 10 + (two[1] - '0');
}

// The six digits of a text written as a date, dd/mm/yy or ddmmyy, whether
// or not the day exists.
std::optional<std::string> DateForm(std::string_view text) {
  std::string digits;
  // Slashes only at positions 2 and 5: "05/03/24" gives "050324"; other lengths and layouts give
  // no digits and fail below.
  if (text.size() == 8 && text[2] == '/' && text[5] == '/') {
    digits.append(text.substr(0, 2)).append(text.substr(3, 2)).append(text.substr(6, 2));
  } else if (text.size() == 6) {
    digits = text;
  }
  if (digits.size() != 6 || !Digits(digits, 6)) return std::nullopt;
  return digits;
}

// ddmmyy is a day of the calendar (years 2000 to 2099).
bool DayExists(std::string_view ddmmyy) {
  const int day = Number(ddmmyy.substr(0, 2));
  const int month = Number(ddmmyy.substr(2, 2));
  const int year = 2000 + Number(ddmmyy.substr(4, 2));
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  // Within 2000 to 2099 every fourth year leaps, 2000 included: "29/02/00" exists, "29/02/01" does
  // not.
  const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// Why one end is not of the kind; empty when it is.
std::string WhyNot(RangeKind kind, const std::string& text) {
  const std::string quoted = Quoted(text);
  switch (kind) {
    case RangeKind::Counter:
      // Digit count is the only limit: "0" and "9999" pass, "10000" fails.
      return Digits(text, 4) ? "" : quoted + " is not " + kCounterForm;
    case RangeKind::Coo:
      return Digits(text, 6) ? "" : quoted + " is not " + kCooForm;
    case RangeKind::Date:
    case RangeKind::CounterOrDate:
      break;
  }
  // A 1 to 4 digit end is taken as a counter and never tried as a date; six digits or a slashed
  // text goes to the date check.
  if (kind == RangeKind::CounterOrDate && Digits(text, 4)) return {};
  if (const std::optional<std::string> digits = DateForm(text)) {
    if (DayExists(*digits)) return {};
    return quoted + " is not a date that exists (dd/mm/yy)";
  }
  if (kind == RangeKind::Date) return quoted + " is not " + kDateForm;
  return quoted + " is neither " + kCounterForm + " nor " + kDateForm;
}

std::string Named(std::string_view name, const std::string& why) {
  return name.empty() ? why : std::string(name) + ": " + why;
}

}  // namespace

std::string CheckRange(RangeKind kind, const std::optional<std::string>& from,
                       const std::optional<std::string>& to, RangeNames names) {
  if (from)
    if (std::string why = WhyNot(kind, *from); !why.empty()) return Named(names.from, why);
  if (to)
    if (std::string why = WhyNot(kind, *to); !why.empty()) return Named(names.to, why);
  // Reached only when each given end passed alone; with one end missing there is nothing to
  // compare, so "12" alone passes while "12" with "01/01/24" fails.
  if (kind == RangeKind::CounterOrDate && from && to && Digits(*from, 4) != Digits(*to, 4)) {
    const std::string both = names.from.empty()
                                 ? std::string()
                                 : std::string(names.from) + ", " + std::string(names.to) + ": ";
    return both +
           "one end is a reduction counter and the other a date; give both as counters "
           "or both as dates";
  }
  return {};
}

}  // namespace talpex::cli
