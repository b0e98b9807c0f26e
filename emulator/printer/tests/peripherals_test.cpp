// Drawer, authentication, cheques, CMC7, bar codes and the QX-line
// adjustments, with the console's default texts.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "printer_fixture.h"

namespace velto::emu::test {
namespace {

// Reads the whole file into a string; a file that cannot be opened yields empty text, so the
// searches below then fail instead of crashing.
std::string Paper(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each text is padded to 60 characters, so the two together fill the 120-character free-text field
// that every cheque command below carries between the value and the date.
const std::string kText1 = PadText("TEXTO LIVRE PARA INFORMACOES ADICIONAIS NO ", 60);
const std::string kText2 = PadText("VERSO DO CHEQUE", 60);

// The four digits after ".+" go up with every command, the opening "21" included: 0001, then 0003
// after it, then 0004.
TEST(Peripherals, DrawerOpensForAWhile) {
  TestPrinter p;
  EXPECT_EQ(p.Send("22"), ".+0001N}");
  EXPECT_EQ(p.Send("21")[1], '+');
  EXPECT_EQ(p.Send("22"), ".+0003S}");
  // Eleven seconds on the test clock are enough for the opened drawer to read closed ("N") again.
  p.now += 11;
  EXPECT_EQ(p.Send("43"), ".+0004N}");
  p.Send("42");
  EXPECT_EQ(At(p.Send("23"), 10, 1), "S");
}

TEST(Peripherals, ChequeAuthenticationAndLooseSheet) {
  TempDir dir;
  TestPrinter p(ModelLine::Pirel, true, "", dir.File("paper.txt"));
  // Bank 001, value 000000015045 (150,45), a flag, the two texts, then "2" and the date 07032024.
  EXPECT_EQ(p.Send("24001000000015045N" + kText1 + kText2 + "207032024")[1], '+');
  EXPECT_EQ(p.Send("25")[1], '+');
  // A second "25" straight after an accepted one is refused.
  EXPECT_EQ(p.Send("25").substr(0, 6), ".-0031");
  EXPECT_EQ(p.Send("24999000000015045N" + kText1 + kText2 + "207032024").substr(0, 6), ".-0033");
  // A date with non-digits gets 0003, the same code as other malformed numeric fields.
  EXPECT_EQ(p.Send("24001000000015045N" + kText1 + kText2 + "2__/03/2024").substr(0, 6), ".-0003");
  std::string paper = Paper(dir.File("paper.txt"));
  // 150,45 written out in words and wrapped across two lines; 07032024 becomes the dated line
  // below.
  EXPECT_NE(paper.find("CENTO E CINQUENTA REAIS E QUARENTA E CINCO\nCENTAVOS"), std::string::npos);
  EXPECT_NE(paper.find("SAO PAULO, 07 DE MARÇO DE 24"), std::string::npos);

  EXPECT_EQ(p.Send("200N" + PadText("ABC", 15) + "N")[1], '+');
  EXPECT_EQ(p.Send("201N" + PadText("ABC", 15) + "XS")[1], '+');
  EXPECT_EQ(p.Send("26")[1], '+');
  EXPECT_EQ(p.Send("26")[1], '+');
  EXPECT_EQ(p.Send("26")[1], '+');
  EXPECT_EQ(p.Send("26").substr(0, 6), ".-0032");
  EXPECT_EQ(At(p.Send("28B"), 20, 3), "055");

  // Cheque data, layout per bank, its reading and the table.
  EXPECT_EQ(p.Send("44" + PadText("VELTO ROZUROVADUD LTDA", 80) + PadText("SAO PAULO", 30) +
                   PadText("REAL", 20) + PadText("REAIS", 20))[1],
            '+');
  // The layout for bank 001 is read back unchanged by "46S001".
  EXPECT_EQ(p.Send("450011N051N051N051N051N05102030")[1], '+');
  EXPECT_EQ(p.Send("46S001"),
            ".+0011"
            "0011N051N051N051N051N05102030}");
  EXPECT_EQ(p.Send("46N").substr(0, 9), ".+0012001");
  EXPECT_EQ(p.Send("48S")[1], '+');
  // After "48S", bank 001 is no longer found and gets the same 0033 as the unknown bank 999 above.
  EXPECT_EQ(p.Send("46S001").substr(0, 6), ".-0033");
  EXPECT_EQ(p.Send("48P")[1], '+');
  EXPECT_EQ(p.Send("493"), ".+0015}");
  // Six characters of head, 34 of data and the closing brace.
  EXPECT_EQ(p.Send("490").size(), 6u + 34u + 1u);
  std::string cmc7 = p.Send("51S001000000015045N" + kText1 + kText2 + "207032006");
  EXPECT_EQ(cmc7.size(), 6u + 34u + 1u);
  TestPrinter kova(ModelLine::Kova, true);
  // The Kova line refuses this form with 0004, the code for commands a line does not support.
  EXPECT_EQ(kova.Send("51N001000000015045N" + kText1 + kText2 + "207032006").substr(0, 6),
            ".-0004");
}

TEST(Peripherals, BarCodeInAReport) {
  TestPrinter p;
  // Refused with 0025 until "13S" has been sent; "08" with nothing open gets the same code.
  EXPECT_EQ(p.Send("61G11621B0000123456789").substr(0, 6), ".-0025");
  p.Send("13S");
  EXPECT_EQ(p.Send("61G11621B0000123456789")[1], '+');
  EXPECT_EQ(p.Send("61G11621B000AB%D")[1], '+');
  // The C form refuses a three-digit code but accepts the thirteen-digit one on the next line.
  EXPECT_EQ(p.Send("61C11621B000123").substr(0, 6), ".-0030");
  EXPECT_EQ(p.Send("61C11621B0007890000000001")[1], '+');
  EXPECT_EQ(p.Send("61G14021B000123").substr(0, 6), ".-0003");  // height 40
  p.Send("08");
}

TEST(Peripherals, QxAdjustmentsAndTheirCancellation) {
  TestPrinter p;
  p.Open();
  p.Sell("0001000", "000001000", "000000001000", "A", "T01");
  // Pirel: rate 10 %, value, item.
  EXPECT_EQ(p.Send("601000000000000100001")[1], '+');
  // A second surcharge on the same item is refused.
  EXPECT_EQ(p.Send("601000000000000100001").substr(0, 6), ".-0027");
  // 10% of the 10,00 item gives 1,00, so the subtotal reads 11,00.
  EXPECT_EQ(At(p.Send("28"), 22, 12), "000000001100");
  EXPECT_EQ(p.Send("640000")[1], '+');
  EXPECT_EQ(At(p.Send("28"), 22, 12), "000000001000");
  // Cancelling again, once nothing is left to cancel, is refused with 0028.
  EXPECT_EQ(p.Send("640000").substr(0, 6), ".-0028");

  // Subtotal surcharge of 5 % and discount of 1,00, then both cancelled.
  EXPECT_EQ(p.Send("11510500" + PadDigits("", 11) + "S")[1], '+');
  EXPECT_EQ(p.Send("030000000000000100S")[1], '+');
  // 10,00 plus 5% (0,50) minus 1,00 gives 9,50.
  EXPECT_EQ(At(p.Send("28"), 22, 12), "000000000950");
  EXPECT_EQ(p.Send("633")[1], '+');
  EXPECT_EQ(At(p.Send("28"), 22, 12), "000000001000");
  EXPECT_EQ(p.Send("630").substr(0, 6), ".-0028");
  p.Pay("01", 1000);
  EXPECT_EQ(p.Send("12N" + PadText("", 8 * 41) + "|2|")[1], '+');
  EXPECT_EQ(p.Send("620")[1], '+');
  EXPECT_EQ(p.Send("087")[1], '+');

  std::string f = p.Send("27F");
  EXPECT_EQ(At(f, 8, 4), "0000");  // cancelled surcharges leave nothing
  TestPrinter kova(ModelLine::Kova, true);
  kova.Open();
  kova.Sell();
  // On Kova the command takes a 10-character legend in Windows-1252 before the digits.
  EXPECT_EQ(kova.Send("60" +
                      PadText("ACR\xC9"
                              "C 10%",
                              10) +
                      "000000000100001")[1],
            '+');
  // Unlike the cancelled Pirel surcharge above, this one remains: count 0001 and value 1,00.
  EXPECT_EQ(At(kova.Send("27F"), 8, 16), "0001000000000100");
}

TEST(Peripherals, LinkedVoucherReversal) {
  TestPrinter p;
  p.Open();
  p.Sell("0001000", "000002000", "000000002000", "A", "T01");
  p.Pay("03", 2000);
  p.Close();
  // Refused until "19" and "08" have been sent.
  EXPECT_EQ(p.Send("53").substr(0, 6), ".-0029");
  p.Send("19" + PadText("", 20));
  p.Send("08");
  EXPECT_EQ(p.Send("53")[1], '+');
  // The status shows the operation's name where a payment shows "PAGAMENT".
  EXPECT_EQ(At(p.Send("28"), 11, 8), "ESTORNO ");
  p.Send("08");
  EXPECT_EQ(At(p.Send("27G"), 96, 4), "0001");
}

}  // namespace
}  // namespace velto::emu::test
