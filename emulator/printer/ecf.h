// The fiscal printer itself: the state of fiscal_state.h and the rules that
// change it. The command handlers parse a command's text and call one of
// these operations; an operation either refuses (errors.h) before it has
// changed anything visible, or carries the command out, printing on the
// tape and adding documents to the detail-tape memory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "printer/civil_time.h"
#include "printer/fiscal_state.h"
#include "printer/printer.h"
#include "printer/state_store.h"

namespace velto::emu {

// The lines of a reading, one at a time; none once it has ended.
using LineSource = std::function<std::optional<std::string>()>;

// ESC.01.
struct SaleRequest {
  std::string code;
  std::int64_t quantity = 0;  // thousandths
  std::int64_t price = 0;     // hundredths, or thousandths with a "~" description
  std::int64_t total = 0;     // hundredths
  std::string description;    // as sent, "~" included
  std::string tax;
  std::int64_t codeLength = 0;  // 0: the whole code
  std::string complement;
};

// ESC.02 and ESC.60: text (Kova) or rate (Pirel), value, item (QX).
struct ItemAdjustment {
  std::string text;
  std::int64_t rate = 0;             // hundredths of a percent; 0: use value
  std::int64_t value = 0;            // hundredths
  std::optional<std::int64_t> item;  // none: the last item
};

// ESC.03 and ESC.11.
struct SubtotalAdjustment {
  std::string text;       // Kova discount text, or the surcharge code
  std::int64_t rate = 0;  // hundredths of a percent; 0: use value
  std::int64_t value = 0;
  bool printSubtotal = true;
};

// ESC.12.
struct CloseRequest {
  bool linkedVoucher = false;
  bool secondCopy = false;
  std::vector<std::string> messages;  // attribute character followed by the text
  std::optional<int> cut;
};

// ESC.19.
struct LinkedRequest {
  std::optional<std::int64_t> method;
  std::optional<std::int64_t> coo;
  std::string modality;
  std::string consumer;
  std::int64_t instalments = 1;
};

// ESC.24 and ESC.51.
struct ChequeRequest {
  std::string bank;
  std::int64_t value = 0;
  char place = 'N';
  std::string text1;
  std::string text2;
  int yearDigits = 2;
  std::int64_t date = 0;
};

// ESC.61.
struct BarCodeRequest {
  char symbology = 'G';
  int alignment = 1;
  int height = 16;
  int magnitude = 2;
  int hri = 1;
  char font = 'B';
  int margin = 0;
  std::string data;
};

class Ecf {
 public:
  Ecf(State& state, StateStore& store, const PrinterOptions& options, LocalClock clock);

  State& state() { return s_; }
  const State& state() const { return s_; }
  StateStore& store() { return store_; }
  const PrinterOptions& options() const { return options_; }

  std::int64_t Now() const;
  bool Kova() const { return options_.line == ModelLine::Kova; }
  bool Qx() const { return options_.qx; }

  // Identification.
  std::string Brand() const { return "VELTO"; }
  std::string ModelName() const;
  std::string ModelCode() const;  // "1" Kova, "2" Pirel, "3" Kova QX, "4" Pirel QX
  std::string SerialNumber() const;
  std::string MfdSerial() const;
  std::string Version() const { return "010"; }
  std::string CurrencySymbol() const;

  // The tape: lines printed by the command in progress.
  std::vector<std::string> TakePaper();

  // Totals of the open coupon or voucher.
  std::int64_t DocumentGross() const;
  std::int64_t DocumentNet() const;
  std::int64_t DocumentPaid() const;
  bool TextDocumentOpen() const;

