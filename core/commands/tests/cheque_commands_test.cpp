/*
 * Tests command pages 42 to 51 through PageUnderTest: each test builds a page by number, sets
 * texts, checks or radio choices, fires exit rules with Run and compares Sent() with the expected
 * command text. Each text is a dot, the two-digit page number, the fields in order and a closing
 * brace. Sent() runs no rules, so a field set without Run goes out as typed.
 */
#include <gtest/gtest.h>

#include "programming_page_fixture.h"
#include "text/text_rules.h"

namespace talpex {
namespace {

using testing::PageUnderTest;
using testing::Spaces;

TEST(ChequeCommands, DrawerAndChequeData) {
  EXPECT_EQ(PageUnderTest(42).Sent(), ".42}");
  EXPECT_EQ(PageUnderTest(43).Sent(), ".43}");

  PageUnderTest data(44);
  const std::string text = data.Sent();
  EXPECT_EQ(text, ".44VELTO ROZUROVADUD LTDA" + Spaces(58) + "SAO PAULO" + Spaces(21) + "REAL" +
                      Spaces(16) + "REAIS" + Spaces(15) + "}");
  // The size is 3 for ".44", 150 for the four fixed-width fields (80 + 30 + 20 + 20) and 1 for the
  // brace.
  EXPECT_EQ(text.size(), 3u + 150u + 1u);
}

TEST(ChequeCommands, LayoutFromFormattedFields) {
  PageUnderTest f(45);
  f.texts["EdBanco45"] = "1";
  for (const char* lf : {"EdLFval", "EdLFE1", "EdLFE2", "EdLFFav", "EdLFMuni"}) f.texts[lf] = "1";
  for (const char* col : {"EdColVal", "EdColE1", "EdcolE2", "EdColFav", "EdColMuni"})
    f.texts[col] = "5";
  f.texts["EdColDia"] = "10";
  f.texts["EdColMEs"] = "20";
  f.texts["EdColAno"] = "30";
  // Exit on every field lets each rule pad its own text: bank "1" becomes "001" and column "5"
  // becomes "05", giving groups such as "1N05".
  for (const FieldSpec& spec : f.page().fields) f.Run(spec.name, Event::Exit);
  EXPECT_EQ(f.Sent(),
            ".45001" + std::string("1N05") + "1N05" + "1N05" + "1N05" + "1N05" + "102030}");
  EXPECT_TRUE(f.messages.empty());

  // Checking MLFE2 turns only the third group's flag to S; EdLFMuni is emptied and never left
  // again, so it drops its digit and its group becomes "N05".
  f.setChecked("MLFE2", true);
  f.texts["EdLFMuni"] = "";  // an empty field left untouched is sent empty
  EXPECT_EQ(f.Sent(),
            ".45001" + std::string("1N05") + "1N05" + "1S05" + "1N05" + "N05" + "102030}");
}

TEST(ChequeCommands, LayoutFieldRules) {
  struct Case {
    const char* field;
    std::string typed;
    std::string left;
  } cases[] = {
      {"EdBanco45", "1", "001"}, {"EdLFval", "", "0"},       {"EdLFE1", " ", "0"},
      {"EdLFE2", "7", "7"},      {"EdLFFav", "", "0"},       {"EdLFMuni", "", "0"},
      {"EdColVal", "5", "05"},   {"EdColE1", "", "00"},      {"EdcolE2", "1.2", "12"},
      {"EdColFav", "9", "09"},   {"EdColMuni", "9", "09"},   {"EdColDia", "3", "03"},
      {"EdColMEs", "4", "04"},   {"EdColAno", "123", "123"},
  };
  // Each case gets a fresh page: blank line fields become "0", columns pad to two digits, "1.2"
  // loses its point and "123" is not cut.
  for (const auto& c : cases) {
    PageUnderTest f(45);
    f.texts[c.field] = c.typed;
    f.Run(c.field, Event::Exit);
    EXPECT_EQ(f.texts[c.field], c.left) << c.field;
  }
}

TEST(ChequeCommands, LayoutReadingTableAndReader) {
  PageUnderTest layout(46);
  layout.Select("Nao46");
  EXPECT_EQ(layout.Sent(), ".46N}");
  layout.Select("Sim46");
  layout.texts["EdNumero46"] = "1";
  layout.Run("EdNumero46", Event::Exit);
  EXPECT_EQ(layout.Sent(), ".46S001}");
  layout.Select("Nao46");  // the number goes out also when not by bank
  EXPECT_EQ(layout.Sent(), ".46N001}");

  PageUnderTest table(48);
  EXPECT_EQ(table.Sent(), ".48S}");
  table.Select("N48");
  EXPECT_EQ(table.Sent(), ".48N}");
  table.Select("P48");
  EXPECT_EQ(table.Sent(), ".48P}");

  PageUnderTest reader(49);
  EXPECT_EQ(reader.Sent(), ".490}");
  for (const char* digit : {"1", "2", "3"}) {
    reader.Select(std::string("ESC49_") + digit);
    EXPECT_EQ(reader.Sent(), std::string(".49") + digit + "}");
  }
}

TEST(ChequeCommands, ReadingAndPrintingTheSameOnEveryLine) {
  const std::string text1 = PadText("TEXTO LIVRE PARA INFORMACOES ADICIONAIS NO ", 60);
  const std::string text2 = PadText("VERSO DO CHEQUE", 60);
  for (PrinterLine line : {PrinterLine::Pirel, PrinterLine::Kova}) {
    for (bool qx : {true, false}) {
      PageUnderTest f(51);
      f.state.line = line;
      f.state.qx = qx;
      f.texts["EdData51"] = "07/03/2006";
      // The text is the same on every line: a flag, bank 001, a 12-digit value, a flag, two
      // 60-wide texts, the year-format digit 2 and the date's digits without slashes.
      EXPECT_EQ(f.Sent(), ".51N001000000015045N" + text1 + text2 + "207032006}");
    }
  }

  PageUnderTest f(51);
  f.texts["EdData51"] = "31/12/2026";
  f.Select("S51_cmc7");
  f.Select("EdVerso1_51");
  f.Select("Ano4_51");
  f.texts["EdBanco51"] = "7";  // as typed
  // The value goes out as its digits zero-filled to 12, so "1.234,5" gives 000000012345.
  f.texts["EdValor51"] = "1.234,5";
  f.texts["EdTexto1_51"] = "";
  EXPECT_EQ(f.Sent(), ".51S7000000012345S" + Spaces(60) + text2 + "431122026}");
  f.Select("N51_cmc7");
  f.Select("EdVerso3_51");  // the front: a space
  f.Select("Ano1_51");
  EXPECT_EQ(f.Sent(), ".51N7000000012345 " + Spaces(60) + text2 + "131122026}");
  f.Select("Ano3_51");
  f.Select("EdVerso2_51");
  EXPECT_EQ(f.Sent(), ".51N7000000012345N" + Spaces(60) + text2 + "331122026}");
}

// Leaving a page 51 field rewrites the matching page 24 field, EdBanco or EdValor24, and leaves
// the field that was left as typed.
TEST(ChequeCommands, ReadingPageRunsTheChequePageRules) {
  PageUnderTest f(51);
  f.texts["EdBanco"] = "1";
  f.texts["EdBanco51"] = "7";
  f.Run("EdBanco51", Event::Exit);
  EXPECT_EQ(f.texts["EdBanco"], "001");
  EXPECT_EQ(f.texts["EdBanco51"], "7");

  f.texts["EdValor24"] = "150";
  f.texts["EdValor51"] = "2";
  f.Run("EdValor51", Event::Exit);
  EXPECT_EQ(f.texts["EdValor24"], "150,00");
  EXPECT_EQ(f.texts["EdValor51"], "2");

  f.texts["EdData51"] = "31/02/2026";
  f.Run("EdData51", Event::Exit);
  // 31/02 is rejected with one message, and focus goes back to the date.
  EXPECT_EQ(f.messages, std::vector<std::string>{"Data Inválida !"});
  EXPECT_EQ(f.focused, "EdData51");
  const std::string text = f.Sent();  // the date still goes out as it stands
  EXPECT_EQ(text.substr(text.size() - 9), "31022026}");
}

}  // namespace
}  // namespace talpex
