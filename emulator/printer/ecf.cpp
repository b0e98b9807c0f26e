// The printer's common machinery: identification, the tape and the
// documents, the fiscal day and the totalizers.
#include "printer/ecf.h"

#include <algorithm>
#include <cstdlib>

#include "printer/errors.h"
#include "printer/text_format.h"

namespace velto::emu {

// The state, store and options are held by reference, so the objects passed in must outlive this
// Ecf; only the clock is moved in and owned.
Ecf::Ecf(State& state, StateStore& store, const PrinterOptions& options, LocalClock clock)
    : s_(state), store_(store), options_(options), clock_(std::move(clock)) {}

std::int64_t Ecf::Now() const {
  // The printer's time is the local clock shifted by the offset kept in the state, so the offset
  // lives in the state and not in this object.
  return clock_() + s_.clockOffset;
}

std::string Ecf::ModelName() const {
  std::string name = Kova() ? "VELTO KOVA" : "VELTO PIREL";
  // A Kova with QX gives "VELTO KOVA QX"; a Pirel without QX gives "VELTO PIREL".
  return Qx() ? name + " QX" : name;
}

std::string Ecf::ModelCode() const {
  int code = Kova() ? 1 : 2;
  // QX adds 2 to the line's code, so a Pirel QX is 2 + 2 = "4".
  return std::to_string(Qx() ? code + 2 : code);
}

std::string Ecf::SerialNumber() const {
  // A Kova without QX gives "VK0012345"; a Pirel QX gives "VPQ012345".
  return std::string(Kova() ? "VK" : "VP") + (Qx() ? "Q" : "0") + "012345";
}

std::string Ecf::MfdSerial() const {
  return "MFD" + SerialNumber();
}

std::string Ecf::CurrencySymbol() const {
  std::string symbol = Trim(s_.userCurrency);
  // A user currency that is blank after trimming falls back to the state's default currency.
  return symbol.empty() ? Trim(s_.currency) : symbol;
}

std::vector<std::string> Ecf::TakePaper() {
  std::vector<std::string> lines;
  // The swap leaves paper_ empty, so each call returns only the lines printed since the previous
  // call.
  lines.swap(paper_);
  return lines;
}

// --- Tape and documents -------------------------------------------------

void Ecf::PrintPaperOnly(const std::string& line) {
  // The line reaches the tape but is not stored under any document, which keeps spacing and
  // reprinted copies out of the detail-tape memory.
  paper_.push_back(TrimRight(line));
}

void Ecf::Print(const std::string& line) {
  std::string text = TrimRight(line);
  paper_.push_back(text);
  // The line is stored under the open document's COO only while a document is open; between
  // documents it reaches the tape alone.
  if (s_.docKind != DocKind::kNone && s_.docCoo > 0) store_.AddLine(s_.docCoo, text);
}

void Ecf::PrintWrapped(const std::string& text, char attribute) {
  // The memo's line breaks start new lines; an expanded line holds half as
  // many characters and is shown spread out.
  std::size_t width = attribute == '2' ? kTapeWidth / 2 : kTapeWidth;
  // With the expanded attribute '2', each character is followed by a space and the trailing space
  // is trimmed, so "AB" prints as "A B".
  std::string line;
  auto flush = [&] {
    std::string out = TrimRight(line);
    if (attribute == '2') {
      std::string wide;
      for (char c : out) {
        wide += c;
        wide += ' ';
      }
      out = TrimRight(wide);
    }
    Print(out);
    line.clear();
  };
  std::string body = TrimRight(text);
  // A carriage return is dropped, a line feed ends the current line, and a line that reaches the
  // width is printed at once.
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '\r') continue;
    if (c == '\n') {
      flush();
      continue;
    }
    line += c;
    if (line.size() == width) flush();
  }
  // An empty body still prints one blank line, while text that ends exactly on a full line adds no
  // extra blank line.
  if (!line.empty() || body.empty()) flush();
}

void Ecf::PrintHeader() {
  for (const auto& h : s_.header) {
    // Blank header lines are skipped; attribute "0" prints the text as sent, and any other
    // attribute prints it trimmed and centred.
    if (Trim(h.text).empty()) continue;
    Print(h.attribute == "0" ? h.text : Center(Trim(h.text)));
  }
  std::string registration = Trim(s_.cnpjLegend) + ": " + Trim(s_.cnpj);
  Print(registration);
  std::string ie = Trim(s_.ieLegend) + ": " + Trim(s_.ie);
  // The municipal registration is added to the state registration line only when it is set.
  if (!Trim(s_.im).empty()) ie += "  " + Trim(s_.imLegend) + ": " + Trim(s_.im);
  Print(ie);
  Print(Rule());
}

