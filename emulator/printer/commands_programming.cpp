// Programming and control: 30 to 36, 38 to 41, 47 and 50.
#include <algorithm>
#include <array>

#include "printer/commands.h"
#include "printer/errors.h"
#include "printer/text_format.h"

namespace velto::emu {
namespace {

// Splits a list into entries of a fixed width; the last may be shorter
// when the list was edited by hand and lost its trailing blanks.
std::vector<std::string> Entries(const std::string& list, std::size_t width) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); i += width) out.push_back(list.substr(i, width));
  return out;
}

// ESC.30: cents, ECF number 3, print currency, print quantity x price,
// currency 5, item interval 4; then Kova: IOF and ISS flags; Pirel: the
// CNPJ, I.E., I.M. and CPF legends of 10, IOF and ISS flags, store 4.
Reply Esc30(Ecf& ecf, FieldReader& p) {
  State next = ecf.state();
  next.cents = p.Flag();
  next.ecfNumber = p.Digits(3);
  next.printCurrency = p.Flag();
  next.printQuantityPrice = p.Flag();
  next.currency = Trim(p.Text(5));
  next.itemInterval = p.Digits(4);
  if (!ecf.Kova()) {
    next.cnpjLegend = Trim(p.Text(10));
    next.ieLegend = Trim(p.Text(10));
    next.imLegend = Trim(p.Text(10));
    next.cpfLegend = Trim(p.Text(10));
  }
  next.iofSurcharge = p.Flag();
  next.issDiscount = p.Flag();
  if (!ecf.Kova()) next.storeNumber = p.SpacedDigits(4, 0);
  p.End();
  if (next.ecfNumber == 0) Refuse(ErrorCode::kBadValue);
  ecf.RequireNoDocument();
  ecf.state() = next;
  return Reply::Plain();
}

// ESC.31: "S" (journal), lines between coupons 1, second coupon flag, five
// header lines of an attribute and 40 characters (the last may run to 48).
Reply Esc31(Ecf& ecf, FieldReader& p) {
  p.OneOf("S");
  std::int64_t lines = p.Digits(1);
  bool second = p.Flag();
  std::vector<HeaderLine> header;
  for (int i = 0; i < 4; ++i) {
    std::string attribute = p.Text(1);
    header.push_back({attribute, TrimRight(p.Text(40))});
  }
  std::string attribute = p.Text(1);
  if (p.Remaining() < 40 || p.Remaining() > 48) Refuse(ErrorCode::kBadLength);
  header.push_back({attribute, TrimRight(p.Rest())});
  for (const auto& h : header) {
    if (h.attribute.find_first_not_of("012 ") != std::string::npos) {
      Refuse(ErrorCode::kBadParameter);
    }
  }
  ecf.RequireNoDocument();
  State& s = ecf.state();
  s.linesBetweenCoupons = lines;
  s.secondCoupon = second;
  s.header = header;
  return Reply::Plain();
}

// ESC.32: titles of management reports, 15 characters each.
Reply Esc32(Ecf& ecf, FieldReader& p) {
  std::vector<Title> titles;
  for (const auto& entry : Entries(p.Rest(), 15)) {
    if (!Trim(entry).empty()) titles.push_back({Trim(entry)});
  }
  if (titles.empty()) Refuse(ErrorCode::kBadParameter);
  if (titles.size() > 20) Refuse(ErrorCode::kTableFull);
  ecf.RequireNoDocument();
  ecf.state().reportTitles = titles;
  return Reply::Plain();
}

// ESC.33: tax rates, each a code of 3 ("T01" ICMS, "S01" ISS) and a rate of
// 4 in hundredths of a percent.
Reply Esc33(Ecf& ecf, FieldReader& p) {
  std::string list = p.Rest();
  if (list.empty() || list.size() % 7 != 0) Refuse(ErrorCode::kBadLength);
  std::vector<TaxRate> rates;
  for (const auto& entry : Entries(list, 7)) {
    std::string code = Trim(entry.substr(0, 3));
    std::string digits = entry.substr(3, 4);
    if (code.size() < 2 || (code[0] != 'T' && code[0] != 'S') || !AllDigits(code.substr(1)) ||
        !AllDigits(digits)) {
      Refuse(ErrorCode::kBadParameter);
    }
    code = std::string(1, code[0]) + Digits(std::stoll(code.substr(1)), 2);
    rates.push_back({code, std::stoll(digits)});
  }
  if (rates.size() > 16) Refuse(ErrorCode::kTableFull);
  ecf.RequireNoMovement();
  ecf.state().rates = rates;
  return Reply::Plain();
}

