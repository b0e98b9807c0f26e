#include "commands/coupon_rules.h"

#include <optional>
#include <string>

#include "text/entry_rules.h"
#include "text/number_format.h"
#include "text/text_rules.h"

namespace talpex {

namespace {

// A field's text with its marks removed, read as a whole number: the
// amount in its smallest unit (thousandths of the quantity, hundredths or
// thousandths of the price).
std::optional<WideInt> SmallestUnits(const Fields& fields, std::string_view field) {
  const auto value = ParseNumber(StripSeparators(fields.text(field)));
  if (!value) return std::nullopt;
  // Quantity and price are at most a few digits long; anything beyond 18
  // digits cannot come from these fields and would overflow the product.
  constexpr WideInt kLimit = 1'000'000'000'000'000'000;
  if (value->units >= kLimit || value->units <= -kLimit) return std::nullopt;
  return value->units;
}

}  // namespace

void EdQtdeExit(Fields& fields, ConsoleState&) {
  NormalizeDecimal(fields, "EdQtde", "0.000");
}

void EdUnitarioExit(Fields& fields, ConsoleState& state) {
  const bool three = state.unitPriceDecimals == 3;
  if (!NormalizeDecimal(fields, "EdUnitario", three ? "0.000" : "0.00")) return;
  const auto price = SmallestUnits(fields, "EdUnitario");
  const auto quantity = SmallestUnits(fields, "EdQtde");
  if (!price || !quantity) {
    fields.setText("EdTotal", "0,00");
    return;
  }
  // Quantity in thousandths times price in hundredths (or thousandths).
  const Decimal total{*quantity * *price, three ? 6 : 5};
  fields.setText("EdTotal", FormatNumber(total, "0.00"));
}

void SbDecimaisClick(Fields& fields, ConsoleState& state) {
  std::string description = fields.text("EdDescricao");
  if (state.unitPriceDecimals == 2) {
    state.unitPriceDecimals = 3;
    fields.setCaption("sbDecimais", "3", "red");
    fields.setText("EdDescricao", "~" + description.substr(0, 23));
  } else {
    state.unitPriceDecimals = 2;
    fields.setCaption("sbDecimais", "2", "blue");
    if (const auto tilde = description.find('~'); tilde != std::string::npos) {
      description.erase(tilde, 1);
      fields.setText("EdDescricao", description);
    }
  }
  EdUnitarioExit(fields, state);
}

void EdTotalExit(Fields& fields, ConsoleState&) {
  FormatDecimal(fields, "EdTotal", "0.00");
}

void EdTamcodExit(Fields& fields, ConsoleState&) {
  WriteBackPadDigits(fields, "EdTamcod", 2);
}

void Valor02Exit(Fields& fields, ConsoleState&) {
  NormalizeDecimal(fields, "Valor02", "0.00");
}

void Taxa02Exit(Fields& fields, ConsoleState&) {
  NormalizeDecimal(fields, "Taxa02", "00.00");
}

void Valor03Exit(Fields& fields, ConsoleState&) {
  NormalizeDecimal(fields, "Valor03", "0.00");
}

void Taxa03Exit(Fields& fields, ConsoleState&) {
  NormalizeDecimal(fields, "Taxa03", "00.00");
}

void EdItemExit(Fields& fields, ConsoleState&) {
  FormatWholeNumber(fields, "EdItem", "000");
}

void EdValorDExit(Fields& fields, ConsoleState&) {
  NormalizeDecimal(fields, "EdValorD", "0,000,000,000.00");
}

void EdValorCExit(Fields& fields, ConsoleState&) {
  NormalizeDecimal(fields, "EdValorC", "0,000,000,000.00");
}

void EdCodigo07Exit(Fields& fields, ConsoleState&) {
  FormatWholeNumber(fields, "EdCodigo07", "00");
}

void EdValor07Exit(Fields& fields, ConsoleState&) {
  FormatDecimal(fields, "EdValor07", "0.00");
}

void EdCodigo10Exit(Fields& fields, ConsoleState&) {
  WriteBackPadDigits(fields, "EdCodigo10", 2);
}

void EdValor10Exit(Fields& fields, ConsoleState&) {
  NormalizeDecimal(fields, "EdValor10", "0,000,000,000.00");
}

void EdCodigo11Exit(Fields& fields, ConsoleState&) {
  WriteBackPadDigits(fields, "EdCodigo11", 2);
}

void EdPerc11Exit(Fields& fields, ConsoleState&) {
  NormalizeDecimal(fields, "EdPerc11", "00.00");
}

void EdValor11Exit(Fields& fields, ConsoleState&) {
  NormalizeDecimal(fields, "EdValor11", "000,000,000.00");
}

void EdTituloExit(Fields& fields, ConsoleState&) {
  WriteBackPadText(fields, "EdTitulo", 2);
}

void EdCOOExit(Fields& fields, ConsoleState&) {
  WriteBackPadText(fields, "EdCOO", 4);
}

void EdMod19Exit(Fields& fields, ConsoleState&) {
  WriteBackPadText(fields, "EdMod19", 2);
}

void NparcelasExit(Fields& fields, ConsoleState&) {
  WriteBackPadText(fields, "Nparcelas", 2);
}

}  // namespace talpex
