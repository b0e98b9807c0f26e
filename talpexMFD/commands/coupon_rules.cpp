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

}  // namespace talpex
