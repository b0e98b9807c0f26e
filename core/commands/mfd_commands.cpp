// Pages and composers of the detail-tape memory and QX-line commands.
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <string>

#include "commands/command_text.h"
#include "commands/registry.h"
#include "decoding/reply_views.h"
#include "page/field_builders.h"
#include "text/entry_rules.h"
#include "text/text_rules.h"
#include "text/text_slices.h"

namespace talpex {

namespace {

using C = LineCondition;

using namespace fields;

// ESC.53 - reversal of a consumer-credit document.

constexpr FieldSpec kPage53[] = {Group("SemParametros53", "COMANDO SEM PARÂMETROS")};

// Takes no fields, so the body is only the command number and the closing brace.
Composition Compose53(Fields&, ConsoleState&) {
  return Command(".53}");
}

// ESC.54 - exempt totalizers. Six groups of three boxes, in the order the
// command carries them; a group's digit is the number of its highest ticked
// box, and a group with no box ticked keeps the digit it had.

struct ExemptGroup {
  // Check-box names of one group, box 1 first; the box at index i stands for the digit '1' + i.
  const char* boxes[3];
};
// Group g supplies the g-th digit of ESC.54 and the g-th character of state.exemptOptionDigits,
// and it is also the Group argument of TickBoxesBelow in kHandlers54, so these three orders must
// agree.
constexpr ExemptGroup kExemptGroups[] = {
    {{"CB_F1", "CB_F2", "CB_F3"}},    {{"CB_I1", "CB_I2", "CB_I3"}},
    {{"CB_N1", "CB_N2", "CB_N3"}},    {{"CB_FS1", "CB_FS2", "CB_FS3"}},
    {{"CB_IS1", "CB_IS2", "CB_IS3"}}, {{"CB_NS1", "CB_NS2", "CB_NS3"}},
};

// Each group starts with only its box 1 ticked, so a fresh page yields digit 1 in all six places.
constexpr FieldSpec kPage54[] = {
    Group("GICMS54", "ICMS"),
    Check("CB_F1", "Substituição Tributária (F1)", true, "GICMS54"),
    Check("CB_F2", "Substituição Tributária (F2)", false, "GICMS54"),
    Check("CB_F3", "Substituição Tributária (F3)", false, "GICMS54"),
    Check("CB_I1", "Isento (I1)", true, "GICMS54"),
    Check("CB_I2", "Isento (I2)", false, "GICMS54"),
    Check("CB_I3", "Isento (I3)", false, "GICMS54"),
    Check("CB_N1", "Não Tributado (N1)", true, "GICMS54"),
    Check("CB_N2", "Não Tributado (N2)", false, "GICMS54"),
    Check("CB_N3", "Não Tributado (N3)", false, "GICMS54"),
    Group("GISS54", "ISS"),
    Check("CB_FS1", "Substituição Tributária (FS1)", true, "GISS54"),
    Check("CB_FS2", "Substituição Tributária (FS2)", false, "GISS54"),
    Check("CB_FS3", "Substituição Tributária (FS3)", false, "GISS54"),
    Check("CB_IS1", "Isento (IS1)", true, "GISS54"),
    Check("CB_IS2", "Isento (IS2)", false, "GISS54"),
    Check("CB_IS3", "Isento (I3)", false, "GISS54"),  // the caption reads I3, as on the printer
    Check("CB_NS1", "Não Tributado (NS1)", true, "GISS54"),
    Check("CB_NS2", "Não Tributado (NS2)", false, "GISS54"),
    Check("CB_NS3", "Não Tributado (NS3)", false, "GISS54"),
};

// The digits live in ConsoleState rather than on the page, so a group with no box ticked sends
// whatever digit an earlier composition left there. Example: from a fresh state with F1 and F3
// ticked and every other group at its default, the body is ".54|3|1|1|1|1|1}".
Composition Compose54(Fields& f, ConsoleState& state) {
  std::string& digits = state.exemptOptionDigits;
  // A string of the wrong size is cut or padded with '1' to six characters. The empty string of a
  // new state becomes "111111", and a shorter string keeps the digits it already has.
  if (digits.size() != std::size(kExemptGroups)) digits.resize(std::size(kExemptGroups), '1');
  std::string body = ".54";
  for (std::size_t g = 0; g < std::size(kExemptGroups); ++g) {
    for (int box = 0; box < 3; ++box) {
      // Boxes are scanned from 1 to 3 and each tick overwrites the digit, so the highest ticked
      // box wins.
      if (f.checked(kExemptGroups[g].boxes[box])) digits[g] = static_cast<char>('1' + box);
    }
    // A bar goes before each digit, so six groups give twelve characters after ".54".
    body += '|';
    body += digits[g];
  }
  return Command(body + "}");
}

// Ticking a box also ticks the boxes below it in its group, so the ticked
// boxes of a group always start from box 1; unticking changes nothing else.
template <std::size_t Group, int Box>
void TickBoxesBelow(Fields& f, ConsoleState&) {
  // Unticking returns at once. Box is zero-based, so TickBoxesBelow<0, 2>, run by CB_F3, ticks
  // CB_F1 and CB_F2.
  if (!f.checked(kExemptGroups[Group].boxes[Box])) return;
  for (int below = 0; below < Box; ++below) f.setChecked(kExemptGroups[Group].boxes[below], true);
}

// Box 1 of each group has no handler because no box lies below it.
constexpr Handler kHandlers54[] = {
    {"CB_F2", Event::Click, TickBoxesBelow<0, 1>},  {"CB_F3", Event::Click, TickBoxesBelow<0, 2>},
    {"CB_I2", Event::Click, TickBoxesBelow<1, 1>},  {"CB_I3", Event::Click, TickBoxesBelow<1, 2>},
    {"CB_N2", Event::Click, TickBoxesBelow<2, 1>},  {"CB_N3", Event::Click, TickBoxesBelow<2, 2>},
    {"CB_FS2", Event::Click, TickBoxesBelow<3, 1>}, {"CB_FS3", Event::Click, TickBoxesBelow<3, 2>},
    {"CB_IS2", Event::Click, TickBoxesBelow<4, 1>}, {"CB_IS3", Event::Click, TickBoxesBelow<4, 2>},
    {"CB_NS2", Event::Click, TickBoxesBelow<5, 1>}, {"CB_NS3", Event::Click, TickBoxesBelow<5, 2>},
};

// ESC.55 - detail-tape reproduction by COO range.

constexpr FieldSpec kPage55[] = {
    Masked("COOInicial55", "COO Inicial:", "000000", "999999;0; ", 6),
    Masked("COOFinal55", "COO Final:", "999999", "999999;0; ", 6),
};

// Both COO numbers go through Slot at width 6, with the initial COO first.
Composition Compose55(Fields& f, ConsoleState&) {
  return Command(".55" + Slot(f.text("COOInicial55"), 6) + Slot(f.text("COOFinal55"), 6) + "}");
}

// Leaving a COO field rewrites that same field through WriteBackPadDigits at width 6.
constexpr Handler kHandlers55[] = {
    {"COOInicial55", Event::Exit, Pads<WriteBackPadDigits, "COOInicial55", 6>},
    {"COOFinal55", Event::Exit, Pads<WriteBackPadDigits, "COOFinal55", 6>},
};

// ESC.56 - detail-tape reproduction by date range.

constexpr FieldSpec kPage56[] = {
    Masked("DataInicial56", "Data Inicial do Movimento", "  /  /  ", "99/99/99;1; ", 8),
    Masked("DataFinal56", "Data Final do Movimento", "  /  /  ", "99/99/99;1; ", 8),
};

// The masked dates still hold their slashes here; SixDigits builds each date's part of the body,
// with the start date first.
Composition Compose56(Fields& f, ConsoleState&) {
  return Command(".56" + SixDigits(f.text("DataInicial56")) + SixDigits(f.text("DataFinal56")) +
                 "}");
}

constexpr Handler kHandlers56[] = {
    {"DataInicial56", Event::Exit, Pads<WriteBackPadDigits, "EdRedIni", 4>},
    {"DataFinal56", Event::Exit, Pads<WriteBackPadDigits, "EdRedFim", 4>},
};

// ESC.57 - application identification.

constexpr FieldSpec kPage57[] = {
    Memo("IDAplicativo57", "Identificação do aplicativo", "TALPEX Velto", 120),
    Check("Desconectar57", "Desconectar"),
};

// The identification loses its first line end: a one-line text its end,
// two lines are joined.
Composition Compose57(Fields& f, ConsoleState&) {
  // A ticked Desconectar sends the bare command and ignores the identification text.
  if (f.checked("Desconectar57")) return Command(".57}");
  std::string id = f.text("IDAplicativo57");
  // Only the first CRLF is removed: "A\r\nB\r\nC" becomes "AB\r\nC", and a text without one goes
  // unchanged.
  if (const auto end = id.find("\r\n"); end != std::string::npos) id.erase(end, 2);
  // The slot width matches the memo's 120-character limit.
  return Command(".57" + Slot(id, 120) + "}");
}

// ESC.58 - operator.

constexpr FieldSpec kPage58[] = {Edit("Operador58", "Operador:", "Velto Informática", 20)};

// The slot is as wide as the edit's 20-character limit.
Composition Compose58(Fields& f, ConsoleState&) {
  return Command(".58" + Slot(f.text("Operador58"), 20) + "}");
}

// ESC.59 - reduction data by CRZ or date range; the reply fills InfoRZ.

constexpr FieldSpec kPage59[] = {
    Masked("SelecaoInicial59", "CRZ ou data inicial:", "0000", "999999;0; ", 6),
    Masked("SelecaoFinal59", "CRZ ou data final:", "9999", "999999;0; ", 6),
    ReadOnly(Memo("InfoRZ", "")),
};

// The entry fields hold at most six characters, but each goes into a ten-character slot. The reply
// is shown by ShowReductionReply, which kPages hooks as onReply.
Composition Compose59(Fields& f, ConsoleState&) {
  return Command(".59" + Slot(f.text("SelecaoInicial59"), 10) + Slot(f.text("SelecaoFinal59"), 10) +
                 "}");
}

// ESC.60 - surcharge on an item, a command of the QX line only.

constexpr FieldSpec kPage60[] = {
    OnLine(C::Kova, Edit("Texto60", "Texto:", "ACRÉC 10%", 10)),
    Masked("Valor60", "Valor:", "1,00", "", 0),
    OnLine(C::Pirel, Masked("Taxa60", "Taxa (%):", "10,00", "", 5)),
    With(kOffUntilLineChosen, OnLine(C::QX, Masked("Item60", "Item:", "001", "999;0; ", 3))),
};

// Off the QX line the user gets a message and NotSent, so nothing reaches the printer.
Composition Compose60(Fields& f, ConsoleState& state) {
  if (!state.qx) {
    f.showMessage("Comando disponível somente nos ECFs da linha QX");
    return NotSent();
  }
  // Kova takes a text, Pirel a rate (its digits, not padded).
  const std::string surcharge = state.line == PrinterLine::Kova ? PadText(f.text("Texto60"), 10)
                                                                : StripSeparators(f.text("Taxa60"));
  // The body order is surcharge, then value padded by PadDigits to 12, then a three-character
  // item.
  const std::string value = PadDigits(f.text("Valor60"), 12);
  const std::string item = PadText(f.text("Item60"), 3);  // spaces fill a short item number
  return Command(".60" + surcharge + value + item + "}");
}

// Leaving the value or rate field rewrites it through NormalizeDecimal with the pattern "0.00" or
// "00.00".
constexpr Handler kHandlers60[] = {
    {"Valor60", Event::Exit, Writes<NormalizeDecimal, "Valor60", "0.00">},
    {"Taxa60", Event::Exit, Writes<NormalizeDecimal, "Taxa60", "00.00">},
    {"Item60", Event::Exit, Writes<FormatWholeNumber, "EdItem", "000">},
};

// ESC.61 - bar code.

constexpr const char* kSymbologies =
    "UPC-A\nUPC-B\nJAN/EAN-13 \nJAN/EAN-8 \nCODE 39\nITF\nBAR CODE\nPDF417";
// Item order matters because the index ItemNumber returns becomes the alignment digit, so
// "Centralizado" sends '1'. The same holds for kSymbologies, whose index is added to 'A'.
constexpr const char* kAlignments = "Esquerda\nCentralizado\nDireita";

constexpr FieldSpec kPage61[] = {
    Combo("Tipo61", "&Tipo:", kSymbologies, 6),
    Combo("Alinhamento61", "&Alinhamento:", kAlignments, 1),
    Spin("Altura61", "A&ltura:", "16", 3, 32),
    Spin("Magnitude61", "&Magnitude:", "2", 1, 5),
    Spin("MargemEsquerda61", "Margem &Esquerda:", "0", 0, 92),
    Group("GHRI61", "Opções HRI"),
    Check("Antes61", "Antes", true, "GHRI61"),
    Check("Depois61", "Depois", false, "GHRI61"),
    Radio("FonteNormal61", "Fonte Normal", "GHRI61"),
    Radio("FonteCondensada61", "Fonte Condensada", "GHRI61", true),
    Edit("Codigo61", "&Código:", "0123456789", 1000),
};

// The number of the item a combo box's text names, or -1 when it names
// none (free text in the edit line).
int ItemNumber(std::string_view items, std::string_view text) {
  // Items are split at newlines and compared whole and exactly, so trailing spaces count:
  // "JAN/EAN-13" without its space finds nothing. With items "A\nB" and text "B", the first pass
  // fails, start moves to 2 and the last piece matches, returning 1.
  int number = 0;
  for (std::size_t start = 0;; ++number) {
    const std::size_t end = items.find('\n', start);
    // On the last item end is npos, so end - start wraps to a huge count and substr takes the rest
    // of the string.
    if (items.substr(start, end - start) == text) return number;
    if (end == std::string_view::npos) return -1;
    start = end + 1;
  }
}

// A spin box's value in a printf number format such as "%.2d".
std::string SpinValue(const Fields& f, std::string_view name, const char* format) {
  const std::string text = f.text(name);
  int value = 0;
  // A text that does not start with a digit or '-' leaves value at 0, and so does an empty one;
  // "12a" parses as 12.
  std::from_chars(text.data(), text.data() + text.size(), value);
  char out[16];
  // "%.2d" pads to at least two digits, so 5 gives "05" while 123 stays "123"; "%.3d" turns 7 into
  // "007".
  std::snprintf(out, sizeof out, format, value);
  return out;
}

Composition Compose61(Fields& f, ConsoleState&) {
  // An unknown type falls back to 'A' and an unknown alignment to '1'. Example: type "ITF" (index
  // 5), "Centralizado", height 16, magnitude 2, only Antes ticked, condensed font, margin 0 and
  // code 0123456789 give ".61F11621B0000123456789".
  const int symbology = ItemNumber(kSymbologies, f.text("Tipo61"));
  const int alignment = ItemNumber(kAlignments, f.text("Alinhamento61"));
  std::string body = ".61";
  body += static_cast<char>('A' + (symbology < 0 ? 0 : symbology));
  body += static_cast<char>('0' + (alignment < 0 ? 1 : alignment));
  body += SpinValue(f, "Altura61", "%.2d");
  body += SpinValue(f, "Magnitude61", "%1d");
  // Antes adds 1 and Depois adds 2, so neither gives '0' and both give '3'.
  body += static_cast<char>('0' + (f.checked("Antes61") ? 1 : 0) + (f.checked("Depois61") ? 2 : 0));
  body += f.checked("FonteCondensada61") ? 'B' : 'A';
  body += SpinValue(f, "MargemEsquerda61", "%.3d");
  body += f.text("Codigo61");  // the data goes out character for character
  return Command(body + "}");
}

// ESC.62 - cutter.

constexpr FieldSpec kPage62[] = {
    Radio("Opcao0", "Opção configurada", "Opcoes62", true),
    Radio("Opcao1", "Guilhotina - corte parcial", "Opcoes62"),
    Radio("Opcao2", "Guilhotina - corte total", "Opcoes62"),
    Radio("Opcao3", "Corte manual", "Opcoes62"),
};

// The digit of the first of the buttons 1 to 3 that is selected, else "0".
char OptionDigit(const Fields& f, std::initializer_list<const char*> buttons) {
  // The buttons are passed in order, the first standing for '1'. Each page leaves its default
  // button out of the list, so choosing the default clears every listed button and yields '0'.
  // Example: with Opcao2 selected the result is '2'.
  char digit = '1';
  for (const char* button : buttons) {
    if (f.checked(button)) return digit;
    ++digit;
  }
  return '0';
}

Composition Compose62(Fields& f, ConsoleState&) {
  return Command(std::string(".62") + OptionDigit(f, {"Opcao1", "Opcao2", "Opcao3"}) + "}");
}

// ESC.63 and ESC.64 - cancel a surcharge or discount of the subtotal or of
// an item.

constexpr FieldSpec kPage63[] = {
    Radio("Opcao063", "Cancelar último registro", "Opcoes63", true),
    Radio("Opcao163", "Cancelar acréscimo", "Opcoes63"),
    Radio("Opcao263", "Cancelar desconto", "Opcoes63"),
    Radio("Opcao363", "Cancelar acréscimo e/ou desconto", "Opcoes63"),
};

Composition Compose63(Fields& f, ConsoleState&) {
  return Command(std::string(".63") + OptionDigit(f, {"Opcao163", "Opcao263", "Opcao363"}) + "}");
}

constexpr FieldSpec kPage64[] = {
    Edit("Item64", "Item:", "", 3),
    Radio("Opcao064", "Cancelar último registro", "Opcoes64", true),
    Radio("Opcao164", "Cancelar acréscimo", "Opcoes64"),
    Radio("Opcao264", "Cancelar desconto", "Opcoes64"),
    Radio("Opcao364", "Cancelar acréscimo e/ou desconto", "Opcoes64"),
};

// The item goes through PadDigits at width 3, ahead of the option digit.
Composition Compose64(Fields& f, ConsoleState&) {
  return Command(".64" + PadDigits(f.text("Item64"), 3) +
                 OptionDigit(f, {"Opcao164", "Opcao264", "Opcao364"}) + "}");
}

// Each entry joins a command number to its page fields, its composer, its optional handlers and
// reply hook, and the selector data for its tab.
constexpr CommandPage kPages[] = {
    {.number = 53,
     .fields = kPage53,
     .compose = Compose53,
     .selector = {"TabSheet53", "ESC.53", "Abre documento de Estorno de CDC", kSendButton}},
    {.number = 54,
     .fields = kPage54,
     .compose = Compose54,
     .handlers = kHandlers54,
     .selector = {"TabSheet54", "ESC.54", "Habilitar/desabilitar tipos de isentos", kSendButton}},
    {.number = 55,
     .fields = kPage55,
     .compose = Compose55,
     .handlers = kHandlers55,
     .selector = {"TabSheet37", "ESC.55", "Reprodução da MFD por COO"}},
    {.number = 56,
     .fields = kPage56,
     .compose = Compose56,
     .handlers = kHandlers56,
     .selector = {"TabSheet52", "ESC.56", "Reprodução da MFD por Data"}},
    {.number = 57,
     .fields = kPage57,
     .compose = Compose57,
     .selector = {"TabSheet51", "ESC.57", "Indetificação do Aplicativo"}},
    {.number = 58,
     .fields = kPage58,
     .compose = Compose58,
     .selector = {"TabSheet57", "ESC.58", "Programa Operador"}},
    {.number = 59,
     .fields = kPage59,
     .compose = Compose59,
     .onReply = ShowReductionReply,
     .selector = {"TabSheet58", "ESC.59", "Apura Totais "}},
    {.number = 60,
     .fields = kPage60,
     .compose = Compose60,
     .handlers = kHandlers60,
     .selector = {"TabSheet55", "ESC.60", "Acréscimo sobre item", "Valor60"}},
    {.number = 61,
     .fields = kPage61,
     .compose = Compose61,
     .selector = {"TabSheet56", "ESC.61", "Impressão de código de barras"}},
    {.number = 62,
     .fields = kPage62,
     .compose = Compose62,
     .selector = {"TabSheet49", "ESC.62", "Configura Guilhotina"}},
    {.number = 63,
     .fields = kPage63,
     .compose = Compose63,
     .selector = {"ESC63", "ESC.63", "Cancela Desconto/Acréscimo do Subtotal"}},
    {.number = 64,
     .fields = kPage64,
     .compose = Compose64,
     .selector = {"ESC64", "ESC.64", "Cancela Desconto/Acréscimo do item"}},
};

}  // namespace

// The span covers a static array, so it stays valid for the whole run.
std::span<const CommandPage> MfdCommands() {
  return kPages;
}

}  // namespace talpex
