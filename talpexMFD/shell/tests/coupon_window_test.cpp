// The coupon and voucher pages through the real window: fields are left,
// "&Enviar" is pressed, and the bytes that reach the printer link are
// exactly the command the page's fields make.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

#include "open_window.h"
#include "text/text_rules.h"
#include "window_cases.h"

namespace talpex::shell::testing {
namespace {

// ESC.01's complement field while the QX line is on: "Complementar" run through PadText to 209. It
// sits between the "F  " tail and the closing brace of every expected item command below.
const std::string kComplement = PadText("Complementar", 209);  // ESC.01's default, QX line

// The window comes already opened by OpenWindow. The tests here drive it through ui and read what
// reached the link through takeSent and the dialogs through takeMessages.
class CouponWindow : public OpenWindow {};

// ------------------------------------------------ fields left, then sent

using Step = WindowStep;
using Case = WindowCase;

// Each case names a page, the fields filled or clicked in order, what each field must show once
// left, and the exact bytes sent. In the first case, quantity 2.5 shows as "2,500" and goes out as
// "0002500". Price 3 goes out as "000000300". The total 2,5 × 3 = 7,50 goes out as "000000000750".
// "É" leaves as the single Windows-1252 byte 0xC9.
const Case kCases[] = {
    {"item: quantity and price formatted, total recomputed, description in Windows-1252",
     "ESC.01",
     {{Step::Fill, "EdQtde", "2.5"},
      {Step::Fill, "EdUnitario", "3"},
      {Step::Fill, "EdDescricao", "CAFÉ"}},
     {{"EdQtde", "2,500"}, {"EdUnitario", "3,00"}, {"EdTotal", "7,50"}},
     "\x1b.017890000000001"
     "0002500"
     "000000300"
     "000000000750" +
         PadText("CAF\xc9", 24) + "F  " + kComplement + "}"},
    {"item: a total typed by hand is only formatted",
     "ESC.01",
     {{Step::Fill, "EdTotal", "1,5"}},
     {{"EdTotal", "1,50"}},
     "\x1b.017890000000001"
     "0001000"
     "000000100"
     "000000000150" +
         PadText("PRODUTO NOVO", 24) + "F  " + kComplement + "}"},
    {"item without the QX line: the code length, zero-filled, replaces the complement",
     "ESC.01",
     {{Step::Click, "LinhaQX"}, {Step::Fill, "EdTamcod", "7"}},
     {{"EdTamcod", "07"}},
     "\x1b.017890000000001"
     "0001000"
     "000000100"
     "000000000100" +
         PadText("PRODUTO NOVO", 24) + "F  07}"},
    {"subtotal discount on the Pirel line: rate digits, value, subtotal flag",
     "ESC.03",
     {{Step::Fill, "Taxa03", "7.5"}, {Step::Fill, "Valor03", "2"}, {Step::Click, "RadioButton2"}},
     {{"Taxa03", "07,50"}, {"Valor03", "2,00"}},
     "\x1b.030750000000000200N}"},
    {"cancel item: the item number as three digits, 000 for the last item",
     "ESC.04",
     {{Step::Fill, "EdItem", "5"}},
     {{"EdItem", "005"}},
     "\x1b.04005}"},
    {"payment transfer: both values twelve digits",
     "ESC.06",
     {{Step::Fill, "EdValorD", "12.5"}, {Step::Fill, "EdValorC", "1234567,8"}},
     {{"EdValorD", "0.000.000.012,50"}, {"EdValorC", "0.001.234.567,80"}},
     "\x1b.0601000000001250"
     "02000123456780}"},
    {"non-fiscal accumulator: code and value formatted, description filled",
     "ESC.07",
     {{Step::Fill, "EdCodigo07", "3"},
      {Step::Fill, "EdValor07", "150"},
      {Step::Fill, "EdDescricao07", "SUPRIMENTO"}},
     {{"EdCodigo07", "03"}, {"EdValor07", "150,00"}},
     "\x1b.0703000000015000" + PadText("SUPRIMENTO", 40) + "}"},
    {"surcharge: the value keeps all its digits although typing stops at eleven",
     "ESC.11",
     {{Step::Fill, "EdCodigo11", "5"},
      {Step::Fill, "EdPerc11", "2,5"},
      {Step::Fill, "EdValor11", "12.5"},
      {Step::Click, "Nao11"}},
     {{"EdCodigo11", "05"}, {"EdPerc11", "02,50"}, {"EdValor11", "000.000.012,50"}},
     "\x1b.11050250"
     "00000001250"
     "N}"},
    {"voucher: title, COO and instalments filled when left; the modality by the consumer",
     "ESC.19",
     {{Step::Fill, "EdTitulo", "1"},
      {Step::Fill, "EdCOO", "12"},
      {Step::Fill, "EdCGC19", "123"},
      {Step::Fill, "Nparcelas", "3"}},
     {{"EdTitulo", "1 "}, {"EdCOO", "12  "}, {"EdMod19", "  "}, {"Nparcelas", "3 "}},
     "\x1b.191 12    " + PadText("123", 20) + "3 }"},
    {"voucher: a field never entered adds nothing (the title had the focus and was left)",
     "ESC.19",
     {{Step::Fill, "EdCOO", "7"}},
     {{"EdTitulo", "  "}, {"EdCOO", "7   "}, {"EdMod19", ""}, {"Nparcelas", ""}},
     "\x1b.19  7   " + PadText("", 20) + "}"},
    {"voucher: its second copy takes no field",
     "ESC.19",
     {{Step::Fill, "EdTitulo", "1"}, {Step::Click, "Via2"}},
     {},
     "\x1b.1900}"},
    {"close coupon: the emptied attribute adds nothing, the cutter ends the tail",
     "ESC.12",
     {{Step::Fill, "Edmsg1", "OBRIGADO"},
      {Step::Fill, "EdAtr2", ""},
      {Step::Click, "ESC12_GUILH2"}},
     {},
     "\x1b.12N2" + PadText("OBRIGADO", 40) + PadText("Somos gratos pela preferencia !", 40) + " " +
         PadText("", 40) + " " + PadText("", 40) + " " + PadText("", 40) + " " + PadText("", 40) +
         " " + PadText("", 40) + " " + PadText("", 40) + "|2|}"},
    {"close coupon without parameters", "ESC.12", {{Step::Click, "CB_12"}}, {}, "\x1b.12}"},
};

// Hands every entry of kCases to RunWindowCases.
TEST(CouponPages, FieldsLeftAndSentGiveTheExactCommand) {
  RunWindowCases(kCases);
}

// ------------------------------------------------------------ ESC.01 more

TEST_F(CouponWindow, TheDecimalsButtonMarksTheDescriptionAndPricesAgain) {
  // The button's text is the number of price decimals, 2 or 3, and its style colour follows: blue
  // for 2, red for 3.
  ui->select("ESC.01");
  auto* button = ui->get<QPushButton>("sbDecimais");
  EXPECT_EQ(button->text(), QStringLiteral("2"));
  EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("blue")));  // from the start
  ui->fill("EdQtde", "2,5");
  // Switching to three decimals puts "~" before the description and redisplays the price with
  // three decimals (1 → "1,000"). The total keeps two: 2,5 × 1 = 2,50.
  ui->click("sbDecimais");
  EXPECT_EQ(button->text(), QStringLiteral("3"));
  EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("red")));
  EXPECT_EQ(ui->shown("EdDescricao"), QStringLiteral("~PRODUTO NOVO"));
  EXPECT_EQ(ui->shown("EdUnitario"), QStringLiteral("1,000"));
  EXPECT_EQ(ui->shown("EdTotal"), QStringLiteral("2,50"));

  // 2,5 × 1,200 = 3,00. The price goes out with its three decimals as "000001200", while the total
  // stays at two as "000000000300".
  ui->fill("EdUnitario", "1.2");
  EXPECT_EQ(ui->shown("EdUnitario"), QStringLiteral("1,200"));
  EXPECT_EQ(ui->shown("EdTotal"), QStringLiteral("3,00"));
  ui->send();
  EXPECT_EQ(takeSent(),
            std::vector<std::string>{"\x1b.017890000000001"
                                     "0002500"
                                     "000001200"
                                     "000000000300" +
                                     PadText("~PRODUTO NOVO", 24) + "F  " + kComplement + "}"});

  // Switching back strips the "~" and redisplays the price with two decimals, 1,200 → "1,20". The
  // total 3,00 does not change.
  ui->click("sbDecimais");
  EXPECT_EQ(button->text(), QStringLiteral("2"));
  EXPECT_TRUE(button->styleSheet().contains(QStringLiteral("blue")));
  EXPECT_EQ(ui->shown("EdDescricao"), QStringLiteral("PRODUTO NOVO"));
  EXPECT_EQ(ui->shown("EdUnitario"), QStringLiteral("1,20"));
  EXPECT_EQ(ui->shown("EdTotal"), QStringLiteral("3,00"));
  EXPECT_TRUE(takeMessages().isEmpty());
}

