// Reports, readings and queries: 13 to 16, 18, 23 and 27 to 29. The
// readings of the X reading and of the fiscal memory go over the link
// instead of the paper when the command carries "#".
#include <array>

#include "printer/commands.h"
#include "printer/errors.h"
#include "printer/readings_replies.h"
#include "printer/text_format.h"

namespace velto::emu {

// A date as six digits ddmmyy.
std::int64_t ReadDate(FieldReader& p) {
  int day = static_cast<int>(p.Digits(2));
  int month = static_cast<int>(p.Digits(2));
  int year = static_cast<int>(p.Digits(2));
  auto date = MakeDate(day, month, year);
  if (!date) Refuse(ErrorCode::kBadDateTime);
  return *date;
}

std::optional<std::int64_t> ReadOptionalTime(FieldReader& p) {
  if (p.AtEnd()) return std::nullopt;
  int hour = static_cast<int>(p.Digits(2));
  int minute = static_cast<int>(p.Digits(2));
  int second = static_cast<int>(p.Digits(2));
  auto time = MakeTimeOfDay(hour, minute, second);
  if (!time) Refuse(ErrorCode::kBadDateTime);
  return time;
}

namespace {

// ESC.13: "#" (the reading over the link), or the management-report flag
// and a legend of any length.
Reply Esc13(Ecf& ecf, FieldReader& p) {
  std::string rest = p.Rest();
  if (rest == "#") return Reply::Blocks(LinesToBlocks(ecf.XReading(true, false, "")));
  if (rest.empty()) Refuse(ErrorCode::kBadLength);
  char flag = rest[0];
  if (flag != 'S' && flag != 'N') Refuse(ErrorCode::kBadParameter);
  ecf.XReading(false, flag == 'S', rest.substr(1));
  return Reply::Plain(Digits(ecf.state().coo, 6));
}

// ESC.14: the management-report flag, the date ddmmyy and, to confirm the
// clock, the time hhmmss.
Reply Esc14(Ecf& ecf, FieldReader& p) {
  bool report = p.Flag();
  std::int64_t date = ReadDate(p);
  std::optional<std::int64_t> time = ReadOptionalTime(p);
  p.End();
  ecf.ZReduction(report, date, time);
  return Reply::Plain(Digits(ecf.state().crz, 4));
}

// The end of ESC.15 and ESC.16: " " (print) or "#" (over the link), then
// "S" for the simplified reading (" " or "N" for the complete one).
Reply FiscalMemory(Ecf& ecf, FieldReader& p, bool byDate, std::int64_t first, std::int64_t last) {
  bool capture = p.OneOf(" #") == '#';
  bool simplified = p.OneOf("S N") == 'S';
  p.End();
  if (first > last) Refuse(ErrorCode::kBadParameter);
  std::vector<std::string> lines =
      ecf.FiscalMemoryReading(byDate, first, last, simplified, capture);
  if (capture) return Reply::Blocks(LinesToBlocks(lines));
  return Reply::Plain(Digits(ecf.state().coo, 6));
}

// ESC.15: first and last CRZ, four digits each.
Reply Esc15(Ecf& ecf, FieldReader& p) {
  std::int64_t first = p.Digits(4);
  std::int64_t last = p.Digits(4);
  return FiscalMemory(ecf, p, false, first, last);
}

// ESC.16: first and last day, ddmmyy each.
Reply Esc16(Ecf& ecf, FieldReader& p) {
  std::int64_t first = DayKey(ReadDate(p));
  std::int64_t last = DayKey(ReadDate(p));
  return FiscalMemory(ecf, p, true, first, last);
}

Reply Esc18(Ecf& ecf, FieldReader& p) {
  p.End();
  ecf.PrintParameters();
  return Reply::Plain(Digits(ecf.state().coo, 6));
}

Reply Esc23(Ecf& ecf, FieldReader& p) {
  p.End();
  return Reply::Plain(PrinterStatusBody(ecf));
}

// ESC.27: the type character.
Reply Esc27(Ecf& ecf, FieldReader& p) {
  char type = p.Text(1)[0];
  p.End();
  if (!TotalsTypeAvailable(ecf, type)) {
    Refuse(type >= 'H' && type <= 'M' ? ErrorCode::kNotOnThisLine : ErrorCode::kBadParameter);
  }
  return Reply::Layout(TotalsBody(ecf, type));
}

// ESC.28: nothing (the transaction status) or a query letter.
Reply Esc28(Ecf& ecf, FieldReader& p) {
  if (p.AtEnd()) return Reply::Layout(StatusBody(ecf, std::nullopt));
  char letter = p.OneOf("BCDEFWXYZ");
  p.End();
  if (!StatusLetterAvailable(ecf, letter)) Refuse(ErrorCode::kNotOnThisLine);
  return Reply::Layout(StatusBody(ecf, letter));
}

// ESC.29: the table character.
Reply Esc29(Ecf& ecf, FieldReader& p) {
  char type = p.Text(1)[0];
  p.End();
  if (!TableTypeAvailable(ecf, type)) {
    Refuse(type >= 'M' && type <= 'R' ? ErrorCode::kNotOnThisLine : ErrorCode::kBadParameter);
  }
  return Reply::Plain(TableBody(ecf, type));
}

constexpr std::array kCommands{
    CommandEntry{13, Esc13}, CommandEntry{14, Esc14}, CommandEntry{15, Esc15},
    CommandEntry{16, Esc16}, CommandEntry{18, Esc18}, CommandEntry{23, Esc23},
    CommandEntry{27, Esc27}, CommandEntry{28, Esc28}, CommandEntry{29, Esc29},
};

}  // namespace

std::span<const CommandEntry> ReportCommands() {
  return kCommands;
}

}  // namespace velto::emu
