// Non-fiscal documents: vouchers of the non-fiscal totalizers, the
// transfer between payment methods, management reports and vouchers linked
// to a coupon's payment.
#include "printer/ecf.h"
#include "printer/errors.h"
#include "printer/text_format.h"

namespace velto::emu {

// Adds one line to a non-fiscal voucher. With no document open, the first call opens the voucher,
// and later calls append lines to that same voucher.
void Ecf::AddNonFiscal(std::int64_t legend, std::int64_t value, const std::string& description) {
  // The legend number is 1-based, and a slot whose text trims to nothing is treated as not
  // programmed.
  if (legend < 1 || legend > static_cast<std::int64_t>(s_.legends.size()) ||
      Trim(s_.legends[legend - 1].text).empty()) {
    Refuse(ErrorCode::kUnknownLegend);
  }
  if (value <= 0) Refuse(ErrorCode::kBadValue);
  // Only the first line of a voucher checks the sale day, marks movement and counts a GNF. Once
  // the voucher is open, these steps are skipped.
  if (s_.docKind == DocKind::kNone) {
    RequireSaleDay();
    MarkMovement();
    s_.gnf += 1;
    OpenDocument(DocKind::kNonFiscal, "CN", Cp("COMPROVANTE NÃO-FISCAL"));
  } else if (s_.docKind != DocKind::kNonFiscal) {
    Refuse(ErrorCode::kDocumentOpen);
  }
  if (s_.phase != Phase::kSelling) Refuse(ErrorCode::kWrongSequence);
  // Item numbers are printed with three digits, so 999 is the last number that fits.
  if (s_.items.size() >= 999) Refuse(ErrorCode::kTableFull);
  const Legend& l = s_.legends[legend - 1];
  Item item;
  item.number = static_cast<std::int64_t>(s_.items.size()) + 1;
  item.code = Digits(legend, 2);
  item.quantity = 1000;
  item.price = value;
  item.total = value;
  item.description = Trim(description);
  item.tax = "NF";
  s_.items.push_back(item);
  // Each legend has its own totalizer code. For example, legend 3 posts to "NF03", the same code
  // TotalsLines rebuilds to list it.
  Add("NF" + Digits(legend, 2), value);
  // For example, item 1 on legend 3 prints "001 03 " followed by the legend's sign and text, with
  // the value in the right column.
  Print(Columns(Digits(item.number, 3) + " " + Digits(legend, 2) + " " + l.sign + Trim(l.text),
                Money(value)));
  if (!item.description.empty()) Print("    " + item.description);
}

// Moves an amount from one payment method to another as a complete document, opened and closed
// within this call.
void Ecf::TransferPayment(std::int64_t from, std::int64_t fromValue, std::int64_t to,
                          std::int64_t toValue) {
  RequireNoDocument();
  RequireSaleDay();
  const PaymentMethod& debit = Method(from);
  const PaymentMethod& credit = Method(to);
  // Both values must be equal and positive, and the two methods must differ.
  if (fromValue <= 0 || fromValue != toValue || from == to) Refuse(ErrorCode::kBadValue);
  std::string debitCode = "PAG" + Digits(from, 2);
  auto found = s_.day.find(debitCode);
  // The source method must already hold at least the amount for the day. For example, PAG01 at
  // 5000 allows transfers of up to 5000.
  if (found == s_.day.end() || found->second.total < fromValue) Refuse(ErrorCode::kBadValue);
  MarkMovement();
  s_.gnf += 1;
  OpenDocument(DocKind::kNonFiscal, "EP", "ESTORNO DE MEIO DE PAGAMENTO");
  // The debit is posted as a negative amount and the credit as the same positive amount, so the
  // day's payment totals keep their sum. TRANSF records the transfer itself.
  Add(debitCode, -fromValue, 0);
  Add("PAG" + Digits(to, 2), toValue, 0);
  Add("TRANSF", fromValue);
  Print(Columns("DE:   " + Digits(from, 2) + " " + Trim(debit.legend), "-" + Money(fromValue)));
  Print(Columns("PARA: " + Digits(to, 2) + " " + Trim(credit.legend), "+" + Money(toValue)));
  CloseDocument();
}

void Ecf::PrintText(char attribute, const std::string& text) {
  // Attribute '9' only feeds paper and needs no open document.
  if (attribute == '9') {
    // Line feed: the count may stand at the head of the text.
    std::string head = Trim(text).substr(0, 2);
    // The count comes from the first two characters after trimming. For example, "12" gives 12,
    // which the loop then caps at 10; no leading digits gives one line.
    int lines = !head.empty() && AllDigits(head) ? std::stoi(head) : 1;
    for (int i = 0; i < std::min(lines, 10); ++i) PrintPaperOnly("");
    return;
  }
  if (attribute == '8') {
    // Cancels the linked voucher being printed.
    if (s_.docKind != DocKind::kLinked) Refuse(ErrorCode::kNoTextDocument);
    if (!Trim(text).empty()) PrintWrapped(text, '1');
    Print(Center("COMPROVANTE CANCELADO"));
    // The cancelled voucher's amount goes to CCD-CANC.
    Add("CCD-CANC", s_.linkedAmount);
    // Clearing issued on the first matching payment lets OpenLinked offer that payment again.
    for (auto& p : s_.linkedPayments) {
      if (p.coo == s_.linkedCoo && p.method == s_.linkedMethod && p.issued) {
        p.issued = false;
        break;
      }
    }
    CloseDocument();
    return;
  }
  if (!TextDocumentOpen()) Refuse(ErrorCode::kNoTextDocument);
  PrintWrapped(text, attribute);
}

void Ecf::EndTextDocument() {
  if (!TextDocumentOpen()) Refuse(ErrorCode::kNoTextDocument);
  // Only a voucher finished here becomes the one that ReprintLinked and OpenLinkedReversal act on.
  if (s_.docKind == DocKind::kLinked) s_.lastLinkedCoo = s_.docCoo;
  CloseDocument();
}

// Opens a linked voucher for the first payment not yet issued that passes the optional method and
// COO filters, then prints its header and leaves the voucher open for text.
void Ecf::OpenLinked(const LinkedRequest& r) {
  RequireNoDocument();
  LinkedPayment* entry = nullptr;
  for (auto& p : s_.linkedPayments) {
    if (p.issued) continue;
    if (r.method && p.method != *r.method) continue;
    // Only the last four digits of the COO are compared, so a request for 2345 matches coupon
    // 12345.
    if (r.coo && p.coo % 10000 != *r.coo % 10000) continue;
    entry = &p;
    break;
  }
  if (!entry) Refuse(ErrorCode::kNoLinkedPayment);
  // The payment is flagged before the document opens, so no later call picks it again.
  entry->issued = true;
  s_.gnf += 1;
  s_.cdc += 1;
  s_.linkedCoo = entry->coo;
  s_.linkedMethod = entry->method;
  s_.linkedAmount = entry->amount;
  // Zero or negative instalments become 1.
  s_.instalments = r.instalments > 0 ? r.instalments : 1;
  std::int64_t couponTotal = entry->couponTotal;
  OpenDocument(DocKind::kLinked, "CD", Cp("COMPROVANTE CRÉDITO OU DÉBITO"));
  Add("CCD", s_.linkedAmount);
  Print(Columns("COO DO CUPOM FISCAL:", Digits(s_.linkedCoo, 6)));
  Print(Columns("MEIO DE PAGAMENTO:", Trim(Method(s_.linkedMethod).legend)));
  Print(Columns("VALOR DA COMPRA R$", Money(couponTotal)));
  Print(Columns("VALOR DO PAGAMENTO R$", Money(s_.linkedAmount)));
  Print(Columns("PARCELAS:", Digits(s_.instalments, 2)));
  if (!Trim(r.modality).empty()) Print(Columns("MODALIDADE:", Trim(r.modality)));
  if (!Trim(r.consumer).empty()) Print(Cp("CPF/CNPJ CONSUMIDOR: ") + Trim(r.consumer));
  Print(Rule());
}

void Ecf::ReprintLinked() {
  RequireNoDocument();
  // A value of 0 means no linked voucher has been finished with EndTextDocument.
  if (s_.lastLinkedCoo == 0) Refuse(ErrorCode::kNoLinkedPayment);
  ReprintDocument(s_.lastLinkedCoo, "SEGUNDA VIA");
  Add("CCD-REIMP", 0);
}

void Ecf::OpenLinkedReversal() {
  RequireNoDocument();
  // A reversal is allowed only when the last document was a linked voucher and that voucher was
  // the one last finished.
  if (s_.lastDocKind != DocKind::kLinked || s_.lastLinkedCoo != s_.lastDocCoo) {
    Refuse(ErrorCode::kNoLinkedPayment);
  }
  s_.gnf += 1;
  std::int64_t voucher = s_.lastLinkedCoo;
  OpenDocument(DocKind::kLinkedReversal, "ED", Cp("ESTORNO DE COMPROVANTE CRÉDITO OU DÉBITO"));
  // The amount comes from the most recent OpenLinked, since the reversal keeps no amount of its
  // own.
  Add("CCD-CANC", s_.linkedAmount);
  Print(Columns("COO DO COMPROVANTE:", Digits(voucher, 6)));
  Print(Columns("COO DO CUPOM FISCAL:", Digits(s_.linkedCoo, 6)));
  Print(Columns("VALOR ESTORNADO R$", Money(s_.linkedAmount)));
  Print(Rule());
}

}  // namespace velto::emu
