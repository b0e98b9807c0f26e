// Coupon and voucher commands: 01 to 12, 17 and 19.
#include <array>

#include "printer/commands.h"
#include "printer/errors.h"
#include "printer/text_format.h"

namespace velto::emu {

// The rate of the Pirel line: the digits left before the fixed pieces that
// follow it (four for rates below 100 %, five for 100 %).
std::int64_t PirelRate(FieldReader& p, std::size_t after) {
  if (p.Remaining() < after) Refuse(ErrorCode::kBadLength);
  std::size_t width = p.Remaining() - after;
  if (width != 4 && width != 5) Refuse(ErrorCode::kBadLength);
  std::int64_t rate = p.Digits(width);
  if (rate > 10000) Refuse(ErrorCode::kBadValue);
  return rate;
}

// ESC.02 and ESC.60: Kova text 10 or Pirel rate, value 12, item 3 (QX).
ItemAdjustment ReadItemAdjustment(Ecf& ecf, FieldReader& p) {
  ItemAdjustment r;
  std::size_t itemWidth = ecf.Qx() ? 3 : 0;
  if (ecf.Kova()) {
    r.text = p.Text(10);
  } else {
    r.rate = PirelRate(p, 12 + itemWidth);
  }
  r.value = p.Digits(12);
  if (ecf.Qx()) {
    std::int64_t item = p.SpacedDigits(3, 0);
    if (item > 0) r.item = item;
  }
  p.End();
  return r;
}

namespace {

// ESC.01: code 13, quantity 7, unit price 9, total 12, description 24, tax
// code 3, then the code length (2), the complementary description (40, or
// 209 on the QX line) or nothing.
Reply Esc01(Ecf& ecf, FieldReader& p) {
  SaleRequest r;
  r.code = p.Text(13);
  r.quantity = p.Digits(7);
  r.price = p.Digits(9);
  r.total = p.Digits(12);
  r.description = p.Text(24);
  r.tax = p.Text(3);
  std::string tail = p.Rest();
  if (tail.size() == 2 && AllDigits(tail)) {
    r.codeLength = std::stoll(tail);
  } else if (tail.size() == (ecf.Qx() ? 209u : 40u)) {
    r.complement = tail;
  } else if (!tail.empty()) {
    Refuse(ErrorCode::kBadLength);
  }
  return Reply::Plain(Digits(ecf.SellItem(r), 3));
}

Reply Esc02(Ecf& ecf, FieldReader& p) {
  ecf.AdjustItem(ReadItemAdjustment(ecf, p), false);
  return Reply::Plain();
}

// ESC.03: Kova text 10 or Pirel rate, value 12, print subtotal flag.
Reply Esc03(Ecf& ecf, FieldReader& p) {
  SubtotalAdjustment r;
  if (ecf.Kova()) {
    r.text = p.Text(10);
  } else {
    r.rate = PirelRate(p, 13);
  }
  r.value = p.Digits(12);
  r.printSubtotal = p.Flag();
  p.End();
  ecf.AdjustSubtotal(r, false);
  return Reply::Plain();
}

// ESC.04: nothing (the last item) or the item number in three digits.
Reply Esc04(Ecf& ecf, FieldReader& p) {
  std::optional<std::int64_t> item;
  if (!p.AtEnd()) item = p.Digits(3);
  p.End();
  ecf.CancelItem(item);
  return Reply::Plain();
}

Reply Esc05(Ecf& ecf, FieldReader& p) {
  p.End();
  ecf.CancelCoupon();
  return Reply::Plain();
}

// ESC.06: debit method 2, value 12, credit method 2, value 12.
Reply Esc06(Ecf& ecf, FieldReader& p) {
  std::int64_t from = p.Digits(2);
  std::int64_t fromValue = p.Digits(12);
  std::int64_t to = p.Digits(2);
  std::int64_t toValue = p.Digits(12);
  p.End();
  ecf.TransferPayment(from, fromValue, to, toValue);
  return Reply::Plain(Digits(ecf.state().lastDocCoo, 6));
}

// ESC.07: accumulator 2, value 12, description 40.
Reply Esc07(Ecf& ecf, FieldReader& p) {
  std::int64_t legend = p.Digits(2);
  std::int64_t value = p.Digits(12);
  std::string description = p.Text(40);
  p.End();
  ecf.AddNonFiscal(legend, value, description);
  return Reply::Plain(Digits(ecf.state().docCoo, 6));
}

// ESC.08: nothing (ends the report), "7" (cut, QX), or an attribute and a
// text of 40 (512 on the QX line).
Reply Esc08(Ecf& ecf, FieldReader& p) {
  if (p.AtEnd()) {
    ecf.EndTextDocument();
    return Reply::Plain();
  }
  char attribute = p.OneOf("012789");
  if (attribute == '7') {
    if (!ecf.Qx()) Refuse(ErrorCode::kNotOnThisLine);
    p.End();
    ecf.Cut(static_cast<int>(ecf.state().cutter));
    return Reply::Plain();
  }
  if (attribute == '8' && ecf.Kova()) Refuse(ErrorCode::kNotOnThisLine);
  std::string text = p.Text(ecf.Qx() ? 512 : 40);
  p.End();
  ecf.PrintText(attribute, text);
  return Reply::Plain();
}

// ESC.09: "|", attribute, "|", then entries ended by "|": an indicator
// number in two digits (and a space after the first entry) followed by
// its text, or a free text.
Reply Esc09(Ecf& ecf, FieldReader& p) {
  std::string list = p.Rest();
  if (list.size() < 3 || list[0] != '|' || list[2] != '|' || list[1] < '0' || list[1] > '2') {
    Refuse(ErrorCode::kBadParameter);
  }
  std::vector<std::pair<int, std::string>> entries;
  std::size_t pos = 3;
  while (pos < list.size()) {
    std::size_t bar = list.find('|', pos);
    std::string piece = list.substr(pos, bar == std::string::npos ? std::string::npos : bar - pos);
    pos = bar == std::string::npos ? list.size() : bar + 1;
    std::size_t start = piece.find_first_not_of(' ');
    if (start == std::string::npos) continue;
    piece = piece.substr(start);
    int number = 0;
    if (piece.size() >= 2 && AllDigits(piece.substr(0, 2))) {
      number = std::stoi(piece.substr(0, 2));
      piece = piece.substr(2);
      if (!piece.empty() && piece[0] == ' ') piece = piece.substr(1);
    }
    entries.push_back({number, piece});
  }
  ecf.PrintIndicators(list[1] - '0', entries);
  return Reply::Plain();
}

// ESC.10: payments of method 2 and value 12, each optionally followed by
// "{" and two text lines of 40.
Reply Esc10(Ecf& ecf, FieldReader& p) {
  std::vector<Payment> payments;
  while (!p.AtEnd()) {
    Payment payment;
    payment.method = p.Digits(2);
    payment.amount = p.Digits(12);
    if (!p.AtEnd() && p.Remaining() >= 81) {
      FieldReader peek = p;
      if (peek.Text(1) == "{") {
        p.Text(1);
        std::string first = TrimRight(p.Text(40));
        std::string second = TrimRight(p.Text(40));
        payment.text = second.empty() ? first : first + "\n" + second;
      }
    }
    payments.push_back(payment);
  }
  ecf.Pay(payments);
  std::int64_t net = ecf.DocumentNet();
  std::int64_t paid = ecf.DocumentPaid();
  return Reply::Plain(Digits(net > paid ? net - paid : 0, 12) +
                      Digits(paid > net ? paid - net : 0, 12));
}

// ESC.11: code 2, percentage 4, value 11, print subtotal flag.
Reply Esc11(Ecf& ecf, FieldReader& p) {
  SubtotalAdjustment r;
  r.text = std::to_string(p.Digits(2));
  r.rate = p.Digits(4);
  r.value = p.Digits(11);
  r.printSubtotal = p.Flag();
  p.End();
  ecf.AdjustSubtotal(r, true);
  return Reply::Plain();
}

// ESC.12: nothing, or the linked-voucher flag (Kova), the second-copy flag,
// eight message lines of an attribute and 40 characters, and on the QX line
// an optional "|n|" cutter option.
Reply Esc12(Ecf& ecf, FieldReader& p) {
  CloseRequest r;
  if (!p.AtEnd()) {
    if (ecf.Kova()) r.linkedVoucher = p.Flag();
    r.secondCopy = p.Flag();
    std::string rest = p.Rest();
    std::size_t n = rest.size();
    if (ecf.Qx() && n >= 3 && rest[n - 1] == '|' && rest[n - 3] == '|') {
      char option = rest[n - 2];
      if (option < '0' || option > '2') Refuse(ErrorCode::kBadParameter);
      r.cut = option - '0';
      rest.resize(n - 3);
    }
    if (rest.size() % 41 != 0 || rest.size() > 8 * 41) Refuse(ErrorCode::kBadLength);
    for (std::size_t i = 0; i < rest.size(); i += 41) r.messages.push_back(rest.substr(i, 41));
  }
  ecf.Close(r);
  return Reply::Plain(Digits(ecf.state().lastDocCoo, 6));
}

// ESC.17: the consumer's CPF or CNPJ in 20.
Reply Esc17(Ecf& ecf, FieldReader& p) {
  std::string consumer = p.Text(20);
  p.End();
  ecf.OpenCoupon(consumer);
  return Reply::Plain(Digits(ecf.state().coo, 6) + Digits(ecf.state().ccf, 6));
}

// ESC.19: "00" reprints the last linked voucher. Otherwise title (payment
// method) 2, COO 4, modality 2, consumer 20 and instalments 2, where a
// field the operator never filled is missing altogether; missing fields
// are taken from the end of the page's order (instalments, modality,
// title, COO), so the length tells which ones came.
Reply Esc19(Ecf& ecf, FieldReader& p) {
  if (p.Remaining() == 2) {
    if (p.Text(2) != "00") Refuse(ErrorCode::kBadParameter);
    ecf.ReprintLinked();
    return Reply::Plain();
  }
  if (p.Remaining() < 20 || p.Remaining() > 30 || p.Remaining() % 2 != 0) {
    Refuse(ErrorCode::kBadLength);
  }
  std::size_t extra = p.Remaining() - 20;
  bool title = extra == 2 || extra >= 6;
  bool coo = extra >= 4;
  bool modality = extra >= 8;
  bool instalments = extra == 10;
  LinkedRequest r;
  if (title) {
    std::int64_t method = p.SpacedDigits(2, 0);
    if (method > 0) r.method = method;
  }
  if (coo) {
    std::int64_t number = p.SpacedDigits(4, 0);
    if (number > 0) r.coo = number;
  }
  if (modality) r.modality = p.Text(2);
  r.consumer = p.Text(20);
  if (instalments) r.instalments = p.SpacedDigits(2, 1);
  p.End();
  ecf.OpenLinked(r);
  return Reply::Plain(Digits(ecf.state().docCoo, 6));
}

constexpr std::array kCommands{
    CommandEntry{1, Esc01},  CommandEntry{2, Esc02},  CommandEntry{3, Esc03},
    CommandEntry{4, Esc04},  CommandEntry{5, Esc05},  CommandEntry{6, Esc06},
    CommandEntry{7, Esc07},  CommandEntry{8, Esc08},  CommandEntry{9, Esc09},
    CommandEntry{10, Esc10}, CommandEntry{11, Esc11}, CommandEntry{12, Esc12},
    CommandEntry{17, Esc17}, CommandEntry{19, Esc19},
};

}  // namespace

std::span<const CommandEntry> CouponCommands() {
  return kCommands;
}

}  // namespace velto::emu
