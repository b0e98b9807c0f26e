// The programming, control and detail-tape pages (ESC.30 to ESC.64) through
// the real window: the page events, the list buttons and the dispatch, with
// the exact bytes that reach the printer link.
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <optional>
#include <string>
#include <vector>

#include "open_window.h"
#include "text/text_rules.h"
#include "window_cases.h"

namespace talpex::shell::testing {
namespace {

using Step = WindowStep;
using Case = WindowCase;

// The expected ESC.31 body after "S0S": each header line is a digit and its text padded to 40, the
// filled "AV. SÃO JOÃO, 10" arrives in Windows-1252 (Ã as 0xC3), and the fifth line goes as 44 '='
// characters, longer than the 40 the other lines get.
const std::string kHeaderRest =
    "2" + PadText("          V E L T O", 40) + "2" + PadText("          V E L T O", 40) + "1" +
    PadText("AV. S\xc3O JO\xc3O, 10", 40) + "0" +
    PadText("CAMPINAS - SP   SAC (19) 3255-0100", 40) + "0" + std::string(44, '=');

// Each case gives a description, the page, the steps, pairs of a field and the text it must show
// afterwards, and the whole command expected. For example, on ESC.30 EdECF "7" shows "007",
// EdItens "12" shows "0012", and the currency "US$" takes a slot of five ("US$  "); on ESC.35 the
// field shows "14:05:09" but the command carries "140509".
const Case kCases[] = {
    {"sale parameters, Kova: EdECF formatted from a neighbour's exit, the interval",
     "ESC.30",
     {{Step::Click, "LinhaKova"},
      {Step::Set, "EdECF", "7"},
      {Step::Fill, "EdCifrao", "US$"},
      {Step::Fill, "EdItens", "12"},
      {Step::Click, "Nao30"}},
     {{"EdECF", "007"}, {"EdItens", "0012"}},
     "\x1b.30N007SNUS$  0012NN}"},
    {"sale parameters, Pirel: the legends, IOF and the store",
     "ESC.30",
     {{Step::Fill, "EdCNPJ", "C.N.P.J."}, {Step::Click, "IOFSIm"}},
     {},
     "\x1b.30S001SNR$   0000" + PadText("C.N.P.J.", 10) + PadText("I.E.", 10) +
         PadText("I.M.", 10) + PadText("CPF", 10) + "SN0000}"},
    {"header: lines to skip formatted, a line in Windows-1252, the long fifth line whole",
     "ESC.31",
     {{Step::Fill, "EdSaltos", ""},
      {Step::Click, "Sim31"},
      {Step::Fill, "Cliche3", "AV. SÃO JOÃO, 10"}},
     {{"EdSaltos", "0"}},
     "\x1b.31S0S" + kHeaderRest + "}"},
    {"clock",
     "ESC.35",
     {{Step::Fill, "EdHora35", "140509"}, {Step::Fill, "EdData35", "311205"}},
     {{"EdHora35", "14:05:09"}},
     "\x1b.35140509311205}"},
    {"daylight saving off", "ESC.36", {{Step::Click, "Nao36"}}, {}, "\x1b.36N}"},
    {"logo: the extension zero-filled, the data without its spaces",
     "ESC.40",
     {{Step::Fill, "EdExtensao", "7"}, {Step::Fill, "EdDados", "0A 0B"}},
     {{"EdExtensao", "007"}},
     "\x1b.400070A0B}"},
    {"confirm command: no", "ESC.41", {{Step::Click, "Nao41"}}, {}, "\x1b.41N}"},
    {"application identification: two lines joined in a slot of 120",
     "ESC.57",
     {{Step::Fill, "IDAplicativo57", "TALPEX\nVelto 2.0"}},
     {},
     "\x1b.57" + PadText("TALPEXVelto 2.0", 120) + "}"},
    {"application identification: disconnect",
     "ESC.57",
     {{Step::Click, "Desconectar57"}},
     {},
     "\x1b.57}"},
    {"operator: a slot of 20, in Windows-1252",
     "ESC.58",
     {},
     {},
     "\x1b.58" + PadText("Velto Inform\xe1tica", 20) + "}"},
    {"bar code with the defaults", "ESC.61", {}, {}, "\x1b.61G11621B0000123456789}"},
    {"bar code: every choice of the page, the data character for character",
     "ESC.61",
     {{Step::Choose, "Tipo61", "PDF417"},
      {Step::Choose, "Alinhamento61", "Direita"},
      {Step::Spin, "Altura61", "5"},
      {Step::Spin, "Magnitude61", "4"},
      {Step::Spin, "MargemEsquerda61", "12"},
      {Step::Click, "Depois61"},
      {Step::Click, "FonteNormal61"},
      {Step::Fill, "Codigo61", "AB%D"}},
     {},
     "\x1b.61H20543A012AB%D}"},
    {"cutter", "ESC.62", {{Step::Click, "Opcao2"}}, {}, "\x1b.622}"},
    {"cancel subtotal surcharge", "ESC.63", {}, {}, "\x1b.630}"},
    {"cancel item surcharge: the item zero-filled",
     "ESC.64",
     {{Step::Fill, "Item64", "5"}, {Step::Click, "Opcao364"}},
     {},
     "\x1b.640053}"},
};

TEST(ProgrammingPages, FieldsLeftAndSentGiveTheExactCommand) {
  // Each case is played on the window through the shared runner, so a new page check is usually
  // one more entry in kCases.
  RunWindowCases(kCases);
}

// The window, the ui driver, the console and the takeSent and takeMessages helpers come from
// OpenWindow.
class ProgrammingWindow : public OpenWindow {};

// ------------------------------------------------------------ the handlers

TEST_F(ProgrammingWindow, TheStoreNumberGoesAsTypedAndIsFormattedWhenEnteredAgain) {
  ui->select("ESC.30");
  ui->fill("EdLoja", "12");
  ui->send();
  ASSERT_EQ(takeSent().size(), 1u);
  // The last three characters show that the store number went as typed, "12", because the field
  // was never left.
  EXPECT_EQ(console.form->commandText().substr(console.form->commandText().size() - 3), "12}");
  // Leaving the field applies the four-digit zero fill: "12" becomes "0012".
  ui->pass("EdLoja");
  EXPECT_EQ(ui->shown("EdLoja"), QStringLiteral("0012"));
}

TEST_F(ProgrammingWindow, ClockFieldsAreCheckedWhenLeft) {
  ui->select("ESC.35");
  // Selecting the page puts the focus on its first field.
  EXPECT_TRUE(ui->focusIs("EdHora35"));
  // Hour 25 is refused when the field is left, with the message, and the focus is held there.
  ui->fill("EdHora35", "250000");
  EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("Horário Inválido !")});
  EXPECT_TRUE(ui->focusIs("EdHora35"));
  ui->fill("EdHora35", "235959");
  // The 30th of February is refused, yet the field still shows the date formatted as "30/02/05".
  ui->fill("EdData35", "300205");
  EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("Data Inválida !")});
  EXPECT_TRUE(ui->focusIs("EdData35"));
  EXPECT_EQ(ui->shown("EdData35"), QStringLiteral("30/02/05"));
}

