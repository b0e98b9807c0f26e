// A whole fiscal coupon issued from the window against the printer
// emulator: open, two items, payment, close; then the printer's totals, read
// back through the console, and its paper.
#include <gtest/gtest.h>
#include <QRegularExpression>

#include <string>

#include "emulated_console.h"

namespace talpex::shell::testing {
namespace {

// A reply field by its 1-based position, as the reply layouts count.
std::string At(const std::string& reply, std::size_t position, std::size_t width) {
  return position - 1 < reply.size() ? reply.substr(position - 1, width) : std::string();
}

bool Matches(const std::string& reply, const char* pattern) {
  return QRegularExpression(QString::fromUtf8(pattern))
      .match(QString::fromStdString(reply))
      .hasMatch();
}

using EndToEndCoupon = EmulatedConsole;

TEST_F(EndToEndCoupon, ACouponIssuedFromTheWindowReachesThePrinterTotals) {
  // Open the coupon: the reply carries the COO and the CCF.
  ui->select("ESC.17");
  const std::string opened = send();
  ASSERT_TRUE(Matches(opened, R"(^\.\+\d{4}\d{6}\d{6}\}$)")) << opened;
  const std::string coo = opened.substr(6, 6);

  // Item 1: quantity 2 at 3,50, the total worked out by the window.
  ui->select("ESC.01");
  ui->fill("EdQtde", "2");
  ui->fill("EdUnitario", "3.5");
  ASSERT_EQ(ui->shown("EdTotal"), QStringLiteral("7,00"));
  ui->fill("EdDescricao", "CAFÉ");
  EXPECT_TRUE(Matches(send(), R"(^\.\+\d{4}001\}$)")) << form_->replyText();

  // Item 2: a price of three decimals, marked in the description.
  ui->fill("EdQtde", "1");
  ui->click("sbDecimais");
  ui->fill("EdUnitario", "2,345");
  ASSERT_EQ(ui->shown("EdDescricao"), QStringLiteral("~CAFÉ"));
  const QString itemTotal = ui->shown("EdTotal");  // 2,35 or 2,34: the printer takes either
  const std::int64_t second = itemTotal == QStringLiteral("2,35") ? 235 : 234;
  ui->fill("EdDescricao", "~PÃO");
  EXPECT_TRUE(Matches(send(), R"(^\.\+\d{4}002\}$)")) << form_->replyText();
  const std::int64_t total = 700 + second;

  // Payment: ten reais in cash, the change comes back in the reply.
  ui->select("ESC.10");
  ui->click("BtLimpar10");
  ui->fill("EdCodigo10", "1");
  ui->fill("EdValor10", "10");
  ui->click("BtAplica10");
  const std::string paid = send();
  ASSERT_TRUE(Matches(paid, R"(^\.\+\d{28}\}$)")) << paid;
  EXPECT_EQ(At(paid, 7, 12), "000000000000");                     // nothing left to pay
  EXPECT_EQ(std::stoll(At(paid, 19, 12)), 1000 - total) << paid;  // the change

  // Close with the page's messages: the coupon's COO comes back.
  ui->select("ESC.12");
  const std::string closed = send();
  EXPECT_EQ(closed.substr(0, 2), ".+") << closed;
  EXPECT_EQ(At(closed, 7, 6), coo) << closed;
  EXPECT_EQ(form_->commandText().size() + form_->commandTail().size(), 4u + 1 + 8 * 41 + 1);

  // The day's totals: gross and net sales, the coupon counter.
  ui->select("ESC.27");
  const std::string totals = send();
  ASSERT_TRUE(Matches(totals, R"(^\.\+\d{3}1)")) << totals;
  EXPECT_EQ(std::stoll(At(totals, 45, 12)), total) << totals;  // gross sales
  EXPECT_EQ(std::stoll(At(totals, 99, 12)), total) << totals;  // net sales
  EXPECT_EQ(At(totals, 14, 4), coo.substr(2)) << totals;       // COO
  EXPECT_EQ(At(totals, 115, 4), "0001") << totals;             // CCF

  // The payment methods' totals: one payment of 10,00 in cash.
  ui->click("Tipo27_6");
  const std::string payments = send();
  EXPECT_EQ(At(payments, 8, 16), "0001000000001000") << payments;

  // The paper shows the items as the window described them.
  const std::string printed = paper();
  EXPECT_NE(printed.find("001 7890000000001 CAFÉ"), std::string::npos) << printed;
  EXPECT_NE(printed.find("002 7890000000001 PÃO"), std::string::npos) << printed;
  EXPECT_NE(printed.find("2,345"), std::string::npos) << printed;
  EXPECT_NE(printed.find("Somos gratos pela preferencia !"), std::string::npos) << printed;
  EXPECT_TRUE(dialogs_.messages.isEmpty()) << dialogs_.messages.join(' ').toStdString();
}

}  // namespace
}  // namespace talpex::shell::testing
