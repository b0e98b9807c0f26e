// Everything the printer keeps between commands, short of the fiscal memory
// and the detail-tape memory (which only grow and live in the store): the
// identification and programmed tables, the counters, the clock offset,
// the day's totalizers and the document in progress. A command works on a
// copy and the copy replaces the state only when the command is accepted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velto::emu {

enum class DocKind : std::int64_t {
  kNone = 0,
  kCoupon = 1,          // fiscal coupon (ESC.17)
  kNonFiscal = 2,       // non-fiscal voucher (ESC.07)
  kReport = 3,          // management report (ESC.13/14 with "S")
  kLinked = 4,          // voucher linked to a coupon's payment (ESC.19)
  kLinkedReversal = 5,  // reversal of a linked voucher (ESC.53)
  kReading = 6,         // a reading or report printed in one go (X, Z, ...)
};

// Where a coupon or a non-fiscal voucher stands.
enum class Phase : std::int64_t {
  kSelling = 0,   // items may be added
  kSubtotal = 1,  // a discount or surcharge on the subtotal was given
  kPaying = 2,    // totalled, payments under way
  kPaid = 3,      // paid in full, waiting for ESC.12
};

struct Amount {
  std::int64_t count = 0;
  std::int64_t total = 0;  // hundredths
  bool operator==(const Amount&) const = default;
};

struct Item {
  std::int64_t number = 0;
  std::string code;
  std::int64_t quantity = 0;  // thousandths
  std::int64_t price = 0;     // hundredths or thousandths, per priceDecimals
  std::int64_t priceDecimals = 2;
  std::int64_t total = 0;  // hundredths
  std::string description;
  std::string tax;  // totalizer: "T01", "S02", "F1", "IS1", ...
  std::int64_t discount = 0;
  std::int64_t surcharge = 0;
  bool cancelled = false;
  std::int64_t Net() const { return total - discount + surcharge; }
  bool operator==(const Item&) const = default;
};

// One amount that a command of the open coupon added to a day totalizer;
// kept so that a later cancellation can take it back exactly.
struct Posting {
  std::string tag;   // what it belongs to: "I003", "D003", "A003", "SD", "SA", "P"
  std::string code;  // the day totalizer
  std::int64_t amount = 0;
  std::int64_t count = 0;
  bool operator==(const Posting&) const = default;
};

struct Payment {
  std::int64_t method = 0;
  std::int64_t amount = 0;
  std::string text;
  bool operator==(const Payment&) const = default;
};

struct TaxRate {
  std::string code;       // "T01" (ICMS) or "S01" (ISS)
  std::int64_t rate = 0;  // hundredths of a percent
  bool operator==(const TaxRate&) const = default;
};

struct PaymentMethod {
  std::string legend;
  bool linked = false;  // a linked voucher may follow a payment by it
  bool operator==(const PaymentMethod&) const = default;
};

struct Legend {
  std::string sign;  // "+", "-" or "&"
  std::string text;
  bool operator==(const Legend&) const = default;
};

struct Title {
  std::string text;
  bool operator==(const Title&) const = default;
};

struct HeaderLine {
  std::string attribute;
  std::string text;
  bool operator==(const HeaderLine&) const = default;
};

// A coupon payment by a method that allows a linked voucher.
struct LinkedPayment {
  std::int64_t coo = 0;
  std::int64_t method = 0;
  std::int64_t couponTotal = 0;
  std::int64_t amount = 0;
  bool issued = false;
  bool operator==(const LinkedPayment&) const = default;
};

struct ChequeLayout {
  std::string bank;
  std::string layout;  // the 29 characters of ESC.45 after the bank
  bool operator==(const ChequeLayout&) const = default;
};

struct LogoBlock {
  std::int64_t extension = 0;
  std::string data;  // hexadecimal text
  bool operator==(const LogoBlock&) const = default;
};

struct State {
  // Sale parameters (ESC.30).
  std::int64_t ecfNumber = 1;
  bool cents = true;
  bool printCurrency = true;
  bool printQuantityPrice = false;
  std::string currency = "R$";
  std::int64_t itemInterval = 0;
  bool iofSurcharge = false;
  bool issDiscount = false;
  std::int64_t storeNumber = 0;
  std::string cnpjLegend = "CNPJ";
  std::string ieLegend = "I.E.";
  std::string imLegend = "I.M.";
  std::string cpfLegend = "CPF";
  // Header options (ESC.31).
  std::int64_t linesBetweenCoupons = 3;
  bool secondCoupon = false;
  // User registration (ESC.34); the technician's password is never kept.
  std::string cnpj;
  std::string ie;
  std::string im;
  std::string userCurrency;
  std::int64_t userNumber = 1;
  // Non-fiscal parameters (ESC.50).
  bool immediatePaper = false;
  bool abbreviateMessages = false;
  bool bidirectionalCheque = false;
  bool immediateChange = false;
  bool endPaper = false;
  // Exempt totalizers enabled per group (ESC.54), 1 to 3 each.
  std::int64_t exemptF = 1;
  std::int64_t exemptI = 1;
  std::int64_t exemptN = 1;
  std::int64_t exemptFS = 1;
  std::int64_t exemptIS = 1;
  std::int64_t exemptNS = 1;
  std::string application;   // ESC.57
  std::string operatorName;  // ESC.58
  std::int64_t cutter = 0;   // ESC.62
  // Cheque data (ESC.44).
  std::string payee;
  std::string city;
  std::string currencySingular = "REAL";
  std::string currencyPlural = "REAIS";

