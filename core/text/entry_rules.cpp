/*
 * Checks and rewrites text fields: numbers are parsed and reformatted to a layout, dates and times
 * are validated part by part, and padded texts are written back. A failure is reported to the
 * operator through showMessage. For dates and times, the focus also returns to the field.
 */
#include "text/entry_rules.h"

#include <string>

#include "text/number_format.h"
#include "text/text_rules.h"
#include "velto/cp1252.h"

namespace talpex {

namespace {

bool Rewrite(Fields& fields, std::string_view field, const std::string& text,
             std::string_view layout) {
  // An unparsable text leaves the field as it was and shows a message with the text converted to
  // UTF-8.
  const auto value = ParseNumber(text);
  if (!value) {
    fields.showMessage(NotANumberMessage(velto::Cp1252ToUtf8(text)));
    return false;
  }
  fields.setText(field, FormatNumber(*value, layout));
  return true;
}

// Splits "a<sep>b<sep>c" into three parts of digits only; false otherwise.
bool ThreeNumbers(std::string_view text, char sep, int out[3], int maxDigits[3]) {
  std::size_t pos = 0;
  for (int i = 0; i < 3; ++i) {
    // The first two parts end at the separator and the last at the end of the text, so an extra
    // separator lands in the last part and fails the digit check.
    const std::size_t end = i < 2 ? text.find(sep, pos) : text.size();
    if (end == std::string_view::npos) return false;
    const std::string_view part = text.substr(pos, end - pos);
    // An empty or too-wide part fails: with widths 2, 2, 4, "5/3/2024" passes but "05/03/20245"
    // does not.
    if (part.empty() || static_cast<int>(part.size()) > maxDigits[i]) return false;
    int v = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    out[i] = v;
    pos = end + 1;
  }
  return true;
}

std::string_view Trim(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  return t;
}

}  // namespace

bool NormalizeDecimal(Fields& fields, std::string_view field, std::string_view layout) {
  std::string text = fields.text(field);
  if (const auto dot = text.find('.'); dot != std::string::npos) {
    // Only the first dot becomes a comma, and the change is written back before parsing.
    text[dot] = ',';
    fields.setText(field, text);
  }
  return Rewrite(fields, field, text, layout);
}

bool FormatDecimal(Fields& fields, std::string_view field, std::string_view layout) {
  return Rewrite(fields, field, fields.text(field), layout);
}

bool FormatWholeNumber(Fields& fields, std::string_view field, std::string_view layout) {
  return Rewrite(fields, field, fields.text(field), layout);
}

bool IsValidDate(std::string_view text) {
  int dmy[3];
  int widths[3] = {2, 2, 4};
  if (!ThreeNumbers(Trim(text), '/', dmy, widths)) return false;
  const int day = dmy[0];
  const int month = dmy[1];
  int year = dmy[2];
  // Two-digit years follow the usual window: 00-49 are 2000s, 50-99 1900s.
  const std::size_t yearDigits = Trim(text).size() - Trim(text).rfind('/') - 1;
  if (yearDigits <= 2) year += year < 50 ? 2000 : 1900;
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Leap years follow the Gregorian rule, so 2000 is a leap year but 1900 is not, and 29/02/1900
  // fails.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

bool IsValidTime(std::string_view text) {
  int hms[3];
  int widths[3] = {2, 2, 2};
  if (!ThreeNumbers(Trim(text), ':', hms, widths)) return false;
  // Parts are never negative, so only the upper bounds are checked, and "24:00:00" fails.
  return hms[0] < 24 && hms[1] < 60 && hms[2] < 60;
}

bool CheckDate(Fields& fields, std::string_view field) {
  if (IsValidDate(fields.text(field))) return true;
  fields.showMessage("Data Inválida !");
  // The focus is returned to the field after the message.
  fields.focus(field);
  return false;
}

bool CheckTime(Fields& fields, std::string_view field) {
  if (IsValidTime(fields.text(field))) return true;
  fields.showMessage("Horário Inválido !");
  fields.focus(field);
  return false;
}

void WriteBackPadDigits(Fields& fields, std::string_view field, std::size_t width) {
  fields.setText(field, PadDigits(fields.text(field), width));
}

void WriteBackPadText(Fields& fields, std::string_view field, std::size_t width) {
  fields.setText(field, PadText(fields.text(field), width));
}

}  // namespace talpex