TEST_F(CouponWindow, AQuantityThatIsNotANumberIsReportedAndSentAsItStands) {
  ui->select("ESC.01");
  // Leaving the field with text that does not parse gives one message, and the field keeps "abc"
  // as typed.
  ui->fill("EdQtde", "abc");
  EXPECT_EQ(takeMessages(),
            QStringList{QStringLiteral("'abc' is not a valid floating point value")});
  EXPECT_EQ(ui->shown("EdQtde"), QStringLiteral("abc"));
  // The price rule cannot work the total out: 0,00, without a message.
  ui->fill("EdUnitario", "2");
  EXPECT_EQ(ui->shown("EdTotal"), QStringLiteral("0,00"));
  EXPECT_TRUE(takeMessages().isEmpty());
  ui->send();
  ASSERT_EQ(takeSent().size(), 1u);
  // Offset 17 lies just past ESC, ".01" and the 13-digit code (4 + 13). These seven bytes are
  // therefore the quantity field: "abc" filled with zeros on the left to seven.
  EXPECT_EQ(console.form->commandText().substr(17, 7), "0000abc");
}

// ---------------------------------------------------- ESC.02 and its item

TEST_F(CouponWindow, TheDiscountItemFieldRunsTheCancelItemRuleOnItsField) {
  // The item entry follows the QX line from the first model-line click on.
  EXPECT_FALSE(ui->widget("Item02")->isEnabled());
  // The Kova line turns the text entry on and the rate entry off; the Pirel line turns the item
  // entry on.
  ui->click("LinhaKova");
  EXPECT_TRUE(ui->widget("Texto02")->isEnabled());
  EXPECT_FALSE(ui->widget("Taxa02")->isEnabled());
  ui->click("LinhaPirel");
  EXPECT_TRUE(ui->widget("Item02")->isEnabled());

  // EdItem's text is set without the field being left, so its rule has not run yet. Leaving Item02
  // runs that rule on EdItem, which then shows "005", while Item02 keeps "7" and is sent as "7  ".
  console.form->fields().setShownText("EdItem", QStringLiteral("5"));  // typed on ESC.04, not left
  ui->select("ESC.02");
  ui->fill("Valor02", "2.5");
  ui->fill("Item02", "7");
  EXPECT_EQ(ui->shown("Item02"), QStringLiteral("7"));
  EXPECT_EQ(ui->shown("EdItem"), QStringLiteral("005"));
  ui->send();
  // On the Pirel line the value 2,50 appears as the twelve digits "000000000250", followed by the
  // item number and the brace.
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.021000000000000250"
                                                 "7  }"});

  // On the Kova line the leading part becomes the text "DESC 10%", padded to ten, in place of the
  // Pirel digits.
  ui->click("LinhaKova");
  ui->send();
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.02" + PadText("DESC 10%", 10) +
                                                 "000000000250"
                                                 "7  }"});

  ui->click("LinhaQX");  // off: no item number, the entry disabled
  EXPECT_FALSE(ui->widget("Item02")->isEnabled());
  ui->send();
  EXPECT_EQ(takeSent(),
            std::vector<std::string>{"\x1b.02" + PadText("DESC 10%", 10) + "000000000250}"});
}

