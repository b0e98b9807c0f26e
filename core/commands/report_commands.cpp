// The report, reading and status commands: their composers, rules and
// records.
#include "commands/report_commands.h"

#include <span>
#include <string>
#include <string_view>

#include "commands/command_text.h"
#include "commands/registry.h"
#include "decoding/reply_views.h"
#include "page/field_builders.h"
#include "text/entry_rules.h"
#include "text/text_slices.h"

namespace talpex {

namespace {

// The type character of a "Tipo" panel: the caption of its chosen radio
// button, nothing when the one chosen has a longer caption ("Sem parâmetros").
std::string ChosenType(const Fields& f, std::span<const FieldSpec> page) {
  // Walks the spec in declaration order and returns the caption of the first checked radio whose
  // caption is a single character. With Tipo27_A chosen on kPage27 the result is "A". With Def28
  // chosen on kPage28, the caption "Sem parâmetros" fails the length test and no other radio is
  // checked, so the loop ends with nothing.
  for (const FieldSpec& field : page) {
    const std::string_view caption = field.label;
    if (field.kind == FieldKind::Radio && caption.size() == 1 && f.checked(field.name))
      return std::string(caption);
  }
  // An empty type leaves only the command number and the brace, so Def28 composes ".28}".
  return {};
}

// "S" for a simplified reading, else a space.
char Simplified(const Fields& f, std::string_view box) {
  // An unchecked box gives a space, so the flag slot in ESC.15 and ESC.16 keeps its width of one.
  return f.checked(box) ? 'S' : ' ';
}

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

using namespace fields;
using C = LineCondition;

}  // namespace

// ESC.13 Leitura X
constexpr FieldSpec kPage13[] = {
    Radio("Sim13", "Sim", "Imprime Relatório Gerencial ?"),
    Radio("Nao13", "Não", "Imprime Relatório Gerencial ?", true),
    Edit("EdLegenda13", "Legenda"),
};
Composition Compose13(Fields& f, ConsoleState&) {
  // The legend is appended untrimmed and unpadded, so its typed length alone sets where the
  // closing brace falls.
  return Command(".13" + YesNo(f, "Sim13") + f.text("EdLegenda13") + "}");
}

// ESC.14 Redução Z
constexpr FieldSpec kPage14[] = {
    With(kDateAtStart,
         Masked("EdData", "Informe a data do dia corrente:", "", "99/99/9999;1;_", 10)),
    Radio("Sim14", "Sim", "Imprime Relatório Gerencial ?"),
    Radio("Nao14", "Não", "Imprime Relatório Gerencial ?", true),
    With(kTimeAtStart,
         Masked("EdHora", "Informe o horário para ajuste de 5 minutos:", "", "99:99:99;1;_", 8)),
    Check("CBRelogio", "Envia Confirmação do Relógio", true),
};
Composition Compose14(Fields& f, ConsoleState&) {
  const std::string date = f.text("EdData");
  // The spans take the day, the month and the last two year digits out of the dd/mm/yyyy mask,
  // counting positions from 1. For example, "07/03/2024" yields "07", "03" and "24".
  std::string body = ".14" + YesNo(f, "Sim14") + CharsAt(date, {{1, 2}, {4, 2}, {9, 2}});
  // With CBRelogio unchecked the text ends right after the date, and EdHora is not read at all.
  if (f.checked("CBRelogio")) body += SixDigits(f.text("EdHora"));
  return Command(body + "}");
}
void EdHoraExit(Fields& f, ConsoleState&) {
  // Leaving the time field validates the date field, not the time; kHandlers14 binds this only to
  // EdHora's exit.
  CheckDate(f, "EdData");
}
constexpr Handler kHandlers14[] = {
    {"EdHora", Event::Exit, EdHoraExit},
};

// ESC.15 Leitura da MF por faixa de Redução
constexpr FieldSpec kPage15[] = {
    With(kInitialAtStart, Masked("EdRedIni", "CRZ Inicial", "0000", "9999;0; ", 4)),
    With(kInitialAtStart, Masked("EdRedFim", "CRZ Final", "9999", "9999;0; ", 4)),
    Check("CB_OnLine15", "On Line"),
    Check("CB_Sim15", "Simplificado"),
};
Composition Compose15(Fields& f, ConsoleState&) {
  const char flag = Simplified(f, "CB_Sim15");
  // On Line takes precedence: when it is checked nothing is sent, and the range moves to the
  // capture page as mode 2 with the same flag.
  if (f.checked("CB_OnLine15")) return HandToCapture(f, "EdRedIni", "EdRedFim", 2, flag);
  // The two four-digit counters go out back to back, followed by a space and the flag. For
  // example, "0001" to "0010" with Simplificado checked gives ".1500010010 S}".
  return Command(".15" + f.text("EdRedIni") + f.text("EdRedFim") + " " + flag + "}");
}
constexpr Handler kHandlers15[] = {
    {"EdRedIni", Event::Exit, Pads<WriteBackPadDigits, "EdRedIni", 4>},
    {"EdRedFim", Event::Exit, Pads<WriteBackPadDigits, "EdRedFim", 4>},
};

// ESC.16 Leitura da MF por faixa de datas
constexpr FieldSpec kPage16[] = {
    With(kShortDateAtStart,
         Masked("EdDataIni", "Data Inicial do Movimento", "", "99/99/99;1; ", 8)),
    With(kShortDateAtStart, Masked("EdDataFim", "Data Final do Movimento", "", "99/99/99;1; ", 8)),
    Check("CB_SIm16", "Simplificado"),
    Check("cb_Online16", "On Line"),
};
Composition Compose16(Fields& f, ConsoleState&) {
  const char flag = Simplified(f, "CB_SIm16");
  // As in ESC.15, On Line hands the range to the capture page, here as mode 3, the capture's
  // date-range mode.
  if (f.checked("cb_Online16")) return HandToCapture(f, "EdDataIni", "EdDataFim", 3, flag);
  return Command(".16" + SixDigits(f.text("EdDataIni")) + SixDigits(f.text("EdDataFim")) + " " +
                 flag + "}");
}
// The dates of ESC.16 run the range rules of ESC.15 when left.
constexpr Handler kHandlers16[] = {
    {"EdDataIni", Event::Exit, Pads<WriteBackPadDigits, "EdRedIni", 4>},
    {"EdDataFim", Event::Exit, Pads<WriteBackPadDigits, "EdRedFim", 4>},
};

// ESC.18 Imprimir parâmetros do ECF
Composition Compose18(Fields&, ConsoleState&) {
  // No field feeds this text, so every send of ESC.18 composes the same text.
  return Command(".18}");
}

// ESC.23 Status da impressora
Composition Compose23(Fields&, ConsoleState&) {
  // Like ESC.18, this is a fixed text; its page record gives it no fields.
  return Command(".23}");
}

// ESC.27 Leitura de Totais
constexpr FieldSpec kPage27[] = {
    Radio("Tipo27_1", "1", "Tipo", true),
    Radio("Tipo27_2", "2", "Tipo"),
    Radio("Tipo27_3", "3", "Tipo"),
    Radio("Tipo27_4", "4", "Tipo"),
    Radio("Tipo27_5", "5", "Tipo"),
    Radio("Tipo27_6", "6", "Tipo"),
    Radio("Tipo27_7", "7", "Tipo"),
    Radio("Tipo27_8", "8", "Tipo"),
    Radio("Tipo27_9", "9", "Tipo"),
    Radio("Tipo27_A", "A", "Tipo"),
    Radio("Tipo27_B", "B", "Tipo"),
    Radio("Tipo27_C", "C", "Tipo"),
    Radio("Tipo27_D", "D", "Tipo"),
    Radio("Tipo27_e", "E", "Tipo"),
    Radio("Tipo27_F", "F", "Tipo"),
    Radio("Tipo27_G", "G", "Tipo"),
    OnLine(C::QX, Radio("Tipo27_H", "H", "Tipo")),
    OnLine(C::QX, Radio("Tipo27_I", "I", "Tipo")),
    OnLine(C::QX, Radio("Tipo27_J", "J", "Tipo")),
    OnLine(C::QX, Radio("Tipo27_K", "K", "Tipo")),
    OnLine(C::QX, Radio("Tipo27_L", "L", "Tipo")),
    OnLine(C::QX, Radio("tipo27_M", "M", "Tipo")),
    With(kHidden | kNoTabStop, ReadOnly(Memo("Memo27", ""))),
};
Composition Compose27(Fields& f, ConsoleState&) {
  // The QX-only types H to M count like the others when checked. Choosing Tipo27_e, captioned "E",
  // composes ".27E}".
  return Command(".27" + ChosenType(f, kPage27) + "}");
}

// ESC.28 Status de Transação
constexpr FieldSpec kPage28[] = {
    Radio("Def28", "Sem parâmetros", "Tipo", true),
    OnLine(C::Pirel, Radio("B28", "B", "Tipo")),
    OnLine(C::Pirel, Radio("C28", "C", "Tipo")),
    OnLine(C::Pirel, Radio("D28", "D", "Tipo")),
    OnLine(C::Pirel, Radio("E28", "E", "Tipo")),
    OnLine(C::Pirel, Radio("F28", "F", "Tipo")),
    OnLine(C::Kova, Radio("W28", "W", "Tipo")),
    OnLine(C::Kova, Radio("X28", "X", "Tipo")),
    OnLine(C::Kova, Radio("Y28", "Y", "Tipo")),
    OnLine(C::Kova, Radio("Z28", "Z", "Tipo")),
    With(kHidden | kNoTabStop | kClearedOnSelect, ReadOnly(Memo("Memo28", ""))),
};
Composition Compose28(Fields& f, ConsoleState&) {
  // Only the checked radio's caption matters, not its line condition: B28 gives ".28B}" and W28
  // gives ".28W}".
  return Command(".28" + ChosenType(f, kPage28) + "}");
}

// ESC.29 Leitura de Tabelas
constexpr FieldSpec kPage29[] = {
    Radio("Tipo29_1", "1", "Tipo", true),
    Radio("Tipo29_2", "2", "Tipo"),
    Radio("Tipo29_3", "3", "Tipo"),
    Radio("Tipo29_4", "4", "Tipo"),
    Radio("Tipo29_5", "5", "Tipo"),
    Radio("Tipo29_6", "6", "Tipo"),
    Radio("Tipo29_7", "7", "Tipo"),
    Radio("Tipo29_8", "8", "Tipo"),
    Radio("Tipo29_9", "9", "Tipo"),
    Radio("Tipo29_a", "A", "Tipo"),
    Radio("Tipo29_b", "B", "Tipo"),
    Radio("Tipo29_c", "C", "Tipo"),
    Radio("tipo29_d", "D", "Tipo"),
    Radio("tipo29_e", "E", "Tipo"),
    Radio("tipo29_f", "F", "Tipo"),
    Radio("tipo29_g", "G", "Tipo"),
    Radio("tipo29_h", "H", "Tipo"),
    Radio("tipo29_i", "I", "Tipo"),
    Radio("tipo29_j", "J", "Tipo"),
    Radio("tipo29_k", "K", "Tipo"),
    Radio("tipo29_l", "L", "Tipo"),
    OnLine(C::QX, Radio("Tipo29_M", "M", "Tipo")),
    OnLine(C::QX, Radio("tipo29_N", "N", "Tipo")),
    OnLine(C::QX, Radio("tipo29_O", "O", "Tipo")),
    OnLine(C::QX, Radio("tipo29_P", "P", "Tipo")),
    OnLine(C::QX, Radio("tipo29_Q", "Q", "Tipo")),
    OnLine(C::QX, Radio("tipo29_R", "R", "Tipo")),
};
Composition Compose29(Fields& f, ConsoleState&) {
  // Same scheme, with types 1 to R; the default Tipo29_1 composes ".291}".
  return Command(".29" + ChosenType(f, kPage29) + "}");
}

namespace {

// These are the family's records. FindCommand stops at the first record with a given number, so no
// number here may reappear in another family. Pages 18 and 23 leave fields and handlers at their
// defaults. Only 27 and 28 decode replies, and only 15 and 16 mark their selectors kCancelOnSelect
// and kCancelInterrupts.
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

std::span<const CommandPage> ReportCommands() {
  // kPages is a namespace-scope array, so this span and the page pointers the registry takes from
  // it stay valid for the whole run.
  return kPages;
}

}  // namespace talpex
