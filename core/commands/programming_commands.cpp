// Pages and composers of the programming and control commands.
#include "commands/programming_commands.h"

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

// The list fields of ESC.32, 33, 38 and 39 as the console starts with them.
constexpr const char* kReportTitles = "RELATORIO GERAL";
// Each entry has seven characters, a three-character code followed by four digits, which is the
// shape BtAplicar33Click appends.
constexpr const char* kTaxRates =
    "T011800T021200T030700T042500T050800T060900T071500T081300T090500T100410"
    "S011800S021200S031500S040700S052500";
// One leading flag character comes first, then 15-character legends, which is the shape
// BtAplicar38Click builds.
constexpr const char* kNonFiscalLegends =
    "S&FUNDO DE CAIXA+NUMERARIO     &SANGRIA       -SANG1         -SANG2         "
    "-SANG3         -SANG4         -SANG5         -SANG6         -SANG7         "
    "-SANG8         -SANG9         -SANG0         &GERAL         +AC01         ";
// Each entry has sixteen characters, a one-character flag followed by a 15-character legend, as
// Button1Click builds them from Edit1 and EdLegenda39.
constexpr const char* kPaymentLegends =
    "NDINHEIRO       NCHEQUE         SCARTAO         NTICKET         NFINA5          "
    "NFINA6          NFINA7          NFINA8          NFINA9          NFINA0          ";

// Appends a piece to a list field.
void Append(Fields& f, std::string_view list, std::string_view piece) {
  // The piece is joined with no separator, so list entries are found only by their fixed widths. A
  // piece of the wrong width shifts every later entry.
  f.setText(list, f.text(list) + std::string(piece));
}

// ESC.30 - sale parameters.

constexpr FieldSpec kPage30[] = {
    Edit("EdECF", "No ECF", "001", 3),
    Edit("EdCifrao", "Cifrão", "R$", 5),
    Edit("EdItens", "Intervalo de ítens", "0000", 4),
    OnLine(C::Pirel, Edit("EdLoja", "No LOJA", "0000", 4)),
    OnLine(C::Pirel, Edit("EdCNPJ", "Legenda CNPJ", "CNPJ", 10)),
    OnLine(C::Pirel, Edit("EdIE30", "Legenda I.E.", "I.E.", 10)),
    OnLine(C::Pirel, Edit("EDIM30", "Legenda I.M.", "I.M.", 10)),
    OnLine(C::Pirel, Edit("EdCPF", "Legenda CPF", "CPF", 10)),
    Group("GCentavos30", " Centavos ? "),
    Radio("Sim30", "Sim", "GCentavos30", true),
    Radio("Nao30", "Não", "GCentavos30"),
    Group("GCifrao30", " Imprime Cifrão no CF "),
    Radio("Sim30_1", "Sim", "GCifrao30", true),
    Radio("Nao30_1", "Não", "GCifrao30"),
    Group("GQuantidade30", " Imprime Quant Preço/unid "),
    Radio("Sim30_2", "Sim", "GQuantidade30"),
    Radio("Nao30_2", "Não", "GQuantidade30", true),
    OnLine(C::Pirel, Group("GIOF", "Acréscimo IOF")),
    OnLine(C::Pirel, Radio("IOFSIm", "Sim", "GIOF")),
    OnLine(C::Pirel, Radio("IOFNAO", "Não", "GIOF", true)),
    OnLine(C::Pirel, Group("Giss", "Desconto ISS ?")),
    OnLine(C::Pirel, Radio("DescSim", "Sim", "Giss")),
    OnLine(C::Pirel, Radio("DescNao", "Não", "Giss", true)),
};

