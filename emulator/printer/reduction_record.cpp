// The reduction-data record of ESC.59: the identification of the printer and
// its user, the first and last reduction of a range, the range's sales and
// its totalizer table, 2132 characters at most.
#include <array>

#include "printer/ecf.h"
#include "printer/errors.h"
#include "printer/text_format.h"

namespace velto::emu {
namespace {

constexpr std::size_t kRecordSize = 2132;
constexpr std::size_t kTableOffset = 361;
constexpr std::size_t kEntrySize = 23;
constexpr std::size_t kEntries = 77;

std::string Value18(std::int64_t v) {
  return Digits(v, 18);
}

// Offsets 167 to 218 (first reduction) or 219 to 270 (last reduction).
std::string ReductionBlock(const Reduction& r) {
  std::string out;
  out += Digits(r.crz, 4);
  out += Fit(DateText(r.time), 11);
  out += Fit(TimeText(r.time), 10);
  out += Digits(r.coo, 6);
  out += Fit(DayKeyText(r.dayKey), 11);
  out += Digits(r.firstCoo, 6);
  out += Digits(r.cro, 4);
  return out;
}

// The totalizers of the table after GT and the gross sales, in this order.
struct Special {
  const char* code;
  const char* totals[2];
};
constexpr Special kSpecials[] = {
    {"CAN-T", {"CANC-I", "CANC-C"}}, {"CAN-S", {"CANC-I-ISS", "CANC-C-ISS"}},
    {"DT", {"DESC", nullptr}},       {"DS", {"DESC-ISS", nullptr}},
    {"AT", {"ACRE", nullptr}},       {"AS", {"ACRE-ISS", nullptr}},
    {"AIOF", {"ACRE-IOF", nullptr}},
};

}  // namespace

std::string Ecf::ReductionData(bool byDate, std::int64_t first, std::int64_t last) {
  std::vector<Reduction> reductions =
      byDate ? store_.ReductionsByDay(first, last) : store_.ReductionsByCrz(first, last);
  if (reductions.empty()) Refuse(ErrorCode::kNoDataInRange);
  const Reduction& head = reductions.front();
  const Reduction& tail = reductions.back();
  const std::map<std::string, Amount> sum = PeriodTotals(reductions);

  std::string record;
  record += Fit("CRZ " + Digits(head.crz, 4) + " A " + Digits(tail.crz, 4), 21);  // 0
  record += Fit(ModelName(), 21);                                                 // 21
  record += Fit("ECF-IF", 8);                                                     // 42
  record += Fit(SerialNumber(), 22);                                              // 50
  record += Digits(s_.ecfNumber, 3);                                              // 72
  record += Fit(MfdSerial(), 21);                                                 // 75
  record += Digits(head.userNumber, 2);                                           // 96
  record += Fit(s_.cnpj, 21);                                                     // 98
  record += Fit(s_.ie, 21);                                                       // 119
  record += Fit(s_.im, 21);                                                       // 140
  record += Fit(CurrencySymbol(), 5);                                             // 161
  record += " ";                                                                  // 166
  record += ReductionBlock(head);                                                 // 167
  record += reductions.size() > 1 ? ReductionBlock(tail) : std::string(52, ' ');  // 219
  record += Value18(NetSales(sum) - NetIss(sum));                                 // 271
  record += Value18(TotalOf(sum, "VB-ISS"));                                      // 289
  record += Value18(NetSales(tail.totals) - NetIss(tail.totals));                 // 307
  record += Value18(TotalOf(tail.totals, "VB-ISS"));                              // 325
  record += Value18(NonFiscalTotal(sum));                                         // 343

  std::vector<std::pair<std::string, std::int64_t>> table;
  table.push_back({"GT", tail.gt});
  table.push_back({"VB", TotalOf(sum, "VB")});
  // The tax totalizers: ICMS rates and exempt groups first, then ISS.
  for (bool iss : {false, true}) {
    for (const auto& [code, amount] : sum) {
      if (!IsTaxTotalizer(code) || IsIss(code) != iss) continue;
      std::int64_t rate = RateOf(code, &sum);
      std::string name = rate >= 0 ? std::string(1, code[0]) + Digits(rate, 4) : code;
      table.push_back({name, amount.total});
    }
  }
  for (const auto& special : kSpecials) {
    std::int64_t total = 0;
    for (const char* code : special.totals) {
      if (code) total += TotalOf(sum, code);
    }
    table.push_back({special.code, total});
  }
  table.push_back({"OPNF", NonFiscalTotal(sum)});
  for (std::size_t i = 0; i < table.size() && i < kEntries; ++i) {
    record += Fit(table[i].first, 5) + Value18(table[i].second);
  }
  // Unused entries are not sent: the record's reader stops at the first
  // entry it did not receive.
  static_assert(kTableOffset + kEntries * kEntrySize == kRecordSize);
  return record.substr(0, kRecordSize);
}

}  // namespace velto::emu
