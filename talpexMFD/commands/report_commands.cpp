// The report, reading and status commands: their composers, rules and
// records.
#include "commands/report_commands.h"

#include <string>
#include <string_view>
#include <utility>

#include "commands/registry.h"
#include "decoding/reply_views.h"
#include "text/entry_rules.h"

namespace talpex {

namespace {

// Puts ESC before the body and returns a composition marked to be sent, with its remaining member
// left empty; every ComposeNN below passes a body of the form ".NN", parameters, "}".
Composition Command(std::string body) {
  return {true, "\x1b" + std::move(body), {}};
}

// Characters first..last (counted from 1) of a text; what there is of them
// when the text is shorter.
std::string Cut(const std::string& text, std::size_t first, std::size_t last) {
  // Positions are 1-based, so callers pass a first of 1 or more. A start past the end gives an
  // empty piece; otherwise substr stops at the text's end, so Cut("12/3", 4, 5) is "3".
  if (first > text.size()) return {};
  return text.substr(first - 1, last - first + 1);
}

// ESC.13 and ESC.14 start with their "Não" radio checked, so an untouched page answers "N".
const char* YesNo(const Fields& f, std::string_view yes) {
  return f.checked(yes) ? "S" : "N";
}

// The type character of a "Tipo" panel: the caption of its chosen radio.
struct TypeButton {
  const char* name;
  char character;
};

// Radio names paired with the character each one sends for ESC.27. ChosenType looks the names up
// exactly, case included ("Tipo27_e", "tipo27_M"), so they must match kPage27; the character comes
// from this table, not from the name.
constexpr TypeButton kTotalsTypes[] = {
    {"Tipo27_1", '1'}, {"Tipo27_2", '2'}, {"Tipo27_3", '3'}, {"Tipo27_4", '4'}, {"Tipo27_5", '5'},
    {"Tipo27_6", '6'}, {"Tipo27_7", '7'}, {"Tipo27_8", '8'}, {"Tipo27_9", '9'}, {"Tipo27_A", 'A'},
    {"Tipo27_B", 'B'}, {"Tipo27_C", 'C'}, {"Tipo27_D", 'D'}, {"Tipo27_e", 'E'}, {"Tipo27_F", 'F'},
    {"Tipo27_G", 'G'}, {"Tipo27_H", 'H'}, {"Tipo27_I", 'I'}, {"Tipo27_J", 'J'}, {"Tipo27_K", 'K'},
    {"Tipo27_L", 'L'}, {"tipo27_M", 'M'},
};

// Def28 is not listed, so when it is the checked radio ChosenType finds nothing and ESC.28 goes
// out as ".28}" with no parameter.
constexpr TypeButton kStatusTypes[] = {
    {"B28", 'B'}, {"C28", 'C'}, {"D28", 'D'}, {"E28", 'E'}, {"F28", 'F'},
    {"W28", 'W'}, {"X28", 'X'}, {"Y28", 'Y'}, {"Z28", 'Z'},
};

// ESC.29's radios in page order. As with ESC.27, lookup is by exact name, so names in mixed case
// such as "tipo29_d" must stay as kPage29 spells them.
constexpr TypeButton kTableTypes[] = {
    {"Tipo29_1", '1'}, {"Tipo29_2", '2'}, {"Tipo29_3", '3'}, {"Tipo29_4", '4'}, {"Tipo29_5", '5'},
    {"Tipo29_6", '6'}, {"Tipo29_7", '7'}, {"Tipo29_8", '8'}, {"Tipo29_9", '9'}, {"Tipo29_a", 'A'},
    {"Tipo29_b", 'B'}, {"Tipo29_c", 'C'}, {"tipo29_d", 'D'}, {"tipo29_e", 'E'}, {"tipo29_f", 'F'},
    {"tipo29_g", 'G'}, {"tipo29_h", 'H'}, {"tipo29_i", 'I'}, {"tipo29_j", 'J'}, {"tipo29_k", 'K'},
    {"tipo29_l", 'L'}, {"Tipo29_M", 'M'}, {"tipo29_N", 'N'}, {"tipo29_O", 'O'}, {"tipo29_P", 'P'},
    {"tipo29_Q", 'Q'}, {"tipo29_R", 'R'},
};

// Scans the buttons in array order and returns the character of the first checked one as a
// one-character string, or an empty string when none is checked. The array size is deduced, so
// each table is passed whole.
template <std::size_t N>
std::string ChosenType(const Fields& f, const TypeButton (&buttons)[N]) {
  for (const TypeButton& b : buttons) {
    if (f.checked(b.name)) return std::string(1, b.character);
  }
  return {};
}

// "S" for a simplified reading, else a space.
char Simplified(const Fields& f, std::string_view box) {
  // ESC.15 and ESC.16 both end their parameters with a space and then this character, so an
  // unchecked box leaves two spaces before "}".
  return f.checked(box) ? 'S' : ' ';
}

// Sends nothing. It copies the chosen range into EdSnIni and EdSnFim, then returns a composition
// with send off that carries the capture mode (2 for ESC.15's reductions, 3 for ESC.16's dates)
// and the simplified flag.
Composition HandToCapture(Fields& f, std::string_view from, std::string_view to, int mode,
                          char flag) {
  f.setText("EdSnIni", f.text(from));
  f.setText("EdSnFim", f.text(to));
  Composition c;
  c.send = false;
  c.captureMode = mode;
  c.captureFlag = flag;
  return c;
}

using K = FieldKind;
using C = LineCondition;

}  // namespace

// ESC.13 Leitura X
constexpr FieldSpec kPage13[] = {
    {"Sim13", K::Radio, "Sim", "", 0, "", "Imprime Relatório Gerencial ?"},
    {"Nao13", K::Radio, "Não", "1", 0, "", "Imprime Relatório Gerencial ?"},
    {"EdLegenda13", K::Edit, "Legenda"},
};
// Body is ".13", then "S" or "N" for the management-report question, then the legend as typed,
// then "}"; an untouched page with an empty legend gives ".13N}".
Composition Compose13(Fields& f, ConsoleState&) {
  return Command(".13" + std::string(YesNo(f, "Sim13")) + f.text("EdLegenda13") + "}");
}

// ESC.14 Redução Z
constexpr FieldSpec kPage14[] = {
    With(kDateAtStart,
         {"EdData", K::MaskEdit, "Informe a data do dia corrente:", "", 10, "99/99/9999;1;_"}),
    {"Sim14", K::Radio, "Sim", "", 0, "", "Imprime Relatório Gerencial ?"},
    {"Nao14", K::Radio, "Não", "1", 0, "", "Imprime Relatório Gerencial ?"},
    With(kTimeAtStart, {"EdHora", K::MaskEdit, "Informe o horário para ajuste de 5 minutos:", "", 8,
                        "99:99:99;1;_"}),
    {"CBRelogio", K::Check, "Envia Confirmação do Relógio", "1"},
};
Composition Compose14(Fields& f, ConsoleState&) {
  // EdData is masked 99/99/9999, so characters 1-2 and 4-5 are day and month and 9-10 are the last
  // two digits of the year; the four-digit year goes out as two.
  const std::string date = f.text("EdData");
  std::string body =
      ".14" + std::string(YesNo(f, "Sim14")) + Cut(date, 1, 2) + Cut(date, 4, 5) + Cut(date, 9, 10);
  // The time is added only when the clock-confirmation box is checked, as hhmmss from characters
  // 1-2, 4-5 and 7-8; when it is unchecked, the body ends after the six date digits.
  if (f.checked("CBRelogio")) {
    const std::string time = f.text("EdHora");
    body += Cut(time, 1, 2) + Cut(time, 4, 5) + Cut(time, 7, 8);
  }
  return Command(body + "}");
}
// Leaving the time field runs the date check on EdData; the time itself is not checked here.
void EdHoraExit(Fields& f, ConsoleState&) {
  CheckDate(f, "EdData");
}
constexpr Handler kHandlers14[] = {
    {"EdHora", Event::Exit, EdHoraExit},
};

// ESC.15 Leitura da MF por faixa de Redução
constexpr FieldSpec kPage15[] = {
    With(kInitialAtStart, {"EdRedIni", K::MaskEdit, "CRZ Inicial", "0000", 4, "9999;0; "}),
    With(kInitialAtStart, {"EdRedFim", K::MaskEdit, "CRZ Final", "9999", 4, "9999;0; "}),
    {"CB_OnLine15", K::Check, "On Line"},
    {"CB_Sim15", K::Check, "Simplificado"},
};
Composition Compose15(Fields& f, ConsoleState&) {
  const char flag = Simplified(f, "CB_Sim15");
  if (f.checked("CB_OnLine15")) return HandToCapture(f, "EdRedIni", "EdRedFim", 2, flag);
  // With On Line checked, HandToCapture takes over and nothing is sent. Otherwise, for "0001" to
  // "0010" with Simplificado unchecked, the body is ".1500010010  }": the range, a separator
  // space, a space for the flag, then "}".
  return Command(".15" + f.text("EdRedIni") + f.text("EdRedFim") + " " + flag + "}");
}
// Leaving either range field runs Pads with WriteBackPadDigits and width 4 on that same field; the
// header describes this as zero-filling the field to four digits.
constexpr Handler kHandlers15[] = {
    {"EdRedIni", Event::Exit, Pads<WriteBackPadDigits, "EdRedIni", 4>},
    {"EdRedFim", Event::Exit, Pads<WriteBackPadDigits, "EdRedFim", 4>},
};

// ESC.16 Leitura da MF por faixa de datas
constexpr FieldSpec kPage16[] = {
    With(kShortDateAtStart,
         {"EdDataIni", K::MaskEdit, "Data Inicial do Movimento", "", 8, "99/99/99;1; "}),
    With(kShortDateAtStart,
         {"EdDataFim", K::MaskEdit, "Data Final do Movimento", "", 8, "99/99/99;1; "}),
    {"CB_SIm16", K::Check, "Simplificado"},
    {"cb_Online16", K::Check, "On Line"},
};
// Same shape as ESC.15 but over dates: with On Line checked, the raw dd/mm/yy texts go to capture
// mode 3; otherwise each date is cut down to ddmmyy before sending.
Composition Compose16(Fields& f, ConsoleState&) {
  const char flag = Simplified(f, "CB_SIm16");
  if (f.checked("cb_Online16")) return HandToCapture(f, "EdDataIni", "EdDataFim", 3, flag);
  // The 99/99/99 mask puts the digit pairs at 1-2, 4-5 and 7-8, so the two dates give twelve
  // digits, followed by a space and the simplified flag.
  auto ddmmyy = [](const std::string& d) { return Cut(d, 1, 2) + Cut(d, 4, 5) + Cut(d, 7, 8); };
  return Command(".16" + ddmmyy(f.text("EdDataIni")) + ddmmyy(f.text("EdDataFim")) + " " + flag +
                 "}");
}
// The dates of ESC.16 run the range rules of ESC.15 when left.
constexpr Handler kHandlers16[] = {
    {"EdDataIni", Event::Exit, Pads<WriteBackPadDigits, "EdRedIni", 4>},
    {"EdDataFim", Event::Exit, Pads<WriteBackPadDigits, "EdRedFim", 4>},
};

// ESC.18 Imprimir parâmetros do ECF
Composition Compose18(Fields&, ConsoleState&) {
  // ESC.18 and ESC.23 take no parameters and have no field table; their body is just the number
  // and "}".
  return Command(".18}");
}

// ESC.23 Status da impressora
Composition Compose23(Fields&, ConsoleState&) {
  return Command(".23}");
}

// ESC.27 Leitura de Totais
constexpr FieldSpec kPage27[] = {
    {"Tipo27_1", K::Radio, "1", "1", 0, "", "Tipo"},
    {"Tipo27_2", K::Radio, "2", "", 0, "", "Tipo"},
    {"Tipo27_3", K::Radio, "3", "", 0, "", "Tipo"},
    {"Tipo27_4", K::Radio, "4", "", 0, "", "Tipo"},
    {"Tipo27_5", K::Radio, "5", "", 0, "", "Tipo"},
    {"Tipo27_6", K::Radio, "6", "", 0, "", "Tipo"},
    {"Tipo27_7", K::Radio, "7", "", 0, "", "Tipo"},
    {"Tipo27_8", K::Radio, "8", "", 0, "", "Tipo"},
    {"Tipo27_9", K::Radio, "9", "", 0, "", "Tipo"},
    {"Tipo27_A", K::Radio, "A", "", 0, "", "Tipo"},
    {"Tipo27_B", K::Radio, "B", "", 0, "", "Tipo"},
    {"Tipo27_C", K::Radio, "C", "", 0, "", "Tipo"},
    {"Tipo27_D", K::Radio, "D", "", 0, "", "Tipo"},
    {"Tipo27_e", K::Radio, "E", "", 0, "", "Tipo"},
    {"Tipo27_F", K::Radio, "F", "", 0, "", "Tipo"},
    {"Tipo27_G", K::Radio, "G", "", 0, "", "Tipo"},
    OnLine(C::QX, {"Tipo27_H", K::Radio, "H", "", 0, "", "Tipo"}),
    OnLine(C::QX, {"Tipo27_I", K::Radio, "I", "", 0, "", "Tipo"}),
    OnLine(C::QX, {"Tipo27_J", K::Radio, "J", "", 0, "", "Tipo"}),
    OnLine(C::QX, {"Tipo27_K", K::Radio, "K", "", 0, "", "Tipo"}),
    OnLine(C::QX, {"Tipo27_L", K::Radio, "L", "", 0, "", "Tipo"}),
    OnLine(C::QX, {"tipo27_M", K::Radio, "M", "", 0, "", "Tipo"}),
    {.name = "Memo27", .kind = K::Memo, .readOnly = true, .flags = kHidden | kNoTabStop},
};
// Tipo27_1 is checked at start, so an untouched page sends ".271}".
Composition Compose27(Fields& f, ConsoleState&) {
  return Command(".27" + ChosenType(f, kTotalsTypes) + "}");
}

// ESC.28 Status de Transação
constexpr FieldSpec kPage28[] = {
    {"Def28", K::Radio, "Sem parâmetros", "1", 0, "", "Tipo"},
    OnLine(C::Pirel, {"B28", K::Radio, "B", "", 0, "", "Tipo"}),
    OnLine(C::Pirel, {"C28", K::Radio, "C", "", 0, "", "Tipo"}),
    OnLine(C::Pirel, {"D28", K::Radio, "D", "", 0, "", "Tipo"}),
    OnLine(C::Pirel, {"E28", K::Radio, "E", "", 0, "", "Tipo"}),
    OnLine(C::Pirel, {"F28", K::Radio, "F", "", 0, "", "Tipo"}),
    OnLine(C::Kova, {"W28", K::Radio, "W", "", 0, "", "Tipo"}),
    OnLine(C::Kova, {"X28", K::Radio, "X", "", 0, "", "Tipo"}),
    OnLine(C::Kova, {"Y28", K::Radio, "Y", "", 0, "", "Tipo"}),
    OnLine(C::Kova, {"Z28", K::Radio, "Z", "", 0, "", "Tipo"}),
    {.name = "Memo28",
     .kind = K::Memo,
     .readOnly = true,
     .flags = kHidden | kNoTabStop | kClearedOnSelect},
};
// Def28 is checked at start and has no character, so the default query is ".28}"; each of the
// other radios adds one letter.
Composition Compose28(Fields& f, ConsoleState&) {
  return Command(".28" + ChosenType(f, kStatusTypes) + "}");
}

// ESC.29 Leitura de Tabelas
constexpr FieldSpec kPage29[] = {
    {"Tipo29_1", K::Radio, "1", "1", 0, "", "Tipo"},
    {"Tipo29_2", K::Radio, "2", "", 0, "", "Tipo"},
    {"Tipo29_3", K::Radio, "3", "", 0, "", "Tipo"},
    {"Tipo29_4", K::Radio, "4", "", 0, "", "Tipo"},
    {"Tipo29_5", K::Radio, "5", "", 0, "", "Tipo"},
    {"Tipo29_6", K::Radio, "6", "", 0, "", "Tipo"},
    {"Tipo29_7", K::Radio, "7", "", 0, "", "Tipo"},
    {"Tipo29_8", K::Radio, "8", "", 0, "", "Tipo"},
    {"Tipo29_9", K::Radio, "9", "", 0, "", "Tipo"},
    {"Tipo29_a", K::Radio, "A", "", 0, "", "Tipo"},
    {"Tipo29_b", K::Radio, "B", "", 0, "", "Tipo"},
    {"Tipo29_c", K::Radio, "C", "", 0, "", "Tipo"},
    {"tipo29_d", K::Radio, "D", "", 0, "", "Tipo"},
    {"tipo29_e", K::Radio, "E", "", 0, "", "Tipo"},
    {"tipo29_f", K::Radio, "F", "", 0, "", "Tipo"},
    {"tipo29_g", K::Radio, "G", "", 0, "", "Tipo"},
    {"tipo29_h", K::Radio, "H", "", 0, "", "Tipo"},
    {"tipo29_i", K::Radio, "I", "", 0, "", "Tipo"},
    {"tipo29_j", K::Radio, "J", "", 0, "", "Tipo"},
    {"tipo29_k", K::Radio, "K", "", 0, "", "Tipo"},
    {"tipo29_l", K::Radio, "L", "", 0, "", "Tipo"},
    OnLine(C::QX, {"Tipo29_M", K::Radio, "M", "", 0, "", "Tipo"}),
    OnLine(C::QX, {"tipo29_N", K::Radio, "N", "", 0, "", "Tipo"}),
    OnLine(C::QX, {"tipo29_O", K::Radio, "O", "", 0, "", "Tipo"}),
    OnLine(C::QX, {"tipo29_P", K::Radio, "P", "", 0, "", "Tipo"}),
    OnLine(C::QX, {"tipo29_Q", K::Radio, "Q", "", 0, "", "Tipo"}),
    OnLine(C::QX, {"tipo29_R", K::Radio, "R", "", 0, "", "Tipo"}),
};
// Tipo29_1 starts checked, giving ".291}" by default; this page's row sets no onReply viewer.
Composition Compose29(Fields& f, ConsoleState&) {
  return Command(".29" + ChosenType(f, kTableTypes) + "}");
}

namespace {

constexpr CommandPage kPages[] = {
    {.number = 13,
     .fields = kPage13,
     .compose = Compose13,
     .selector = {"TabSheet13", "ESC.13", "Leitura X", "Nao13", {"Sim13"}}},
    {.number = 14,
     .fields = kPage14,
     .compose = Compose14,
     .handlers = kHandlers14,
     .selector = {"TabSheet14", "ESC.14", "Redução Z", "Nao14", {"Sim14"}}},
    {.number = 15,
     .fields = kPage15,
     .compose = Compose15,
     .handlers = kHandlers15,
     .selector = {"TabSheet15",
                  "ESC.15",
                  "Leitura da MF por faixa de Redução",
                  "EdRedIni",
                  {},
                  kCancelOnSelect | kCancelInterrupts}},
    {.number = 16,
     .fields = kPage16,
     .compose = Compose16,
     .handlers = kHandlers16,
     .selector = {"TabSheet16",
                  "ESC.16",
                  "Leitura da MF por faixa de datas",
                  "EdDataIni",
                  {},
                  kCancelOnSelect | kCancelInterrupts}},
    {.number = 18,
     .compose = Compose18,
     .selector = {"TabSheet18", "ESC.18", "Imprimir parâmetros do ECF", kSendButton}},
    {.number = 23,
     .compose = Compose23,
     .selector = {"TabSheet23", "ESC.23", "Status da impressora", kSendButton}},
    {.number = 27,
     .fields = kPage27,
     .compose = Compose27,
     .onReply = ShowTotalsReply,
     .selector = {"TabSheet27", "ESC.27", "Leitura de Totais", kSendButton}},
    {.number = 28,
     .fields = kPage28,
     .compose = Compose28,
     .onReply = ShowTransactionStatusReply,
     .selector = {"TabSheet28", "ESC.28", "Status de Transação", kSendButton}},
    {.number = 29,
     .fields = kPage29,
     .compose = Compose29,
     .selector = {"TabSheet29", "ESC.29", "Leitura de Tabelas", kSendButton}},
};

}  // namespace

// The span views the static kPages array, so the pages live for the whole run and FindCommand can
// return pointers into it.
std::span<const CommandPage> ReportCommands() {
  return kPages;
}

}  // namespace talpex
