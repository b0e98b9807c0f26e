// Programming commands as the console sends them with its page defaults.
#include <gtest/gtest.h>

#include "printer_fixture.h"

namespace velto::emu::test {
namespace {

// Seven characters per entry: T or S, a two-digit index and four digits. There are ten T entries
// and five S entries.
const std::string kRates =
    "T011800T021200T030700T042500T050800T060900T071500T081300T090500T100410S011800S021200S031500"
    "S040700S052500";
const std::string kLegends =
    "S&FUNDO DE CAIXA+NUMERARIO     &SANGRIA       -SANG1         -SANG2         -SANG3         "
    "-SANG4         -SANG5         -SANG6         -SANG7         -SANG8         -SANG9         "
    "-SANG0         &GERAL         +AC01         ";
// Ten 16-character entries, each a one-letter flag followed by a 15-character name.
const std::string kMethods =
    "NDINHEIRO       NCHEQUE         SCARTAO         NTICKET         NFINA5          NFINA6     "
    "     NFINA7          NFINA8          NFINA9          NFINA0          ";

TEST(Programming, ConsoleDefaultTables) {
  TestPrinter p;
  // Checking the length first makes a typo in the table fail here, before any command is judged on
  // it.
  ASSERT_EQ(kLegends.size(), 225u);
  EXPECT_EQ(p.Send("33" + kRates)[1], '+');
  EXPECT_EQ(p.Send("38" + kLegends + PadText("", 16)), ".+000215}");
  EXPECT_EQ(p.Send("39" + kMethods)[1], '+');
  EXPECT_EQ(p.Send("32RELATORIO GERALABC            ")[1], '+');
  // 15 rates: the ten T entries plus the five S entries of kRates.
  EXPECT_EQ(At(p.Send("291"), 8, 2), "15");
  std::string methods = p.Send("292");
  EXPECT_EQ(At(methods, 10, 16), "NDINHEIRO       ");
  // 42 − 10 = 32, two 16-character entries on, so this is the third method.
  EXPECT_EQ(At(methods, 42, 16), "SCARTAO         ");
  EXPECT_EQ(At(p.Send("293"), 8, 15), "&FUNDO DE CAIXA");
  EXPECT_EQ(At(p.Send("297"), 23, 15), "ABC            ");

  // A sale at the tenth rate, then the tables are closed for the day.
  p.Open();
  EXPECT_EQ(p.Sell("0001000", "000000100", "000000000100", "A", "T10")[1], '+');
  p.Pay("01", 100);
  p.Close();
  EXPECT_EQ(p.Send("33" + kRates).substr(0, 6), ".-0024");
  EXPECT_EQ(p.Send("39" + kMethods).substr(0, 6), ".-0024");
  // Adding legends ("N") is still allowed.
  EXPECT_EQ(p.Send("38NX" + PadText("", 30)), ".+001316}");
  EXPECT_EQ(p.Send("33T1 0500").substr(0, 6), ".-0024");
  // 050324 matches the test clock's 5 March; another date is refused, as the refusal tests show.
  p.Send("14N050324");
  EXPECT_EQ(p.Send("33T1 0500")[1], '+');
  // The new table replaces the old one: one rate, and the short index "1 " reads back as "01".
  EXPECT_EQ(At(p.Send("291"), 8, 9), "01T010500");
}

TEST(Programming, SaleParametersHeaderAndRegistration) {
  TestPrinter kova(ModelLine::Kova, false);
  // Kova without QX accepts the short form.
  EXPECT_EQ(kova.Send("30S001SNR$   0000NN")[1], '+');
  EXPECT_EQ(kova.Send("30S001SNR$   0000" + PadText("CNPJ", 10) + PadText("I.E.", 10) +
                      PadText("I.M.", 10) + PadText("CPF", 10) + "NN0000")
                .substr(0, 6),
            ".-0003");  // the Pirel legends where Kova has its flags
  TestPrinter pirel;
  EXPECT_EQ(pirel.Send("30S002SNR$   0000" + PadText("CNPJ", 10) + PadText("I.E.", 10) +
                       PadText("I.M.", 10) + PadText("CPF", 10) + "NN0012")[1],
            '+');
  EXPECT_EQ(At(pirel.Send("271"), 4, 3), "002");

  std::string header = "S3N2" + PadText("          V E L T O", 40) + "2" +
                       PadText("          V E L T O", 40) + "1" + PadText("RUA UM, 1", 40) + "0" +
                       PadText("CIDADE (11) 5555-0000", 40) + "0" + std::string(44, '=');
  // The header is 212 characters: "S3N2", four 41-character lines and "0" followed by 44 "=".
  ASSERT_EQ(header.size() + 4, 216u);
  EXPECT_EQ(pirel.Send("31" + header)[1], '+');
  // The second and third characters of the header, "3N", are read back.
  EXPECT_EQ(At(pirel.Send("298"), 8, 2), "3N");

  // QX: 103 characters, all blank; other lines 89.
  EXPECT_EQ(pirel.Send("34" + PadText("", 103)), ".+000502}");
  EXPECT_EQ(pirel.Send("34" + PadText("", 89)).substr(0, 6), ".-0002");
  // Kova accepts the 89 characters that the Pirel QX printer refused above.
  EXPECT_EQ(kova.Send("34" + PadText("12.345.678/0001-95", 22) + PadText("", 67))[1], '+');
  // The password goes nowhere: it is in no table reading.
  pirel.Send("34" + PadText("11.111.111/0001-11", 59) + "R$  " + PadText("SEGREDO", 40));
  EXPECT_EQ(pirel.Send("29A").find("SEGREDO"), std::string::npos);
}

TEST(Programming, ClockAndDaylightSaving) {
  TestPrinter p;
  // The reply puts the date before the time: 311205, then 140509.
  EXPECT_EQ(p.Send("35140509311205"), ".+0001311205140509}");
  EXPECT_EQ(At(p.Send("28"), 47, 10), "3112051405");
  p.now += 60;
  // Sixty seconds on the test clock move 14:05 to 14:06.
  EXPECT_EQ(At(p.Send("28"), 53, 4), "1406");
  // Daylight saving moves the hour from 14 to 15; a second "36S" is refused with 0034.
  EXPECT_EQ(p.Send("36S"), ".+0004311205150609}");
  EXPECT_EQ(p.Send("36S").substr(0, 6), ".-0034");
  EXPECT_EQ(At(p.Send("28"), 57, 1), "S");
  // Hour 25 gets 0020, the same code as day 32 in the refusal tests.
  EXPECT_EQ(p.Send("35250000311205").substr(0, 6), ".-0020");

  // A document fixes the clock's past.
  p.Send("35120000050324");
  p.Send("13N");
  // 11:59:59 is one second before the 12:00:00 at which the document was issued, so it is refused.
  EXPECT_EQ(p.Send("35115959050324").substr(0, 6), ".-0022");
  EXPECT_EQ(p.Send("35120500050324")[1], '+');
}

TEST(Programming, ExemptTotalizersOperatorApplicationAndLegends) {
  TestPrinter p;
  EXPECT_EQ(p.Send("54|1|1|1|1|1|1")[1], '+');
  p.Open();
  // With the first field at 1, tax F2 is refused with 0013; at 3 it is accepted.
  EXPECT_EQ(p.Sell("0001000", "000000100", "000000000100", "A", "F2").substr(0, 6), ".-0013");
  p.Send("05");
  EXPECT_EQ(p.Send("54|3|1|1|1|1|1")[1], '+');
  p.Open();
  EXPECT_EQ(p.Sell("0001000", "000000100", "000000000100", "A", "F2")[1], '+');
  p.Send("05");

  EXPECT_EQ(p.Send("58" + PadText("Velto Informática", 20))[1], '+');
  EXPECT_EQ(p.Send("57" + PadText("TALPEX Velto", 120))[1], '+');
  std::string b = p.Send("29B");
  EXPECT_EQ(At(b, 8, 12), "Velto Inform");
  // The 20-character field that starts at 8 puts the next one at 28.
  EXPECT_EQ(At(b, 28, 12), "TALPEX Velto");
  // Sent with no text, the field reads back blank.
  EXPECT_EQ(p.Send("57")[1], '+');
  EXPECT_EQ(At(p.Send("29B"), 28, 12), PadText("", 12));

  EXPECT_EQ(p.Send("400070A0B")[1], '+');
  // Leaving off the final letter gives 0003, not a length error.
  EXPECT_EQ(p.Send("400070A0").substr(0, 6), ".-0003");
  EXPECT_EQ(At(p.Send("29G"), 8, 6), "001007");

  std::string add = "+" + PadText("BRINDES", 15) + PadText("", 30);
  std::string rename = "=" + PadText("", 15) + PadText("BRINDES", 15) + PadText("PRESENTES", 15);
  // The addition and then the rename of the same legend go in one command.
  EXPECT_EQ(p.Send("47" + add + rename), ".+001503}");
  EXPECT_EQ(At(p.Send("293"), 38, 15), "+PRESENTES     ");
  // Renaming a legend that does not exist gets 0019.
  EXPECT_EQ(p.Send("47=" + PadText("", 15) + PadText("NADA", 15) + PadText("X", 15)).substr(0, 6),
            ".-0019");

  EXPECT_EQ(p.Send("50NNNNN")[1], '+');
  EXPECT_EQ(p.Send("41S")[1], '+');
}

}  // namespace
}  // namespace velto::emu::test