// The pieces go in a fixed order: centavos flag, ECF number, the two print flags, the currency
// sign padded to 5 and the item interval. On Pirel, four 10-character legends follow, then the IOF
// and ISS flags, and the store number comes last.
Composition Compose30(Fields& f, ConsoleState& state) {
  std::string body = ".30";
  body += YesNo(f, "Sim30");
  // EdECF goes as typed; only its exit handlers zero-fill it.
  body += f.text("EdECF");
  body += YesNo(f, "Sim30_1");
  body += YesNo(f, "Sim30_2");
  body += PadText(f.text("EdCifrao"), 5);
  body += f.text("EdItens");
  if (state.line == PrinterLine::Pirel) {
    body += PadText(f.text("EdCNPJ"), 10);
    body += PadText(f.text("EdIE30"), 10);
    body += PadText(f.text("EDIM30"), 10);
    body += PadText(f.text("EdCPF"), 10);
  }
  // The IOF and ISS flags are appended on every line, not only on Pirel.
  body += YesNo(f, "IOFSIm");
  body += YesNo(f, "DescSim");
  if (state.line == PrinterLine::Pirel) body += f.text("EdLoja");
  return Command(body + "}");
}

// Leaving EdECF or any of five neighbours zero-fills EdECF to 3 digits. EdLoja's
// rule runs on entering: a store number is sent as typed and formatted the next
// time the field is entered.
constexpr Handler kHandlers30[] = {
    {"EdECF", Event::Exit, Pads<WriteBackPadDigits, "EdECF", 3>},
    {"EdCifrao", Event::Exit, Pads<WriteBackPadDigits, "EdECF", 3>},
    {"EdCNPJ", Event::Exit, Pads<WriteBackPadDigits, "EdECF", 3>},
    {"EdIE30", Event::Exit, Pads<WriteBackPadDigits, "EdECF", 3>},
    {"EDIM30", Event::Exit, Pads<WriteBackPadDigits, "EdECF", 3>},
    {"EdCPF", Event::Exit, Pads<WriteBackPadDigits, "EdECF", 3>},
    {"EdItens", Event::Exit, Pads<WriteBackPadDigits, "EdItens", 4>},
    {"EdLoja", Event::Enter, Pads<WriteBackPadDigits, "EdLoja", 4>},
};

// ESC.31 - coupon header.

constexpr FieldSpec kPage31[] = {
    ReadOnly(Edit("EdJornal", "Impressão no Jornal", "S")),
    Edit("EdSaltos", "Saltos entre cupons", "3", 1),
    Group("GSegundoCupom31", " Impressão do Segundo Cupom "),
    Radio("Sim31", "Sim", "GSegundoCupom31"),
    Radio("Nao31", "Não", "GSegundoCupom31", true),
    Edit("Atr31_1", "", "2", 1),
    Edit("Cliche1", "", "          V E L T O", 40),
    Edit("Atr31_2", "", "2", 1),
    Edit("Cliche2", "", "          V E L T O", 40),
    Edit("Atr31_3", "", "1", 1),
    Edit("Cliche3", "", "RUA DAS AMOREIRAS, 1250 - CENTRO", 40),
    Edit("Atr31_4", "", "0", 1),
    Edit("Cliche4", "", "CAMPINAS - SP   SAC (19) 3255-0100", 40),
    Edit("Atr31_5", "", "0", 1),
    Edit("Cliche5", "", "============================================", 40),
};

// The journal flag is a fixed 'S', and EdJornal is never read. After the skip count and the
// second-coupon flag come five pairs, each an attribute padded by PadText to 1 and a header line
// padded to 40.
Composition Compose31(Fields& f, ConsoleState&) {
  std::string body = ".31S";
  body += f.text("EdSaltos");
  body += YesNo(f, "Sim31");
  // One digit names both fields of a pair, so header line n always follows its own attribute
  // Atr31_n.
  for (const char* digit : {"1", "2", "3", "4", "5"}) {
    body += PadText(f.text(std::string("Atr31_") + digit), 1);
    body += PadText(f.text(std::string("Cliche") + digit), 40);
  }
  return Command(body + "}");
}

constexpr Handler kHandlers31[] = {
    {"EdSaltos", Event::Exit, Pads<WriteBackPadDigits, "EdSaltos", 1>}};

// ESC.32 - management report titles.

constexpr FieldSpec kPage32[] = {
    Edit("EdLegenda32", "Legenda", "", 15),
    List("EdDescricao32", kReportTitles),
    Button("Button3", "&Aplicar"),
    Button("Button4", "&Limpar"),
};

