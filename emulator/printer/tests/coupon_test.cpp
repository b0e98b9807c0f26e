// A whole fiscal coupon as the console sends it, and what the totals and
// status readings report afterwards.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "printer_fixture.h"

namespace velto::emu::test {
namespace {

// Reads the whole file as one string. When the file cannot be opened the stream fails and the
// result is empty, so every later find misses.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs one coupon on a Pirel QX printer that writes its paper to a temporary file, checking each
// reply, the status and totals readings, and the printed text.
TEST(Coupon, FromOpeningToClosingAndTheReadingsThatFollow) {
  TempDir dir;
  TestPrinter p(ModelLine::Pirel, true, "", dir.File("paper.txt"));

  EXPECT_EQ(p.Open(), ".+0001000001000001}");
  EXPECT_EQ(p.Sell("0002500", "000000300", "000000000750", "ARROZ", "T01"), ".+0002001}");
  EXPECT_EQ(p.Sell(), ".+0003002}");
  // Three decimals in the price, marked by the "~" of the description.
  EXPECT_EQ(p.Sell("0002500", "000001200", "000000000300", "~FEIJAO", "T02"), ".+0004003}");

  // In the status reply, offset 7 holds the item count and offset 22 the running total of 1150.
  // That is 2,500 × 3,00 = 750, plus the default sale of 100, plus 2,500 × 1,200 = 300.
  std::string status = p.Send("28");
  EXPECT_EQ(At(status, 7, 3), "003");
  EXPECT_EQ(At(status, 10, 1), "1");
  EXPECT_EQ(At(status, 11, 8), "VENDA   ");
  EXPECT_EQ(At(status, 19, 2), "01");
  EXPECT_EQ(At(status, 22, 12), "000000001150");

  // 10 % off item 1 (Pirel rate, QX item number), item 2 cancelled, 1,00
  // off the subtotal.
  EXPECT_EQ(p.Send("021000000000000100001").substr(0, 2), ".+");
  EXPECT_EQ(p.Send("04002").substr(0, 2), ".+");
  EXPECT_EQ(p.Send("030000000000000100S").substr(0, 2), ".+");
  // The amount due is 1150 − 75 (10 % of 750) − 100 (item 2) − 100 = 875, so paying 1000 leaves
  // change of 125.
  EXPECT_EQ(p.Pay("01", 1000), ".+0009000000000000000000000125}");
  EXPECT_EQ(p.Close(), ".+0010000001}");

  std::string totals = p.Send("271");
  ASSERT_EQ(totals.size(), 120u);  // model code at 119, then "}"
  EXPECT_EQ(At(totals, 4, 3), "001");
  EXPECT_EQ(At(totals, 7, 1), "1");
  EXPECT_EQ(At(totals, 8, 6), "050324");
  EXPECT_EQ(At(totals, 14, 4), "0001");
  // Offsets 20 and 45 both hold the 1150 sold, before any deduction.
  EXPECT_EQ(At(totals, 20, 17), "00000000000001150");
  EXPECT_EQ(At(totals, 45, 12), "000000001150");
  // The pair at 57/61 (one, 100) matches the cancelled item 2, and the pair at 83/87 (two, 175)
  // matches the discounts 75 + 100. Offset 99 then holds 1150 − 100 − 175 = 875.
  EXPECT_EQ(At(totals, 57, 4), "0001");
  EXPECT_EQ(At(totals, 61, 12), "000000000100");
  EXPECT_EQ(At(totals, 73, 4), "0000");
  EXPECT_EQ(At(totals, 77, 6), "000000");
  EXPECT_EQ(At(totals, 83, 4), "0002");
  EXPECT_EQ(At(totals, 87, 12), "000000000175");
  EXPECT_EQ(At(totals, 99, 12), "000000000875");
  EXPECT_EQ(At(totals, 115, 4), "0001");
  EXPECT_EQ(At(totals, 119, 1), "4");

  // The tax totalizers carry the net per rate: the subtotal discount is
  // shared in proportion (70 on T01, 30 on T02).
  std::string rate1 = p.Send("273");
  // 605 is 750 − 75 − 70, and the 270 below is 300 − 30.
  EXPECT_EQ(At(rate1, 94, 3), "T01");
  EXPECT_EQ(At(rate1, 97, 12), "000000000605");
  std::string rates = p.Send("274");
  EXPECT_EQ(At(rates, 8, 3), "T02");
  EXPECT_EQ(At(rates, 11, 12), "000000000270");

  std::string payments = p.Send("276");
  EXPECT_EQ(At(payments, 8, 4), "0001");
  EXPECT_EQ(At(payments, 12, 12), "000000001000");
  // The 277 reply carries the change at 56/60: one change of 125.
  std::string change = p.Send("277");
  EXPECT_EQ(At(change, 56, 4), "0001");
  EXPECT_EQ(At(change, 60, 12), "000000000125");

  // After the close the status is back to LIVRE.
  status = p.Send("28");
  EXPECT_EQ(At(status, 10, 1), "0");
  EXPECT_EQ(At(status, 11, 8), "LIVRE   ");
  EXPECT_EQ(At(status, 19, 2), "27");
  EXPECT_EQ(At(status, 21, 1), "0");
  EXPECT_EQ(At(status, 47, 6), "050324");
  EXPECT_EQ(At(status, 53, 4), "1000");
  EXPECT_EQ(At(status, 93, 3), "001");

  std::string paper = ReadFile(dir.File("paper.txt"));
  // Each fragment is searched for anywhere in the paper, so neither order nor layout is checked.
  for (const char* expected :
       {"CUPOM FISCAL", "001 7890000000001 ARROZ", "FEIJAO", "cancelamento item 002", "TROCO R$",
        "V O L T E   S E M P R E   !", "Somos gratos pela preferencia !"}) {
    EXPECT_NE(paper.find(expected), std::string::npos) << expected;
  }
}

// The QX printer takes a 209-character complement or a short tail but refuses one of 40
// characters. The non-QX Kova printer takes 40 characters and refuses 209.
TEST(Coupon, ItemTailVariesWithTheModelLine) {
  std::string complement40 = PadText("Complementar", 40);
  std::string complement209 = PadText("Complementar", 209);
  {
    TestPrinter qx(ModelLine::Pirel, true);
    qx.Open();
    EXPECT_EQ(qx.Sell("0001000", "000000100", "000000000100", "A", "F", complement209)[1], '+');
    EXPECT_EQ(qx.Sell("0001000", "000000100", "000000000100", "A", "F", complement40)[1], '-');
    EXPECT_EQ(qx.Sell("0001000", "000000100", "000000000100", "A", "F", "13")[1], '+');
  }
  {
    TestPrinter plain(ModelLine::Kova, false);
    plain.Open();
    EXPECT_EQ(plain.Sell("0001000", "000000100", "000000000100", "A", "F", complement40)[1], '+');
    EXPECT_EQ(plain.Sell("0001000", "000000100", "000000000100", "A", "F", complement209)[1], '-');
    // Kova: the discount carries a text of 10 instead of a rate.
    EXPECT_EQ(plain.Send("02" + PadText("DESC 10%", 10) + "000000000010")[1], '+');
    // On Kova, the discount form that the Pirel coupon test used is refused.
    EXPECT_EQ(plain.Send("021000000000000100")[1], '-');
  }
}

// Cancelling the closed coupon sets its net, rate and payment totals to zero and records its 500
// at 73/77.
TEST(Coupon, CancellingThePreviousCouponTakesBackItsSales) {
  TestPrinter p;
  p.Open();
  p.Sell("0001000", "000000500", "000000000500", "A", "T01");
  p.Pay("01", 500);
  p.Close();
  EXPECT_EQ(p.Send("05").substr(0, 2), ".+");
  EXPECT_EQ(p.Send("05").substr(0, 6), ".-0018");  // only once

  std::string totals = p.Send("271");
  EXPECT_EQ(At(totals, 37, 4), "0001");
  EXPECT_EQ(At(totals, 73, 4), "0001");
  EXPECT_EQ(At(totals, 77, 6), "000500");
  EXPECT_EQ(At(totals, 99, 12), "000000000000");
  EXPECT_EQ(At(p.Send("273"), 97, 12), "000000000000");
  EXPECT_EQ(At(p.Send("276"), 12, 12), "000000000000");

  // The field holds six digits: 10.005,00 no longer fits and says so.
  p.Open();
  p.Sell("0001000", "001000000", "000001000000", "B", "T01");
  p.Send("05");
  // The cancelled field accumulates: 500 plus 1000000 is 1000500, which is seven digits, so the
  // field shows asterisks.
  EXPECT_EQ(At(p.Send("271"), 77, 6), "******");
}

// The voucher can be closed only once its amount is paid. After that, the 277 and 271 readings
// count it.
TEST(Coupon, NonFiscalVoucherAndManagementReport) {
  TestPrinter p;
  EXPECT_EQ(p.Send("0701000000010000" + PadText("TROCO INICIAL", 40)).substr(0, 2), ".+");
  EXPECT_EQ(p.Send("12N")[1], '-');  // not paid yet
  p.Pay("01", 10000);
  EXPECT_EQ(p.Send("12")[1], '+');
  std::string legends = p.Send("277");
  EXPECT_EQ(At(legends, 88, 4), "0001");
  EXPECT_EQ(At(legends, 92, 12), "000000010000");
  EXPECT_EQ(At(p.Send("271"), 111, 4), "0001");

  // X reading with a management report, its text, and its end.
  EXPECT_EQ(p.Send("13SRELATORIO")[1], '+');
  EXPECT_EQ(p.Send("081" + PadText("LINHA DO RELATORIO", 512))[1], '+');
  EXPECT_EQ(At(p.Send("28"), 11, 8), "GERENCIA");
  EXPECT_EQ(p.Send("08")[1], '+');
  EXPECT_EQ(p.Send("08").substr(0, 6), ".-0025");
}

// A card payment of 2000 leaves a pending linked voucher that 28C reports. Issuing the voucher
// flips the flag at 46 from 0 to 1, and 1900 then prints a second copy; after that, no payment is
// left for another voucher.
TEST(Coupon, LinkedVoucherForACardPayment) {
  TestPrinter p;
  p.Open();
  p.Sell("0001000", "000002000", "000000002000", "A", "T01");
  p.Pay("03", 2000);
  p.Close();
  std::string pending = p.Send("28C");
  EXPECT_EQ(At(pending, 3, 1), "C");
  EXPECT_EQ(At(pending, 16, 4), "0001");
  EXPECT_EQ(At(pending, 20, 2), "03");
  EXPECT_EQ(At(pending, 22, 12), "000000002000");
  EXPECT_EQ(At(pending, 34, 12), "000000002000");
  EXPECT_EQ(At(pending, 46, 1), "0");

  // Title 03, COO 0001, modality, consumer and instalments.
  EXPECT_EQ(p.Send("19030001CR" + PadText("123.456.789-09", 20) + "01").substr(0, 2), ".+");
  // Offset 125 of the status reads S while the voucher is open.
  EXPECT_EQ(At(p.Send("28"), 125, 1), "S");
  EXPECT_EQ(p.Send("081" + PadText("VIA DO CLIENTE", 512))[1], '+');
  EXPECT_EQ(p.Send("08")[1], '+');
  EXPECT_EQ(At(p.Send("28C"), 46, 1), "1");
  EXPECT_EQ(p.Send("1900")[1], '+');  // second copy
  std::string g = p.Send("27G");
  EXPECT_EQ(At(g, 64, 4), "0001");
  EXPECT_EQ(At(g, 68, 12), "000000002000");
  EXPECT_EQ(At(g, 104, 4), "0001");
  // No payment is left for another voucher.
  EXPECT_EQ(p.Send("19030001CR" + PadText("", 20) + "01").substr(0, 6), ".-0029");
}

TEST(Coupon, IndicatorsTransferAndKovaLinkedClose) {
  TempDir dir;
  TestPrinter p(ModelLine::Kova, true, "", dir.File("paper.txt"));
  p.Open();
  p.Sell("0001000", "000003000", "000000003000", "A", "T01");
  // Two entries of the console's list builder: (02) and (04).
  EXPECT_EQ(p.Send("09|0|02A| 04 B| ")[1], '+');
  EXPECT_EQ(p.Send("09ABC").substr(0, 6), ".-0003");
  // Part in cash with a text, the rest by card; the close asks for the
  // linked voucher at once.
  EXPECT_EQ(p.Send("1001000000001000{" + PadText("TROCO NAO", 40) + PadText("", 40) +
                   "03000000002000")[1],
            '+');
  // The close with S asks for the linked voucher, so the state reads VINCULAD until the 08 that
  // follows.
  EXPECT_EQ(p.Send("12SN" + PadText("", 8 * 41))[1], '+');
  EXPECT_EQ(At(p.Send("28"), 11, 8), "VINCULAD");
  p.Send("08");
  // Moving 5,00 of the day's cash to cheque.
  EXPECT_EQ(p.Send("0601000000000500"
                   "02000000000500")[1],
            '+');
  // The same 500 taken out of cash but only 400 put into cheque is refused. The accepted move has
  // matching amounts.
  EXPECT_EQ(p.Send("0601000000000500"
                   "02000000000400")
                .substr(0, 6),
            ".-0011");
  // The 27G reading counts the one move of 500.
  std::string g = p.Send("27G");
  EXPECT_EQ(At(g, 48, 4), "0001");
  EXPECT_EQ(At(g, 52, 12), "000000000500");
  // Offset 12 holds cash, 1000 paid less the 500 moved. Offset 28 holds the 500 moved into cheque.
  std::string six = p.Send("276");
  EXPECT_EQ(At(six, 12, 12), "000000000500");
  EXPECT_EQ(At(six, 28, 12), "000000000500");

  std::string paper = ReadFile(dir.File("paper.txt"));
  for (const char* expected :
       {"SECAO: A", "LOJA: B", "TROCO NAO", "ESTORNO DE MEIO DE PAGAMENTO"}) {
    EXPECT_NE(paper.find(expected), std::string::npos) << expected;
  }
}

}  // namespace
}  // namespace velto::emu::test
