#include "commands/coupon_lists.h"

#include <string>

#include "text/text_rules.h"

namespace talpex {

namespace {

// The attribute digit of the chosen button of " Atributo de Impressão ".
std::string Attribute09(const Fields& fields) {
  if (fields.checked("AT9_00")) return "0";
  if (fields.checked("AT9_01")) return "1";
  if (fields.checked("AT9_02")) return "2";
  return "";
}

}  // namespace

void BtAplicar09Click(Fields& fields, ConsoleState&) {
  std::string list = fields.text("EdIndicador09");
  // The attribute is written once, at the head of the list.
  const bool first = list.empty();
  if (first) list += "|" + Attribute09(fields) + "|";
  const std::string chosen = fields.text("CBIndic09");
  for (std::size_t n = 0; n < kIndicatorItems.size(); ++n) {
    if (chosen == kIndicatorItems[n]) {
      list += PadDigits(std::to_string(n), 2);
      if (!first) list += " ";
      break;
    }
  }
  list += fields.text("EdDescricao09") + "| ";
  fields.setText("EdIndicador09", list);
}

void BtAplica10Click(Fields& fields, ConsoleState&) {
  std::string list = fields.text("EdFinaliza10");
  list += fields.text("EdCodigo10") + PadDigits(fields.text("EdValor10"), 12);
  // The second text line goes only with a first line that is not blank.
  const std::string text = fields.text("EdTexto10");
  if (!StripSpaces(text).empty())
    list += "{" + PadText(text, 40) + PadText(fields.text("EdTexto10_1"), 40);
  fields.setText("EdFinaliza10", list);
}

}  // namespace talpex