// The list goes as accumulated; after Limpar it is empty and the command carries no titles.
Composition Compose32(Fields& f, ConsoleState&) {
  return Command(".32" + f.text("EdDescricao32") + "}");
}

// The legend stays in its field, so repeated clicks append it again.
void Button3Click(Fields& f, ConsoleState&) {
  Append(f, "EdDescricao32", PadText(f.text("EdLegenda32"), 15));
  f.focus("EdLegenda32");
}

void Button4Click(Fields& f, ConsoleState&) {
  f.setText("EdDescricao32", "");
  f.setText("EdLegenda32", "");
  f.focus("EdLegenda32");
}

constexpr Handler kHandlers32[] = {
    {"Button3", Event::Click, Button3Click},
    {"Button4", Event::Click, Button4Click},
};

// ESC.33 - tax rate table.

constexpr FieldSpec kPage33[] = {
    Edit("EdCodigo33", "Código", "T01", 3), Masked("EdTaxa33", "Taxa", "  ,  ", "99,99;1; ", 5),
    List("EdDescricao33", kTaxRates),       Button("BtAplicar33", "&Aplicar"),
    Button("BtLimpar33", "&Limpar"),
};

Composition Compose33(Fields& f, ConsoleState&) {
  return Command(".33" + f.text("EdDescricao33") + "}");
}

// Each entry is the code padded by PadText to 3 and the rate through PadDigits at 4, which is the
// seven-character shape of kTaxRates.
void BtAplicar33Click(Fields& f, ConsoleState&) {
  Append(f, "EdDescricao33", PadText(f.text("EdCodigo33"), 3) + PadDigits(f.text("EdTaxa33"), 4));
  f.focus("EdCodigo33");
}

// Leaving the rate formats it with FormatDecimal to "00.00"; Limpar empties both the list and the
// code.
constexpr Handler kHandlers33[] = {
    {"EdTaxa33", Event::Exit, Writes<FormatDecimal, "EdTaxa33", "00.00">},
    {"BtAplicar33", Event::Click, BtAplicar33Click},
    {"BtLimpar33", Event::Click, Clears<"EdDescricao33", "EdCodigo33">},
};

// ESC.34 - registration data and the technician password.

constexpr std::size_t kCnpjWidth = 22;
// These widths set both Compose34's layout and TechnicianPasswordSpan's offset, so changing any of
// them moves the password in both places.
constexpr std::size_t kStateRegWidth = 21;
constexpr std::size_t kCityRegWidth = 16;
constexpr std::size_t kCurrencyWidth = 4;
constexpr std::size_t PasswordWidth(bool qx) {
  return qx ? 40 : 30;
}

constexpr FieldSpec kPage34[] = {
    Edit("EdCGC", "C.G.C.", "", kCnpjWidth),       Edit("EdIE", "I.E.", "", kStateRegWidth),
    Edit("EdIM", "I.M.", "", kCityRegWidth),       Password("EdSenha", "SENHA", 30),
    Edit("Moeda34", "Moeda:", "", kCurrencyWidth),
};

// The order is CNPJ, state and municipal registrations, the currency on QX only, and the password
// last, where TechnicianPasswordSpan expects it.
Composition Compose34(Fields& f, ConsoleState& state) {
  std::string body = ".34";
  body += PadText(f.text("EdCGC"), kCnpjWidth);
  body += PadText(f.text("EdIE"), kStateRegWidth);
  body += PadText(f.text("EdIM"), kCityRegWidth);
  if (state.qx) body += PadText(f.text("Moeda34"), kCurrencyWidth);
  body += PadText(f.text("EdSenha"), PasswordWidth(state.qx));
  return Command(body + "}");
}

// ESC.35 - clock.

constexpr FieldSpec kPage35[] = {
    With(kTimeOnSelect, Masked("EdHora35", "Hora", "  :  :  ", "99:99:99;1; ", 8)),
    With(kShortDateAtStart, Masked("EdData35", "Data", "  /  /  ", "99/99/99;1; ", 8)),
};

