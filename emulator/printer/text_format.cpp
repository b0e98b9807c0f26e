/*
 * Builds the fixed-width fields of the printer's replies and the lines of its 48-column tape as
 * byte strings, one byte per character. Number helpers zero-fill, cut or star out values and
 * format hundredths with Brazilian-style dot and comma separators. Tape helpers pad, centre, split
 * into columns or wrap text against kTapeWidth. ReplySafe and AllDigits check and clean text bound
 * for replies.
 */
#include "printer/text_format.h"

#include <algorithm>
#include <cstdlib>

#include "velto/cp1252.h"

namespace velto::emu {

std::string Cp(std::string_view utf8) {
  // When the conversion gives no value, the UTF-8 bytes are returned unchanged.
  return Utf8ToCp1252(utf8).value_or(std::string(utf8));
}

std::string Digits(std::int64_t value, int width) {
  // Negative values print as zeros; Digits(12345, 3) keeps the low digits "345", Digits(7, 3)
  // gives "007".
  if (value < 0) value = 0;
  std::string text = std::to_string(value);
  if (static_cast<int>(text.size()) > width) return text.substr(text.size() - width);
  return std::string(width - text.size(), '0') + text;
}

std::string DigitsOrStars(std::int64_t value, int width) {
  std::string text = std::to_string(value < 0 ? 0 : value);
  // Digits(1234, 3) would give "234"; this gives "***" instead.
  if (static_cast<int>(text.size()) > width) return std::string(width, '*');
  return std::string(width - text.size(), '0') + text;
}

std::string Fit(std::string_view text, int width) {
  // The cut comes first, then resize pads any shortfall with spaces, so the result is always
  // exactly width bytes.
  std::string out(text.substr(0, std::min<std::size_t>(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

std::string RightAlign(std::string_view text, int width) {
  // Text as long as width or longer comes back whole, so the result can exceed width.
  if (static_cast<int>(text.size()) >= width) return std::string(text);
  return std::string(width - text.size(), ' ') + std::string(text);
}

std::string TrimRight(std::string_view text) {
  auto end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string() : std::string(text.substr(0, end + 1));
}

std::string Trim(std::string_view text) {
  auto begin = text.find_first_not_of(' ');
  if (begin == std::string_view::npos) return {};
  return TrimRight(text.substr(begin));
}

std::string Decimal(std::int64_t value, int decimals) {
  bool negative = value < 0;
  std::string digits = std::to_string(negative ? -value : value);
  // Zero-padding keeps one digit before the comma: Decimal(5, 2) turns "5" into "005", then
  // "0,05"; Decimal(-1500, 3) gives "-1,500".
  if (static_cast<int>(digits.size()) <= decimals) {
    digits = std::string(decimals + 1 - digits.size(), '0') + digits;
  }
  std::string out = decimals > 0 ? digits.substr(0, digits.size() - decimals) + "," +
                                       digits.substr(digits.size() - decimals)
                                 : digits;
  return negative ? "-" + out : out;
}

std::string Money(std::int64_t hundredths) {
  bool negative = hundredths < 0;
  std::int64_t magnitude = negative ? -hundredths : hundredths;
  std::string whole = std::to_string(magnitude / 100);
  std::string grouped;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    // A dot goes before each digit whose remaining count is a multiple of three: 123456 hundredths
    // gives whole "1234", then "1.234,56".
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += '.';
    grouped += whole[i];
  }
  std::string cents = Digits(magnitude % 100, 2);
  return (negative ? "-" : "") + grouped + "," + cents;
}

std::string Center(std::string_view text) {
  if (static_cast<int>(text.size()) >= kTapeWidth) return std::string(text.substr(0, kTapeWidth));
  // Only left padding is added, so the line can be shorter than kTapeWidth; an odd leftover space
  // falls to the right.
  std::size_t left = (kTapeWidth - text.size()) / 2;
  return std::string(left, ' ') + std::string(text);
}

std::string Columns(std::string_view left, std::string_view right) {
  int room = kTapeWidth - static_cast<int>(right.size());
  // When right alone fills the tape, left is kept whole and the line runs past kTapeWidth.
  if (room < 1) return std::string(left) + " " + std::string(right);
  if (static_cast<int>(left.size()) >= room) {
    // Left is cut to room - 1 so that one space still separates it from right.
    return std::string(left.substr(0, room - 1)) + " " + std::string(right);
  }
  return std::string(left) + std::string(room - left.size(), ' ') + std::string(right);
}

std::string Rule(char c) {
  return std::string(kTapeWidth, c);
}

std::string Banner(std::string_view title) {
  std::string text = " " + std::string(title) + " ";
  if (static_cast<int>(text.size()) >= kTapeWidth) return text;
  std::size_t left = (kTapeWidth - text.size()) / 2;
  // An odd leftover dash goes to the right: "ABC" becomes a 5-byte text with 21 dashes before and
  // 22 after.
  return std::string(left, '-') + text + std::string(kTapeWidth - left - text.size(), '-');
}

std::vector<std::string> WrapWords(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(' ', pos);
    std::string word(
        text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    pos = end == std::string_view::npos ? text.size() : end + 1;
    // Runs of spaces give empty words, which are skipped, so the output has single spaces between
    // words.
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    // A word longer than width is cut into width-sized lines, and its remainder starts the next
    // line.
    while (word.size() > width) {
      lines.push_back(word.substr(0, width));
      word = word.substr(width);
    }
    line += line.empty() ? word : " " + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string ReplySafe(std::string_view text) {
  std::string out(text);
  // Replies end in '}', so a '}' left in the text would end the reply early.
  std::replace(out.begin(), out.end(), '}', ')');
  return out;
}

bool AllDigits(std::string_view text) {
  // Empty text counts as all digits.
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace velto::emu