void Ecf::PrintFooter() {
  Print(Rule());
  if (!Trim(s_.operatorName).empty()) Print(Cp("OPERADOR: ") + Trim(s_.operatorName));
  // The application name is cut to 36 characters.
  if (!Trim(s_.application).empty()) Print(Cp("APLICATIVO: ") + Trim(s_.application).substr(0, 36));
  Print(Columns(ModelName(), "ECF-IF"));
  Print(Cp("VERSÃO: ") + Version() + "  ECF: " + Digits(s_.ecfNumber, 3) +
        "  LJ: " + Digits(s_.storeNumber, 4));
  Print(Columns("FAB: " + SerialNumber(), DateText(Now()) + " " + TimeText(Now()) + " BR"));
  Print(Rule('='));
  // The spacing between coupons goes to the tape only, so a reprint of the document does not
  // repeat it.
  for (std::int64_t i = 0; i < s_.linesBetweenCoupons; ++i) PrintPaperOnly("");
}

void Ecf::OpenDocument(DocKind kind, const std::string& mfdKind, const std::string& title) {
  // Every document takes the next COO, and its per-document lists and adjustments start empty.
  s_.coo += 1;
  s_.docKind = kind;
  s_.docCoo = s_.coo;
  s_.phase = Phase::kSelling;
  s_.items.clear();
  s_.payments.clear();
  s_.postings.clear();
  s_.subtotalDiscount = 0;
  s_.subtotalSurcharge = 0;
  s_.authentications = 0;
  std::int64_t now = Now();
  // The document is registered in the store before its header is printed, and docCoo is already
  // set, so every header line Print adds lands under this COO.
  store_.AddDocument({s_.coo, mfdKind, now});
  // The max keeps the last document time from moving backwards when the clock offset has been set
  // back.
  s_.lastDocumentTime = std::max(s_.lastDocumentTime, now);
  PrintHeader();
  std::string counters = "COO:" + Digits(s_.coo, 6);
  // A coupon shows its CCF, such as "CCF:000012 COO:000345"; the caller must already have advanced
  // the CCF, GNF or GRG that is shown.
  if (kind == DocKind::kCoupon) counters = "CCF:" + Digits(s_.ccf, 6) + " " + counters;
  if (kind == DocKind::kNonFiscal || kind == DocKind::kLinked || kind == DocKind::kLinkedReversal) {
    counters = "GNF:" + Digits(s_.gnf, 6) + " " + counters;
  }
  if (kind == DocKind::kReport) counters = "GRG:" + Digits(s_.grg, 6) + " " + counters;
  Print(Columns(DateText(now) + " " + TimeText(now), counters));
  Print(Center(title));
}

void Ecf::CloseDocument() {
  PrintFooter();
  // The kind and COO of the closed document are kept, and CancelCoupon later uses them to tell
  // whether the last coupon is still the last document.
  s_.lastDocKind = s_.docKind;
  s_.lastDocCoo = s_.docCoo;
  s_.lastDocumentTime = std::max(s_.lastDocumentTime, Now());
  s_.docKind = DocKind::kNone;
  s_.docCoo = 0;
  s_.phase = Phase::kSelling;
  s_.items.clear();
  s_.payments.clear();
  s_.postings.clear();
  s_.consumer.clear();
  s_.subtotalDiscount = 0;
  s_.subtotalSurcharge = 0;
}

void Ecf::ReprintDocument(std::int64_t coo, const std::string& mark) {
  // The copy is read back from the detail-tape memory; a COO with no stored lines is refused.
  std::vector<std::string> lines = store_.Lines(coo);
  if (lines.empty()) Refuse(ErrorCode::kNothingToCancel);
  // Everything is printed to the tape only, so the copy is not stored a second time under the
  // original COO.
  PrintPaperOnly(Center(mark));
  for (const auto& line : lines) PrintPaperOnly(line);
  PrintPaperOnly(Center(mark));
  PrintPaperOnly("");
}

bool Ecf::TextDocumentOpen() const {
  // Reports, linked vouchers and their reversals are the documents that take free text.
  return s_.docKind == DocKind::kReport || s_.docKind == DocKind::kLinked ||
         s_.docKind == DocKind::kLinkedReversal;
}

// --- The fiscal day -----------------------------------------------------

void Ecf::RequireNoDocument() const {
  if (s_.docKind != DocKind::kNone) Refuse(ErrorCode::kDocumentOpen);
}

