// Pages of the coupon and voucher commands: ESC.01 to ESC.12, ESC.17 and
// ESC.19. Each page lists its controls in the order the operator meets them;
// radio buttons and boxes name the titled frame they sit in, and a frame
// groups its radio buttons.
#include "commands/coupon_commands.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "commands/command_text.h"
#include "commands/registry.h"
#include "page/field_builders.h"
#include "text/entry_rules.h"
#include "text/number_format.h"
#include "text/text_rules.h"

namespace talpex {

namespace {

// Also true for empty text, since find_first_not_of then returns npos.
bool AllSpaces(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// The discount's second piece: its text on the Kova line, its rate with the
// marks removed (and no filling) on the Pirel line.
std::string DiscountTextOrRate(const Fields& fields, const ConsoleState& state,
                               std::string_view textField, std::string_view rateField) {
  // On Kova the printer gets the 10-character text. Every other line gets the rate with its
  // separators stripped and no filling, so its width depends on how the rate field was normalized.
  if (state.line == PrinterLine::Kova) return PadText(fields.text(textField), 10);
  return StripSeparators(fields.text(rateField));
}

// ESC.01's optional piece: the code length when it is not "00", else the
// complementary description when its first 40 characters are not blank.
std::string CodeLengthOrComplement(const Fields& fields, const ConsoleState& state) {
  // A two-digit length other than 00 wins and the complement is dropped: for example, EdTamcod 05
  // sends just 05.
  const std::string length = PadDigits(fields.text("EdTamcod"), 2);
  if (length != "00") return length;
  const std::string memo = fields.text("Descricaop");
  // QX lines take the whole memo filled to 209 characters; other lines take only its first 40
  // characters, filled to 40.
  const std::string complement = state.qx ? PadText(memo, 209) : PadText(memo.substr(0, 40), 40);
  // When the first 40 characters are blank, no complement is sent, and the command ends right
  // after the tax code.
  return AllSpaces(std::string_view(complement).substr(0, 40)) ? "" : complement;
}

// One closing message line: the attribute character and the message filled
// to 40 characters.
std::string MessageLine(const Fields& fields, int k) {
  // Indexed by k - 1, so k must be 1 to 8. The names keep the page's spelling (Edatr6, Edmsg1).
  static constexpr std::array<const char*, 8> kAttributes = {
      "EdAtr1", "EdAtr2", "EdAtr3", "EdAtr4", "EdAtr5", "Edatr6", "EdAtr7", "EdAtr8"};
  static constexpr std::array<const char*, 8> kMessages = {"Edmsg1", "EdMsg2", "EdMsg3", "EdMsg4",
                                                           "EdMsg5", "EdMsg6", "EdMsg7", "EdMsg8"};
  const auto i = static_cast<std::size_t>(k - 1);
  // The attribute field's text as it stands, then the message filled to 40 characters.
  return fields.text(kAttributes[i]) + PadText(fields.text(kMessages[i]), 40);
}

// A field's text with its marks removed, read as a whole number: the
// amount in its smallest unit (thousandths of the quantity, hundredths or
// thousandths of the price).
std::optional<WideInt> SmallestUnits(const Fields& fields, std::string_view field) {
  // An empty or unreadable field yields nothing, and EdUnitarioExit then resets the total.
  const auto value = ParseNumber(StripSeparators(fields.text(field)));
  if (!value) return std::nullopt;
  // Quantity and price are at most a few digits long; anything beyond 18
  // digits cannot come from these fields and would overflow the product.
  constexpr WideInt kLimit = 1'000'000'000'000'000'000;
  // A value of 10^18 or more, either sign, is refused the same way as unreadable text.
  if (value->units >= kLimit || value->units <= -kLimit) return std::nullopt;
  return value->units;
}

// The attribute digit of the chosen button of " Atributo de Impressão ".
std::string Attribute09(const Fields& fields) {
  // Buttons are checked in order; with none checked, the attribute is empty.
  if (fields.checked("AT9_00")) return "0";
  if (fields.checked("AT9_01")) return "1";
  if (fields.checked("AT9_02")) return "2";
  return "";
}

using namespace fields;
using C = LineCondition;

// CBIndic09's list: an empty line shown at start, the 37 indicators, then
// five empty lines.
constexpr std::size_t kTrailingEmptyItems = 5;

// Each item costs one newline plus its characters, and the trailing empty lines and the NUL add
// six. For example, items A and BC give 2 + 3 + 6 = 11.
constexpr std::size_t IndicatorComboSize() {
  std::size_t n = kTrailingEmptyItems + 1;  // the empty lines' separators, the final NUL
  for (std::string_view item : kIndicatorItems) n += 1 + item.size();
  return n;
}

// Built at compile time. Each item is preceded by a newline, which also gives the empty first
// line; then come five newlines and a NUL. Items A and BC would give newline, A, newline, BC, five
// newlines, NUL.
constexpr std::array<char, IndicatorComboSize()> kIndicatorCombo = [] {
  std::array<char, IndicatorComboSize()> out{};
  std::size_t at = 0;
  for (std::string_view item : kIndicatorItems) {
    out[at++] = '\n';
    for (char c : item) out[at++] = c;
  }
  for (std::size_t i = 0; i < kTrailingEmptyItems; ++i) out[at++] = '\n';
  out[at] = '\0';
  return out;
}();

}  // namespace

// ESC.01 Lançar item vendido
constexpr FieldSpec kPage01[] = {
    Edit("EdCodigo", "Código", "7890000000001", 13),
    Masked("EdQtde", "Quantidade:", "1,000", "", 7),
    Masked("EdUnitario", "Preço Unitário", "1,00", "", 9),
    Group("GbDecimais01", "Decimais"),
    Colored("blue", InGroup(Button("sbDecimais", "2"), "GbDecimais01")),
    Masked("EdTotal", "Preço Total", "1,00", "", 10),
    Edit("EdDescricao", "Descrição", "PRODUTO NOVO", 24),
    Edit("EdTributacao", "Tributação", "F", 3),
    OnLine(C::NotQX, Edit("EdTamcod", "TamCod (Opcional)", "00", 2)),
    Memo("Descricaop", "Descrição Complementar (Opcional)", "Complementar", 209),
};
// Fixed-width body: 13-character code, quantity as 7 digits, unit price as 9, total as 12,
// description as 24, tax code as 3, then the code length or the complement, which may be empty.
Composition Compose01(Fields& fields, ConsoleState& state) {
  return Command(".01" + PadText(fields.text("EdCodigo"), 13) +
                 PadDigits(fields.text("EdQtde"), 7) + PadDigits(fields.text("EdUnitario"), 9) +
                 PadDigits(fields.text("EdTotal"), 12) + PadText(fields.text("EdDescricao"), 24) +
                 PadText(fields.text("EdTributacao"), 3) + CodeLengthOrComplement(fields, state) +
                 "}");
}
void EdUnitarioExit(Fields& fields, ConsoleState& state) {
  // The price pattern follows the decimals button: 0.000 with three places, otherwise 0.00.
  const bool three = state.unitPriceDecimals == 3;
  // If the price cannot be normalized, the total is left as it was.
  if (!NormalizeDecimal(fields, "EdUnitario", three ? "0.000" : "0.00")) return;
  const auto price = SmallestUnits(fields, "EdUnitario");
  const auto quantity = SmallestUnits(fields, "EdQtde");
  // If either factor is unreadable, the total is reset to 0,00.
  if (!price || !quantity) {
    fields.setText("EdTotal", "0,00");
    return;
  }
  // Quantity in thousandths times price in hundredths (or thousandths).
  const Decimal total{*quantity * *price, three ? 6 : 5};
  // Example: quantity 2,500 gives 2500 thousandths and price 3,20 gives 320 hundredths. 2500 × 320
  // = 800000, which at five decimals is 8, written through the 0.00 pattern.
  fields.setText("EdTotal", FormatNumber(total, "0.00"));
}
// Toggles the unit price between two and three decimals, keeps the choice in the shared state, and
// marks the description to match.
void SbDecimaisClick(Fields& fields, ConsoleState& state) {
  std::string description = fields.text("EdDescricao");
  if (state.unitPriceDecimals == 2) {
    // For three decimals, the description gets a leading ~ and is cut to 23 characters, so it
    // still fits its 24-character field.
    state.unitPriceDecimals = 3;
    fields.setCaption("sbDecimais", "3", "red");
    fields.setText("EdDescricao", "~" + description.substr(0, 23));
  } else {
    state.unitPriceDecimals = 2;
    fields.setCaption("sbDecimais", "2", "blue");
    // For two decimals, only the first ~ found is removed; a description without one is left
    // untouched.
    if (const auto tilde = description.find('~'); tilde != std::string::npos) {
      description.erase(tilde, 1);
      fields.setText("EdDescricao", description);
    }
  }
  // Reruns the price's exit, so the price is reformatted with the new number of decimals and the
  // total is recomputed at the new scale.
  EdUnitarioExit(fields, state);
}
// Exit rules: quantity to three decimals, price through EdUnitarioExit, total to two decimals,
// code length zero-filled to two digits.
constexpr Handler kHandlers01[] = {
    {"EdQtde", Event::Exit, Writes<NormalizeDecimal, "EdQtde", "0.000">},
    {"EdUnitario", Event::Exit, EdUnitarioExit},
    {"sbDecimais", Event::Click, SbDecimaisClick},
    {"EdTotal", Event::Exit, Writes<FormatDecimal, "EdTotal", "0.00">},
    {"EdTamcod", Event::Exit, Pads<WriteBackPadDigits, "EdTamcod", 2>},
};

// ESC.02 Desconto sobre o item anterior
constexpr FieldSpec kPage02[] = {
    OnLine(C::Kova, Edit("Texto02", "Texto:", "DESC 10%", 10)),
    Masked("Valor02", "Valor:", "1,00", "", 0),
    OnLine(C::Pirel, Masked("Taxa02", "Taxa (%):", "10,00", "", 5)),
    With(kOffUntilLineChosen, OnLine(C::QX, Masked("Item02", "Item:", "001", "999;0; ", 3))),
};
// Discount text or rate, then the value as 12 digits, then, on QX lines, the item number filled to
// three characters.
Composition Compose02(Fields& fields, ConsoleState& state) {
  std::string text = ".02" + DiscountTextOrRate(fields, state, "Texto02", "Taxa02") +
                     PadDigits(fields.text("Valor02"), 12);
  if (state.qx) text += PadText(fields.text("Item02"), 3);
  return Command(text + "}");
}
constexpr Handler kHandlers02[] = {
    {"Valor02", Event::Exit, Writes<NormalizeDecimal, "Valor02", "0.00">},
    {"Taxa02", Event::Exit, Writes<NormalizeDecimal, "Taxa02", "00.00">},
    {"Item02", Event::Exit,
     Writes<FormatWholeNumber, "EdItem", "000">},  // rewrites ESC.04's EdItem, not Item02
};

// ESC.03 Desconto sobre cupom
constexpr FieldSpec kPage03[] = {
    OnLine(C::Kova, Edit("Texto03", "Texto:", "DESCONTO", 10)),
    Masked("Valor03", "Valor:", "1,00", "", 0),
    OnLine(C::Pirel, Masked("Taxa03", "Taxa (%):", "10,00", "", 0)),
    Group("GbSubtotal03", " Imprime Subtotal ? "),
    Radio("RadioButton1", "Sim", "GbSubtotal03", true),
    Radio("RadioButton2", "Não", "GbSubtotal03"),
};
// The same first two pieces as ESC.02, then S or N for printing the subtotal; no line adds an item
// number.
Composition Compose03(Fields& fields, ConsoleState& state) {
  return Command(".03" + DiscountTextOrRate(fields, state, "Texto03", "Taxa03") +
                 PadDigits(fields.text("Valor03"), 12) + YesNo(fields, "RadioButton1") + "}");
}
constexpr Handler kHandlers03[] = {
    {"Valor03", Event::Exit, Writes<NormalizeDecimal, "Valor03", "0.00">},
    {"Taxa03", Event::Exit, Writes<NormalizeDecimal, "Taxa03", "00.00">},
};

// ESC.04 Cancelar item vendido
constexpr FieldSpec kPage04[] = {
    Masked("EdItem", "No Item a cancelar:", "001", "999;0; ", 3),
};
Composition Compose04(Fields& fields, ConsoleState&) {
  // Item "000" asks for the last item sold.
  const std::string item = fields.text("EdItem");
  // Any other item text, including an empty one, is sent as it stands.
  return Command(".04" + (item == "000" ? "" : item) + "}");
}
constexpr Handler kHandlers04[] = {
    {"EdItem", Event::Exit, Writes<FormatWholeNumber, "EdItem", "000">},
};

// ESC.05 Cancelar cupom anterior
constexpr FieldSpec kPage05[] = {
    Group("GbSemParametros05", "COMANDO SEM PARÂMETROS"),
};
// No fields: the body is only the command number and the brace.
Composition Compose05(Fields&, ConsoleState&) {
  return Command(".05}");
}

// ESC.06 Transferência entre formas de pagamento
constexpr FieldSpec kPage06[] = {
    Edit("EdCodD", "Meio Pagamento Débito", "01", 2),
    Masked("EdValorD", "Valor Débito", "0,10", "", 0),
    Edit("EdCodC", "Meio Pagamento Crédito", "02", 2),
    Masked("EdValorC", "Valor Crédito", "0,10", "", 0),
};
// The payment codes are sent unpadded, so each must already hold two characters; the values go as
// 12 digits each.
Composition Compose06(Fields& fields, ConsoleState&) {
  return Command(".06" + fields.text("EdCodD") + PadDigits(fields.text("EdValorD"), 12) +
                 fields.text("EdCodC") + PadDigits(fields.text("EdValorC"), 12) + "}");
}
// Both values are normalized on exit to two decimals with thousands grouping.
constexpr Handler kHandlers06[] = {
    {"EdValorD", Event::Exit, Writes<NormalizeDecimal, "EdValorD", "0,000,000,000.00">},
    {"EdValorC", Event::Exit, Writes<NormalizeDecimal, "EdValorC", "0,000,000,000.00">},
};

// ESC.07 Somar em acumulador não fiscal
constexpr FieldSpec kPage07[] = {
    Edit("EdCodigo07", "Código", "01", 2),
    Masked("EdValor07", "Valor", "100,00", "", 12),
    Edit("EdDescricao07", "Descrição", "", 40),
};
// Code as typed, value as 12 digits, description filled to 40.
Composition Compose07(Fields& fields, ConsoleState&) {
  return Command(".07" + fields.text("EdCodigo07") + PadDigits(fields.text("EdValor07"), 12) +
                 PadText(fields.text("EdDescricao07"), 40) + "}");
}
// On exit, the code is rewritten as two digits and the value as a two-decimal number.
constexpr Handler kHandlers07[] = {
    {"EdCodigo07", Event::Exit, Writes<FormatWholeNumber, "EdCodigo07", "00">},
    {"EdValor07", Event::Exit, Writes<FormatDecimal, "EdValor07", "0.00">},
};

// ESC.08 Impressão de texto não fiscal
constexpr FieldSpec kPage08[] = {
    Group("GbAtributo08", " Atributo de Impressão "),
    Radio("At08_00", "0 - Caracter Condensado", "GbAtributo08", true),
    Radio("At08_01", "1 - Caracter Normal", "GbAtributo08"),
    Radio("At08_02", "2 - Caracter Expandido", "GbAtributo08"),
    OnLine(C::QX, Radio("At08_07", "7 - Guilhotina", "GbAtributo08")),
    OnLine(C::Pirel, Radio("At08_08", "8 - Cancelamento Comprovante", "GbAtributo08")),
    Radio("At08_09", "9 - Avança Linha", "GbAtributo08"),
    Radio("At08_Fim", "Sem Argumentos - Fim relatório gerencial", "GbAtributo08"),
    Memo("Descricao08", "Descrição", "Texto Livre Texto Livre Texto Livre Texto Livre Texto Livre",
         512),
};
// Checked in priority order: the end-of-report button sends .08} alone, and the guillotine button
// then sends .087} with no text.
Composition Compose08(Fields& fields, ConsoleState& state) {
  if (fields.checked("At08_Fim")) return Command(".08}");  // ends the report
  if (fields.checked("At08_07")) return Command(".087}");  // guillotine, no text
  // The remaining buttons map to their digit; with none of them checked, the attribute is empty.
  const std::string attribute = ChosenPiece(
      fields,
      {{"At08_00", "0"}, {"At08_01", "1"}, {"At08_02", "2"}, {"At08_08", "8"}, {"At08_09", "9"}});
  const std::string memo = fields.text("Descricao08");
  // QX lines send the whole memo filled to 512 characters; other lines send only its first 40
  // characters.
  const std::string text = state.qx ? PadText(memo, 512) : PadText(memo.substr(0, 40), 40);
  return Command(".08" + attribute + text + "}");
}

// ESC.09 Impressão de indicadores
constexpr FieldSpec kPage09[] = {
    Combo("CBIndic09", "Indicador", kIndicatorCombo.data()),
    Group("GbAtributo09", " Atributo de Impressão "),
    Radio("AT9_00", "0", "GbAtributo09", true),
    Radio("AT9_01", "1", "GbAtributo09"),
    Radio("AT9_02", "2", "GbAtributo09"),
    Edit("EdDescricao09", "Descrição", "", 39),
    List("EdIndicador09", "", 40),  // IndicatorList
    Button("BtAplicar09", "&Aplicar"),
    Button("BtLimpar09", "&Limpar"),
};
// Sends the list exactly as BtAplicar09Click has built it.
Composition Compose09(Fields& fields, ConsoleState&) {
  return Command(".09" + fields.text("EdIndicador09") + "}");
}
void BtAplicar09Click(Fields& fields, ConsoleState&) {
  // Example: on an empty list with attribute 1, indicator number 3 and description ABC, the list
  // becomes "|1|03ABC| ". A second apply with number 12 and X appends "12 X| ".
  std::string list = fields.text("EdIndicador09");
  // The attribute is written once, at the head of the list.
  const bool first = list.empty();
  if (first) list += "|" + Attribute09(fields) + "|";
  const std::string chosen = fields.text("CBIndic09");
  // The indicator's number is its position in kIndicatorItems, counted from zero and written as
  // two digits. Text not found, such as an empty line, adds no number, but the description is
  // still appended.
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
// Clearing empties the list and the indicator choice, so the next apply writes the attribute
// again.
constexpr Handler kHandlers09[] = {
    {"BtAplicar09", Event::Click, BtAplicar09Click},
    {"BtLimpar09", Event::Click, Clears<"EdIndicador09", "CBIndic09">},
};

// ESC.10 Totalizar cupom
constexpr FieldSpec kPage10[] = {
    Edit("EdCodigo10", "Código", "01", 2),      Masked("EdValor10", "Valor", "100,00", "", 0),
    Edit("EdTexto10", "Texto", "", 40),         Edit("EdTexto10_1", "", "", 40),
    List("EdFinaliza10", "01000000010000", 40),  // PaymentList
    Button("BtAplica10", "&Aplicar"),           Button("BtLimpar10", "&Limpar"),
};
// Sends the payment list as built so far; the list's initial text already holds one entry.
Composition Compose10(Fields& fields, ConsoleState&) {
  return Command(".10" + fields.text("EdFinaliza10") + "}");
}
// Each apply appends the code and the value as 12 digits, plus a { marker and two 40-character
// text lines when there is text. Entries have no separator between them.
void BtAplica10Click(Fields& fields, ConsoleState&) {
  std::string list = fields.text("EdFinaliza10");
  list += fields.text("EdCodigo10") + PadDigits(fields.text("EdValor10"), 12);
  // The second text line goes only with a first line that is not blank.
  const std::string text = fields.text("EdTexto10");
  if (!StripSpaces(text).empty())
    list += "{" + PadText(text, 40) + PadText(fields.text("EdTexto10_1"), 40);
  fields.setText("EdFinaliza10", list);
}
// Clearing empties the list and the payment code.
constexpr Handler kHandlers10[] = {
    {"EdCodigo10", Event::Exit, Pads<WriteBackPadDigits, "EdCodigo10", 2>},
    {"EdValor10", Event::Exit, Writes<NormalizeDecimal, "EdValor10", "0,000,000,000.00">},
    {"BtAplica10", Event::Click, BtAplica10Click},
    {"BtLimpar10", Event::Click, Clears<"EdFinaliza10", "EdCodigo10">},
};

// ESC.11 Acréscimo
constexpr FieldSpec kPage11[] = {
    Edit("EdCodigo11", "Código", "51"),          Masked("EdPerc11", "Percentual", "00,00", "", 0),
    Masked("EdValor11", "Valor", "", "", 11),    Group("GbSubtotal11", " Imprime Subtotal ? "),
    Radio("Sim11", "Sim", "GbSubtotal11", true), Radio("Nao11", "Nao", "GbSubtotal11"),
};
// Code as typed, percentage as 4 digits, value as 11 digits, then S or N for the subtotal.
Composition Compose11(Fields& fields, ConsoleState&) {
  return Command(".11" + fields.text("EdCodigo11") + PadDigits(fields.text("EdPerc11"), 4) +
                 PadDigits(fields.text("EdValor11"), 11) + YesNo(fields, "Sim11") + "}");
}
constexpr Handler kHandlers11[] = {
    {"EdCodigo11", Event::Exit, Pads<WriteBackPadDigits, "EdCodigo11", 2>},
    {"EdPerc11", Event::Exit, Writes<NormalizeDecimal, "EdPerc11", "00.00">},
    {"EdValor11", Event::Exit, Writes<NormalizeDecimal, "EdValor11", "000,000,000.00">},
};

// ESC.12 Fechar cupom
constexpr FieldSpec kPage12[] = {
    Group("GbComando12", "Comando"),
    Check("CB_12", "Sem Parâmetros", false, "GbComando12"),
    Group("GbVinculado12", " Comprovante Vinculado "),
    OnLine(C::Kova, Radio("Sim1_12", "Sim", "GbVinculado12")),
    OnLine(C::Kova, Radio("Nao1_12", "Não", "GbVinculado12", true)),
    Group("GbSegundo12", " Segundo Cupom "),
    Radio("Sim2_12", "Sim", "GbSegundo12"),
    Radio("Nao2_12", "Não", "GbSegundo12", true),
    Edit("EdAtr1", "", "2", 1),
    Edit("Edmsg1", "", "VOLTE SEMPRE !", 60),
    Edit("EdAtr2", "", "1", 1),
    Edit("EdMsg2", "", "Somos gratos pela preferencia !", 60),
    Edit("EdAtr3", "", " ", 1),
    Edit("EdMsg3", "", "", 60),
    Edit("EdAtr4", "", " ", 1),
    Edit("EdMsg4", "", "", 60),
    Edit("EdAtr5", "", " ", 1),
    Edit("EdMsg5", "", "", 60),
    Edit("Edatr6", "", " ", 1),
    Edit("EdMsg6", "", "", 60),
    Edit("EdAtr7", "", " ", 1),
    Edit("EdMsg7", "", "", 60),
    Edit("EdAtr8", "", " ", 1),
    Edit("EdMsg8", "", "", 60),
    Group("GbGuilhotina12", "Gulhotina"),
    OnLine(C::QX, Radio("ESC12_GUILH0", "0 - Posicional para corte manual", "GbGuilhotina12")),
    OnLine(C::QX, Radio("ESC12_GUILH1", "1 - Posicional para eventual corte", "GbGuilhotina12")),
    OnLine(C::QX, Radio("ESC12_GUILH2", "2 - Corta bobina", "GbGuilhotina12")),
};
Composition Compose12(Fields& fields, ConsoleState& state) {
  // With Sem Parâmetros checked, everything else on the page is ignored.
  if (fields.checked("CB_12")) return Command(".12}");
  Composition c = Command(".12");
  // Only the Kova line takes the linked-voucher letter.
  if (state.line == PrinterLine::Kova) c.text += YesNo(fields, "Sim1_12");
  // The second-coupon letter goes out on every line.
  c.text += YesNo(fields, "Sim2_12");
  // Message lines one to five go in the composition's text, and lines six to eight go in its tail,
  // which the closing brace ends.
  for (int k = 1; k <= 5; ++k) c.text += MessageLine(fields, k);
  for (int k = 6; k <= 8; ++k) c.tail += MessageLine(fields, k);
  // On QX, a chosen cut mode is added between bars; with no guillotine button checked, nothing is
  // added.
  if (state.qx) {
    const std::string cut =
        ChosenPiece(fields, {{"ESC12_GUILH0", "0"}, {"ESC12_GUILH1", "1"}, {"ESC12_GUILH2", "2"}});
    if (!cut.empty()) c.tail += "|" + cut + "|";
  }
  c.tail += "}";
  return c;
}

// ESC.17 Abrir cupom fiscal
constexpr FieldSpec kPage17[] = {
    Edit("EdCGC17", "CPF/CGC do Consumidor : ", "", 20),
};
// The consumer's id filled to 20 characters.
Composition Compose17(Fields& fields, ConsoleState&) {
  return Command(".17" + PadText(fields.text("EdCGC17"), 20) + "}");
}

// ESC.19 Abrir comprovante
constexpr FieldSpec kPage19[] = {
    Edit("EdTitulo", "Título", "", 2),
    Edit("EdCOO", "C.O.O.", "", 4),
    Edit("EdMod19", "Modalidade", "", 2),
    Edit("EdCGC19", "CPF/CGC do Consumidor : ", "", 20),
    Group("GbVia19", "Imprime 2a Via Comprovante ? "),
    Check("Via2", "SIM", false, "GbVia19"),
    Edit("Nparcelas", "Parcelas", "", 2),
};
Composition Compose19(Fields& fields, ConsoleState&) {
  // The voucher's second copy takes no field.
  if (fields.checked("Via2")) return Command(".1900}");
  // Title, COO, modality and installments go as typed and rely on their exit handlers to fill
  // them; only the id is padded here.
  return Command(".19" + fields.text("EdTitulo") + fields.text("EdCOO") + fields.text("EdMod19") +
                 PadText(fields.text("EdCGC19"), 20) + fields.text("Nparcelas") + "}");
}
constexpr Handler kHandlers19[] = {
    {"EdTitulo", Event::Exit, Pads<WriteBackPadText, "EdTitulo", 2>},
    {"EdCOO", Event::Exit, Pads<WriteBackPadText, "EdCOO", 4>},
    {"EdMod19", Event::Exit, Pads<WriteBackPadText, "EdMod19", 2>},
    {"EdCGC19", Event::Exit, Pads<WriteBackPadText, "EdMod19", 2>},
    {"Nparcelas", Event::Exit, Pads<WriteBackPadText, "Nparcelas", 2>},
};

namespace {

// Pages 1 to 12, 17 and 19 in command order. Each record ties a number to its fields, composer,
// optional handlers and its tab's selector entry.
constexpr CommandPage kPages[] = {
    {.number = 1,
     .fields = kPage01,
     .compose = Compose01,
     .handlers = kHandlers01,
     .selector = {"TabSheet1", "ESC.01", "Lançar item vendido", "EdCodigo"}},
    {.number = 2,
     .fields = kPage02,
     .compose = Compose02,
     .handlers = kHandlers02,
     .selector = {"TabSheet2", "ESC.02", "Desconto sobre o item anterior"}},
    {.number = 3,
     .fields = kPage03,
     .compose = Compose03,
     .handlers = kHandlers03,
     .selector = {"TabSheet3", "ESC.03", "Desconto sobre cupom"}},
    {.number = 4,
     .fields = kPage04,
     .compose = Compose04,
     .handlers = kHandlers04,
     .selector = {"TabSheet4", "ESC.04", "Cancelar item vendido", "EdItem"}},
    {.number = 5,
     .fields = kPage05,
     .compose = Compose05,
     .selector = {"TabSheet5", "ESC.05", "Cancelar cupom anterior", kSendButton}},
    {.number = 6,
     .fields = kPage06,
     .compose = Compose06,
     .handlers = kHandlers06,
     .selector = {"TabSheet6", "ESC.06", "Transferência entre formas de pagamento", kSendButton}},
    {.number = 7,
     .fields = kPage07,
     .compose = Compose07,
     .handlers = kHandlers07,
     .selector = {"TabSheet7", "ESC.07", "Somar em acumulador não fiscal", "EdCodigo07"}},
    {.number = 8,
     .fields = kPage08,
     .compose = Compose08,
     .selector = {"TabSheet8",
                  "ESC.08",
                  "Impressão de texto não fiscal",
                  "",
                  {"At08_00", "At08_01", "At08_02", "At08_09", "At08_Fim"}}},
    {.number = 9,
     .fields = kPage09,
     .compose = Compose09,
     .handlers = kHandlers09,
     .selector =
         {"TabSheet9", "ESC.09", "Impressão de indicadores", "", {"AT9_00", "AT9_01", "AT9_02"}}},
    {.number = 10,
     .fields = kPage10,
     .compose = Compose10,
     .handlers = kHandlers10,
     .selector = {"TabSheet10", "ESC.10", "Totalizar cupom", "EdCodigo10"}},
    {.number = 11,
     .fields = kPage11,
     .compose = Compose11,
     .handlers = kHandlers11,
     .selector = {"TabSheet11", "ESC.11", "Acréscimo", "EdCodigo11"}},
    {.number = 12,
     .fields = kPage12,
     .compose = Compose12,
     .selector = {"TabSheet12", "ESC.12", "Fechar cupom", "EdAtr1"}},
    {.number = 17,
     .fields = kPage17,
     .compose = Compose17,
     .selector = {"TabSheet17", "ESC.17", "Abrir cupom fiscal", "EdCGC17"}},
    {.number = 19,
     .fields = kPage19,
     .compose = Compose19,
     .handlers = kHandlers19,
     .selector = {"TabSheet19", "ESC.19", "Abrir comprovante", "EdTitulo"}},
};

}  // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const CommandPage> CouponCommands() {
  return kPages;
}

}  // namespace talpex
