/*
 * Builds the factory state and supplies the lookups and sums that readings apply to the day's
 * totalizer map. It also classifies totalizer codes by their spelling. Every sum reads fixed codes
 * through TotalOf, which treats a missing code as zero, so a day with no movement yields zeros
 * throughout.
 */
#include "printer/fiscal_state.h"

#include <cctype>

namespace velto::emu {

State FactoryState() {
  State s;
  // Rates are in hundredths of a percent: 1800 is 18.00%. "S01" is a service-tax (ISS) rate and
  // the "T" codes are ICMS rates.
  s.rates = {{"T01", 1800}, {"T02", 1200}, {"T03", 700}, {"T04", 2500}, {"S01", 500}};
  // Only the third method is marked as allowing a linked voucher after a payment by it.
  s.methods = {{"DINHEIRO", false}, {"CHEQUE", false}, {"CARTAO", true}};
  s.legends = {{"+", "SUPRIMENTO"}, {"-", "SANGRIA"}};
  s.reportTitles = {{"RELATORIO GERAL"}};
  s.header = {{"2", "V E L T O"},
              {"1", "EMULADOR DE ECF"},
              {"1", "RUA DAS AMOSTRAS, 100 - CENTRO"},
              {"1", "SAO PAULO - SP"},
              {"0", ""}};
  s.cnpj = "00.000.000/0001-91";
  s.ie = "111.111.111.111";
  s.payee = "VELTO ROZUROVADUD LTDA";
  s.city = "SAO PAULO";
  s.chequeLayouts = DefaultChequeLayouts();
  return s;
}

std::vector<ChequeLayout> DefaultChequeLayouts() {
  // Per bank: value, first and second line of the amount in words, payee
  // and city as line feeds, half line feed and column; then the columns of
  // day, month and year.
  const std::string layout = "1N602N101N051N052N30404555";
  std::vector<ChequeLayout> table;
  // Every bank in the list gets the same layout string.
  for (const char* bank : {"001", "033", "104", "237", "341", "399", "409"}) {
    table.push_back({bank, layout});
  }
  return table;
}

std::int64_t TotalOf(const std::map<std::string, Amount>& totals, const std::string& code) {
  auto found = totals.find(code);
  // An absent code counts as zero, so callers need not test whether a totalizer has moved yet.
  return found == totals.end() ? 0 : found->second.total;
}

std::int64_t CountOf(const std::map<std::string, Amount>& totals, const std::string& code) {
  auto found = totals.find(code);
  return found == totals.end() ? 0 : found->second.count;
}

std::int64_t NetSales(const std::map<std::string, Amount>& t) {
  // For example, VB 1000, DESC 100 and ACRE 50 give 950. Cancellations and discounts are
  // subtracted in both their ICMS and ISS forms.
  return TotalOf(t, "VB") - TotalOf(t, "CANC-I") - TotalOf(t, "CANC-I-ISS") - TotalOf(t, "CANC-C") -
         TotalOf(t, "CANC-C-ISS") - TotalOf(t, "DESC") - TotalOf(t, "DESC-ISS") +
         TotalOf(t, "ACRE") + TotalOf(t, "ACRE-ISS") + TotalOf(t, "ACRE-IOF");
}

std::int64_t NetIss(const std::map<std::string, Amount>& t) {
  return TotalOf(t, "VB-ISS") - TotalOf(t, "CANC-I-ISS") - TotalOf(t, "CANC-C-ISS") -
         TotalOf(t, "DESC-ISS") + TotalOf(t, "ACRE-ISS");
}

std::int64_t NonFiscalTotal(const std::map<std::string, Amount>& t) {
  std::int64_t total = 0;
  for (const auto& [code, amount] : t) {
    // Only four-character codes beginning "NF", such as "NF01", are summed. A bare "NF" or a
    // longer code is skipped.
    if (code.size() == 4 && code.rfind("NF", 0) == 0) total += amount.total;
  }
  return total;
}

bool IsTaxTotalizer(const std::string& code) {
  // Matches "T" or "S" followed by exactly two digits, such as "T01" or "S12". "T1" and "T001"
  // fail here and are not in the exempt list either.
  if (code.size() == 3 && (code[0] == 'T' || code[0] == 'S') &&
      std::isdigit(static_cast<unsigned char>(code[1])) &&
      std::isdigit(static_cast<unsigned char>(code[2]))) {
    return true;
  }
  static const char* const kExempt[] = {"F1",  "F2",  "F3",  "I1",  "I2",  "I3",
                                        "N1",  "N2",  "N3",  "FS1", "FS2", "FS3",
                                        "IS1", "IS2", "IS3", "NS1", "NS2", "NS3"};
  for (const char* e : kExempt) {
    if (code == e) return true;
  }
  return false;
}

bool IsIss(const std::string& totalizer) {
  // True when the first character is 'S' ("S01") or the first 'S' is at index 1 ("FS1", "IS2",
  // "NS3"). "T01" and "F1" give false.
  return !totalizer.empty() && (totalizer[0] == 'S' || totalizer.find('S') == 1);
}

}  // namespace velto::emu
