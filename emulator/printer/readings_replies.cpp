/*
 * Builds the fixed-width reply bodies for totals readings, status queries and table readings from
 * the state held by the Ecf. Each body concatenates zero-padded numbers and space-fitted texts, so
 * every field's position depends on the pieces before it keeping their widths. The numbers at the
 * right of the layout functions mark the column where each field starts. TotalsBody and TableBody
 * dispatch on a type character and StatusBody on an optional letter. The *Available functions
 * decide beforehand which types the model line offers. TransactionCode, TransactionName and
 * ReductionStatus are shared by the general status and the printer status.
 */
#include "printer/readings_replies.h"

#include <array>

#include "printer/text_format.h"

namespace velto::emu {
namespace {

// Amounts are in hundredths, twelve digits wide.
std::string Amount12(std::int64_t v) {
  return Digits(v, 12);
}

// One counter-and-totalizer pair of the type "6" to "F" layouts.
std::string Pair(const std::map<std::string, Amount>& t, const std::string& code) {
  // A four-digit count followed by a twelve-digit total, sixteen characters in all. An absent code
  // gives "0000" and twelve zeros.
  return Digits(CountOf(t, code), 4) + Amount12(TotalOf(t, code));
}

// Several codes summed into one field of the given width. For example, the three exempt groups I1,
// I2 and I3 share one amount.
std::string SumOf(const std::map<std::string, Amount>& t, std::initializer_list<const char*> codes,
                  int width) {
  std::int64_t total = 0;
  for (const char* code : codes) total += TotalOf(t, code);
  return Digits(total, width);
}

std::string RatePair(const Ecf& ecf, std::size_t index) {
  const auto& rates = ecf.state().rates;
  // A rate index beyond the programmed table gives three spaces and a zero amount, so the slot
  // keeps its fifteen characters. The factory state has five rates, so indexes 5 and above are
  // blank.
  if (index >= rates.size()) return "   " + Amount12(0);
  return Fit(rates[index].code, 3) + Amount12(TotalOf(ecf.state().day, rates[index].code));
}

std::string Type1(const Ecf& ecf) {
  const State& s = ecf.state();
  const auto& t = s.day;
  // Before any movement (dayKey 0), the printer's current time stands in for the fiscal day's
  // date.
  std::int64_t fiscalDay = s.dayKey != 0 ? DayStart(s.dayKey) : ecf.Now();
  std::string out;
  out += DdMmYy(fiscalDay);                                           // 8
  out += Digits(s.coo, 4);                                            // 14
  out += s.cents ? "S" : "N";                                         // 18
  // "S" once a CNPJ is registered, judged by the text not being blank after trimming.
  out += Trim(s.cnpj).empty() ? "N" : "S";                            // 19
  out += Digits(s.gt, 17);                                            // 20
  out += Digits(s.cancelledCoupons, 4);                               // 37
  out += Digits(s.crz, 4);                                            // 41
  out += Amount12(TotalOf(t, "VB"));                                  // 45
  // Counts and totals combine each ICMS code with its ISS twin, such as CANC-I with CANC-I-ISS.
  // Type 2 repeats the ISS part alone.
  out += Digits(CountOf(t, "CANC-I") + CountOf(t, "CANC-I-ISS"), 4);  // 57
  out += SumOf(t, {"CANC-I", "CANC-I-ISS"}, 12);                      // 61
  out += Digits(CountOf(t, "CANC-C") + CountOf(t, "CANC-C-ISS"), 4);  // 73
  // 77: the cancelled sales are six digits long here, so that the fields
  // after them keep their positions; a larger amount shows as "******".
  out += DigitsOrStars(TotalOf(t, "CANC-C") + TotalOf(t, "CANC-C-ISS"), 6);
  out += Digits(CountOf(t, "DESC") + CountOf(t, "DESC-ISS"), 4);  // 83
  out += SumOf(t, {"DESC", "DESC-ISS"}, 12);                      // 87
  out += Amount12(NetSales(t));                                   // 99
  out += Digits(s.gnf, 4);                                        // 111
  out += Digits(s.ccf, 4);                                        // 115
  out += ecf.ModelCode();                                         // 119
  return out;
}

std::string Type2(const Ecf& ecf) {
  const auto& t = ecf.state().day;
  std::string out;
  out += Pair(t, "CANC-I-ISS");                       // 8, 12
  out += Digits(CountOf(t, "CANC-C-ISS"), 4);         // 24
  // This field is four digits wide, so a larger amount is shown with stars as in Type1's six-digit
  // field, while the columns after it keep their positions.
  out += DigitsOrStars(TotalOf(t, "CANC-C-ISS"), 4);  // 28, four long
  out += Amount12(TotalOf(t, "DESC-ISS"));            // 32
  out += Amount12(TotalOf(t, "VB-ISS"));              // 44
  return out;
}

std::string Type3(const Ecf& ecf) {
  const auto& t = ecf.state().day;
  std::string out;
  out += Fit(ecf.Brand(), 5);                  // 8
  out += Fit(ecf.SerialNumber(), 9);           // 13
  // Each group is summed over all three of its totalizers, whatever the exempt counts in the state
  // enable.
  out += SumOf(t, {"I1", "I2", "I3"}, 12);     // 22
  out += SumOf(t, {"N1", "N2", "N3"}, 12);     // 34
  out += SumOf(t, {"F1", "F2", "F3"}, 12);     // 46
  out += SumOf(t, {"IS1", "IS2", "IS3"}, 12);  // 58, not shown by the console
  out += SumOf(t, {"NS1", "NS2", "NS3"}, 12);  // 70, not shown
  out += SumOf(t, {"FS1", "FS2", "FS3"}, 12);  // 82, not shown
  // Only the first programmed rate appears here. Types 4 and 5 continue from index 1 and index 8.
  out += RatePair(ecf, 0);                     // 94, 97
  return out;
}

std::string Rates(const Ecf& ecf, std::size_t first) {
  std::string out;
  // Seven slots per layout: type 4 covers rate indexes 1 to 7 and type 5 covers 8 to 14. With type
  // 3's index 0, fifteen rates are reported in all.
  for (std::size_t k = 0; k < 7; ++k) out += RatePair(ecf, first + k);
  return out;
}

std::string Pairs(const Ecf& ecf, std::initializer_list<std::string> codes) {
  std::string out;
  for (const auto& code : codes) out += Pair(ecf.state().day, code);
  return out;
}

std::string Legends(const Ecf& ecf, int first, int count) {
  std::string out;
  // The codes are built as "NF" plus two digits. Types 8 to E cover NF03 to NF50, since types 6
  // and 7 already carry NF01 and NF02.
  for (int n = first; n < first + count; ++n) out += Pair(ecf.state().day, "NF" + Digits(n, 2));
  return out;
}

std::string TypeG(const Ecf& ecf) {
  const State& s = ecf.state();
  const auto& t = s.day;
  std::int64_t pending = 0;
  // Counts the linked payments whose voucher has not yet been issued.
  for (const auto& p : s.linkedPayments) pending += p.issued ? 0 : 1;
  std::string out;
  // The counters from the start of the day are reported only while the day has movement; otherwise
  // they are 0. In the same case the grand total at day start falls back to the current grand
  // total.
  out += Digits(s.dayKey != 0 ? s.dayFirstCoo : 0, 4);     // 8
  out += Digits(s.dayKey != 0 ? s.dayFirstCcf : 0, 4);     // 12
  out += Digits(s.cro, 4);                                 // 16
  out += Digits(s.dayCro, 4);                              // 20
  out += Digits(s.lx, 4);                                  // 24
  out += Fit(ecf.Version(), 3);                            // 28
  out += Digits(s.dayKey != 0 ? s.dayGtStart : s.gt, 17);  // 31
  out += Pair(t, "TRANSF");                                // 48, 52
  out += Pair(t, "CCD");                                   // 64, 68
  out += Pair(t, "CONTRAVALE");                            // 80, 84
  out += Digits(CountOf(t, "CCD-CANC"), 4);                // 96
  out += Digits(pending, 4);                               // 100
  out += Digits(CountOf(t, "CCD-REIMP"), 4);               // 104
  return out;
}

// One linked-voucher entry of the status layouts C to F and W to Z.
std::string LinkedEntry(const State& s, std::size_t index) {
  // An unused slot keeps the full width: 4 + 2 + 12 + 12 + 1 = 31 zeros.
  if (index >= s.linkedPayments.size())
    return "0000"
           "00" +
           Amount12(0) + Amount12(0) + "0";
  const LinkedPayment& p = s.linkedPayments[index];
  // The entry ends in "1" once the voucher for this payment has been issued, "0" before that.
  return Digits(p.coo, 4) + Digits(p.method, 2) + Amount12(p.couponTotal) + Amount12(p.amount) +
         (p.issued ? "1" : "0");
}

std::string Flag(bool on) {
  return on ? "S" : "N";
}

std::string GeneralStatus(const Ecf& ecf) {
  const State& s = ecf.state();
  std::int64_t now = ecf.Now();
  // Net, gross and paid figures come from the document only while a coupon or non-fiscal voucher
  // is open. Any other document, or none, reports zeros.
  bool sale = s.docKind == DocKind::kCoupon || s.docKind == DocKind::kNonFiscal;
  std::int64_t net = sale ? ecf.DocumentNet() : 0;
  std::int64_t paid = sale ? ecf.DocumentPaid() : 0;
  std::string out;
  out += Digits(s.sequence, 4);                                 // 3
  out += Digits(static_cast<std::int64_t>(s.items.size()), 3);  // 7
  out += TransactionCode(s);                                    // 10
  out += TransactionName(s);                                    // 11
  out += Digits(s.lastCommand, 2);                              // 19
  out += ReductionStatus(ecf);                                  // 21
  out += Amount12(net);                                         // 22
  out += Amount12(sale ? ecf.DocumentGross() : 0);              // 34
  out += " ";                                                   // 46
  out += DdMmYy(now);                                           // 47
  out += HhMm(now);                                             // 53
  out += Flag(s.dst);                                           // 57
  out += Digits(s.coo, 6);                                      // 58
  out += Digits(s.ccf, 6);                                      // 64
  out += Digits(s.crz, 4);                                      // 70
  out += Digits(s.cro, 4);                                      // 74
  // Fifteen spaces fill columns 78 to 92, so the ECF number lands at column 93.
  out += std::string(15, ' ');                                  // 78
  out += Digits(s.ecfNumber, 3);                                // 93
  out += "N";                                                   // 96
  out += Flag(s.abbreviateMessages);                            // 97
  // The amount still owed, never negative: a net of 1000 with 1200 paid gives 0.
  out += Amount12(net > paid ? net - paid : 0);                 // 98
  out += Amount12(paid);                                        // 110
  // "S" only when at least one X reading has been counted and the day has movement.
  out += Flag(s.lx > 0 && s.dayKey != 0);                       // 122
  out += Flag(s.dayKey != 0);                                   // 123
  out += "N";                                                   // 124
  out += Flag(s.docKind == DocKind::kLinked);                   // 125
  return out;
}

}  // namespace

bool TotalsTypeAvailable(const Ecf& ecf, char type) {
  // Types 1 to 9 and A to G are always offered, and H to M only when Qx is set. Any type without a
  // case of its own in TotalsBody, including H to M, gets the type 1 layout.
  if ((type >= '1' && type <= '9') || (type >= 'A' && type <= 'G')) return true;
  return type >= 'H' && type <= 'M' && ecf.Qx();
}

std::string TotalsBody(const Ecf& ecf, char type) {
  // The head is "0", the three-digit ECF number and the type. For example, ECF 1 with type '3'
  // gives "00013".
  std::string head = "0" + Digits(ecf.state().ecfNumber, 3) + std::string(1, type);
  switch (type) {
    case '2':
      return head + Type2(ecf);
    case '3':
      return head + Type3(ecf);
    case '4':
      return head + Rates(ecf, 1);
    case '5':
      return head + Rates(ecf, 8);
    case '6':
      return head + Pairs(ecf, {"PAG01", "PAG02", "PAG03", "PAG04", "PAG05", "PAG06", "PAG07"});
    case '7':
      return head + Pairs(ecf, {"PAG08", "PAG09", "PAG10", "TROCO", "CONTRAVALE", "NF01", "NF02"});
    case '8':
      return head + Legends(ecf, 3, 7);
    case '9':
      return head + Legends(ecf, 10, 7);
    case 'A':
      return head + Legends(ecf, 17, 7);
    case 'B':
      return head + Legends(ecf, 24, 7);
    case 'C':
      return head + Legends(ecf, 31, 7);
    case 'D':
      return head + Legends(ecf, 38, 7);
    case 'E':
      return head + Legends(ecf, 45, 6);
    case 'F':
      return head + Pairs(ecf, {"ACRE", "ACRE-IOF", "ACRE-ISS"});
    case 'G':
      return head + TypeG(ecf);
    default:
      return head + Type1(ecf);
  }
}

bool StatusLetterAvailable(const Ecf& ecf, char letter) {
  // Letters B to F belong to the non-Kova line and W to Z to the Kova line. No other letter is
  // ever available.
  if (letter >= 'B' && letter <= 'F') return !ecf.Kova();
  if (letter >= 'W' && letter <= 'Z') return ecf.Kova();
  return false;
}

std::string StatusBody(const Ecf& ecf, std::optional<char> letter) {
  const State& s = ecf.state();
  // Without a letter, the general status is returned, with no letter prefix.
  if (!letter) return GeneralStatus(ecf);
  std::string out(1, *letter);
  switch (*letter) {
    case 'B':
      out += "040005010020000";  // line limits and lines without paper
      out += "0";
      out += "05";
      out += Digits(s.authentications, 1);
      return out;
    case 'C': {
      bool voucher = s.docKind == DocKind::kNonFiscal;
      bool linked = s.docKind == DocKind::kLinked;
      out += Digits(voucher ? s.docCoo : 0, 4);
      out += Digits(linked ? s.instalments : 0, 4);
      // "0001" while a linked voucher is open, "0000" otherwise.
      out += Digits(linked ? 1 : 0, 4);
      for (std::size_t i = 0; i < 3; ++i) out += LinkedEntry(s, i);
      return out;
    }
    case 'D':
    case 'E':
    case 'F': {
      // D starts at entry 3, E at 6 and F at 9. With C's entries 0 to 2, letters C to F cover the
      // first twelve linked payments.
      std::size_t first = 3 + 3 * static_cast<std::size_t>(*letter - 'D');
      for (std::size_t i = first; i < first + 3; ++i) out += LinkedEntry(s, i);
      return out;
    }
    default: {  // W to Z: three entries each, one filler between them
      // W starts at entry 0 and Z at entry 9. Each entry is followed by a space, and pop_back
      // removes the last one, leaving one filler between each pair.
      std::size_t first = 3 * static_cast<std::size_t>(*letter - 'W');
      for (std::size_t i = first; i < first + 3; ++i) out += LinkedEntry(s, i) + " ";
      out.pop_back();
      return out;
    }
  }
}

bool TableTypeAvailable(const Ecf& ecf, char type) {
  // Types 1 to 9 and A to L are always offered, and M to R only when Qx is set. The default case
  // answers every other type with the 'R' layout.
  if ((type >= '1' && type <= '9') || (type >= 'A' && type <= 'L')) return true;
  return type >= 'M' && type <= 'R' && ecf.Qx();
}

std::string TableBody(const Ecf& ecf, char type) {
  const State& s = ecf.state();
  std::string out(1, type);
  // Stops at the end of the legend table, so a short table gives a shorter body rather than blank
  // slots. The factory's two legends fill two 15-character fields in type 3 and leave types 4 to 6
  // with only their letter.
  auto legends = [&](std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < first + count && i < s.legends.size(); ++i) {
      out += Fit(s.legends[i].sign + s.legends[i].text, 15);
    }
  };
  switch (type) {
    case '1':
      // The count, then each rate as a 3-character code and a 4-digit rate: T01 at 1800 becomes
      // "T011800".
      out += Digits(static_cast<std::int64_t>(s.rates.size()), 2);
      for (const auto& r : s.rates) out += Fit(r.code, 3) + Digits(r.rate, 4);
      break;
    case '2':
      out += Digits(static_cast<std::int64_t>(s.methods.size()), 2);
      for (const auto& m : s.methods) out += Flag(m.linked) + Fit(m.legend, 15);
      break;
    case '3':
      legends(0, 15);
      break;
    case '4':
      legends(15, 15);
      break;
    case '5':
      legends(30, 15);
      break;
    case '6':
      legends(45, 5);
      break;
    case '7':
      // At most sixteen titles, each fitted to 15 characters.
      for (std::size_t i = 0; i < s.reportTitles.size() && i < 16; ++i) {
        out += Fit(s.reportTitles[i].text, 15);
      }
      break;
    case '8':
      out += Digits(s.linesBetweenCoupons, 1) + Flag(s.secondCoupon);
      // Every header line is listed, with no cap: one attribute character, then the text fitted to
      // 40 characters.
      for (const auto& h : s.header) out += Fit(h.attribute, 1) + Fit(h.text, 40);
      break;
    case '9':
      out += Flag(s.cents) + Digits(s.ecfNumber, 3) + Flag(s.printCurrency) +
             Flag(s.printQuantityPrice) + Fit(s.currency, 5) + Digits(s.itemInterval, 4) +
             Fit(s.cnpjLegend, 10) + Fit(s.ieLegend, 10) + Fit(s.imLegend, 10) +
             Fit(s.cpfLegend, 10) + Flag(s.iofSurcharge) + Flag(s.issDiscount) +
             Digits(s.storeNumber, 4);
      break;
    case 'A':
      out += Fit(s.cnpj, 22) + Fit(s.ie, 21) + Fit(s.im, 16) + Fit(s.userCurrency, 4) +
             Digits(s.userNumber, 2);
      break;
    case 'B':
      out += Fit(s.operatorName, 20) + Fit(s.application, 120);
      break;
    case 'C':
      out += Fit(s.payee, 80) + Fit(s.city, 30) + Fit(s.currencySingular, 20) +
             Fit(s.currencyPlural, 20);
      break;
    case 'D':
      // At most sixty banks, three characters each. The factory table has seven.
      for (std::size_t i = 0; i < s.chequeLayouts.size() && i < 60; ++i) {
        out += Fit(s.chequeLayouts[i].bank, 3);
      }
      break;
    case 'E':
      // std::to_string adds no padding, so each exempt count is one character only while it stays
      // between 0 and 9.
      out += std::to_string(s.exemptF) + std::to_string(s.exemptI) + std::to_string(s.exemptN) +
             std::to_string(s.exemptFS) + std::to_string(s.exemptIS) + std::to_string(s.exemptNS) +
             Digits(s.cutter, 1) + Flag(s.immediatePaper) + Flag(s.abbreviateMessages) +
             Flag(s.bidirectionalCheque) + Flag(s.immediateChange) + Flag(s.endPaper);
      break;
    case 'F':
      out += DdMmYy(ecf.Now()) + HhMmSs(ecf.Now()) + Flag(s.dst);
      break;
    case 'G':
      // The count covers every logo block, while the list after it stops at sixty extensions.
      out += Digits(static_cast<std::int64_t>(s.logo.size()), 3);
      for (std::size_t i = 0; i < s.logo.size() && i < 60; ++i)
        out += Digits(s.logo[i].extension, 3);
      break;
    case 'H':
      out += Fit(ecf.Brand(), 5) + Fit(ecf.ModelName(), 20) + Fit(ecf.SerialNumber(), 9) +
             Fit(ecf.MfdSerial(), 21) + ecf.Version() + Digits(s.ecfNumber, 3);
      break;
    case 'I':
      // The second field repeats coo once a document time has been recorded, and is zero before
      // that.
      out += Digits(s.coo, 6) + Digits(s.lastDocumentTime > 0 ? s.coo : 0, 6);
      break;
    case 'J':
      // The second figure is computed the same way as the last field of PrinterStatusBody.
      out += Digits(s.crz, 4) + Digits(4000 - s.crz, 4);
      break;
    case 'K':
      out += Digits(s.coo, 6) + Digits(s.ccf, 6) + Digits(s.gnf, 6) + Digits(s.grg, 6) +
             Digits(s.cdc, 4) + Digits(s.crz, 4) + Digits(s.cro, 4) + Digits(s.lx, 4) +
             Digits(s.gt, 18);
      break;
    case 'L':
      out += Digits(static_cast<std::int64_t>(s.linkedPayments.size()), 2);
      break;
    case 'M':
      out += std::to_string(s.exemptF) + std::to_string(s.exemptI) + std::to_string(s.exemptN) +
             std::to_string(s.exemptFS) + std::to_string(s.exemptIS) + std::to_string(s.exemptNS);
      break;
    case 'N':
      out += Digits(s.cutter, 1);
      break;
    case 'O':
      out += Fit(s.application, 120);
      break;
    case 'P':
      out += Fit(s.operatorName, 20);
      break;
    case 'Q':
      out += Fit(ecf.CurrencySymbol(), 4);
      break;
    default:  // 'R'
      out += Digits(s.userNumber, 2) + Fit(s.cnpj, 22);
      break;
  }
  return out;
}

