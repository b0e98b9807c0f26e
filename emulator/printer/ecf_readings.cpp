// Readings and reports: X reading, Z reduction, fiscal-memory readings, the
// reproduction of the detail-tape memory and the parameter print. Each one
// is either printed as a document or handed back as lines for a capture.
#include <algorithm>
#include <deque>
#include <limits>

#include "printer/ecf.h"
#include "printer/errors.h"
#include "printer/text_format.h"

namespace velto::emu {
namespace {

std::string Line(const std::string& label, std::int64_t amount) {
  return Columns("  " + label, Money(amount));
}

std::string CountLine(const std::string& label, const Amount& a) {
  return Columns("  " + label, Digits(a.count, 4) + "  " + Money(a.total));
}

// The general totalizers of a day, in the order the readings list them.
struct GeneralLine {
  const char* label;  // UTF-8
  // Up to two totalizer codes are summed into one line; nullptr marks an unused slot.
  const char* codes[2];
};
constexpr GeneralLine kGeneralLines[] = {
    {"VENDA BRUTA DIÁRIA", {"VB", nullptr}},
    {"CANCELAMENTOS ICMS", {"CANC-I", "CANC-C"}},
    {"DESCONTOS ICMS", {"DESC", nullptr}},
    {"ACRÉSCIMOS ICMS", {"ACRE", nullptr}},
    {"ACRÉSCIMOS IOF", {"ACRE-IOF", nullptr}},
    {"VENDA BRUTA ISSQN", {"VB-ISS", nullptr}},
    {"CANCELAMENTOS ISSQN", {"CANC-I-ISS", "CANC-C-ISS"}},
    {"DESCONTOS ISSQN", {"DESC-ISS", nullptr}},
    {"ACRÉSCIMOS ISSQN", {"ACRE-ISS", nullptr}},
};

struct OtherLine {
  const char* label;  // UTF-8
  const char* code;
};
// These codes are posted by the non-fiscal and linked-voucher commands.
constexpr OtherLine kOtherLines[] = {
    {"TRANSFERÊNCIAS", "TRANSF"},
    {"COMPROVANTES VINCULADOS", "CCD"},
    {"ESTORNOS DE VINCULADOS", "CCD-CANC"},
    {"REIMPRESSÕES DE VINCULADOS", "CCD-REIMP"},
};

}  // namespace

// Builds the body of a reading. The counters come from the live state, and every amount comes from
// the map t.
std::vector<std::string> Ecf::TotalsLines(const std::map<std::string, Amount>& t) const {
  std::vector<std::string> out;
  out.push_back("CONTADORES");
  out.push_back("  COO: " + Digits(s_.coo, 6) + "  CCF: " + Digits(s_.ccf, 6) +
                "  GNF: " + Digits(s_.gnf, 6));
  out.push_back("  CRZ: " + Digits(s_.crz, 4) + "  CRO: " + Digits(s_.cro, 4) +
                "  GRG: " + Digits(s_.grg, 6));
  out.push_back("  CDC: " + Digits(s_.cdc, 4) + "  LX: " + Digits(s_.lx, 4) +
                "  CANCELADOS: " + Digits(s_.cancelledCoupons, 4));
  out.push_back("TOTALIZADORES GERAIS");
  out.push_back(Line("GT", s_.gt));
  for (const auto& g : kGeneralLines) {
    std::int64_t total = 0;
    // For example, the ICMS cancellations line adds CANC-I and CANC-C.
    for (const char* code : g.codes) {
      if (code) total += TotalOf(t, code);
    }
    out.push_back(Line(Cp(g.label), total));
  }
  out.push_back(Line(Cp("VENDA LÍQUIDA"), NetSales(t)));
  out.push_back("TOTALIZADORES PARCIAIS");
  // The map's order lists tax totalizers sorted by code.
  for (const auto& [code, amount] : t) {
    if (IsTaxTotalizer(code)) out.push_back(Line(TotalizerLabel(code), amount.total));
  }
  out.push_back("MEIOS DE PAGAMENTO");
  // Methods follow table order, and a method with no "PAGnn" posting is left out.
  for (std::size_t i = 0; i < s_.methods.size(); ++i) {
    std::string code = "PAG" + Digits(static_cast<std::int64_t>(i) + 1, 2);
    auto found = t.find(code);
    if (found == t.end()) continue;
    out.push_back(
        CountLine(Digits(static_cast<std::int64_t>(i) + 1, 2) + " " + Trim(s_.methods[i].legend),
                  found->second));
  }
  if (auto change = t.find("TROCO"); change != t.end()) {
    out.push_back(CountLine("TROCO", change->second));
  }
  out.push_back(Cp("NÃO FISCAIS"));
  // Legends follow table order under the same "NFnn" codes AddNonFiscal posts; legends with no
  // postings are left out.
  for (std::size_t i = 0; i < s_.legends.size(); ++i) {
    std::string code = "NF" + Digits(static_cast<std::int64_t>(i) + 1, 2);
    auto found = t.find(code);
    if (found == t.end()) continue;
    out.push_back(CountLine(Digits(static_cast<std::int64_t>(i) + 1, 2) + " " + s_.legends[i].sign +
                                Trim(s_.legends[i].text),
                            found->second));
  }
  for (const auto& o : kOtherLines) {
    auto found = t.find(o.code);
    if (found != t.end()) out.push_back(CountLine(Cp(o.label), found->second));
  }
  return out;
}

// With capture, only returns the lines: no document is opened, and LX and the open-document check
// are left alone.
std::vector<std::string> Ecf::XReading(bool capture, bool report, const std::string& legend) {
  if (capture) {
    std::vector<std::string> lines{
        Center("LEITURA X"),
        Columns(DateText(Now()) + " " + TimeText(Now()), "COO:" + Digits(s_.coo, 6))};
    auto totals = TotalsLines(s_.day);
    lines.insert(lines.end(), totals.begin(), totals.end());
    return lines;
  }
  RequireNoDocument();
  s_.lx += 1;
  OpenDocument(DocKind::kReading, "LX", "LEITURA X");
  Print(Cp("MOVIMENTO DO DIA: ") + DayKeyText(s_.dayKey));
  for (const auto& line : TotalsLines(s_.day)) Print(line);
  CloseDocument();
  // The management report is left open for text, titled by the legend or otherwise by the first
  // programmed title.
  if (report) {
    s_.grg += 1;
    s_.gnf += 1;
    std::string title = Trim(legend);
    if (title.empty() && !s_.reportTitles.empty()) title = Trim(s_.reportTitles[0].text);
    OpenDocument(DocKind::kReport, "RG", Cp("RELATÓRIO GERENCIAL"));
    if (!title.empty()) Print(Center(title));
  }
  return {};
}

// Records the day's totals as a reduction in the store, prints them, then clears the day.
void Ecf::ZReduction(bool report, std::int64_t date, std::optional<std::int64_t> timeOfDay) {
  RequireNoDocument();
  std::int64_t today = DayKey(Now());
  if (DayKey(date) != today) Refuse(ErrorCode::kDateMismatch);
  // A dayKey of 0 means no movement since the last Z. In that case, a second Z on the same day is
  // refused.
  if (s_.dayKey == 0 && s_.lastZDay == today) Refuse(ErrorCode::kZDoneToday);
  if (timeOfDay) {
    // The clock may be put right by up to five minutes.
    std::int64_t now = Now();
    // Compares the requested seconds since midnight with the clock's. For example, asking for
    // 36000 at 35880 gives 120 and moves the clock forward; a gap over 300 is ignored without
    // refusal.
    std::int64_t diff = *timeOfDay - (now - DayStart(DayKey(now)));
    if (diff >= -300 && diff <= 300) s_.clockOffset += diff;
  }
  // The reduction belongs to the open sale day, or to today if there was no movement.
  std::int64_t movement = s_.dayKey != 0 ? s_.dayKey : today;

  s_.crz += 1;
  OpenDocument(DocKind::kReading, "RZ", Cp("REDUÇÃO Z"));
  Reduction r;
  r.crz = s_.crz;
  r.dayKey = movement;
  r.time = Now();
  r.coo = s_.coo;
  // With no movement, the day's first COO, first CCF and starting GT equal the current values.
  r.firstCoo = s_.dayKey != 0 ? s_.dayFirstCoo : s_.coo;
  r.firstCcf = s_.dayKey != 0 ? s_.dayFirstCcf : s_.ccf;
  r.ccf = s_.ccf;
  r.gnf = s_.gnf;
  r.cro = s_.cro;
  r.gt = s_.gt;
  r.gtStart = s_.dayKey != 0 ? s_.dayGtStart : s_.gt;
  r.userNumber = s_.userNumber;
  r.totals = s_.day;
  for (const auto& rate : s_.rates) {
    // Each rate with a totalizer is stored under "%" plus its code, with the rate as the amount.
    if (r.totals.count(rate.code)) r.totals["%" + rate.code] = Amount{rate.rate, 0};
  }
  Print(Cp("MOVIMENTO DO DIA: ") + DayKeyText(movement));
  for (const auto& line : TotalsLines(s_.day)) Print(line);
  CloseDocument();
  // The reduction is stored before the day's totals are cleared below, which is why it holds a
  // copy.
  store_.AddReduction(r);

  s_.day.clear();
  s_.dayKey = 0;
  s_.lastZDay = movement;
  s_.lastCouponCancellable = false;
  s_.lastPostings.clear();
  // Clearing the linked payments stops OpenLinked from using coupons of the reduced day.
  s_.linkedPayments.clear();
  if (report) {
    s_.grg += 1;
    s_.gnf += 1;
    OpenDocument(DocKind::kReport, "RG", Cp("RELATÓRIO GERENCIAL"));
    if (!s_.reportTitles.empty()) Print(Center(Trim(s_.reportTitles[0].text)));
  }
}

std::vector<std::string> Ecf::FiscalMemoryReading(bool byDate, std::int64_t first,
                                                  std::int64_t last, bool simplified,
                                                  bool capture) {
  // A capture may run while a document is open.
  if (!capture) RequireNoDocument();
  std::vector<Reduction> reductions =
      byDate ? store_.ReductionsByDay(first, last) : store_.ReductionsByCrz(first, last);
  // Fails when the store returns no reductions for the range.
  if (reductions.empty()) Refuse(ErrorCode::kNoDataInRange);
  std::vector<std::string> lines;
  lines.push_back(Center(Cp("LEITURA DA MEMÓRIA FISCAL")));
  lines.push_back(Center(simplified ? "SIMPLIFICADA" : "COMPLETA"));
  lines.push_back(byDate ? "DATA INICIAL: " + DayKeyText(first) + "  FINAL: " + DayKeyText(last)
                         : "CRZ INICIAL: " + Digits(first, 4) + "  FINAL: " + Digits(last, 4));
  lines.push_back(Columns(ModelName(), "FAB: " + SerialNumber()));
  lines.push_back(Trim(s_.cnpjLegend) + ": " + Trim(s_.cnpj) + "  " + Trim(s_.ieLegend) + ": " +
                  Trim(s_.ie));
  lines.push_back(Rule());
  // The complete reading shows each day before the period's totals.
  if (!simplified) {
    for (const auto& r : reductions) {
      lines.push_back("CRZ: " + Digits(r.crz, 4) + "  COO: " + Digits(r.coo, 6) + "  " +
                      DayKeyText(r.dayKey));
      lines.push_back(Line(Cp("VENDA BRUTA DIÁRIA"), TotalOf(r.totals, "VB")));
      lines.push_back(Line(Cp("VENDA LÍQUIDA"), NetSales(r.totals)));
      for (const auto& [code, amount] : r.totals) {
        if (IsTaxTotalizer(code))
          lines.push_back(Line(TotalizerLabel(code, &r.totals), amount.total));
      }
      lines.push_back(Line("GT", r.gt));
    }
  }
  lines.push_back(Rule());
  const std::map<std::string, Amount> sum = PeriodTotals(reductions);
  lines.push_back("TOTAL DO PERIODO  CRZ " + Digits(reductions.front().crz, 4) + " A " +
                  Digits(reductions.back().crz, 4));
  lines.push_back(Line(Cp("VENDA BRUTA"), TotalOf(sum, "VB")));
  lines.push_back(Line(Cp("VENDA LÍQUIDA"), NetSales(sum)));
  for (const auto& [code, amount] : sum) {
    if (IsTaxTotalizer(code)) lines.push_back(Line(TotalizerLabel(code, &sum), amount.total));
  }
  // GT FINAL is taken from the last reduction in the order the store returned them.
  lines.push_back(Line("GT FINAL", reductions.back().gt));
  // A capture returns before any document or counter is touched.
  if (capture) return lines;
  OpenDocument(DocKind::kReading, "MF", Cp("LEITURA DA MEMÓRIA FISCAL"));
  for (const auto& line : lines) Print(line);
  CloseDocument();
  return {};
}

// Collects every document's lines in memory before printing or returning them.
std::vector<std::string> Ecf::MfdReproduction(bool byDate, std::int64_t first, std::int64_t last,
                                              bool capture) {
  if (!capture) RequireNoDocument();
  std::vector<MfdDocument> documents =
      byDate ? store_.DocumentsByDay(first, last) : store_.DocumentsByCoo(first, last);
  if (documents.empty()) Refuse(ErrorCode::kNoDataInRange);
  std::vector<std::string> lines;
  lines.push_back(Center(Cp("REPRODUÇÃO DA MFD")));
  lines.push_back(byDate ? "DATA INICIAL: " + DayKeyText(first) + "  FINAL: " + DayKeyText(last)
                         : "COO INICIAL: " + Digits(first, 6) + "  FINAL: " + Digits(last, 6));
  lines.push_back(Columns(ModelName(), "MFD: " + MfdSerial()));
  std::vector<std::string> body;
  for (const auto& d : documents) {
    for (auto& line : store_.Lines(d.coo)) body.push_back(std::move(line));
  }
  if (capture) {
    lines.insert(lines.end(), body.begin(), body.end());
    return lines;
  }
  OpenDocument(DocKind::kReading, "RM", Cp("REPRODUÇÃO DA MFD"));
  for (const auto& line : lines) Print(line);
  // Only the reproduced lines go through PrintPaperOnly; the head and the end line use Print.
  for (const auto& line : body) PrintPaperOnly(line);
  Print(Center(Cp("FIM DA REPRODUÇÃO")));
  CloseDocument();
  return {};
}

// Returns a callable that yields the reproduction one line at a time, reading each document only
// when its lines are needed, and returns nullopt at the end.
LineSource Ecf::MfdReproductionLines(bool byDate, std::int64_t first, std::int64_t last) {
  // The lowest int64 makes the first NextDocument find the first document in the range.
  const std::int64_t before = std::numeric_limits<std::int64_t>::min();
  // An empty range is refused now, before any line is handed out.
  if (!store_.NextDocument(byDate, first, last, before)) Refuse(ErrorCode::kNoDataInRange);
  // The head now, as the command found the printer; the documents as the
  // host asks for them (no other command comes in between: any other ends
  // the reading).
  std::deque<std::string> pending{
      Center(Cp("REPRODUÇÃO DA MFD")),
      byDate ? "DATA INICIAL: " + DayKeyText(first) + "  FINAL: " + DayKeyText(last)
             : "COO INICIAL: " + Digits(first, 6) + "  FINAL: " + Digits(last, 6),
      Columns(ModelName(), "MFD: " + MfdSerial())};
  // The lambda reads from this store and only keeps a reference to it.
  StateStore& store = store_;
  return [&store, byDate, first, last, pending = std::move(pending),
          coo = before]() mutable -> std::optional<std::string> {
    // The loop refills from the next document; a document with no lines makes it move straight on.
    while (pending.empty()) {
      const std::optional<std::int64_t> next = store.NextDocument(byDate, first, last, coo);
      if (!next) return std::nullopt;
      coo = *next;
      for (auto& line : store.Lines(coo)) pending.push_back(std::move(line));
    }
    std::string line = std::move(pending.front());
    pending.pop_front();
    return line;
  };
}

void Ecf::PrintParameters() {
  RequireNoDocument();
  // Prints the programmed tables in their stored order, each numbered from 1.
  OpenDocument(DocKind::kReading, "PA", Cp("PARÂMETROS DO ECF"));
  Print("ECF: " + Digits(s_.ecfNumber, 3) + "  LOJA: " + Digits(s_.storeNumber, 4) +
        "  MOEDA: " + CurrencySymbol());
  Print(Cp("ALÍQUOTAS"));
  for (std::size_t i = 0; i < s_.rates.size(); ++i) {
    Print("  " + Digits(static_cast<std::int64_t>(i) + 1, 2) + " " + s_.rates[i].code + " " +
          Decimal(s_.rates[i].rate, 2) + "%");
  }
  Print("MEIOS DE PAGAMENTO");
  for (std::size_t i = 0; i < s_.methods.size(); ++i) {
    Print("  " + Digits(static_cast<std::int64_t>(i) + 1, 2) + " " + Trim(s_.methods[i].legend) +
          (s_.methods[i].linked ? "  (VINCULADO)" : ""));
  }
  Print(Cp("LEGENDAS NÃO FISCAIS"));
  for (std::size_t i = 0; i < s_.legends.size(); ++i) {
    Print("  " + Digits(static_cast<std::int64_t>(i) + 1, 2) + " " + s_.legends[i].sign +
          Trim(s_.legends[i].text));
  }
  Print(Cp("RELATÓRIOS GERENCIAIS"));
  for (const auto& title : s_.reportTitles) Print("  " + Trim(title.text));
  Print("ISENTOS: F" + std::to_string(s_.exemptF) + " I" + std::to_string(s_.exemptI) + " N" +
        std::to_string(s_.exemptN) + " FS" + std::to_string(s_.exemptFS) + " IS" +
        std::to_string(s_.exemptIS) + " NS" + std::to_string(s_.exemptNS));
  Print(Cp("HORÁRIO DE VERÃO: ") + (s_.dst ? "SIM" : Cp("NÃO")));
  CloseDocument();
}

}  // namespace velto::emu
