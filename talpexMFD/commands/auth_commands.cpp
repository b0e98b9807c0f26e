// Pages of the authentication, drawer and cheque commands 20 to 26 (ESC.23
// is a status reading and lives with the reports). Radio buttons name the
// titled frame that groups them.
#include "commands/auth_commands.h"

#include <string>

#include "commands/coupon_pieces.h"
#include "commands/registry.h"
#include "text/entry_rules.h"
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

using K = FieldKind;

}  // namespace

// ESC.20 Autenticação
constexpr FieldSpec kPage20[] = {
    {"GbAtributo20", K::Group, " Atributo de Impressão "},
    {"Atr20_00", K::Radio, "0", "1", 0, "", "GbAtributo20"},
    {"Atr20_01", K::Radio, "1", "", 0, "", "GbAtributo20"},
    {"Atr20_02", K::Radio, "2", "", 0, "", "GbAtributo20"},
    {"GbLogotipo20", K::Group, " Imprime Logotipo ? "},
    {"Sim20", K::Radio, "Sim", "", 0, "", "GbLogotipo20"},
    {"Nao20", K::Radio, "Nao", "1", 0, "", "GbLogotipo20"},
    {"EdCabec", K::Edit, "Cabeçalho", "", 1},
    {"EdCodigo20", K::Edit, "Código", "", 15},
    {"GbLiquido20", K::Group, " Valor Líquido ? "},
    {"Sim20_1", K::Radio, "Sim", "", 0, "", "GbLiquido20"},
    {"Nao20_2", K::Radio, "Nao", "1", 0, "", "GbLiquido20"},
};
Composition Compose20(Fields& fields, ConsoleState&) {
  // The code goes before the header, although the page shows the header first.
  return Text(CommandHead("20") +
              ChosenPiece(fields, {{"Atr20_00", "0"}, {"Atr20_01", "1"}, {"Atr20_02", "2"}}) +
              YesNo(fields, "Sim20") + PadText(fields.text("EdCodigo20"), 15) +
              fields.text("EdCabec") + YesNo(fields, "Sim20_1") + "}");
}

// ESC.21 Abrir Gaveta
constexpr FieldSpec kPage21[] = {
    {"GbSemParametros21", K::Group, "COMANDO SEM PARÂMETROS"},
};
Composition Compose21(Fields&, ConsoleState&) {
  return Text(CommandHead("21") + "}");
}

// ESC.22 Status da gaveta
Composition Compose22(Fields&, ConsoleState&) {
  return Text(CommandHead("22") + "}");
}

// ESC.24 Impressão de cheques. EdData24 gets today's date when the main
// window is activated.
constexpr FieldSpec kPage24[] = {
    {"EdBanco", K::Edit, "No Banco", "001", 3},
    {"EdValor24", K::MaskEdit, "Valor", "150,45", 12},
    {"EdTexto1", K::Edit, "Informações Adicionais", "TEXTO LIVRE PARA INFORMACOES ADICIONAIS NO ",
     60},
    {"Edtexto2", K::Edit, "", "VERSO DO CHEQUE", 60},
    {"GbAno24", K::Group, " Dígitos no ANO "},
    {"Ano1", K::Radio, "1", "", 0, "", "GbAno24"},
    {"Ano2", K::Radio, "2", "1", 0, "", "GbAno24"},
    {"Ano3", K::Radio, "3", "", 0, "", "GbAno24"},
    {"Ano4", K::Radio, "4", "", 0, "", "GbAno24"},
    {"GbVerso24", K::Group, "Impressão das Informações Adicionais"},
    {"EdVerso1", K::Radio, "Verso (Antes)", "", 0, "", "GbVerso24"},
    {"EdVerso2", K::Radio, "Verso (Depois)", "1", 0, "", "GbVerso24"},
    {"EdVerso3", K::Radio, "Frente (Inferior)", "", 0, "", "GbVerso24"},
    With(kDateAtStart, {"EdData24", K::MaskEdit, "Data", "", 10, "99/99/9999;1;_"}),
};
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
  return Text(CommandHead("25") + "}");
}

// ESC.26 Repete autenticação
Composition Compose26(Fields&, ConsoleState&) {
  return Text(CommandHead("26") + "}");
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