// ---------------------------------------------- the lists of ESC.09, ESC.10

TEST_F(CouponWindow, IndicatorListIsBuiltSentAndCleared) {
  // Each apply appends the chosen indicator and the typed description to EdIndicador09. Sending
  // writes that list unchanged between "ESC.09" and the brace.
  ui->select("ESC.09");
  ui->choose("CBIndic09", QStringLiteral("(02) SECAO:"));
  ui->type("EdDescricao09", QStringLiteral("A"));
  ui->click("BtAplicar09");
  ui->choose("CBIndic09", QStringLiteral("(04) LOJA:"));
  ui->type("EdDescricao09", QStringLiteral("B"));
  ui->click("BtAplicar09");
  EXPECT_EQ(ui->bytes("EdIndicador09"), "|0|02A| 04 B| ");
  ui->send();
  ui->send();  // the list stays after a send
  EXPECT_EQ(takeSent(), std::vector<std::string>(2, "\x1b.09|0|02A| 04 B| }"));

  // Clearing empties the list and puts the focus back on the indicator box for the next entry.
  ui->click("BtLimpar09");
  EXPECT_EQ(ui->bytes("EdIndicador09"), "");
  EXPECT_TRUE(ui->focusIs("CBIndic09"));
  // Free text and attribute 2: no indicator number.
  ui->click("AT9_02");
  // Text typed into the box that is none of its listed entries, under attribute 2, yields "|2|X| "
  // with no indicator digits.
  ui->get<QComboBox>("CBIndic09")->setEditText(QStringLiteral("LIVRE"));
  ui->type("EdDescricao09", QStringLiteral("X"));
  ui->click("BtAplicar09");
  ui->send();
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.09|2|X| }"});
}