// The time goes before the date, and each passes through SixDigits.
Composition Compose35(Fields& f, ConsoleState&) {
  return Command(".35" + SixDigits(f.text("EdHora35")) + SixDigits(f.text("EdData35")) + "}");
}

void EdHora35Exit(Fields& f, ConsoleState&) {
  CheckTime(f, "EdHora35");
}
void EdData35Exit(Fields& f, ConsoleState&) {
  CheckDate(f, "EdData35");
}

constexpr Handler kHandlers35[] = {
    {"EdHora35", Event::Exit, EdHora35Exit},
    {"EdData35", Event::Exit, EdData35Exit},
};

// ESC.36 - daylight saving time.

constexpr FieldSpec kPage36[] = {
    Group("GVerao36", " Entrar em Horário de Verão ? "),
    Radio("Sim36", "Sim", "GVerao36", true),
    Radio("Nao36", "Não", "GVerao36"),
};

Composition Compose36(Fields& f, ConsoleState&) {
  return Command(".36" + std::string(YesNo(f, "Sim36")) + "}");
}

// ESC.38 - non-fiscal operation legends.

constexpr FieldSpec kPage38[] = {
    Group("GZera38", " Zera a tabela ? "),    Radio("Sim38", "Sim", "GZera38", true),
    Radio("Nao38", "Não", "GZera38"),         Edit("EdLegenda38", "Legenda", "", 15),
    List("EdDescricao38", kNonFiscalLegends), Button("BtAplicar38", "&Aplicar"),
    Button("BtLimpar38", "&Limpar"),
};

// A fixed run of 16 spaces follows the list, whatever the list holds.
Composition Compose38(Fields& f, ConsoleState&) {
  return Command(".38" + f.text("EdDescricao38") + std::string(16, ' ') + "}");
}

// The "clear the table" flag goes once, at the head of a list.
void BtAplicar38Click(Fields& f, ConsoleState&) {
  // The flag is added only while the list is empty, so after Limpar the next Aplicar writes it
  // again before the first legend.
  if (f.text("EdDescricao38").empty()) Append(f, "EdDescricao38", YesNo(f, "Sim38"));
  Append(f, "EdDescricao38", PadText(f.text("EdLegenda38"), 15));
  f.focus("EdLegenda38");
}

constexpr Handler kHandlers38[] = {
    {"BtAplicar38", Event::Click, BtAplicar38Click},
    {"BtLimpar38", Event::Click, Clears<"EdDescricao38", "EdLegenda38">},
};

// ESC.39 - payment method legends.

constexpr FieldSpec kPage39[] = {
    Edit("Edit1", "Comprovante Vinculado", "N", 1),
    Edit("EdLegenda39", "Legenda", "DINHEIRO", 15),
    List("EdDescricao39", kPaymentLegends),
    Button("Button1", "&Aplicar"),
    Button("BtLimpar39", "&Limpar"),
};

Composition Compose39(Fields& f, ConsoleState&) {
  return Command(".39" + f.text("EdDescricao39") + "}");
}

// Edit1 is appended as typed, not padded, so any width other than one character shifts the
// 16-character entries that follow.
void Button1Click(Fields& f, ConsoleState&) {
  Append(f, "EdDescricao39", f.text("Edit1") + PadText(f.text("EdLegenda39"), 15));
  f.focus("EdLegenda39");
}

constexpr Handler kHandlers39[] = {
    {"Button1", Event::Click, Button1Click},
    {"BtLimpar39", Event::Click, Clears<"EdDescricao39", "EdLegenda39">},
};

// ESC.40 - store logo.

constexpr FieldSpec kPage40[] = {
    Edit("EdExtensao", "Extensão"),
    Edit("EdDados", "Dados", "", 200),
};

// The logo data may be typed in groups separated by spaces.
Composition Compose40(Fields& f, ConsoleState&) {
  // The extension goes as typed and is padded only by its exit handler; spaces in the data are
  // removed before sending.
  return Command(".40" + f.text("EdExtensao") + StripSpaces(f.text("EdDados")) + "}");
}