void Ecf::RequireNoMovement() const {
  RequireNoDocument();
  // A nonzero day key means movement has been recorded since the last Z reduction.
  if (s_.dayKey != 0) Refuse(ErrorCode::kDayHasMovement);
}

void Ecf::RequireSaleDay() const {
  std::int64_t today = DayKey(Now());
  // A day key older than today means the previous day still needs its Z reduction; a Z already
  // done today blocks any new sale until the next day.
  if (s_.dayKey != 0 && s_.dayKey < today) Refuse(ErrorCode::kZPending);
  if (s_.lastZDay == today) Refuse(ErrorCode::kZDoneToday);
}

void Ecf::MarkMovement() {
  // Only the first movement of a day records its starting counters; later calls return at once.
  if (s_.dayKey != 0) return;
  s_.dayKey = DayKey(Now());
  s_.dayFirstCoo = s_.coo + 1;  // the document about to open
  // Callers run this before advancing the CCF, as OpenCoupon does, so CCF + 1 is the coupon about
  // to open.
  s_.dayFirstCcf = s_.ccf + 1;
  s_.dayGtStart = s_.gt;
  s_.dayCro = 0;
}

// --- Totalizers ---------------------------------------------------------

void Ecf::Add(const std::string& code, std::int64_t amount, std::int64_t count) {
  // operator[] creates a zero entry for a code that has not been seen yet.
  Amount& a = s_.day[code];
  a.total += amount;
  a.count += count;
  // Totals are held in hundredths and must stay within twelve digits either way.
  if (a.total > 999999999999LL || a.total < -999999999999LL) Refuse(ErrorCode::kOverflow);
}

void Ecf::Post(const std::string& tag, const std::string& code, std::int64_t amount,
               std::int64_t count) {
  // The posting records the same amount and count under a tag, so Unpost can later take back
  // everything registered under that tag.
  Add(code, amount, count);
  s_.postings.push_back({tag, code, amount, count});
}

void Ecf::Unpost(std::string_view tag) {
  auto& postings = s_.postings;
  for (const auto& p : postings) {
    if (p.tag != tag) continue;
    // Every posting with the tag is reversed, not only the first one, and all of them are then
    // removed.
    Amount& a = s_.day[p.code];
    a.total -= p.amount;
    a.count -= p.count;
  }
  std::erase_if(postings, [&](const Posting& p) { return p.tag == tag; });
}

std::map<std::string, std::int64_t> Ecf::CouponTaxShares() const {
  std::map<std::string, std::int64_t> shares;
  for (const auto& p : s_.postings) {
    // The shares are net of item discounts and surcharges, because those also post into the tax
    // totalizers; for example, an item of 1000 under T01 with a discount of 100 leaves T01 at 900.
    if (IsTaxTotalizer(p.code)) shares[p.code] += p.amount;
  }
  // Totalizers whose net share is zero or negative take no part in an apportionment.
  std::erase_if(shares, [](const auto& e) { return e.second <= 0; });
  return shares;
}

void Ecf::ApportionSubtotal(const std::string& tag, std::int64_t amount, bool surcharge) {
  auto shares = CouponTaxShares();
  std::int64_t base = 0;
  for (const auto& [code, share] : shares) base += share;
  // Without any positive share there is nothing to spread the amount over, so nothing is posted.
  if (base <= 0) return;
  std::int64_t given = 0;
  std::string largest = shares.begin()->first;
  for (const auto& [code, share] : shares) {
    // The strict comparison keeps the first totalizer in map order when two shares tie for the
    // largest.
    if (share > shares[largest]) largest = code;
  }
  for (const auto& [code, share] : shares) {
    if (code == largest) continue;
    // Each part is truncated, and the largest share takes the remainder, so the parts always add
    // up to the amount. For example, 100 over T01 600, T02 300 and F1 100 gives T02 30, F1 10 and
    // T01 100 - 40 = 60.
    std::int64_t part = amount * share / base;
    given += part;
    Post(tag, code, surcharge ? part : -part);
  }
  Post(tag, largest, surcharge ? amount - given : -(amount - given));
}

std::int64_t Ecf::IssShare(std::int64_t amount) const {
  auto shares = CouponTaxShares();
  std::int64_t base = 0;
  std::int64_t iss = 0;
  for (const auto& [code, share] : shares) {
    base += share;
    if (IsIss(code)) iss += share;
  }
  // The ISS part is proportional and truncated: an amount of 100 with 250 of ISS out of a base of
  // 1000 gives 25.
  return base > 0 ? amount * iss / base : 0;
}