// ESC.34: CNPJ 22, I.E. 21, I.M. 16, then on the QX line currency 4 and
// the technician's password 40, on other lines the password 30. The
// password is checked by no one here and is neither kept nor printed.
Reply Esc34(Ecf& ecf, FieldReader& p) {
  std::string cnpj = p.Text(22);
  std::string ie = p.Text(21);
  std::string im = p.Text(16);
  std::optional<std::string> currency;
  if (ecf.Qx()) currency = p.Text(4);
  p.Text(ecf.Qx() ? 40 : 30);
  p.End();
  ecf.ChangeRegistration(cnpj, ie, im, currency);
  return Reply::Plain(Digits(ecf.state().userNumber, 2));
}

// ESC.35: hhmmss then ddmmyy.
Reply Esc35(Ecf& ecf, FieldReader& p) {
  int hour = static_cast<int>(p.Digits(2));
  int minute = static_cast<int>(p.Digits(2));
  int second = static_cast<int>(p.Digits(2));
  auto time = MakeTimeOfDay(hour, minute, second);
  if (!time) Refuse(ErrorCode::kBadDateTime);
  std::int64_t date = ReadDate(p);
  p.End();
  ecf.SetClock(date + *time);
  return Reply::Plain(DdMmYy(ecf.Now()) + HhMmSs(ecf.Now()));
}

// ESC.36: "S" enters daylight-saving time, "N" leaves it.
Reply Esc36(Ecf& ecf, FieldReader& p) {
  bool on = p.Flag();
  p.End();
  ecf.SetDaylightSaving(on);
  return Reply::Plain(DdMmYy(ecf.Now()) + HhMmSs(ecf.Now()));
}

// A non-fiscal legend of 15: its operation sign ("+", "-" or "&") leads
// it; a legend without one is an addition.
Legend ToLegend(const std::string& entry) {
  std::string text = Trim(entry);
  if (!text.empty() && std::string_view("+-&").find(text[0]) != std::string_view::npos) {
    return {text.substr(0, 1), Trim(text.substr(1))};
  }
  return {"+", text};
}

// ESC.38: "S" to replace the table or "N" to add to it, then legends of 15
// (a final blank filler is ignored).
Reply Esc38(Ecf& ecf, FieldReader& p) {
  bool replace = p.Flag();
  std::vector<Legend> added;
  for (const auto& entry : Entries(TrimRight(p.Rest()), 15)) {
    if (!Trim(entry).empty()) added.push_back(ToLegend(entry));
  }
  State& s = ecf.state();
  if (replace) {
    ecf.RequireNoMovement();
    s.legends.clear();
  } else {
    ecf.RequireNoDocument();
  }
  s.legends.insert(s.legends.end(), added.begin(), added.end());
  if (s.legends.size() > 50) Refuse(ErrorCode::kTableFull);
  return Reply::Plain(Digits(static_cast<std::int64_t>(s.legends.size()), 2));
}

// ESC.39: payment methods, each the linked-voucher flag and a legend of 15.
Reply Esc39(Ecf& ecf, FieldReader& p) {
  std::string list = p.Rest();
  if (list.empty() || list.size() % 16 != 0) Refuse(ErrorCode::kBadLength);
  std::vector<PaymentMethod> methods;
  for (const auto& entry : Entries(list, 16)) {
    FieldReader e(entry);
    bool linked = e.Flag();
    methods.push_back({Trim(e.Rest()), linked});
  }
  if (methods.size() > 10) Refuse(ErrorCode::kTableFull);
  if (Trim(methods[0].legend).empty()) Refuse(ErrorCode::kBadParameter);
  ecf.RequireNoMovement();
  ecf.state().methods = methods;
  return Reply::Plain();
}

