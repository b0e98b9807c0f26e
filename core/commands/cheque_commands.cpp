// Pages and composers of the cheque and coupled-drawer commands.
#include "commands/command_text.h"
#include "commands/registry.h"
#include "page/field_builders.h"
#include "text/entry_rules.h"
#include "text/text_rules.h"
#include "text/text_slices.h"

namespace talpex {

namespace {

using C = LineCondition;

using namespace fields;

// ESC.42 and ESC.43 - the drawer coupled to the printer.

constexpr FieldSpec kPage42[] = {Group("SemParametros42", "COMANDO SEM PARÂMETROS")};
constexpr FieldSpec kPage43[] = {Group("SemParametros43", "COMANDO SEM PARÂMETROS")};

// ESC.42 and ESC.43 take no parameters, so the body is only the command number and the closing
// brace, whatever the page holds.
Composition Compose42(Fields&, ConsoleState&) {
  return Command(".42}");
}
Composition Compose43(Fields&, ConsoleState&) {
  return Command(".43}");
}

// ESC.44 - cheque data.

constexpr FieldSpec kPage44[] = {
    Edit("EdFavorecido", "Favorecido", "VELTO ROZUROVADUD LTDA", 80),
    Edit("EdMunicipio", "Município", "SAO PAULO", 30),
    Edit("EdMoedaSing", "Moeda Singular", "REAL", 20),
    Edit("EdMoedaPlur", "Moeda Plural", "REAIS", 20),
};

// Each text is filled to its field's limit (80, 30, 20, 20), so the printer finds each piece by
// position; after .44 the body is 150 characters when no text is longer than its width.
Composition Compose44(Fields& f, ConsoleState&) {
  return Command(".44" + PadText(f.text("EdFavorecido"), 80) + PadText(f.text("EdMunicipio"), 30) +
                 PadText(f.text("EdMoedaSing"), 20) + PadText(f.text("EdMoedaPlur"), 20) + "}");
}

// ESC.45 - cheque layout of a bank: for each item printed on the cheque its
// line feeds, a half line feed and its column; then the date columns.

struct ChequeItem {
  // Name of the one-digit edit that holds the item's line feeds.
  const char* lineFeeds;
  // Name of the check box whose state goes out as S or N.
  const char* halfLineFeed;
  // Name of the two-digit edit that holds the item's column.
  const char* column;
};
// Listed in the order Compose45 sends them: amount, first and second written-out lines, payee,
// municipality. Each name must match a kPage45 control exactly, including the lower-case c of
// EdcolE2.
constexpr ChequeItem kChequeItems[] = {
    {"EdLFval", "MLFVAL", "EdColVal"},    {"EdLFE1", "MLFE1", "EdColE1"},
    {"EdLFE2", "MLFE2", "EdcolE2"},       {"EdLFFav", "MLFFav", "EdColFav"},
    {"EdLFMuni", "MLFMuni", "EdColMuni"},
};
// The day, month and year column edits, sent after all five items.
constexpr const char* kDateColumns[] = {"EdColDia", "EdColMEs", "EdColAno"};

constexpr FieldSpec kPage45[] = {
    Edit("EdBanco45", "Banco", "", 3),
    Group("GValor45", "Valor"),
    InGroup(Edit("EdLFval", "LFeed", "", 1), "GValor45"),
    Check("MLFVAL", "Meio LFeed", false, "GValor45"),
    InGroup(Edit("EdColVal", "Coluna", "", 2), "GValor45"),
    Group("GExtenso1_45", "1a Linha Extenso"),
    InGroup(Edit("EdLFE1", "LFeed", "", 1), "GExtenso1_45"),
    Check("MLFE1", "Meio LFeed", false, "GExtenso1_45"),
    InGroup(Edit("EdColE1", "Coluna", "", 2), "GExtenso1_45"),
    Group("GExtenso2_45", "2a Linha Extenso"),
    InGroup(Edit("EdLFE2", "LFeed", "", 1), "GExtenso2_45"),
    Check("MLFE2", "Meio LFeed", false, "GExtenso2_45"),
    InGroup(Edit("EdcolE2", "Coluna", "", 2), "GExtenso2_45"),
    Group("GFavorecido45", "Favorecido"),
    InGroup(Edit("EdLFFav", "LFeed", "", 1), "GFavorecido45"),
    Check("MLFFav", "Meio LFeed", false, "GFavorecido45"),
    InGroup(Edit("EdColFav", "Coluna", "", 2), "GFavorecido45"),
    Group("GMunicipio45", "Município"),
    InGroup(Edit("EdLFMuni", "LFeed", "", 1), "GMunicipio45"),
    Check("MLFMuni", "Meio LFeed", false, "GMunicipio45"),
    InGroup(Edit("EdColMuni", "Coluna", "", 2), "GMunicipio45"),
    Group("GData45", "Coluna"),
    InGroup(Edit("EdColDia", "Dia", "", 2), "GData45"),
    InGroup(Edit("EdColMEs", "Mês", "", 2), "GData45"),
    InGroup(Edit("EdColAno", "Ano", "", 2), "GData45"),
};

// Example: bank 001, each item with line feeds 1, no half feed and column 05, and date columns 10,
// 20 and 30 give .45001, then 1N05 five times, then 102030: 29 characters after .45.
Composition Compose45(Fields& f, ConsoleState&) {
  std::string body = ".45" + f.text("EdBanco45");
  // Fields are sent as they stand; their widths hold only after each field's exit handler has
  // zero-filled it.
  for (const ChequeItem& item : kChequeItems) {
    body += f.text(item.lineFeeds);
    body += YesNo(f, item.halfLineFeed);
    body += f.text(item.column);
  }
  for (const char* column : kDateColumns) body += f.text(column);
  return Command(body + "}");
}

// On exit, each numeric edit is zero-filled to its width (bank 3, line feeds 1, columns 2), so
// that Compose45's positional layout lines up.
constexpr Handler kHandlers45[] = {
    {"EdBanco45", Event::Exit, Pads<WriteBackPadDigits, "EdBanco45", 3>},
    {"EdLFval", Event::Exit, Pads<WriteBackPadDigits, "EdLFval", 1>},
    {"EdLFE1", Event::Exit, Pads<WriteBackPadDigits, "EdLFE1", 1>},
    {"EdLFE2", Event::Exit, Pads<WriteBackPadDigits, "EdLFE2", 1>},
    {"EdLFFav", Event::Exit, Pads<WriteBackPadDigits, "EdLFFav", 1>},
    {"EdLFMuni", Event::Exit, Pads<WriteBackPadDigits, "EdLFMuni", 1>},
    {"EdColVal", Event::Exit, Pads<WriteBackPadDigits, "EdColVal", 2>},
    {"EdColE1", Event::Exit, Pads<WriteBackPadDigits, "EdColE1", 2>},
    {"EdcolE2", Event::Exit, Pads<WriteBackPadDigits, "EdcolE2", 2>},
    {"EdColFav", Event::Exit, Pads<WriteBackPadDigits, "EdColFav", 2>},
    {"EdColMuni", Event::Exit, Pads<WriteBackPadDigits, "EdColMuni", 2>},
    {"EdColDia", Event::Exit, Pads<WriteBackPadDigits, "EdColDia", 2>},
    {"EdColMEs", Event::Exit, Pads<WriteBackPadDigits, "EdColMEs", 2>},
    {"EdColAno", Event::Exit, Pads<WriteBackPadDigits, "EdColAno", 2>},
};

// ESC.46 - reading a cheque layout.

constexpr FieldSpec kPage46[] = {
    Group("GBanco46", " Banco ? "),
    Radio("Sim46", "Sim", "GBanco46", true),
    Radio("Nao46", "Não", "GBanco46"),
    Edit("EdNumero46", "Número do Banco", "", 3),
};

// The bank number goes out also when the reading is not by bank.
Composition Compose46(Fields& f, ConsoleState&) {
  // YesNo sends S only when Sim46 is checked; Nao46 checked, or neither button checked, gives N.
  return Command(".46" + std::string(YesNo(f, "Sim46")) + f.text("EdNumero46") + "}");
}

constexpr Handler kHandlers46[] = {
    {"EdNumero46", Event::Exit, Pads<WriteBackPadDigits, "EdNumero46", 3>}};

// ESC.48 - cheque table.

constexpr FieldSpec kPage48[] = {
    Group("GApagar48", "Apagar tabela de cheques"),
    Radio("S48", "Sim", "GApagar48", true),
    Radio("N48", "Não", "GApagar48"),
    Radio("P48", "Carregar tabela padrão", "GApagar48"),
};

// S48 is checked first and N48 second; any other state, including no button checked, sends P.
Composition Compose48(Fields& f, ConsoleState&) {
  const char* choice = f.checked("S48") ? "S" : f.checked("N48") ? "N" : "P";
  return Command(std::string(".48") + choice + "}");
}

// ESC.49 - CMC7 reader.

constexpr FieldSpec kPage49[] = {
    Group("GTipo49", "Tipo "),
    Radio("ESC49_0", "0 - Leitura do Buffer do Mecanismo impressor", "GTipo49", true),
    Radio("ESC49_1", "1 - Leitura física SEM expulsão do cheque", "GTipo49"),
    Radio("ESC49_2", "2 - Leitura física COM expulsão do cheque", "GTipo49"),
    Radio("ESC49_3", "3 - Limpeza do sensor", "GTipo49"),
};

Composition Compose49(Fields& f, ConsoleState&) {
  std::string body = ".49";
  // The four buttons are tried in order, and the first checked one supplies its digit; with none
  // checked, the command goes out as .49} with no type.
  for (const char* name : {"ESC49_0", "ESC49_1", "ESC49_2", "ESC49_3"}) {
    if (f.checked(name)) {
      body += name[6];  // the button's digit
      break;
    }
  }
  return Command(body + "}");
}

// ESC.51 - CMC7 reading and cheque printing.

constexpr FieldSpec kPage51[] = {
    Group("LCMC7", "Leitura CMC7 ?"),
    OnLine(C::Pirel, Radio("S51_cmc7", "Sim", "LCMC7")),
    OnLine(C::Pirel, Radio("N51_cmc7", "Não", "LCMC7")),
    OnLine(C::Pirel, Edit("EdBanco51", "No Banco", "001", 3)),
    OnLine(C::Pirel, Masked("EdValor51", "Valor", "150,45", "", 12)),
    OnLine(C::Pirel, Edit("EdTexto1_51", "Informações Adicionais",
                          "TEXTO LIVRE PARA INFORMACOES ADICIONAIS NO ", 60)),
    OnLine(C::Pirel, Edit("EdTexto2_51", "", "VERSO DO CHEQUE", 60)),
    Group("GAno51", " Dígitos no ANO "),
    OnLine(C::Pirel, Radio("Ano1_51", "1", "GAno51")),
    OnLine(C::Pirel, Radio("Ano2_51", "2", "GAno51", true)),
    OnLine(C::Pirel, Radio("Ano3_51", "3", "GAno51")),
    OnLine(C::Pirel, Radio("Ano4_51", "4", "GAno51")),
    Group("GInformacoes51", "Impressão das Informações Adicionais"),
    OnLine(C::Pirel, Radio("EdVerso1_51", "Verso (Antes)", "GInformacoes51")),
    OnLine(C::Pirel, Radio("EdVerso2_51", "Verso (Depois)", "GInformacoes51", true)),
    OnLine(C::Pirel, Radio("EdVerso3_51", "Frente (Inferior)", "GInformacoes51")),
    With(kDateAtStart,
         OnLine(C::Pirel, Masked("EdData51", "Data", "  /  /    ", "99/99/9999;1;_", 10))),
};

// Builds the ESC.24 cheque body with S or N for the CMC7 reading in front: bank, 12-digit amount,
// verso letter, two 60-character texts, year digits and date.
Composition Compose51(Fields& f, ConsoleState&) {
  std::string body = ".51";
  body += YesNo(f, "S51_cmc7");
  body += f.text("EdBanco51");
  body += PadDigits(f.text("EdValor51"), 12);  // the amount in hundredths
  // Verso (Antes) gives S and Verso (Depois) gives N; the lower front, or no choice at all, gives
  // a blank.
  body += f.checked("EdVerso1_51") ? "S" : f.checked("EdVerso2_51") ? "N" : " ";
  body += PadText(f.text("EdTexto1_51"), 60);
  body += PadText(f.text("EdTexto2_51"), 60);
  // Digits of the year to print; the page's own choice, 2, when none is set.
  body += f.checked("Ano1_51")   ? "1"
          : f.checked("Ano3_51") ? "3"
          : f.checked("Ano4_51") ? "4"
                                 : "2";
  // Day, month and four-digit year are cut out of the masked dd/mm/yyyy text, so a date left with
  // blanks sends blanks in those places.
  body += CharsAt(f.text("EdData51"), {{1, 2}, {4, 2}, {7, 4}});
  return Command(body + "}");
}

// Runs on leaving EdData51 and hands that field to CheckDate.
void EdData51Exit(Fields& f, ConsoleState&) {
  CheckDate(f, "EdData51");
}

constexpr Handler kHandlers51[] = {
    {"EdBanco51", Event::Exit, Pads<WriteBackPadDigits, "EdBanco", 3>},
    {"EdValor51", Event::Exit, Writes<FormatDecimal, "EdValor24", "0.00">},
    {"EdData51", Event::Exit, EdData51Exit},
};

// Each record ties a command number to its fields, composer, optional handlers and its tab's
// selector entry; ESC.51's entry also carries the kSendOnSelect and kCancelInterrupts flags.
constexpr CommandPage kPages[] = {
    {.number = 42,
     .fields = kPage42,
     .compose = Compose42,
     .selector = {"TabSheet42", "ESC.42", "Abrir gaveta acoplada ao ECF", kSendButton}},
    {.number = 43,
     .fields = kPage43,
     .compose = Compose43,
     .selector = {"TabSheet43", "ESC.43", "Status da gaveta acoplada ao ECF", kSendButton}},
    {.number = 44,
     .fields = kPage44,
     .compose = Compose44,
     .selector = {"TabSheet44", "ESC.44", "Altera dados do cheque", "EdFavorecido"}},
    {.number = 45,
     .fields = kPage45,
     .compose = Compose45,
     .handlers = kHandlers45,
     .selector = {"TabSheet45", "ESC.45", "Altera formato do cheque", "EdBanco45"}},
    {.number = 46,
     .fields = kPage46,
     .compose = Compose46,
     .handlers = kHandlers46,
     .selector = {"TabSheet46", "ESC.46", "Leitura do formato de cheque", "Nao46", {"Sim46"}}},
    {.number = 48,
     .fields = kPage48,
     .compose = Compose48,
     .selector = {"TabSheet48", "ESC.48", "Limpar tabela de cheques", "S48"}},
    {.number = 49,
     .fields = kPage49,
     .compose = Compose49,
     .selector = {"TabSheet59", "ESC.49", "Leitura do CMC7", "ESC49_0"}},
    {.number = 51,
     .fields = kPage51,
     .compose = Compose51,
     .handlers = kHandlers51,
     .selector = {"TabSheet60",
                  "ESC.51",
                  "Leitura do CMC7 e impressão de cheques",
                  "N51_cmc7",
                  {"S51_cmc7"},
                  kSendOnSelect | kCancelInterrupts}},
};

}  // namespace

// The table has static storage, so the returned span stays valid for the whole run.
std::span<const CommandPage> ChequeCommands() {
  return kPages;
}

}  // namespace talpex