std::string PrinterStatusBody(const Ecf& ecf) {
  const State& s = ecf.state();
  std::string out;
  // Paper present, cover closed and the memory figure are fixed answers. Little paper left follows
  // the endPaper setting.
  out += "S";                     // paper present
  out += Flag(s.endPaper);        // little paper left
  out += "N";                     // cover open
  out += Flag(ecf.DrawerOpen());  // drawer open
  out += TransactionCode(s);
  out += ReductionStatus(ecf);
  out += Flag(s.looseSheet);
  out += Digits(0, 3);             // detail-tape memory used, percent
  out += Digits(4000 - s.crz, 4);  // reductions left in the fiscal memory
  return out;
}

char TransactionCode(const State& s) {
  switch (s.docKind) {
    case DocKind::kCoupon:
      // A coupon's code follows its phase: kSelling gives '1', kSubtotal '2', kPaying '3' and
      // kPaid '4'.
      return static_cast<char>('1' + static_cast<int>(s.phase));
    case DocKind::kNonFiscal:
      return '5';
    case DocKind::kReport:
      return '6';
    case DocKind::kLinked:
      return '7';
    case DocKind::kLinkedReversal:
      return '8';
    default:
      return '0';
  }
}

std::string TransactionName(const State& s) {
  static const std::array<const char*, 9> kNames = {"LIVRE   ", "VENDA   ", "SUBTOTAL",
                                                    "PAGAMENT", "FECHAMEN", "NAOFISC ",
                                                    "GERENCIA", "VINCULAD", "ESTORNO "};
  // Indexed by the code's digit, so codes '0' to '8' map onto the nine names: '0' is "LIVRE   "
  // and '4' is "FECHAMEN". Every name is eight characters, so the general status keeps its
  // columns.
  return kNames[TransactionCode(s) - '0'];
}

char ReductionStatus(const Ecf& ecf) {
  const State& s = ecf.state();
  // The yyyymmdd keys compare as numbers, so an earlier day is smaller. Movement from an earlier
  // day gives '1', and this check comes first. Otherwise a Z issued today gives '2'. Anything else
  // gives '0'.
  std::int64_t today = DayKey(ecf.Now());
  if (s.dayKey != 0 && s.dayKey < today) return '1';
  if (s.lastZDay == today) return '2';
  return '0';
}

}  // namespace velto::emu