constexpr Handler kHandlers40[] = {
    {"EdExtensao", Event::Exit, Pads<WriteBackPadDigits, "EdExtensao", 3>}};

// ESC.41 - confirm a command or interrupt a reading.

constexpr FieldSpec kPage41[] = {
    Group("GConfirma41", "Confirma comando/ Interrompe Leitura ? "),
    Radio("Sim41", "Sim", "GConfirma41", true),
    Radio("Nao41", "Não", "GConfirma41"),
};

Composition Compose41(Fields& f, ConsoleState&) {
  return Command(".41" + std::string(YesNo(f, "Sim41")) + "}");
}

// ESC.47 - non-fiscal legends, entry by entry.

constexpr FieldSpec kPage47[] = {
    Group("GTipo47", " Tipo "),
    Radio("EdInclusao", "'+' Inclusão", "GTipo47", true),
    Radio("EdAlteracao", "'=' Alteração", "GTipo47"),
    Radio("EdExclusao", "'-' Exclusão", "GTipo47"),
    Edit("EdLegenda47", "Título", "", 15),
    Edit("EdLegendaC47", "Legenda - Chave", "", 15),
    Edit("EdNovaLEgenda47", "Nova Legenda", "", 15),
    List("EdDescricao47"),
    Button("BtAplicar46", "&Aplicar"),
    Button("BtLImpar47", "&Limpar"),
};

Composition Compose47(Fields& f, ConsoleState&) {
  return Command(".47" + f.text("EdDescricao47") + "}");
}

// The entry starts with the sign of its operation; the focus stays put.
void BtAplicar46Click(Fields& f, ConsoleState&) {
  // With no radio checked the entry has no sign and is one character shorter than a signed entry.
  std::string entry;
  if (f.checked("EdInclusao")) {
    entry = "+";
  } else if (f.checked("EdAlteracao")) {
    entry = "=";
  } else if (f.checked("EdExclusao")) {
    entry = "-";
  }
  entry += PadText(f.text("EdLegenda47"), 15);
  entry += PadText(f.text("EdLegendaC47"), 15);
  entry += PadText(f.text("EdNovaLEgenda47"), 15);
  Append(f, "EdDescricao47", entry);
}

// Only the list is cleared; the three legend fields keep their text.
void BtLImpar47Click(Fields& f, ConsoleState&) {
  f.setText("EdDescricao47", "");
  f.focus("EdLegenda47");
}

constexpr Handler kHandlers47[] = {
    {"BtAplicar46", Event::Click, BtAplicar46Click},
    {"BtLImpar47", Event::Click, BtLImpar47Click},
};

// ESC.50 - non-fiscal parameters.

constexpr FieldSpec kPage50[] = {
    Group("GPapel50", " Papel - Impressão imediata ? "),
    Radio("Sim50", "Sim", "GPapel50"),
    Radio("Nao50", "Não", "GPapel50", true),
    Group("GAbrevia50", " Abrevia mensagens ? "),
    Radio("Sim50_1", "Sim", "GAbrevia50"),
    Radio("Nao50_1", "Não", "GAbrevia50", true),
    Group("GBidirecional50", "Impressão cheque - Bidirecional ? "),
    Radio("Sim50_2", "Sim", "GBidirecional50"),
    Radio("Nao50_2", "Não", "GBidirecional50", true),
    Group("GTroco50", "Impressão Troco Imediata ? "),
    Radio("Sim50_3", "Sim", "GTroco50"),
    Radio("Nao5_3", "Não", "GTroco50", true),
    Group("GEndPaper50", "End Paper ? "),
    Radio("EndSim", "Sim", "GEndPaper50"),
    Radio("EndNao", "Não", "GEndPaper50", true),
};

// Only the five Sim buttons are read, in this order, and each gives one flag through YesNo.
Composition Compose50(Fields& f, ConsoleState&) {
  std::string body = ".50";
  for (const char* name : {"Sim50", "Sim50_1", "Sim50_2", "Sim50_3", "EndSim"})
    body += YesNo(f, name);
  return Command(body + "}");
}

