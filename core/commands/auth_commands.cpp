// Pages of the authentication, drawer and cheque commands 20 to 26 (ESC.23
// is a status reading and lives with the reports). Radio buttons name the
// titled frame that groups them.
#include "commands/auth_commands.h"

#include <string>

#include "commands/command_text.h"
#include "commands/registry.h"
#include "page/field_builders.h"
#include "text/entry_rules.h"
#include "text/text_rules.h"
#include "text/text_slices.h"

namespace talpex {

using namespace fields;

// ESC.20 Autenticação
constexpr FieldSpec kPage20[] = {
    Group("GbAtributo20", " Atributo de Impressão "),
    Radio("Atr20_00", "0", "GbAtributo20", true),
    Radio("Atr20_01", "1", "GbAtributo20"),
    Radio("Atr20_02", "2", "GbAtributo20"),
    Group("GbLogotipo20", " Imprime Logotipo ? "),
    Radio("Sim20", "Sim", "GbLogotipo20"),
    Radio("Nao20", "Nao", "GbLogotipo20", true),
    Edit("EdCabec", "Cabeçalho", "", 1),
    Edit("EdCodigo20", "Código", "", 15),
    Group("GbLiquido20", " Valor Líquido ? "),
    Radio("Sim20_1", "Sim", "GbLiquido20"),
    Radio("Nao20_2", "Nao", "GbLiquido20", true),
};
Composition Compose20(Fields& fields, ConsoleState&) {
  // The code goes before the header, although the page shows the header first.
  return Command(".20" +
                 ChosenPiece(fields, {{"Atr20_00", "0"}, {"Atr20_01", "1"}, {"Atr20_02", "2"}}) +
                 YesNo(fields, "Sim20") + PadText(fields.text("EdCodigo20"), 15) +
                 fields.text("EdCabec") + YesNo(fields, "Sim20_1") + "}");
}

// ESC.21 Abrir Gaveta
constexpr FieldSpec kPage21[] = {
    Group("GbSemParametros21", "COMANDO SEM PARÂMETROS"),
};
Composition Compose21(Fields&, ConsoleState&) {
  return Command(".21}");
}

// ESC.22 Status da gaveta
Composition Compose22(Fields&, ConsoleState&) {
  return Command(".22}");
}

// ESC.24 Impressão de cheques. EdData24 gets today's date when the main
// window is activated.
constexpr FieldSpec kPage24[] = {
    Edit("EdBanco", "No Banco", "001", 3),
    Masked("EdValor24", "Valor", "150,45", "", 12),
    Edit("EdTexto1", "Informações Adicionais", "TEXTO LIVRE PARA INFORMACOES ADICIONAIS NO ", 60),
    Edit("Edtexto2", "", "VERSO DO CHEQUE", 60),
    Group("GbAno24", " Dígitos no ANO "),
    Radio("Ano1", "1", "GbAno24"),
    Radio("Ano2", "2", "GbAno24", true),
    Radio("Ano3", "3", "GbAno24"),
    Radio("Ano4", "4", "GbAno24"),
    Group("GbVerso24", "Impressão das Informações Adicionais"),
    Radio("EdVerso1", "Verso (Antes)", "GbVerso24"),
    Radio("EdVerso2", "Verso (Depois)", "GbVerso24", true),
    Radio("EdVerso3", "Frente (Inferior)", "GbVerso24"),
    With(kDateAtStart, Masked("EdData24", "Data", "", "99/99/9999;1;_", 10)),
};
Composition Compose24(Fields& fields, ConsoleState&) {
  // The date is cut by position out of the mask's "dd/mm/yyyy", blanks
  // included; the year always goes with four digits.
  const std::string date = fields.text("EdData24");
  return Command(".24" + fields.text("EdBanco") + PadDigits(fields.text("EdValor24"), 12) +
                 ChosenPiece(fields, {{"EdVerso1", "S"}, {"EdVerso2", "N"}, {"EdVerso3", " "}}) +
                 PadText(fields.text("EdTexto1"), 60) + PadText(fields.text("Edtexto2"), 60) +
                 ChosenPiece(fields, {{"Ano1", "1"}, {"Ano2", "2"}, {"Ano3", "3"}, {"Ano4", "4"}}) +
                 CharsAt(date, {{1, 2}, {4, 2}, {7, 4}}) + "}");
}
void EdData24Exit(Fields& fields, ConsoleState&) {
  CheckDate(fields, "EdData24");
}
constexpr Handler kHandlers24[] = {
    {"EdBanco", Event::Exit, Pads<WriteBackPadDigits, "EdBanco", 3>},
    {"EdValor24", Event::Exit, Writes<FormatDecimal, "EdValor24", "0.00">},
    {"EdData24", Event::Exit, EdData24Exit},
};

// ESC.25 Fechar a impressão de cheques e autenticação
Composition Compose25(Fields&, ConsoleState&) {
  return Command(".25}");
}

// ESC.26 Repete autenticação
Composition Compose26(Fields&, ConsoleState&) {
  return Command(".26}");
}

namespace {

constexpr CommandPage kPages[] = {
    {.number = 20,
     .fields = kPage20,
     .compose = Compose20,
     .selector =
         {"TabSheet20", "ESC.20", "Autenticação", "", {"Atr20_00", "Atr20_01", "Atr20_02"}}},
    {.number = 21,
     .fields = kPage21,
     .compose = Compose21,
     .selector = {"TabSheet21", "ESC.21", "Abrir Gaveta", kSendButton}},
    {.number = 22,
     .compose = Compose22,
     .selector = {"TabSheet22", "ESC.22", "Status da gaveta", kSendButton}},
    {.number = 24,
     .fields = kPage24,
     .compose = Compose24,
     .handlers = kHandlers24,
     .selector = {"TabSheet24", "ESC.24", "Impressão de cheques", "EdBanco"}},
    {.number = 25,
     .compose = Compose25,
     .selector = {"TabSheet25", "ESC.25", "Fechar a impressão de cheques e autenticação",
                  kSendButton}},
    {.number = 26,
     .compose = Compose26,
     .selector = {"TabSheet26", "ESC.26", "Repete autenticação", kSendButton}},
};

}  // namespace

std::span<const CommandPage> AuthCommands() {
  return kPages;
}

}  // namespace talpex