  // Coupon and voucher commands.
  void OpenCoupon(const std::string& consumer);
  std::int64_t SellItem(const SaleRequest& r);
  void AdjustItem(const ItemAdjustment& r, bool surcharge);
  void CancelItemAdjustment(std::optional<std::int64_t> item, int option);
  void CancelItem(std::optional<std::int64_t> item);
  void CancelCoupon();
  void AdjustSubtotal(const SubtotalAdjustment& r, bool surcharge);
  void CancelSubtotalAdjustment(int option);
  void Pay(const std::vector<Payment>& payments);
  void Close(const CloseRequest& r);
  void PrintIndicators(int attribute, const std::vector<std::pair<int, std::string>>& entries);
  void AddNonFiscal(std::int64_t legend, std::int64_t value, const std::string& description);
  void TransferPayment(std::int64_t from, std::int64_t fromValue, std::int64_t to,
                       std::int64_t toValue);
  void PrintText(char attribute, const std::string& text);
  void EndTextDocument();
  void OpenLinked(const LinkedRequest& r);
  void ReprintLinked();
  void OpenLinkedReversal();

  // Readings and reports; a capture returns the lines instead of printing.
  std::vector<std::string> XReading(bool capture, bool report, const std::string& legend);
  void ZReduction(bool report, std::int64_t date, std::optional<std::int64_t> timeOfDay);
  std::vector<std::string> FiscalMemoryReading(bool byDate, std::int64_t first, std::int64_t last,
                                               bool simplified, bool capture);
  std::vector<std::string> MfdReproduction(bool byDate, std::int64_t first, std::int64_t last,
                                           bool capture);
  // The reproduction for a capture: its lines read from the detail-tape
  // memory one document at a time, as they are asked for.
  LineSource MfdReproductionLines(bool byDate, std::int64_t first, std::int64_t last);
  void PrintParameters();
  // The reduction-data record (2132 bytes at most) of a CRZ or date range.
  std::string ReductionData(bool byDate, std::int64_t first, std::int64_t last);

  // Programming.
  void RequireNoDocument() const;
  void RequireNoMovement() const;
  void SetClock(std::int64_t when);
  void SetDaylightSaving(bool on);
  void ChangeRegistration(const std::string& cnpj, const std::string& ie, const std::string& im,
                          const std::optional<std::string>& currency);

  // Peripherals.
  void Authenticate(char attribute, bool logo, const std::string& code, const std::string& header,
                    bool netValue);
  void RepeatAuthentication();
  void OpenDrawer();
  bool DrawerOpen() const;
  void PrintCheque(const ChequeRequest& r);
  void CloseLooseSheet();
  std::string Cmc7() const;
  void PrintBarCode(const BarCodeRequest& r);
  void Cut(int mode);

  // The lines every reading shares: the day's counters and totalizers.
  std::vector<std::string> TotalsLines(const std::map<std::string, Amount>& totals) const;

 private:
  // Tape and documents.
  void Print(const std::string& line);
  void PrintPaperOnly(const std::string& line);
  void PrintWrapped(const std::string& text, char attribute);
  void OpenDocument(DocKind kind, const std::string& mfdKind, const std::string& title);
  void CloseDocument();
  void PrintHeader();
  void PrintFooter();
  void ReprintDocument(std::int64_t coo, const std::string& mark);

  // The fiscal day.
  void RequireSaleDay() const;
  void MarkMovement();

  // Totalizers.
  void Add(const std::string& code, std::int64_t amount, std::int64_t count = 1);
  void Post(const std::string& tag, const std::string& code, std::int64_t amount,
            std::int64_t count = 0);
  void Unpost(std::string_view tag);
  std::map<std::string, std::int64_t> CouponTaxShares() const;
  void ApportionSubtotal(const std::string& tag, std::int64_t amount, bool surcharge);
  std::int64_t IssShare(std::int64_t amount) const;

  // Lookups.
  std::string Totalizer(const std::string& taxField) const;
  // "T01 18,00%"; a reduction's totals carry the rates of their day as
  // "%T01" entries (count = rate), which take precedence over the table.
  std::string TotalizerLabel(const std::string& code,
                             const std::map<std::string, Amount>* totals = nullptr) const;
  std::int64_t RateOf(const std::string& code,
                      const std::map<std::string, Amount>* totals = nullptr) const;
  Item& FindItem(std::optional<std::int64_t> number);
  const PaymentMethod& Method(std::int64_t number) const;

  State& s_;
  StateStore& store_;
  const PrinterOptions& options_;
  LocalClock clock_;
  std::vector<std::string> paper_;
};

}  // namespace velto::emu
