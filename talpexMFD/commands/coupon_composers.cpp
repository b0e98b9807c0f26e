#include "commands/coupon_composers.h"

#include <array>
#include <string>

#include "commands/coupon_pieces.h"
#include "text/text_rules.h"

namespace talpex {

namespace {

Composition Text(std::string text) {
  return Composition{true, std::move(text), {}};
}

bool AllSpaces(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The discount's second piece: its text on the Kova line, its rate with the
// marks removed (and no filling) on the Pirel line.
std::string DiscountTextOrRate(const Fields& fields, const ConsoleState& state,
                               std::string_view textField, std::string_view rateField) {
  // Kova gets the text filled to 10 characters. Otherwise the rate goes unfilled, so its length
  // follows the field.
  if (state.line == PrinterLine::Kova) return PadText(fields.text(textField), 10);
  return StripSeparators(fields.text(rateField));
}

// ESC.01's optional piece: the code length when it is not "00", else the
// complementary description when its first 40 characters are not blank.
std::string CodeLengthOrComplement(const Fields& fields, const ConsoleState& state) {
  // The length is compared only after being filled to two digits.
  const std::string length = PadDigits(fields.text("EdTamcod"), 2);
  if (length != "00") return length;
  const std::string memo = fields.text("Descricaop");
  // With qx the whole memo is filled to 209 characters; otherwise only its first 40 go.
  const std::string complement = state.qx ? PadText(memo, 209) : PadText(memo.substr(0, 40), 40);
  // Blankness is judged on the first 40 characters even when qx makes the piece 209 long. A blank
  // piece adds nothing, so the command ends right after the tax code.
  return AllSpaces(std::string_view(complement).substr(0, 40)) ? "" : complement;
}

// One closing message line: the attribute character and the message filled
// to 40 characters.
std::string MessageLine(const Fields& fields, int k) {
  static constexpr std::array<const char*, 8> kAttributes = {
      "EdAtr1", "EdAtr2", "EdAtr3", "EdAtr4", "EdAtr5", "Edatr6", "EdAtr7", "EdAtr8"};
  static constexpr std::array<const char*, 8> kMessages = {"Edmsg1", "EdMsg2", "EdMsg3", "EdMsg4",
                                                           "EdMsg5", "EdMsg6", "EdMsg7", "EdMsg8"};
  // k counts from 1: k=6 reads index 5, that is Edatr6 and EdMsg6.
  const auto i = static_cast<std::size_t>(k - 1);
  return fields.text(kAttributes[i]) + PadText(fields.text(kMessages[i]), 40);
}

}  // namespace

Composition Compose01(Fields& fields, ConsoleState& state) {
  // The widths are code 13, quantity 7, unit price 9, total 12, description 24 and tax 3, which
  // makes 68 characters after the head before the optional piece.
  return Text(CommandHead("01") + PadText(fields.text("EdCodigo"), 13) +
              PadDigits(fields.text("EdQtde"), 7) + PadDigits(fields.text("EdUnitario"), 9) +
              PadDigits(fields.text("EdTotal"), 12) + PadText(fields.text("EdDescricao"), 24) +
              PadText(fields.text("EdTributacao"), 3) + CodeLengthOrComplement(fields, state) +
              "}");
}

Composition Compose02(Fields& fields, ConsoleState& state) {
  std::string text = CommandHead("02") + DiscountTextOrRate(fields, state, "Texto02", "Taxa02") +
                     PadDigits(fields.text("Valor02"), 12);
  // The item number, filled to 3, goes only on qx.
  if (state.qx) text += PadText(fields.text("Item02"), 3);
  return Text(text + "}");
}

Composition Compose03(Fields& fields, ConsoleState& state) {
  return Text(CommandHead("03") + DiscountTextOrRate(fields, state, "Texto03", "Taxa03") +
              PadDigits(fields.text("Valor03"), 12) + YesNo(fields, "RadioButton1") + "}");
}

Composition Compose04(Fields& fields, ConsoleState&) {
  // Item "000" asks for the last item sold.
  const std::string item = fields.text("EdItem");
  // Any other item text goes unfilled, as typed. "000" sends the head and brace alone.
  return Text(CommandHead("04") + (item == "000" ? "" : item) + "}");
}

Composition Compose05(Fields&, ConsoleState&) {
  return Text(CommandHead("05") + "}");
}

Composition Compose06(Fields& fields, ConsoleState&) {
  // EdCodD and EdCodC go as typed; only their values are filled to 12.
  return Text(CommandHead("06") + fields.text("EdCodD") + PadDigits(fields.text("EdValorD"), 12) +
              fields.text("EdCodC") + PadDigits(fields.text("EdValorC"), 12) + "}");
}

Composition Compose07(Fields& fields, ConsoleState&) {
  return Text(CommandHead("07") + fields.text("EdCodigo07") +
              PadDigits(fields.text("EdValor07"), 12) + PadText(fields.text("EdDescricao07"), 40) +
              "}");
}

Composition Compose08(Fields& fields, ConsoleState& state) {
  // The order matters: ending the report wins over the guillotine, which wins over the attribute
  // buttons.
  if (fields.checked("At08_Fim")) return Text(CommandHead("08") + "}");  // ends the report
  if (fields.checked("At08_07")) return Text(CommandHead("08") + "7}");  // guillotine, no text
  const std::string attribute = ChosenPiece(
      fields,
      {{"At08_00", "0"}, {"At08_01", "1"}, {"At08_02", "2"}, {"At08_08", "8"}, {"At08_09", "9"}});
  const std::string memo = fields.text("Descricao08");
  // With qx the memo goes filled to 512 characters; otherwise its first 40 go.
  const std::string text = state.qx ? PadText(memo, 512) : PadText(memo.substr(0, 40), 40);
  return Text(CommandHead("08") + attribute + text + "}");
}

Composition Compose09(Fields& fields, ConsoleState&) {
  return Text(CommandHead("09") + fields.text("EdIndicador09") + "}");
}

Composition Compose10(Fields& fields, ConsoleState&) {
  return Text(CommandHead("10") + fields.text("EdFinaliza10") + "}");
}

Composition Compose11(Fields& fields, ConsoleState&) {
  return Text(CommandHead("11") + fields.text("EdCodigo11") +
              PadDigits(fields.text("EdPerc11"), 4) + PadDigits(fields.text("EdValor11"), 11) +
              YesNo(fields, "Sim11") + "}");
}

Composition Compose12(Fields& fields, ConsoleState& state) {
  // A checked CB_12 sends the bare command and ignores every other field.
  if (fields.checked("CB_12")) return Text(CommandHead("12") + "}");
  Composition c = Text(CommandHead("12"));
  // Only the Kova line takes the linked-voucher letter.
  if (state.line == PrinterLine::Kova) c.text += YesNo(fields, "Sim1_12");
  c.text += YesNo(fields, "Sim2_12");
  for (int k = 1; k <= 5; ++k) c.text += MessageLine(fields, k);
  for (int k = 6; k <= 8; ++k) c.tail += MessageLine(fields, k);
  if (state.qx) {
    const std::string cut =
        ChosenPiece(fields, {{"ESC12_GUILH0", "0"}, {"ESC12_GUILH1", "1"}, {"ESC12_GUILH2", "2"}});
    // The cut digit is framed by bars and is added only when ChosenPiece gives one.
    if (!cut.empty()) c.tail += "|" + cut + "|";
  }
  // The brace closes tail, so text carries none of its own.
  c.tail += "}";
  return c;
}

Composition Compose17(Fields& fields, ConsoleState&) {
  return Text(CommandHead("17") + PadText(fields.text("EdCGC17"), 20) + "}");
}

Composition Compose19(Fields& fields, ConsoleState&) {
  // The voucher's second copy takes no field.
  if (fields.checked("Via2")) return Text(CommandHead("19") + "00}");
  // Title, COO, model and instalments go as typed; only EdCGC19 is filled, to 20.
  return Text(CommandHead("19") + fields.text("EdTitulo") + fields.text("EdCOO") +
              fields.text("EdMod19") + PadText(fields.text("EdCGC19"), 20) +
              fields.text("Nparcelas") + "}");
}

}  // namespace talpex