// ------------------------------------------------------- the list buttons

TEST_F(ProgrammingWindow, TaxRateListIsBuiltSentAndCleared) {
  ui->select("ESC.33");
  // Clearing empties the list and sends the focus back to the code field for a new entry.
  ui->click("BtLimpar33");
  EXPECT_EQ(ui->bytes("EdDescricao33"), "");
  EXPECT_TRUE(ui->focusIs("EdCodigo33"));

  ui->fill("EdCodigo33", "T1");
  ui->fill("EdTaxa33", "0500");
  EXPECT_EQ(ui->shown("EdTaxa33"), QStringLiteral("05,00"));
  ui->click("BtAplicar33");
  EXPECT_TRUE(ui->focusIs("EdCodigo33"));
  ui->fill("EdCodigo33", "S01");
  // "125" fills the rate from the left: 12,50, which goes into the list as "1250".
  ui->fill("EdTaxa33", "125");  // the last position left blank
  EXPECT_EQ(ui->shown("EdTaxa33"), QStringLiteral("12,50"));
  ui->click("BtAplicar33");
  // Each entry is the code padded to three ("T1 ") followed by the four rate digits.
  EXPECT_EQ(ui->bytes("EdDescricao33"), "T1 0500S011250");
  ui->send();
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.33T1 0500S011250}"});

  // A blank rate is reported when left; "Aplicar" then takes its zeros.
  ui->fill("EdTaxa33", "");
  EXPECT_EQ(takeMessages(),
            QStringList{QStringLiteral("'  ,  ' is not a valid floating point value")});
  ui->click("BtAplicar33");
  // The code field kept "S01", so the second Aplicar adds S01 again with rate 0000.
  EXPECT_EQ(ui->bytes("EdDescricao33"), "T1 0500S011250S010000");
}

TEST_F(ProgrammingWindow, ReportTitleListIsBuiltAndCleared) {
  ui->select("ESC.32");
  ui->type("EdLegenda32", QStringLiteral("ABC"));
  // The list already starts with "RELATORIO GERAL" (15 characters), and Button3 appends the legend
  // padded to 15.
  ui->click("Button3");
  EXPECT_EQ(ui->bytes("EdDescricao32"), "RELATORIO GERAL" + PadText("ABC", 15));
  EXPECT_TRUE(ui->focusIs("EdLegenda32"));
  ui->send();
  EXPECT_EQ(takeSent(),
            std::vector<std::string>{"\x1b.32RELATORIO GERAL" + PadText("ABC", 15) + "}"});
  // Button4 empties both the list and the legend field.
  ui->click("Button4");
  EXPECT_EQ(ui->bytes("EdDescricao32"), "");
  EXPECT_EQ(ui->bytes("EdLegenda32"), "");
  EXPECT_TRUE(ui->focusIs("EdLegenda32"));
}