// Each entry joins a command number to its fields, its composer, its optional handlers and the
// selector data for its tab.
constexpr CommandPage kPages[] = {
    {.number = 30,
     .fields = kPage30,
     .compose = Compose30,
     .handlers = kHandlers30,
     .selector = {"TabSheet30", "ESC.30", "Programar Parâmetros de Venda", "", {"Sim30", "Nao30"}}},
    {.number = 31,
     .fields = kPage31,
     .compose = Compose31,
     .handlers = kHandlers31,
     .selector = {"TabSheet31", "ESC.31", "Programar Cabeçalho", "EdSaltos"}},
    {.number = 32,
     .fields = kPage32,
     .compose = Compose32,
     .handlers = kHandlers32,
     .selector = {"TabSheet32", "ESC.32", "Programar Título de Relatório Gerencial"}},
    {.number = 33,
     .fields = kPage33,
     .compose = Compose33,
     .handlers = kHandlers33,
     .selector = {"TabSheet33", "ESC.33", "Programar Tabela de Taxas", "EdCodigo33"}},
    {.number = 34,
     .fields = kPage34,
     .compose = Compose34,
     .selector = {"TabSheet34", "ESC.34", "Programar Dados Cadastrais", "EdCGC"}},
    {.number = 35,
     .fields = kPage35,
     .compose = Compose35,
     .handlers = kHandlers35,
     .selector = {"TabSheet35", "ESC.35", "Programar Relógio", "EdHora35"}},
    {.number = 36,
     .fields = kPage36,
     .compose = Compose36,
     .selector = {"TabSheet36", "ESC.36", "Programar Horário de Verão", "", {"Sim36", "Nao36"}}},
    {.number = 38,
     .fields = kPage38,
     .compose = Compose38,
     .handlers = kHandlers38,
     .selector =
         {"TabSheet38", "ESC.38", "Programar Acumuladores Não Fiscais", "Nao38", {"Sim38"}}},
    {.number = 39,
     .fields = kPage39,
     .compose = Compose39,
     .handlers = kHandlers39,
     .selector = {"TabSheet39", "ESC.39", "Programar meios de pagamento", "EdLegenda39"}},
    {.number = 40,
     .fields = kPage40,
     .compose = Compose40,
     .handlers = kHandlers40,
     .selector = {"TabSheet40", "ESC.40", "Logotipo do Logista", "EdExtensao"}},
    {.number = 41,
     .fields = kPage41,
     .compose = Compose41,
     .selector =
         {"TabSheet41", "ESC.41", "Confirmar Comando / Interromper leitura", "Nao41", {"Sim41"}}},
    {.number = 47,
     .fields = kPage47,
     .compose = Compose47,
     .handlers = kHandlers47,
     .selector = {"TabSheet47",
                  "ESC.47",
                  "Programar legenda não-fiscal",
                  "",
                  {"EdInclusao", "EdAlteracao", "EdExclusao"}}},
    {.number = 50,
     .fields = kPage50,
     .compose = Compose50,
     .selector =
         {"TabSheet50", "ESC.50", "Parâmetros não-fiscais", "Nao50", {"Sim50"}, kSendOnSelect}},
};

}  // namespace

// Mirrors Compose34's layout. With the one-character lead and ".34", the password starts at 1 + 3
// + 22 + 21 + 16 = 63 and spans 30 off QX, or starts at 67 and spans 40 on QX.
TextSpan TechnicianPasswordSpan(bool qxLine) {
  // ESC, ".34", CNPJ, state and municipal registrations, the currency on QX.
  const std::size_t offset =
      1 + 3 + kCnpjWidth + kStateRegWidth + kCityRegWidth + (qxLine ? kCurrencyWidth : 0);
  return {offset, PasswordWidth(qxLine)};
}

// Returns a span over a static array, valid for the whole run.
std::span<const CommandPage> ProgrammingCommands() {
  return kPages;
}

}  // namespace talpex
