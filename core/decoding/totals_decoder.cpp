/*
 * Turns the ESC.27 totals reply into labelled lines. The type character at position 7 picks a
 * table of TotalsRow entries from kLayouts, with kType1 for any other character or none. Every
 * result starts with the printer number at position 4. A plain row gives one line, while a series
 * row expands into numbered pairs of lines read end to end. All values are the reply's characters
 * converted to UTF-8, none formatted as money.
 */
#include "decoding/totals_decoder.h"

#include <span>

#include "decoding/reply_envelope.h"
#include "velto/protocol.h"

namespace talpex {

namespace {

// One field of a layout, or a numbered series of field pairs.
struct TotalsRow {
  // Text shown before the field; in a series row, the stem to which each pair's number and ":" are
  // added.
  const char* label;
  int position;  // 1-based, in the reply
  int length;
  // When label2 is set the row is a series of count pairs, k = 0 upwards:
  // label n ":" at position + stride k (length), then label2 n ":" right
  // after it (length2), with n = first + k.
  const char* label2 = nullptr;
  int length2 = 0;
  int first = 0;
  int count = 0;
  // Distance from one pair's start to the next. In each series row here it equals length +
  // length2, so pairs follow one another with no gap.
  int stride = 0;
};

// Type "1" and every type character without a layout of its own.
//
// The cancelled-sales totalizer at 77 is read 6 long: the discount counter
// follows at 83, and every field after it follows on from there.
constexpr TotalsRow kType1[] = {
    {"Data Fiscal:", 8, 6},
    {"COO:", 14, 4},
    {"Centavos:", 18, 1},
    {"CNPJ:", 19, 1},
    {"GT-Grande Total:", 20, 17},
    {"Contador de Cupons Cancelados:", 37, 4},
    {"CRZ:", 41, 4},
    {"Venda Bruta do dia:", 45, 12},
    {"Contador de itens cancelados do dia:", 57, 4},
    {"Totalizador de itens cancelados do dia:", 61, 12},
    {"Contador de vendas cancelados do dia:", 73, 4},
    {"Totalizador de vendas cancelados do dia:", 77, 6},
    {"Contador de descontos do dia:", 83, 4},
    {"Totalizador de descontos do dia:", 87, 12},
    {"Venda Líquida:", 99, 12},
    {"GNF:", 111, 4},
    {"CCF:", 115, 4},
    {"Modelo do ECF:", 119, 1},
};

// Service tax: the cancelled-sales totalizer is 4 long here.
constexpr TotalsRow kType2[] = {
    {"Contador de itens cancelados ISS do dia:", 8, 4},
    {"Totalizador de itens cancelados ISS do dia:", 12, 12},
    {"Contador de vendas canceladas ISS do dia:", 24, 4},
    {"Totalizador de vendas canceladas ISS do dia:", 28, 4},
    {"Totalizador de descontos ISS do dia:", 32, 12},
    {"Totalizador bruto ISS do dia:", 44, 12},
};

// Positions 58 to 93 are not shown.
constexpr TotalsRow kType3[] = {
    {"Marca:", 8, 5},
    {"Número de série:", 13, 9},
    {"Total Isento (I):", 22, 12},
    {"Total Não Tributado (N):", 34, 12},
    {"Total Substituição Tributária (F):", 46, 12},
    {"Identificador Tributário 1:", 94, 3},
    {"Total da Tributação 1:", 97, 12},
};

// Tributações 2 to 8. Pair k puts 3 characters at 8 + 15k and 12 right after, so k = 0 reads 8 and
// 11. The last, "Identificador Tributário 8:", reads 98, with its total at 101 to 112.
constexpr TotalsRow kType4[] = {
    {"Identificador Tributário ", 8, 3, "Total da Tributação ", 12, 2, 7, 15},
};
constexpr TotalsRow kType5[] = {
    {"Identificador Tributário ", 8, 3, "Total da Tributação ", 12, 9, 7, 15},
};

// Modalities 1 to 7, each 4 + 12 characters at 8 + 16k; type 7 carries on with 8 to 10.
constexpr TotalsRow kType6[] = {
    {"Contador Modalidade ", 8, 4, "Totalizador Modalidade ", 12, 1, 7, 16},
};

// Modalities 8 to 10 end at 40 + 16 = 56, where the single Troco-Cheque fields start. The legend
// series at 88 gives legends 1 and 2, ahead of type 8's Legends(3, 7).
constexpr TotalsRow kType7[] = {
    {"Contador Modalidade ", 8, 4, "Totalizador Modalidade ", 12, 8, 3, 16},
    {"Contador Troco-Cheque", 56, 4},
    {"Totalizador Troco-Cheque:", 60, 12},
    {"Contador Contra-Vale:", 72, 4},
    {"Totalizador Contra-Vale:", 76, 12},
    {"Contador Legenda Não Fiscal ", 88, 4, "Totalizador Legenda Não Fiscal ", 12, 1, 2, 16},
};

// Non-fiscal legends 3 to 50, seven a reply (six for "E").
constexpr TotalsRow Legends(int first, int count) {
  return {"Contador Legenda Não Fiscal ",
          8,
          4,
          "Totalizador Legenda Não Fiscal ",
          12,
          first,
          count,
          16};
}
constexpr TotalsRow kType8[] = {Legends(3, 7)};
constexpr TotalsRow kType9[] = {Legends(10, 7)};
constexpr TotalsRow kTypeA[] = {Legends(17, 7)};
constexpr TotalsRow kTypeB[] = {Legends(24, 7)};
constexpr TotalsRow kTypeC[] = {Legends(31, 7)};
constexpr TotalsRow kTypeD[] = {Legends(38, 7)};
constexpr TotalsRow kTypeE[] = {Legends(45, 6)};

constexpr TotalsRow kTypeF[] = {
    {"Contador Acréscimo:", 8, 4},      {"Totalizador Acréscimo:", 12, 12},
    {"Contador Acréscimo IOF:", 24, 4}, {"Totalizador Acréscimo IOF:", 28, 12},
    {"Contador Acréscimo ISS:", 40, 4}, {"Totalizador Acréscimo ISS:", 44, 12},
};

constexpr TotalsRow kTypeG[] = {
    {"COO Inicial:", 8, 4},
    {"CCF Inicial:", 12, 4},
    {"CRO:", 16, 4},
    {"Qtde CRO:", 20, 4},
    {"Contador LTX:", 24, 4},
    {"Versão:", 28, 3},
    {"GT Início do dia:", 31, 17},
    {"Contador Transferência:", 48, 4},
    {"Total Transferência:", 52, 12},
    {"Contador Vinculados:", 64, 4},
    {"Total Vinculados:", 68, 12},
    {"Contador Contra-vale:", 80, 4},
    {"Total Contra-vale:", 84, 12},
    {"Contador Vinculados Cancelados:", 96, 4},
    {"Contador Vinculados não emitidos:", 100, 4},
    {"Contador Reimpressão Vinculados :", 104, 4},
};

struct TotalsLayout {
  char type;
  std::span<const TotalsRow> rows;
};

// Searched in order by type character. '1' has no entry and falls through to kType1 like any
// unknown character.
constexpr TotalsLayout kLayouts[] = {
    {'2', kType2}, {'3', kType3}, {'4', kType4}, {'5', kType5}, {'6', kType6},
    {'7', kType7}, {'8', kType8}, {'9', kType9}, {'A', kTypeA}, {'B', kTypeB},
    {'C', kTypeC}, {'D', kTypeD}, {'E', kTypeE}, {'F', kTypeF}, {'G', kTypeG},
};

// Read before every layout's rows, so it is always the first line.
constexpr TotalsRow kPrinterNumber{"No. do ECF:", 4, 3};
constexpr std::size_t kTypePosition = 7;

// An empty type field, as for a reply too short to reach position 7, also picks the type-1 layout.
std::span<const TotalsRow> LayoutOf(std::string_view reply) {
  const std::string_view type = ReplyField(reply, kTypePosition, 1);
  if (!type.empty()) {
    for (const TotalsLayout& layout : kLayouts)
      if (layout.type == type[0]) return layout.rows;
  }
  return kType1;
}

// The same UTF-8 text goes in as both the shown value and the characters sent, with no amount.
void AddLine(std::vector<DecodedField>& lines, std::string_view reply, std::string label,
             int position, int length) {
  std::string value =
      ReplyFieldUtf8(reply, static_cast<std::size_t>(position), static_cast<std::size_t>(length));
  lines.push_back({std::move(label), value, value, std::nullopt, ""});
}

}  // namespace

std::optional<std::vector<std::string>> DecodeTotals(std::string_view replyText) {
  if (auto fields = DecodeTotalsFields(replyText)) return LinesOf(*fields);
  return std::nullopt;
}

std::optional<std::vector<DecodedField>> DecodeTotalsFields(std::string_view replyText) {
  if (velto::HeadOf(replyText) == velto::ReplyHead::kRefused) return std::nullopt;
  std::vector<DecodedField> lines;
  AddLine(lines, replyText, kPrinterNumber.label, kPrinterNumber.position, kPrinterNumber.length);
  for (const TotalsRow& row : LayoutOf(replyText)) {
    if (row.label2 == nullptr) {
      AddLine(lines, replyText, row.label, row.position, row.length);
      continue;
    }
    // One pair per k. For kType6, k = 2 gives "Contador Modalidade 3:" at 8 + 32 = 40 for 4
    // characters and "Totalizador Modalidade 3:" at 44 for 12.
    for (int k = 0; k < row.count; ++k) {
      const std::string n = std::to_string(row.first + k) + ":";
      const int position = row.position + row.stride * k;
      AddLine(lines, replyText, row.label + n, position, row.length);
      AddLine(lines, replyText, row.label2 + n, position + row.length, row.length2);
    }
  }
  return lines;
}

}  // namespace talpex