// --- Lookups ------------------------------------------------------------

std::string Ecf::Totalizer(const std::string& taxField) const {
  std::string tax = Trim(taxField);
  struct ExemptGroup {
    const char* letters;
    std::int64_t State::*enabled;
  };
  static const ExemptGroup kGroups[] = {{"F", &State::exemptF},   {"I", &State::exemptI},
                                        {"N", &State::exemptN},   {"FS", &State::exemptFS},
                                        {"IS", &State::exemptIS}, {"NS", &State::exemptNS}};
  for (const auto& g : kGroups) {
    std::string letters = g.letters;
    // Groups are matched by prefix, so "IS2" fails the "I" group (its rest is "S2") and is then
    // taken by the "IS" group.
    if (tax.rfind(letters, 0) != 0) continue;
    std::string rest = tax.substr(letters.size());
    // A bare group name such as "F" means the first totalizer of its group, "F1".
    if (rest.empty()) rest = "1";
    if (rest.size() == 1 && rest[0] >= '1' && rest[0] <= '3') {
      // The state field holds how many totalizers of the group are enabled, so "F3" is refused
      // when only two are enabled.
      if (rest[0] - '0' > s_.*(g.enabled)) Refuse(ErrorCode::kUnknownTax);
      return letters + rest;
    }
  }
  for (const auto& rate : s_.rates) {
    // An exact rate code from the table is returned as it stands.
    if (rate.code == tax) return rate.code;
  }
  // The position of the rate in the table, "01" to "16".
  if (tax.size() == 2 && AllDigits(tax)) {
    int index = std::atoi(tax.c_str());
    // For example, "02" resolves to the code of the second rate in the table; an index beyond the
    // table falls through to the refusal.
    if (index >= 1 && index <= static_cast<int>(s_.rates.size())) return s_.rates[index - 1].code;
  }
  Refuse(ErrorCode::kUnknownTax);
}

std::int64_t Ecf::RateOf(const std::string& code,
                         const std::map<std::string, Amount>* totals) const {
  if (totals) {
    auto found = totals->find("%" + code);
    // A reduction's "%" entry stores the rate of that day in its count field, and it takes
    // precedence over the current table.
    if (found != totals->end()) return found->second.count;
  }
  for (const auto& rate : s_.rates) {
    if (rate.code == code) return rate.rate;
  }
  // Codes with no rate, such as the exempt groups, give -1, and the label is then the bare code.
  return -1;
}

std::string Ecf::TotalizerLabel(const std::string& code,
                                const std::map<std::string, Amount>* totals) const {
  std::int64_t rate = RateOf(code, totals);
  return rate >= 0 ? code + " " + Decimal(rate, 2) + "%" : code;
}

Item& Ecf::FindItem(std::optional<std::int64_t> number) {
  if (s_.items.empty()) Refuse(ErrorCode::kNoSuchItem);
  // When no item number is given, or it is 0, the last item is used even if it was cancelled;
  // callers check that flag themselves.
  if (!number || *number == 0) return s_.items.back();
  for (auto& item : s_.items) {
    if (item.number == *number) return item;
  }
  Refuse(ErrorCode::kNoSuchItem);
}

const PaymentMethod& Ecf::Method(std::int64_t number) const {
  // Method numbers start at 1, and a method with a blank legend counts as not programmed.
  if (number < 1 || number > static_cast<std::int64_t>(s_.methods.size()) ||
      Trim(s_.methods[number - 1].legend).empty()) {
    Refuse(ErrorCode::kUnknownPayment);
  }
  return s_.methods[number - 1];
}

std::int64_t Ecf::DocumentGross() const {
  std::int64_t total = 0;
  for (const auto& item : s_.items) {
    // The gross total ignores discounts and surcharges and leaves out cancelled items.
    if (!item.cancelled) total += item.total;
  }
  return total;
}

std::int64_t Ecf::DocumentNet() const {
  std::int64_t total = 0;
  for (const auto& item : s_.items) {
    if (!item.cancelled) total += item.Net();
  }
  // The item nets include item adjustments; the subtotal discount and surcharge are applied
  // afterwards.
  return total - s_.subtotalDiscount + s_.subtotalSurcharge;
}

std::int64_t Ecf::DocumentPaid() const {
  std::int64_t paid = 0;
  // The sum includes any amount paid beyond the net, which Pay turns into change.
  for (const auto& p : s_.payments) paid += p.amount;
  return paid;
}

}  // namespace velto::emu
