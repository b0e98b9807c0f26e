#include "commands/auth_composers.h"

#include <string>

#include "commands/coupon_pieces.h"
#include "text/text_rules.h"

namespace talpex {

namespace {

Composition Text(std::string text) {
  return Composition{true, std::move(text), {}};
}

// Characters from..from+count-1 (counted from 1) of a text, as far as the
// text goes.
std::string Cut(const std::string& text, std::size_t from, std::size_t count) {
  return from - 1 < text.size() ? text.substr(from - 1, count) : std::string();
}

}  // namespace

Composition Compose20(Fields& fields, ConsoleState&) {
  // The code goes before the header, although the page shows the header first.
  return Text(CommandHead("20") +
              ChosenPiece(fields, {{"Atr20_00", "0"}, {"Atr20_01", "1"}, {"Atr20_02", "2"}}) +
              YesNo(fields, "Sim20") + PadText(fields.text("EdCodigo20"), 15) +
              fields.text("EdCabec") + YesNo(fields, "Sim20_1") + "}");
}

Composition Compose21(Fields&, ConsoleState&) {
  return Text(CommandHead("21") + "}");
}

Composition Compose22(Fields&, ConsoleState&) {
  return Text(CommandHead("22") + "}");
}

Composition Compose24(Fields& fields, ConsoleState&) {
  // The date is cut by position out of the mask's "dd/mm/yyyy", blanks
  // included; the year always goes with four digits.
  const std::string date = fields.text("EdData24");
  return Text(CommandHead("24") + fields.text("EdBanco") + PadDigits(fields.text("EdValor24"), 12) +
              ChosenPiece(fields, {{"EdVerso1", "S"}, {"EdVerso2", "N"}, {"EdVerso3", " "}}) +
              PadText(fields.text("EdTexto1"), 60) + PadText(fields.text("Edtexto2"), 60) +
              ChosenPiece(fields, {{"Ano1", "1"}, {"Ano2", "2"}, {"Ano3", "3"}, {"Ano4", "4"}}) +
              Cut(date, 1, 2) + Cut(date, 4, 2) + Cut(date, 7, 4) + "}");
}

Composition Compose25(Fields&, ConsoleState&) {
  return Text(CommandHead("25") + "}");
}

Composition Compose26(Fields&, ConsoleState&) {
  return Text(CommandHead("26") + "}");
}

}  // namespace talpex
