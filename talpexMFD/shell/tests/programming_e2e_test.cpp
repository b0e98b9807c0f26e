// Programming the printer emulator from the window (tax rates, payment
// methods, header, registration) and reading the programming back through
// later replies and the printer's paper; the technician password never
// reaches the serial library's log in the clear.
#include <gtest/gtest.h>

#include <string>

#include "emulated_console.h"
#include "log_hex.h"
#include "text/text_rules.h"

namespace talpex::shell::testing {
namespace {

using EndToEndProgramming = EmulatedConsole;

TEST_F(EndToEndProgramming, TablesProgrammedFromTheWindowAreReadBack) {
  // Tax rates.
  ui->select("ESC.33");
  ui->click("BtLimpar33");
  for (auto [code, rate] : {std::pair{"T01", "1700"}, {"T02", "0700"}, {"S01", "0500"}}) {
    ui->fill("EdCodigo33", code);
    ui->fill("EdTaxa33", rate);
    ui->click("BtAplicar33");
  }
  EXPECT_EQ(send().substr(0, 2), ".+") << form_->replyText();

  // Payment methods: cash, and a card that takes linked vouchers.
  ui->select("ESC.39");
  ui->click("BtLimpar39");
  ui->fill("Edit1", "N");
  ui->fill("EdLegenda39", "DINHEIRO");
  ui->click("Button1");
  ui->fill("Edit1", "S");
  ui->fill("EdLegenda39", "CARTÃO");
  ui->click("Button1");
  EXPECT_EQ(send().substr(0, 2), ".+") << form_->replyText();

  // Header: two lines between coupons, a third line of our own, no fifth.
  ui->select("ESC.31");
  ui->fill("EdSaltos", "2");
  ui->fill("Cliche3", "LOJA DO EMULADOR");
  ui->fill("Cliche5", "");
  EXPECT_EQ(send().substr(0, 2), ".+") << form_->replyText();

  // Read back, table by table.
  ui->select("ESC.29");
  EXPECT_EQ(send().substr(6), "103T011700T020700S010500}");
  ui->click("Tipo29_2");
  EXPECT_EQ(send().substr(6),
            "202N" + PadText("DINHEIRO", 15) + "S" + PadText(Cp("CARTÃO"), 15) + "}");
  ui->click("Tipo29_8");
  const std::string header = send();
  EXPECT_EQ(header.substr(6, 3), "82N") << header;
  EXPECT_NE(header.find("1" + PadText("LOJA DO EMULADOR", 40)), std::string::npos) << header;
  EXPECT_EQ(header.substr(header.size() - 42), "0" + PadText("", 40) + "}") << header;

  // And on paper: the parameters' printout under the new header.
  ui->select("ESC.18");
  EXPECT_EQ(send().substr(0, 2), ".+") << form_->replyText();
  const std::string printed = paper();
  for (const char* line : {"LOJA DO EMULADOR", "01 T01 17,00%", "02 T02 7,00%", "03 S01 5,00%",
                           "01 DINHEIRO", "02 CARTÃO  (VINCULADO)"}) {
    EXPECT_NE(printed.find(line), std::string::npos) << line << "\n" << printed;
  }
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join(' ').toStdString();
}

TEST_F(EndToEndProgramming, TheTechnicianPasswordIsMaskedOnScreenAndInTheSerialLog) {
  const std::string password = "Senha-Do-Tecnico";
  ui->select("ESC.34");
  ui->fill("EdCGC", "12.345.678/0001-95");
  ui->fill("EdIE", "123.456.789.110");
  ui->fill("EdSenha", QString::fromStdString(password));
  ui->fill("Moeda34", "R$");
  EXPECT_EQ(ui->get<QLineEdit>("EdSenha")->echoMode(), QLineEdit::Password);
  EXPECT_EQ(ui->get<QLineEdit>("EdSenha")->displayText().indexOf(QString::fromStdString(password)),
            -1);
  EXPECT_EQ(send().substr(0, 2), ".+") << form_->replyText();
  // The printer took it: a new taxpayer, the second user, reads back.
  ui->select("ESC.29");
  ui->click("tipo29_R");
  EXPECT_EQ(send().substr(6), "R02" + PadText("12.345.678/0001-95", 22) + "}");

  // The log holds the frame that went out, the password's bytes as "*".
  const std::string log = serialLog();
  ASSERT_NE(log.find(LogHex(".3412.345.678/0001-95")), std::string::npos)
      << "the command is not in the log:\n"
      << log;
  EXPECT_NE(log.find(LogHex(PadText("R$", 4) + std::string(40, '*') + "}")), std::string::npos)
      << log;
  EXPECT_EQ(log.find(LogHex(password.substr(0, 4))), std::string::npos) << log;
  EXPECT_EQ(log.find(password), std::string::npos) << log;
  EXPECT_EQ(paper().find(password), std::string::npos);
}

}  // namespace
}  // namespace talpex::shell::testing