TEST_F(CouponWindow, PaymentListIsBuiltSentAndCleared) {
  // The code shows zero-filled to two digits and the value grouped with twelve integer digits.
  // Each list entry is the code plus twelve value digits: "02" + "000000005000" for 50,00.
  ui->select("ESC.10");
  ui->fill("EdCodigo10", "2");
  ui->fill("EdValor10", "50");
  EXPECT_EQ(ui->shown("EdCodigo10"), QStringLiteral("02"));
  EXPECT_EQ(ui->shown("EdValor10"), QStringLiteral("0.000.000.050,00"));
  ui->click("BtAplica10");
  // A payment with its text lines: far longer than the forty characters
  // the operator may type into the list, and kept whole.
  ui->fill("EdTexto10", "TROCO");
  // Text lines on a payment add "{" and each line padded to forty after that payment's entry.
  ui->fill("EdTexto10_1", "OBRIGADO");
  ui->click("BtAplica10");
  const std::string list =
      "01000000010000"
      "02000000005000"
      "02000000005000{" +
      PadText("TROCO", 40) + PadText("OBRIGADO", 40);
  // The list opens with a 01 entry of 100,00 that was there before these applies, followed by the
  // two 02 entries.
  EXPECT_EQ(ui->bytes("EdFinaliza10"), list);
  ui->send();
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.10" + list + "}"});

  // Typing still stops at the limit: nothing can be added to the long list,
  // and an emptied list takes forty characters.
  auto* edit = ui->get<QLineEdit>("EdFinaliza10");
  // The cursor is put at the end so the key would append. The list is already past the
  // forty-character limit, so the key is refused and the text stays whole.
  edit->setFocus(Qt::TabFocusReason);
  edit->end(false);
  QTest::keyClicks(edit, QStringLiteral("9"));
  EXPECT_EQ(ui->bytes("EdFinaliza10"), list);

  // Clearing empties the list and moves the focus to the code field. An empty list sends only
  // "ESC.10" and the brace.
  ui->click("BtLimpar10");
  EXPECT_EQ(ui->bytes("EdFinaliza10"), "");
  EXPECT_TRUE(ui->focusIs("EdCodigo10"));
  ui->send();
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.10}"});
  // Forty-five typed ones are cut to forty by the entry's limit.
  ui->type("EdFinaliza10", QString(45, u'1'));
  EXPECT_EQ(ui->bytes("EdFinaliza10"), std::string(40, '1'));
}

// -------------------------------------------- ESC.12's two pieces, ESC.17

TEST_F(CouponWindow, CloseCouponShowsTwoLinesAndSendsThemJoined) {
  // The command is held in two pieces. commandText carries the first five 41-character lines, 5 +
  // 5 × 41 = 210 bytes, and commandTail carries the last three and the brace. They go out joined
  // as one command and are shown with a newline between them.
  ui->select("ESC.12");
  ui->send();
  const std::string& text = console.form->commandText();
  const std::string& tail = console.form->commandTail();
  EXPECT_EQ(text.size(), 5u + 5 * 41);  // ESC .12, the second-coupon letter, five lines
  EXPECT_EQ(tail, " " + PadText("", 40) + " " + PadText("", 40) + " " + PadText("", 40) + "}");
  EXPECT_EQ(takeSent(), std::vector<std::string>{text + tail});
  EXPECT_EQ(ui->sentArea(), QString::fromStdString(text + "\n" + tail));
}

// "Ω" has no Windows-1252 byte, so the send is refused before anything reaches the link. One
// message names the character and the field, and "&Enviar" stays enabled for a retry.
TEST_F(CouponWindow, TextsGoOutInWindows1252AndOtherCharactersAreRefusedBeforeSending) {
  ui->select("ESC.17");
  ui->fill("EdCGC17", QStringLiteral("José € Ω"));
  ui->send();
  EXPECT_TRUE(takeSent().empty());
  const QStringList messages = takeMessages();
  ASSERT_EQ(messages.size(), 1);
  EXPECT_TRUE(messages[0].contains(QStringLiteral("\"Ω\""))) << messages[0].toStdString();
  EXPECT_TRUE(messages[0].contains(QStringLiteral("EdCGC17")));
  EXPECT_TRUE(ui->get<QPushButton>("BtEnvia")->isEnabled());

  // On the wire "é" becomes 0xE9 and "€" becomes 0x80, while the sent area shows the text as
  // typed. "José €" is six characters, padded to twenty, hence fourteen spaces.
  ui->fill("EdCGC17", QStringLiteral("José €"));
  ui->send();
  EXPECT_EQ(takeSent(), std::vector<std::string>{"\x1b.17" + PadText("Jos\xe9 \x80", 20) + "}"});
  EXPECT_EQ(ui->sentArea(), QStringLiteral("\x1b.17José €") + QString(14, u' ') + u'}');
  EXPECT_TRUE(takeMessages().isEmpty());
}

}  // namespace
}  // namespace talpex::shell::testing
