// Authentication, drawer and cheque commands: 20 to 22, 24 to 26, 42 to 46,
// 48, 49 and 51.
#include <algorithm>
#include <array>

#include "printer/commands.h"
#include "printer/errors.h"
#include "printer/text_format.h"

namespace velto::emu {
namespace {

// ESC.20: attribute, logo flag, code 15, an optional header character and
// the net-value flag.
Reply Esc20(Ecf& ecf, FieldReader& p) {
  char attribute = p.OneOf("012");
  bool logo = p.Flag();
  std::string code = p.Text(15);
  std::string header;
  if (p.Remaining() == 2) header = p.Text(1);
  bool net = p.Flag();
  p.End();
  ecf.Authenticate(attribute, logo, code, header, net);
  return Reply::Plain();
}

Reply OpenDrawer(Ecf& ecf, FieldReader& p) {
  p.End();
  ecf.OpenDrawer();
  return Reply::Plain();
}

// The drawer's state: "S" open, "N" closed.
Reply DrawerStatus(Ecf& ecf, FieldReader& p) {
  p.End();
  return Reply::Plain(ecf.DrawerOpen() ? "S" : "N");
}

// The cheque of ESC.24 and ESC.51 from the bank on: bank 3, value 12,
// place of the additional text ("S" back before, "N" back after, " "
// front), two texts of 60, year digits 1, day 2, month 2, year 4.
ChequeRequest ReadCheque(FieldReader& p) {
  ChequeRequest r;
  r.bank = p.Text(3);
  if (!AllDigits(r.bank)) Refuse(ErrorCode::kBadParameter);
  r.value = p.Digits(12);
  r.place = p.OneOf("SN ");
  r.text1 = p.Text(60);
  r.text2 = p.Text(60);
  r.yearDigits = static_cast<int>(p.Digits(1));
  int day = static_cast<int>(p.Digits(2));
  int month = static_cast<int>(p.Digits(2));
  int year = static_cast<int>(p.Digits(4));
  auto date = MakeDate(day, month, year);
  if (!date || year < 1900) Refuse(ErrorCode::kBadDateTime);
  r.date = *date;
  p.End();
  return r;
}

Reply Esc24(Ecf& ecf, FieldReader& p) {
  ecf.PrintCheque(ReadCheque(p));
  return Reply::Plain();
}

Reply Esc25(Ecf& ecf, FieldReader& p) {
  p.End();
  ecf.CloseLooseSheet();
  return Reply::Plain();
}

Reply Esc26(Ecf& ecf, FieldReader& p) {
  p.End();
  ecf.RepeatAuthentication();
  return Reply::Plain();
}

// ESC.44: payee 80, city 30, currency names 20 and 20.
Reply Esc44(Ecf& ecf, FieldReader& p) {
  std::string payee = Trim(p.Text(80));
  std::string city = Trim(p.Text(30));
  std::string singular = Trim(p.Text(20));
  std::string plural = Trim(p.Text(20));
  p.End();
  State& s = ecf.state();
  s.payee = payee;
  s.city = city;
  s.currencySingular = singular;
  s.currencyPlural = plural;
  return Reply::Plain();
}

// ESC.45: bank 3; for the value, the two lines in words, the payee and the
// city: line feeds 1, half line feed flag, column 2; then the columns of
// day, month and year, 2 each.
Reply Esc45(Ecf& ecf, FieldReader& p) {
  std::string bank = p.Text(3);
  if (!AllDigits(bank)) Refuse(ErrorCode::kBadParameter);
  std::string layout;
  for (int i = 0; i < 5; ++i) {
    layout += std::to_string(p.Digits(1));
    layout += p.Flag() ? "S" : "N";
    layout += Digits(p.Digits(2), 2);
  }
  for (int i = 0; i < 3; ++i) layout += Digits(p.Digits(2), 2);
  p.End();
  auto& table = ecf.state().chequeLayouts;
  auto found = std::find_if(table.begin(), table.end(),
                            [&](const ChequeLayout& l) { return l.bank == bank; });
  if (found != table.end()) {
    found->layout = layout;
  } else {
    if (table.size() >= 60) Refuse(ErrorCode::kTableFull);
    table.push_back({bank, layout});
  }
  return Reply::Plain();
}

// ESC.46: "S" and a bank gives that bank's layout; "N" (the bank may be
// left out) the list of banks.
Reply Esc46(Ecf& ecf, FieldReader& p) {
  bool byBank = p.Flag();
  std::string bank = byBank || !p.AtEnd() ? p.Text(3) : "";
  p.End();
  const auto& table = ecf.state().chequeLayouts;
  if (!byBank) {
    std::string banks;
    for (std::size_t i = 0; i < table.size() && i < 60; ++i) banks += table[i].bank;
    return Reply::Plain(banks);
  }
  auto found = std::find_if(table.begin(), table.end(),
                            [&](const ChequeLayout& l) { return l.bank == bank; });
  if (found == table.end()) Refuse(ErrorCode::kNoChequeLayout);
  return Reply::Plain(found->bank + found->layout);
}

// ESC.48: "S" erases the cheque table, "N" keeps it, "P" loads the
// factory's.
Reply Esc48(Ecf& ecf, FieldReader& p) {
  char choice = p.OneOf("SNP");
  p.End();
  if (choice == 'S') ecf.state().chequeLayouts.clear();
  if (choice == 'P') ecf.state().chequeLayouts = DefaultChequeLayouts();
  return Reply::Plain();
}

// ESC.49: "0" the buffer, "1" a reading keeping the cheque, "2" a reading
// that ejects it, "3" cleaning of the sensor.
Reply Esc49(Ecf& ecf, FieldReader& p) {
  char type = p.OneOf("0123");
  p.End();
  if (type == '3') return Reply::Plain();
  if (type == '2') ecf.state().looseSheet = false;
  return Reply::Plain(ecf.Cmc7());
}

// ESC.51: read-CMC7 flag, then the cheque as ESC.24 with the date in 8.
Reply Esc51(Ecf& ecf, FieldReader& p) {
  if (ecf.Kova()) Refuse(ErrorCode::kNotOnThisLine);
  bool read = p.Flag();
  ChequeRequest r = ReadCheque(p);
  std::string cmc7 = read ? ecf.Cmc7() : "";
  ecf.PrintCheque(r);
  return Reply::Plain(cmc7);
}

constexpr std::array kCommands{
    CommandEntry{20, Esc20},      CommandEntry{21, OpenDrawer},   CommandEntry{22, DrawerStatus},
    CommandEntry{24, Esc24},      CommandEntry{25, Esc25},        CommandEntry{26, Esc26},
    CommandEntry{42, OpenDrawer}, CommandEntry{43, DrawerStatus}, CommandEntry{44, Esc44},
    CommandEntry{45, Esc45},      CommandEntry{46, Esc46},        CommandEntry{48, Esc48},
    CommandEntry{49, Esc49},      CommandEntry{51, Esc51},
};

}  // namespace

std::span<const CommandEntry> PeripheralCommands() {
  return kCommands;
}

}  // namespace velto::emu
