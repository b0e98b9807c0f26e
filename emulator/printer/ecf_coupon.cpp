// The fiscal coupon: opening, items, discounts and surcharges, payment,
// closing and cancellation.
#include <algorithm>

#include "printer/ecf.h"
#include "printer/errors.h"
#include "printer/text_format.h"

namespace velto::emu {
namespace {

std::string Tag(char kind, std::int64_t item) {
  // Item 12's discount is posted under 'D' followed by Digits(12, 3); 'I', 'D' and 'A' tag an
  // item's sale, discount and surcharge.
  return kind + Digits(item, 3);
}

std::int64_t Percent(std::int64_t base, std::int64_t rate) {
  // The rate is in hundredths of a percent and the result is rounded half up: 1999 at 1000 (10%)
  // gives (1999000 + 5000) / 10000 = 200.
  return (base * rate + 5000) / 10000;
}

// The indicators of ESC.09, by number.
constexpr const char* kIndicators[] = {"",
                                       "OPERADOR:",
                                       "SECAO:",
                                       "DEPTO:",
                                       "LOJA:",
                                       "VENDEDOR:",
                                       "CLIENTE:",
                                       "GARCOM:",
                                       "MESA:",
                                       "APTO:",
                                       "BALCAO:",
                                       "OP-CAIXA:",
                                       "VIAGEM:",
                                       "DRIVE THRU",
                                       "DELIVERY",
                                       "SELF SERVICE",
                                       "ENTREGADOR",
                                       "COMANDA",
                                       "GRUPO:",
                                       "VENDEUSE",
                                       "REPRESENTANTE",
                                       "CORRETOR",
                                       "MAITRE",
                                       "FUNCIONARIO",
                                       "FUNC:",
                                       "COOPERADO",
                                       "ATENDENTE",
                                       "RECEPCAO",
                                       "ASSOCIADO",
                                       "DOC:",
                                       "VENCIMENTO:",
                                       "PARCELA:",
                                       "N.CARTAO:",
                                       "N.PARCELAS:",
                                       "N.BANCO:",
                                       "N.AGENCIA:",
                                       "N.CHEQUE:"};

}  // namespace

void Ecf::OpenCoupon(const std::string& consumer) {
  // The day checks and MarkMovement come before the CCF is advanced and the document opened, so
  // the day's first COO and CCF point at this coupon.
  RequireNoDocument();
  RequireSaleDay();
  MarkMovement();
  s_.ccf += 1;
  OpenDocument(DocKind::kCoupon, "CF", "CUPOM FISCAL");
  s_.consumer = Trim(consumer);
  // The consumer's document is printed only when one was sent, after the header and the counters
  // line.
  if (!s_.consumer.empty()) Print(Cp("CPF/CNPJ CONSUMIDOR: ") + s_.consumer);
  Print(Cp("ITEM CÓDIGO         DESCRIÇÃO"));
  Print(Cp("QTD.UN.VL.UNIT(R$) ST                 VL.ITEM(R$)"));
  Print(Rule());
}

std::int64_t Ecf::SellItem(const SaleRequest& r) {
  if (s_.docKind != DocKind::kCoupon) Refuse(ErrorCode::kNoCoupon);
  if (s_.phase != Phase::kSelling) Refuse(ErrorCode::kWrongSequence);
  // Item numbers are printed with three digits, so a coupon holds 999 items at most, counting
  // cancelled ones.
  if (s_.items.size() >= 999) Refuse(ErrorCode::kTableFull);
  // A description that starts with "~" marks a price given in thousandths.
  bool threeDecimals = !r.description.empty() && r.description[0] == '~';
  if (r.quantity <= 0 || r.price <= 0 || r.total <= 0) Refuse(ErrorCode::kBadValue);
  // The printer works the total out itself; the one sent must be the same,
  // cut or rounded to the cent.
  std::int64_t divisor = threeDecimals ? 10000 : 1000;
  std::int64_t product = r.quantity * r.price;
  std::int64_t cut = product / divisor;
  // With 1.500 units at 3.33 the product is 499500 over a divisor of 1000, so a total of either
  // 499 (cut) or 500 (rounded) is accepted.
  std::int64_t rounded = (product + divisor / 2) / divisor;
  if (r.total != cut && r.total != rounded) Refuse(ErrorCode::kItemTotalMismatch);
  // The tax field is resolved only after the values pass, and an unknown tax is refused before
  // anything is registered.
  std::string tax = Totalizer(r.tax);

  Item item;
  // Cancelled items stay in the list, so a new item's number is always its position plus one and
  // numbers are never reused.
  item.number = static_cast<std::int64_t>(s_.items.size()) + 1;
  item.code = Trim(r.code);
  // The code is cut only when the given length is shorter than the code.
  if (r.codeLength > 0 && r.codeLength < static_cast<std::int64_t>(item.code.size())) {
    item.code.resize(r.codeLength);
  }
  item.quantity = r.quantity;
  item.price = r.price;
  item.priceDecimals = threeDecimals ? 3 : 2;
  item.total = r.total;
  item.description = Trim(threeDecimals ? r.description.substr(1) : r.description);
  item.tax = tax;
  s_.items.push_back(item);

  Add("VB", item.total);
  if (IsIss(tax)) Add("VB-ISS", item.total);
  // The item's tax totalizer entry is tagged with the item, so CancelItem can find and remove it.
  Post(Tag('I', item.number), tax, item.total);
  // The grand total grows by the item's gross value.
  s_.gt += item.total;

  Print(Digits(item.number, 3) + " " + item.code + " " + item.description);
  Print(Columns("    " + Decimal(item.quantity, 3) + " UN x " +
                    Decimal(item.price, static_cast<int>(item.priceDecimals)) + "  " + tax,
                Money(item.total)));
  if (!Trim(r.complement).empty()) PrintWrapped(r.complement, '1');
  return item.number;
}

void Ecf::AdjustItem(const ItemAdjustment& r, bool surcharge) {
  if (s_.docKind != DocKind::kCoupon) Refuse(ErrorCode::kNoCoupon);
  if (s_.phase != Phase::kSelling) Refuse(ErrorCode::kWrongSequence);
  Item& item = FindItem(r.item);
  if (item.cancelled) Refuse(ErrorCode::kItemCancelled);
  // Each item takes at most one discount and one surcharge until that adjustment is cancelled.
  if ((surcharge ? item.surcharge : item.discount) > 0) Refuse(ErrorCode::kAlreadyApplied);
  // A rate takes precedence over a value; 10% of an item of 1999 gives 200.
  std::int64_t amount = r.rate > 0 ? Percent(item.total, r.rate) : r.value;
  if (amount <= 0) Refuse(ErrorCode::kBadValue);
  // A discount must leave the item's net above zero, so an item with a net of 1000 cannot take a
  // discount of 1000.
  if (!surcharge && amount >= item.Net()) Refuse(ErrorCode::kDiscountTooLarge);
  std::string tag = Tag(surcharge ? 'A' : 'D', item.number);
  bool iss = IsIss(item.tax);
  // Both postings share one tag: the tax totalizer moves by the signed amount, and the discount or
  // surcharge totalizer counts the positive amount once, so Unpost takes both back together.
  Post(tag, item.tax, surcharge ? amount : -amount);
  Post(tag, surcharge ? (iss ? "ACRE-ISS" : "ACRE") : (iss ? "DESC-ISS" : "DESC"), amount, 1);
  if (surcharge) {
    item.surcharge = amount;
    // The grand total grows with a surcharge, while a discount leaves it unchanged.
    s_.gt += amount;
  } else {
    item.discount = amount;
  }
  std::string what = r.rate > 0 ? Decimal(r.rate, 2) + "%" : Trim(r.text);
  Print(Columns(
      Cp(surcharge ? "acréscimo item " : "desconto item ") + Digits(item.number, 3) + " " + what,
      (surcharge ? "+" : "-") + Money(amount)));
}

void Ecf::CancelItemAdjustment(std::optional<std::int64_t> number, int option) {
  if (s_.docKind != DocKind::kCoupon) Refuse(ErrorCode::kNoCoupon);
  if (s_.phase != Phase::kSelling) Refuse(ErrorCode::kWrongSequence);
  Item& item = FindItem(number);
  if (item.cancelled) Refuse(ErrorCode::kItemCancelled);
  std::string discountTag = Tag('D', item.number);
  std::string surchargeTag = Tag('A', item.number);
  std::vector<std::string> tags;
  if (option == 0) {
    // The adjustment registered last.
    for (auto p = s_.postings.rbegin(); p != s_.postings.rend(); ++p) {
      if (p->tag == discountTag || p->tag == surchargeTag) {
        tags.push_back(p->tag);
        break;
      }
    }
  } else {
    // Option 1 cancels the surcharge, 2 the discount and 3 both; any other option cancels nothing
    // and is refused.
    if ((option == 1 || option == 3) && item.surcharge > 0) tags.push_back(surchargeTag);
    if ((option == 2 || option == 3) && item.discount > 0) tags.push_back(discountTag);
  }
  if (tags.empty()) Refuse(ErrorCode::kNoAdjustment);
  for (const auto& tag : tags) {
    bool surcharge = tag == surchargeTag;
    std::int64_t amount = surcharge ? item.surcharge : item.discount;
    // Unposting reverses both the tax totalizer and the discount or surcharge totalizer before the
    // item forgets the amount.
    Unpost(tag);
    (surcharge ? item.surcharge : item.discount) = 0;
    Print(Columns(
        Cp(surcharge ? "canc. acréscimo item " : "canc. desconto item ") + Digits(item.number, 3),
        (surcharge ? "-" : "+") + Money(amount)));
  }
}

void Ecf::CancelItem(std::optional<std::int64_t> number) {
  if (s_.docKind != DocKind::kCoupon) Refuse(ErrorCode::kNoCoupon);
  if (s_.phase != Phase::kSelling) Refuse(ErrorCode::kWrongSequence);
  Item& item = FindItem(number);
  if (item.cancelled) Refuse(ErrorCode::kItemCancelled);
  std::int64_t net = item.Net();
  // The item leaves its tax totalizer; its discounts and surcharges stay
  // registered, and the cancellation takes its net value.
  for (char kind : {'I', 'D', 'A'}) {
    std::string tag = Tag(kind, item.number);
    for (const auto& p : s_.postings) {
      // Each tax posting is reversed with a count of 0, so counts are unchanged, and only tax
      // postings are removed from the list.
      if (p.tag == tag && IsTaxTotalizer(p.code)) Add(p.code, -p.amount, 0);
    }
    std::erase_if(s_.postings,
                  [&](const Posting& p) { return p.tag == tag && IsTaxTotalizer(p.code); });
  }
  // The cancellation counts once and carries the item's net, booked as ISS when the item's tax is
  // ISS.
  Add(IsIss(item.tax) ? "CANC-I-ISS" : "CANC-I", net);
  item.cancelled = true;
  Print(Columns(Cp("cancelamento item ") + Digits(item.number, 3) + " " + item.description,
                "-" + Money(net)));
}

void Ecf::CancelCoupon() {
  auto reverse = [&](const std::vector<Posting>& postings) {
    for (const auto& p : postings) {
      // Only tax totalizers and payments (tag "P") are reversed; gross, discount and surcharge
      // totals keep their registrations.
      if (IsTaxTotalizer(p.code) || p.tag == "P") {
        Amount& a = s_.day[p.code];
        a.total -= p.amount;
        a.count -= p.count;
      }
    }
  };
  // This is IssShare over a given posting list, so it also works on the last coupon's saved
  // postings after it has closed.
  auto issShare = [](const std::vector<Posting>& postings, std::int64_t amount) {
    std::int64_t base = 0;
    std::int64_t iss = 0;
    for (const auto& p : postings) {
      if (!IsTaxTotalizer(p.code)) continue;
      base += p.amount;
      if (IsIss(p.code)) iss += p.amount;
    }
    return base > 0 ? amount * iss / base : 0;
  };
  auto book = [&](std::int64_t net, std::int64_t iss) {
    // A net of 1000 with 250 of ISS books 750 and 250; when all of it is ISS, the non-ISS entry is
    // skipped, and without ISS the net goes to CANC-C even when it is 0.
    if (net - iss > 0 || iss == 0) Add("CANC-C", net - iss);
    if (iss > 0) Add("CANC-C-ISS", iss);
    s_.cancelledCoupons += 1;
  };

  if (s_.docKind == DocKind::kCoupon) {
    std::int64_t net = DocumentNet();
    // The ISS share must be taken before the postings are reversed and cleared.
    std::int64_t iss = issShare(s_.postings, net);
    reverse(s_.postings);
    s_.postings.clear();
    book(net, iss);
    Print(Rule());
    Print(Center("CUPOM FISCAL CANCELADO"));
    Print(Columns("TOTAL CANCELADO R$", Money(net)));
    CloseDocument();
    // A cancelled coupon cannot be cancelled again.
    s_.lastCouponCancellable = false;
    return;
  }
  if (s_.docKind != DocKind::kNone) Refuse(ErrorCode::kDocumentOpen);
  // A closed coupon can be cancelled only while it is still the last document; any document issued
  // since then changes lastDocCoo and blocks the cancellation.
  if (!s_.lastCouponCancellable || s_.lastDocKind != DocKind::kCoupon ||
      s_.lastDocCoo != s_.lastCouponCoo) {
    Refuse(ErrorCode::kNothingToCancel);
  }
  std::int64_t net = s_.lastCouponNet;
  std::int64_t iss = issShare(s_.lastPostings, net);
  reverse(s_.lastPostings);
  book(net, iss);
  std::int64_t coupon = s_.lastCouponCoo;
  // The cancelled coupon's pending linked payments are dropped, so no linked voucher can later
  // refer to it.
  std::erase_if(s_.linkedPayments, [&](const LinkedPayment& p) { return p.coo == coupon; });
  // The GNF is advanced before opening, because the header prints it.
  s_.gnf += 1;
  OpenDocument(DocKind::kNonFiscal, "CC", Cp("COMPROVANTE NÃO-FISCAL"));
  Print(Center("CANCELAMENTO DE CUPOM FISCAL"));
  Print(Columns("COO DO CUPOM CANCELADO:", Digits(coupon, 6)));
  Print(Columns("VALOR CANCELADO R$", Money(net)));
  CloseDocument();
  s_.lastCouponCancellable = false;
  s_.lastPostings.clear();
}

void Ecf::AdjustSubtotal(const SubtotalAdjustment& r, bool surcharge) {
  if (s_.docKind != DocKind::kCoupon) Refuse(ErrorCode::kNoCoupon);
  // Subtotal adjustments are accepted until payment starts.
  if (s_.phase != Phase::kSelling && s_.phase != Phase::kSubtotal) {
    Refuse(ErrorCode::kWrongSequence);
  }
  if ((surcharge ? s_.subtotalSurcharge : s_.subtotalDiscount) > 0) {
    Refuse(ErrorCode::kAlreadyApplied);
  }
  // The base is the current net, which includes the other subtotal adjustment if one is already
  // applied.
  std::int64_t base = DocumentNet();
  if (base <= 0) Refuse(ErrorCode::kNoItems);
  std::int64_t amount = r.rate > 0 ? Percent(base, r.rate) : r.value;
  if (amount <= 0) Refuse(ErrorCode::kBadValue);
  // A discount must leave the coupon's net above zero.
  if (!surcharge && amount >= base) Refuse(ErrorCode::kDiscountTooLarge);
  // The ISS part is taken from the shares before ApportionSubtotal posts into the tax totalizers
  // and changes them.
  std::int64_t iss = IssShare(amount);
  std::string tag = surcharge ? "SA" : "SD";
  ApportionSubtotal(tag, amount, surcharge);
  if (surcharge) {
    // Code 52 is the surcharge for financing (IOF).
    if (Trim(r.text) == "52") {
      Post(tag, "ACRE-IOF", amount, 1);
    } else {
      // The surcharge is split between its non-ISS and ISS totalizers, skipping any part that is
      // zero.
      if (amount - iss > 0) Post(tag, "ACRE", amount - iss, 1);
      if (iss > 0) Post(tag, "ACRE-ISS", iss, 1);
    }
    s_.subtotalSurcharge = amount;
    s_.gt += amount;
  } else {
    if (amount - iss > 0) Post(tag, "DESC", amount - iss, 1);
    if (iss > 0) Post(tag, "DESC-ISS", iss, 1);
    s_.subtotalDiscount = amount;
  }
  // The subtotal phase stops SellItem and item adjustments, which require the selling phase.
  s_.phase = Phase::kSubtotal;
  if (r.printSubtotal) Print(Columns("SUBTOTAL R$", Money(base)));
  // A surcharge given as a value prints no text, because its text field carries the surcharge
  // code.
  std::string what = r.rate > 0 ? Decimal(r.rate, 2) + "%" : Trim(surcharge ? "" : r.text);
  Print(Columns(Cp(surcharge ? "ACRÉSCIMO " : "DESCONTO ") + what,
                (surcharge ? "+" : "-") + Money(amount)));
}

void Ecf::CancelSubtotalAdjustment(int option) {
  if (s_.docKind != DocKind::kCoupon) Refuse(ErrorCode::kNoCoupon);
  // Cancellation is allowed in the selling and subtotal phases only, before any payment.
  if (s_.phase == Phase::kPaying || s_.phase == Phase::kPaid) Refuse(ErrorCode::kWrongSequence);
  std::vector<std::string> tags;
  if (option == 0) {
    // As with items, option 0 cancels whichever subtotal adjustment was posted last.
    for (auto p = s_.postings.rbegin(); p != s_.postings.rend(); ++p) {
      if (p->tag == "SD" || p->tag == "SA") {
        tags.push_back(p->tag);
        break;
      }
    }
  } else {
    if ((option == 1 || option == 3) && s_.subtotalSurcharge > 0) tags.push_back("SA");
    if ((option == 2 || option == 3) && s_.subtotalDiscount > 0) tags.push_back("SD");
  }
  if (tags.empty()) Refuse(ErrorCode::kNoAdjustment);
  for (const auto& tag : tags) {
    bool surcharge = tag == "SA";
    std::int64_t amount = surcharge ? s_.subtotalSurcharge : s_.subtotalDiscount;
    Unpost(tag);
    (surcharge ? s_.subtotalSurcharge : s_.subtotalDiscount) = 0;
    Print(Columns(Cp(surcharge ? "CANCELAMENTO DE ACRÉSCIMO" : "CANCELAMENTO DE DESCONTO"),
                  (surcharge ? "-" : "+") + Money(amount)));
  }
  // With no subtotal adjustment left, the coupon goes back to the selling phase and takes items
  // again.
  if (s_.subtotalDiscount == 0 && s_.subtotalSurcharge == 0) s_.phase = Phase::kSelling;
}

void Ecf::Pay(const std::vector<Payment>& payments) {
  // Non-fiscal vouchers are paid the same way as coupons.
  if (s_.docKind != DocKind::kCoupon && s_.docKind != DocKind::kNonFiscal) {
    Refuse(ErrorCode::kNoCoupon);
  }
  if (s_.phase == Phase::kPaid) Refuse(ErrorCode::kWrongSequence);
  std::int64_t net = DocumentNet();
  if (net <= 0) Refuse(ErrorCode::kNoItems);
  if (payments.empty()) Refuse(ErrorCode::kBadParameter);
  // Every method and amount is checked before anything is printed or registered.
  for (const auto& p : payments) {
    Method(p.method);
    if (p.amount <= 0) Refuse(ErrorCode::kBadValue);
  }
  // The "TOTAL" line is printed only by the first payment command of the document.
  if (s_.phase != Phase::kPaying) {
    Print(Rule());
    Print(Columns("TOTAL R$", Money(net)));
  }
  for (const auto& p : payments) {
    // A payment is refused once the amounts already registered cover the net.
    if (DocumentPaid() >= net) Refuse(ErrorCode::kWrongSequence);
    s_.payments.push_back(p);
    // Payments are posted under tag "P" to "PAG" plus the method number, so CancelCoupon can
    // reverse them.
    Post("P", "PAG" + Digits(p.method, 2), p.amount, 1);
    Print(Columns(Trim(Method(p.method).legend), Money(p.amount)));
    if (!Trim(p.text).empty()) PrintWrapped(p.text, '1');
  }
  std::int64_t paid = DocumentPaid();
  // With a net of 1000, paying 600 leaves the phase at paying; a further 500 brings the total to
  // 1100, marks it paid and posts 100 as change.
  if (paid >= net) {
    s_.phase = Phase::kPaid;
    if (paid > net) {
      Post("P", "TROCO", paid - net, 1);
      Print(Columns("TROCO R$", Money(paid - net)));
    }
  } else {
    s_.phase = Phase::kPaying;
  }
}

void Ecf::Close(const CloseRequest& r) {
  DocKind kind = s_.docKind;
  // Readings, and the state with no document open, cannot be closed here.
  if (kind == DocKind::kNone || kind == DocKind::kReading) Refuse(ErrorCode::kNoCoupon);
  bool sale = kind == DocKind::kCoupon || kind == DocKind::kNonFiscal;
  // Coupons and non-fiscal vouchers close only when fully paid, while text documents close at any
  // time.
  if (sale && s_.phase != Phase::kPaid) Refuse(ErrorCode::kNotPaid);
  std::optional<std::int64_t> linkedMethod;
  if (r.linkedVoucher) {
    if (kind != DocKind::kCoupon) Refuse(ErrorCode::kNoLinkedPayment);
    // The first payment made with a linked method decides the linked voucher that follows.
    for (const auto& p : s_.payments) {
      if (Method(p.method).linked) {
        linkedMethod = p.method;
        break;
      }
    }
    if (!linkedMethod) Refuse(ErrorCode::kNoLinkedPayment);
  }
  if (!r.messages.empty()) Print(Rule());
  for (const auto& message : r.messages) {
    // The first character of each message is its attribute; attribute '0' keeps the text's leading
    // spaces.
    std::string text = TrimRight(message.substr(1));
    if (Trim(text).empty()) continue;
    PrintWrapped(message[0] == '0' ? text : Trim(text), message[0]);
  }
  std::int64_t coo = s_.docCoo;
  if (kind == DocKind::kCoupon) {
    // The coupon's COO, net and postings are saved so it can still be cancelled after it has
    // closed.
    s_.lastCouponCoo = coo;
    s_.lastCouponNet = DocumentNet();
    s_.lastPostings = s_.postings;
    s_.lastCouponCancellable = true;
    for (const auto& p : s_.payments) {
      if (!Method(p.method).linked) continue;
      // Each payment made with a linked method is kept as pending for a later linked voucher.
      s_.linkedPayments.push_back({coo, p.method, s_.lastCouponNet, p.amount, false});
    }
    while (s_.linkedPayments.size() > 12) s_.linkedPayments.erase(s_.linkedPayments.begin());
  }
  if (kind == DocKind::kLinked) {
    s_.lastLinkedCoo = coo;
  }
  // The document is closed before the second copy and the linked voucher, since the copy reads the
  // stored lines and the voucher opens a new document.
  CloseDocument();
  if (r.cut) Cut(*r.cut);
  if (kind == DocKind::kCoupon && (r.secondCopy || s_.secondCoupon)) {
    // The second copy is printed when the request asks for it or when the state has it turned on.
    ReprintDocument(coo, "SEGUNDA VIA");
  }
  if (linkedMethod) {
    LinkedRequest linked;
    // The voucher refers to the coupon just closed and to its first linked payment method.
    linked.method = linkedMethod;
    linked.coo = coo;
    OpenLinked(linked);
  }
}

void Ecf::PrintIndicators(int attribute, const std::vector<std::pair<int, std::string>>& entries) {
  if (s_.docKind != DocKind::kCoupon && s_.docKind != DocKind::kNonFiscal) {
    Refuse(ErrorCode::kNoCoupon);
  }
  if (entries.empty()) Refuse(ErrorCode::kBadParameter);
  for (const auto& [number, text] : entries) {
    // Indicator numbers above 36 are refused before anything is printed; a number of 0 or below
    // prints the text without a label.
    if (number > 36) Refuse(ErrorCode::kBadParameter);
  }
  // The attribute digit becomes the character PrintWrapped expects, with '2' giving expanded text.
  char attr = static_cast<char>('0' + attribute);
  for (const auto& [number, text] : entries) {
    std::string label = number > 0 ? kIndicators[number] : "";
    std::string line = label.empty() ? Trim(text) : label + " " + Trim(text);
    if (!Trim(line).empty()) PrintWrapped(line, attr);
  }
}

}  // namespace velto::emu