TEST_F(ProgrammingWindow, NonFiscalLegendListTakesItsFlagOnceAtTheHead) {
  ui->select("ESC.38");
  ui->click("BtLimpar38");
  EXPECT_TRUE(ui->focusIs("EdLegenda38"));
  ui->type("EdLegenda38", QStringLiteral("X"));
  ui->click("BtAplicar38");
  // Choosing Nao38 after the first entry leaves the head flag "S" as it is; the flag is written
  // only once, before the first legend.
  ui->click("Nao38");
  ui->type("EdLegenda38", QStringLiteral("+Y"));
  ui->click("BtAplicar38");
  EXPECT_EQ(ui->bytes("EdDescricao38"), "S" + PadText("X", 15) + PadText("+Y", 15));
  ui->send();
  // The sent command carries 16 spaces after the list that the list field does not show.
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.38S" + PadText("X", 15) + PadText("+Y", 15) +
                                                 std::string(16, ' ') + "}"});
}

TEST_F(ProgrammingWindow, PaymentMethodListIsBuiltSentAndCleared) {
  ui->select("ESC.39");
  EXPECT_TRUE(ui->focusIs("EdLegenda39"));
  ui->click("BtLimpar39");
  EXPECT_EQ(ui->bytes("EdDescricao39"), "");
  // With the page's defaults, the first entry is "N" and DINHEIRO padded to 15.
  ui->click("Button1");  // the page's defaults: N, DINHEIRO
  ui->fill("Edit1", "S");
  ui->type("EdLegenda39", QStringLiteral("CRÉDITO"));
  ui->click("Button1");
  EXPECT_TRUE(ui->focusIs("EdLegenda39"));
  // The literal is split after \xc9 because a hex escape is greedy: "\xc9DITO" would read the D as
  // part of the escape.
  const std::string list = "N" + PadText("DINHEIRO", 15) + "S" +
                           PadText(
                               "CR\xc9"
                               "DITO",
                               15);
  EXPECT_EQ(ui->bytes("EdDescricao39"), list);
  ui->send();
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.39" + list + "}"});
}

TEST_F(ProgrammingWindow, NonFiscalLegendOperationsAreAppendedWhereTheFocusStays) {
  ui->select("ESC.47");
  // EdAlteracao selects the change operation, whose entry starts with "=".
  ui->click("EdAlteracao");
  ui->type("EdLegenda47", QStringLiteral("T"));
  ui->type("EdLegendaC47", QStringLiteral("SANGRIA"));
  ui->type("EdNovaLEgenda47", QStringLiteral("RETIRADA"));
  ui->click("BtAplicar46");
  // After Aplicar the focus stays on the button, not on a legend field.
  EXPECT_TRUE(ui->focusIs("BtAplicar46"));
  // One entry: "=" and the three legends, each padded to 15.
  const std::string entry =
      "=" + PadText("T", 15) + PadText("SANGRIA", 15) + PadText("RETIRADA", 15);
  ui->send();
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.47" + entry + "}"});
  // Clearing empties the list and returns the focus to the first legend field.
  ui->click("BtLImpar47");
  EXPECT_EQ(ui->bytes("EdDescricao47"), "");
  EXPECT_TRUE(ui->focusIs("EdLegenda47"));
}

// ------------------------------------------------------ the password field

TEST_F(ProgrammingWindow, TheTechnicianPasswordIsMaskedOnScreenAndSentToThePrinter) {
  ui->select("ESC.34");
  EXPECT_TRUE(ui->focusIs("EdCGC"));
  ui->fill("EdSenha", "segredo");
  auto* senha = ui->get<QLineEdit>("EdSenha");
  EXPECT_EQ(senha->echoMode(), QLineEdit::Password);
  // On screen the field shows seven mask characters and never the text, while the command carries
  // the password as typed.
  EXPECT_FALSE(senha->displayText().contains(QStringLiteral("segredo")));
  EXPECT_EQ(senha->displayText().size(), 7);
  EXPECT_EQ(senha->maxLength(), 30);
  ui->fill("Moeda34", "R$");
  ui->send();
  // The three registration fields, left blank, are sent as 22, 21 and 16 spaces.
  const std::string regs = std::string(22 + 21 + 16, ' ');
  // On the line the window opens with, the currency comes padded to 4 and the password padded to
  // 40.
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.34" + regs + PadText("R$", 4) +
                                                 PadText("segredo", 40) + "}"});
  ui->click("LinhaQX");  // other lines: 30 characters, no currency
  ui->send();
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.34" + regs + PadText("segredo", 30) + "}"});
}