  // Counters.
  std::int64_t coo = 0;  // every document
  std::int64_t ccf = 0;  // fiscal coupons
  std::int64_t gnf = 0;  // non-fiscal operations
  std::int64_t grg = 0;  // management reports
  std::int64_t cdc = 0;  // linked vouchers
  std::int64_t crz = 0;  // Z reductions
  std::int64_t cro = 1;  // restarts of operation
  std::int64_t lx = 0;   // X readings
  std::int64_t gt = 0;   // grand total, hundredths
  std::int64_t cancelledCoupons = 0;
  std::int64_t sequence = 0;     // accepted commands
  std::int64_t lastCommand = 0;  // number of the last accepted command

  // Clock.
  std::int64_t clockOffset = 0;  // seconds added to the host's local time
  bool dst = false;
  std::int64_t lastDocumentTime = 0;

  // Fiscal day: from the first document after a Z to the next Z.
  std::int64_t dayKey = 0;    // yyyymmdd of the day's movement; 0 = none yet
  std::int64_t lastZDay = 0;  // printer date (yyyymmdd) of the last Z
  std::int64_t dayFirstCoo = 0;
  std::int64_t dayFirstCcf = 0;
  std::int64_t dayGtStart = 0;
  std::int64_t dayCro = 0;
  std::map<std::string, Amount> day;  // the day's totalizers by code

  // The document in progress.
  DocKind docKind = DocKind::kNone;
  std::int64_t docCoo = 0;
  Phase phase = Phase::kSelling;
  std::string consumer;
  std::int64_t subtotalDiscount = 0;
  std::int64_t subtotalSurcharge = 0;
  std::int64_t linkedCoo = 0;  // the coupon a linked voucher belongs to
  std::int64_t linkedMethod = 0;
  std::int64_t linkedAmount = 0;
  std::int64_t instalments = 0;
  std::vector<Item> items;
  std::vector<Payment> payments;
  std::vector<Posting> postings;

  // The last closed document, for cancellation, transfer and reprint.
  DocKind lastDocKind = DocKind::kNone;
  std::int64_t lastDocCoo = 0;
  std::int64_t lastCouponCoo = 0;
  std::int64_t lastCouponNet = 0;
  bool lastCouponCancellable = false;
  std::int64_t lastLinkedCoo = 0;
  std::vector<Posting> lastPostings;

  // Programmed tables.
  std::vector<TaxRate> rates;
  std::vector<PaymentMethod> methods;  // index 0 is method 01
  std::vector<Legend> legends;         // index 0 is legend 01
  std::vector<Title> reportTitles;
  std::vector<HeaderLine> header;
  std::vector<LinkedPayment> linkedPayments;
  std::vector<ChequeLayout> chequeLayouts;
  std::vector<LogoBlock> logo;

  // Loose-sheet printing and the drawer.
  std::int64_t drawerOpenUntil = 0;
  bool looseSheet = false;
  std::string lastAuthentication;
  std::int64_t authentications = 0;
  std::string lastChequeBank = "001";
  std::int64_t cheques = 0;

  bool operator==(const State&) const = default;
};

// A printer as it leaves the factory: sample tables so that a coupon can be
// sold without programming first.
State FactoryState();

// The cheque layouts the printer knows from the factory (ESC.48 "P").
std::vector<ChequeLayout> DefaultChequeLayouts();

// A day totalizer's value and count, zero when absent.
std::int64_t TotalOf(const std::map<std::string, Amount>& totals, const std::string& code);
std::int64_t CountOf(const std::map<std::string, Amount>& totals, const std::string& code);
// Gross sales less cancellations and discounts, plus surcharges.
std::int64_t NetSales(const std::map<std::string, Amount>& totals);
// The same for the service tax (ISS) alone.
std::int64_t NetIss(const std::map<std::string, Amount>& totals);
// The non-fiscal totalizers together.
std::int64_t NonFiscalTotal(const std::map<std::string, Amount>& totals);

// Totalizers of the taxes: "T01", "S02", "F1", "IS2", ...
bool IsTaxTotalizer(const std::string& code);
bool IsIss(const std::string& totalizer);

}  // namespace velto::emu