// ESC.40: the logo block number 3 and its data in hexadecimal (none to
// erase the block).
Reply Esc40(Ecf& ecf, FieldReader& p) {
  std::int64_t extension = p.Digits(3);
  std::string data = p.Rest();
  if (data.size() % 2 != 0 || data.size() > 400 ||
      data.find_first_not_of("0123456789ABCDEFabcdef") != std::string::npos) {
    Refuse(ErrorCode::kBadParameter);
  }
  ecf.RequireNoDocument();
  auto& logo = ecf.state().logo;
  std::erase_if(logo, [&](const LogoBlock& b) { return b.extension == extension; });
  if (!data.empty()) logo.push_back({extension, data});
  std::sort(logo.begin(), logo.end(),
            [](const LogoBlock& a, const LogoBlock& b) { return a.extension < b.extension; });
  return Reply::Plain();
}

// ESC.41: "S" confirms, "N" interrupts the reading in progress (the
// command loop drops a reading at any command but ".++").
Reply Esc41(Ecf&, FieldReader& p) {
  p.Flag();
  p.End();
  return Reply::Plain();
}

// ESC.47: operations on the non-fiscal legends, each a sign ("+" add, "="
// rename, "-" remove), a title, a key legend and a new legend of 15.
Reply Esc47(Ecf& ecf, FieldReader& p) {
  std::string list = p.Rest();
  if (list.empty() || list.size() % 46 != 0) Refuse(ErrorCode::kBadLength);
  ecf.RequireNoDocument();
  State& s = ecf.state();
  for (const auto& entry : Entries(list, 46)) {
    char op = entry[0];
    std::string title = Trim(entry.substr(1, 15));
    std::string key = Trim(entry.substr(16, 15));
    std::string fresh = Trim(entry.substr(31, 15));
    auto found = std::find_if(s.legends.begin(), s.legends.end(), [&](const Legend& l) {
      return l.text == key || l.sign + l.text == key;
    });
    switch (op) {
      case '+': {
        std::string text = !title.empty() ? title : fresh;
        if (text.empty()) Refuse(ErrorCode::kBadParameter);
        s.legends.push_back(ToLegend(text));
        break;
      }
      case '=':
        if (found == s.legends.end()) Refuse(ErrorCode::kUnknownLegend);
        if (fresh.empty()) Refuse(ErrorCode::kBadParameter);
        *found = ToLegend(fresh);
        break;
      case '-':
        if (found == s.legends.end()) Refuse(ErrorCode::kUnknownLegend);
        ecf.RequireNoMovement();
        s.legends.erase(found);
        break;
      default:
        Refuse(ErrorCode::kBadParameter);
    }
  }
  if (s.legends.size() > 50) Refuse(ErrorCode::kTableFull);
  return Reply::Plain(Digits(static_cast<std::int64_t>(s.legends.size()), 2));
}

// ESC.50: five flags.
Reply Esc50(Ecf& ecf, FieldReader& p) {
  State& s = ecf.state();
  bool paper = p.Flag();
  bool abbreviate = p.Flag();
  bool bidirectional = p.Flag();
  bool change = p.Flag();
  bool endPaper = p.Flag();
  p.End();
  s.immediatePaper = paper;
  s.abbreviateMessages = abbreviate;
  s.bidirectionalCheque = bidirectional;
  s.immediateChange = change;
  s.endPaper = endPaper;
  return Reply::Plain();
}

constexpr std::array kCommands{
    CommandEntry{30, Esc30}, CommandEntry{31, Esc31}, CommandEntry{32, Esc32},
    CommandEntry{33, Esc33}, CommandEntry{34, Esc34}, CommandEntry{35, Esc35},
    CommandEntry{36, Esc36}, CommandEntry{38, Esc38}, CommandEntry{39, Esc39},
    CommandEntry{40, Esc40}, CommandEntry{41, Esc41}, CommandEntry{47, Esc47},
    CommandEntry{50, Esc50},
};

}  // namespace

std::span<const CommandEntry> ProgrammingCommands() {
  return kCommands;
}

}  // namespace velto::emu