// --------------------------------------------------- ESC.54's check boxes

TEST_F(ProgrammingWindow, ExemptBoxesKeepEachGroupAPrefixAndTheDigitsOutliveTheBoxes) {
  ui->select("ESC.54");
  ui->send();
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.54|1|1|1|1|1|1}"});

  // Ticking a box also ticks every lower box of its group: box 3 ticks boxes 1 and 2.
  ui->click("CB_F3");
  EXPECT_TRUE(ui->checked("CB_F1"));
  EXPECT_TRUE(ui->checked("CB_F2"));
  ui->click("CB_IS2");
  EXPECT_TRUE(ui->checked("CB_IS1"));
  EXPECT_FALSE(ui->checked("CB_IS3"));
  ui->click("CB_N1");  // unticking box 1 is allowed and changes no other box
  EXPECT_FALSE(ui->checked("CB_N1"));
  ui->send();
  // The only changes are in the F group (3, the first digit) and the IS group (2, the fifth
  // digit). The N group's unticked box 1 still sends 1.
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.54|3|1|1|1|2|1}"});

  // Unticking every box in a group leaves its digit unchanged, so the command and the stored
  // digits "311121" stay the same.
  for (const char* box : {"CB_F1", "CB_F2", "CB_F3"}) ui->click(box);
  EXPECT_FALSE(ui->checked("CB_F1") || ui->checked("CB_F2") || ui->checked("CB_F3"));
  ui->send();
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.54|3|1|1|1|2|1}"});
  EXPECT_EQ(console.form->state().exemptOptionDigits, "311121");
}

// --------------------------------------------------------------- ESC.60

TEST_F(ProgrammingWindow, ItemSurchargeRefusesItselfOffTheQxLine) {
  // A first command is sent so the test can see that the refusal leaves its text, the sent area
  // and the reply area untouched.
  ui->select("ESC.36");
  ui->send();
  ASSERT_EQ(takeSent(), std::vector<std::string>{"\x1b.36S}"});

  ui->click("LinhaQX");
  ui->select("ESC.60");
  EXPECT_TRUE(ui->focusIs("Valor60"));
  ui->send();
  // After LinhaQX is chosen, sending from ESC.60 shows this message, sends nothing and leaves
  // Envia enabled.
  EXPECT_EQ(takeMessages(),
            QStringList{QStringLiteral("Comando disponível somente nos ECFs da linha QX")});
  EXPECT_TRUE(takeSent().empty());
  EXPECT_EQ(console.form->commandText(), "\x1b.36S}");
  EXPECT_EQ(ui->replyArea(), QString());
  EXPECT_EQ(ui->sentArea(), QStringLiteral("\x1b.36S}"));
  EXPECT_TRUE(ui->get<QPushButton>("BtEnvia")->isEnabled());
}

TEST_F(ProgrammingWindow, ItemSurchargeOnTheQxLineTakesTextOrRateValueAndItem) {
  ui->click("LinhaKova");
  EXPECT_TRUE(ui->widget("Texto60")->isEnabled());
  EXPECT_TRUE(ui->widget("Item60")->isEnabled());
  // The ESC.04 item is set without leaving its field; the item rule on ESC.60 then formats it to
  // "005".
  console.form->fields().setShownText("EdItem", QStringLiteral("5"));  // typed on ESC.04, not left
  ui->select("ESC.60");
  ui->fill("Valor60", "2.5");
  ui->fill("Item60", "7");
  EXPECT_EQ(ui->shown("Valor60"), QStringLiteral("2,50"));
  EXPECT_EQ(ui->shown("Item60"), QStringLiteral("7"));
  EXPECT_EQ(ui->shown("EdItem"), QStringLiteral("005"));  // the item rule acts on ESC.04's field
  ui->send();
  // The text slot holds the default "ACRÉC 10%" padded to 10. The value "2,50" is sent as 12
  // digits (000000000250) and the item "7" is padded to 3 ("7  "). The literal is split after \xc9
  // because C is a hex digit.
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.60" +
                                                 PadText("ACR\xc9"
                                                         "C 10%",
                                                         10) +
                                                 "000000000250"
                                                 "7  }"});

  ui->click("LinhaPirel");
  ui->fill("Taxa60", "7.5");
  EXPECT_EQ(ui->shown("Taxa60"), QStringLiteral("07,50"));
  ui->send();
  // On the Pirel line, the rate "07,50" goes as "0750" in place of the text, followed by the same
  // value and item.
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.600750000000000250"
                                                 "7  }"});
  EXPECT_TRUE(takeMessages().isEmpty());
}

}  // namespace
}  // namespace talpex::shell::testing
