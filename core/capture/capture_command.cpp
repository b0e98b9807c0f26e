/*
 * Builds the ESC-prefixed command that starts a capture reading, picking the command number by
 * mode and filling it from the EdSnIni and EdSnFim range fields. Reduction and COO numbers go in
 * as the fields hold them, and the COO numbers are first padded in the fields themselves. Dates go
 * in as six bare digits, with their slashes dropped.
 */
#include "capture/capture_command.h"

#include "text/entry_rules.h"

namespace talpex {

namespace {

constexpr std::string_view kFirst = "EdSnIni";
constexpr std::string_view kLast = "EdSnFim";

// Characters 1-2, 4-5 and 7-8 of a "dd/mm/yy" text.
std::string DateDigits(std::string_view date) {
  // cut takes two characters from a position, or nothing past the end: "05/03/06" gives "050306",
  // while a short "05/0" gives "05" + "0" + "" = "050".
  auto cut = [&](std::size_t from) {
    return from < date.size() ? date.substr(from, 2) : std::string_view();
  };
  std::string digits(cut(0));
  digits += cut(3);
  digits += cut(6);
  return digits;
}

}  // namespace

std::optional<std::string> CaptureCommand(int mode, std::string_view flag, Fields& fields) {
  const std::string esc = "\x1b";
  switch (static_cast<CaptureMode>(mode)) {
    case CaptureMode::XReading:
      return esc + ".13#}";
    case CaptureMode::FiscalByReduction:
      return esc + ".15" + fields.text(kFirst) + fields.text(kLast) + "#" + std::string(flag) + "}";
    case CaptureMode::FiscalByDate:
      return esc + ".16" + DateDigits(fields.text(kFirst)) + DateDigits(fields.text(kLast)) + "#" +
             std::string(flag) + "}";
    case CaptureMode::DetailByCoo:
      // The padding is written back into both fields, so they keep the six-digit values that the
      // command sends.
      WriteBackPadDigits(fields, kFirst, 6);
      WriteBackPadDigits(fields, kLast, 6);
      return esc + ".55" + fields.text(kFirst) + fields.text(kLast) + "#}";
    case CaptureMode::DetailByDate:
      return esc + ".56" + DateDigits(fields.text(kFirst)) + DateDigits(fields.text(kLast)) + "#}";
  }
  // Reached when the int names no CaptureMode, such as 0 or 6, so the caller gets no command to
  // send.
  return std::nullopt;
}

}  // namespace talpex
