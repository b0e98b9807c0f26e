/*
 * Checks the command text composed by programming pages 30 to 50 and the rules their fields and
 * buttons run. Most composer checks are rows handed to RunComposerCases. Each row gives a name, a
 * page number, a printer line with or without QX, an optional edit and the expected text after
 * ESC. The remaining tests drive a PageUnderTest by hand: field rules on enter or exit, the
 * buttons that build or clear list fields, and the password place that TechnicianPasswordSpan
 * reports.
 */
#include <gtest/gtest.h>

#include <functional>

#include "commands/programming_commands.h"
#include "composer_cases.h"
#include "programming_page_fixture.h"
#include "text/text_rules.h"

namespace talpex {
namespace {

using testing::PageUnderTest;
using testing::Spaces;

using Case = testing::ComposerCase<PageUnderTest>;
using testing::kKova;
using testing::kKovaQX;
using testing::kPirel;
using testing::kPirelQX;

// Fixes the page type for the shared case runner, so each table below is only its rows.
void RunCases(const std::vector<Case>& cases) {
  testing::RunComposerCases<PageUnderTest>(cases);
}

// Forty characters: ten blanks, the nine characters of "V E L T O", then 21 blanks, which is the
// width of one header line.
const std::string kHeaderVelto = "          V E L T O" + Spaces(21);

TEST(ProgrammingCommands, ComposeFromThePage) {
  // Four legend slots of ten characters each; the page 30 rows show them going out on Pirel only.
  const std::string legends = "CNPJ      I.E.      I.M.      CPF       ";
  // Page 30 sends flag S, EdECF as 001, flags S and N, the currency in four places, then 0000.
  // Pirel adds the legends. Both lines close with the IOFSIm and DescSim flags, and Pirel follows
  // them with a store number of 0000. QX changes nothing on this page.
  RunCases({
      {"30 defaults, Kova", 30, kKovaQX, nullptr, ".30S001SNR$   0000NN}"},
      {"30 defaults, Kova without QX", 30, kKova, nullptr, ".30S001SNR$   0000NN}"},
      {"30 defaults, Pirel", 30, kPirelQX, nullptr, ".30S001SNR$   0000" + legends + "NN0000}"},
      {"30 defaults, Pirel without QX", 30, kPirel, nullptr,
       ".30S001SNR$   0000" + legends + "NN0000}"},
      {"30 every choice turned, Pirel", 30, kPirelQX,
       [](PageUnderTest& f) {
         // Each choice turns one flag: Nao30 turns the first to N, Nao30_1 the third to N, Sim30_2
         // the fourth to S, and IOFSIm and DescSim turn the last pair to S S.
         f.Select("Nao30");
         f.Select("Nao30_1");
         f.Select("Sim30_2");
         f.Select("IOFSIm");
         f.Select("DescSim");
         f.texts["EdCifrao"] = "US$";
         f.texts["EdCNPJ"] = "C.N.P.J.";
         f.texts["EdLoja"] = "12";  // sent as typed
       },
       ".30N001NSUS$  0000C.N.P.J.  I.E.      I.M.      CPF       SS12}"},
      {"30 the IOF and ISS flags go out on Kova too", 30, kKova,
       [](PageUnderTest& f) {
         // On Kova the last pair still goes out, IOFSIm first, while EdLoja is not sent at all.
         f.Select("IOFSIm");
         f.texts["EdLoja"] = "0099";
       },
       ".30S001SNR$   0000SN}"},
      {"31 defaults", 31, kPirelQX, nullptr,
       ".31S3N2" + kHeaderVelto + "2" + kHeaderVelto + "1" +
           PadText("RUA DAS AMOREIRAS, 1250 - CENTRO", 40) + "0" +
           PadText("CAMPINAS - SP   SAC (19) 3255-0100", 40) + "0" + std::string(44, '=') + "}"},
      {"31 second coupon, empty attribute and header", 31, kKova,
       [](PageUnderTest& f) {
         // The page 31 defaults trace as S, EdSaltos 3, N for Sim31, then five 40-wide header
         // lines, each led by a one-character attribute (2, 2, 1, 0, 0). In this case Sim31 gives
         // S and EdSaltos gives 0. An empty attribute goes out as one space, with its empty line
         // as 40 blanks, and a short fifth line is filled to 40.
         f.Select("Sim31");
         f.texts["EdSaltos"] = "0";
         f.texts["Atr31_1"] = "";
         f.texts["Cliche1"] = "";
         f.texts["Cliche5"] = "X";
       },
       ".31S0S" + Spaces(41) + "2" + kHeaderVelto + "1" +
           PadText("RUA DAS AMOREIRAS, 1250 - CENTRO", 40) + "0" +
           PadText("CAMPINAS - SP   SAC (19) 3255-0100", 40) + "0X" + Spaces(39) + "}"},
      {"32 default list", 32, kPirelQX, nullptr, ".32RELATORIO GERAL}"},
      {"32 list edited by hand", 32, kKova,
       [](PageUnderTest& f) { f.texts["EdDescricao32"] = "abc"; }, ".32abc}"},
      {"33 default list", 33, kPirelQX, nullptr,
       ".33T011800T021200T030700T042500T050800T060900T071500T081300T090500T100410S011800S021200"
       "S031500S040700S052500}"},
      {"34 empty, QX", 34, kPirelQX, nullptr, ".34" + Spaces(103) + "}"},
      {"34 empty, Kova QX", 34, kKovaQX, nullptr, ".34" + Spaces(103) + "}"},
      {"34 empty, without QX", 34, kPirel, nullptr, ".34" + Spaces(89) + "}"},
      {"34 filled, QX: the currency before the password", 34, kKovaQX,
       [](PageUnderTest& f) {
         // On QX the page 34 slots are EdCGC 22, EdIE 21, EdIM 16, Moeda34 4 and EdSenha 40. That
         // is 103 in all, which is why the empty QX rows send 103 spaces.
         f.texts["EdCGC"] = "12.345.678/0001-90";
         f.texts["EdIE"] = "111.222.333.444";
         f.texts["EdIM"] = "9876";
         f.texts["EdSenha"] = "abc";
         f.texts["Moeda34"] = "R$";
       },
       ".3412.345.678/0001-90    111.222.333.444      9876            R$  abc" + Spaces(37) + "}"},
      {"34 filled, without QX: no currency", 34, kKova,
       [](PageUnderTest& f) {
         // Without QX, Moeda34 is not sent and the password slot is 30 wide: 22 + 21 + 16 gives 59
         // blanks, then "abc" and 27 more, 89 in all.
         f.texts["EdSenha"] = "abc";
         f.texts["Moeda34"] = "R$";
       },
       ".34" + Spaces(59) + "abc" + Spaces(27) + "}"},
      {"35", 35, kPirelQX,
       [](PageUnderTest& f) {
         // The clock page sends hhmmss and then ddmmyy, with the separators dropped.
         f.texts["EdHora35"] = "14:05:09";
         f.texts["EdData35"] = "31/12/05";
       },
       ".35140509311205}"},
      {"35 blank mask texts go out as they stand", 35, kPirelQX, nullptr, ".35            }"},
      {"36 default", 36, kPirelQX, nullptr, ".36S}"},
      {"36 no", 36, kPirelQX, [](PageUnderTest& f) { f.Select("Nao36"); }, ".36N}"},
      {"38 default list", 38, kPirelQX, nullptr,
       ".38S"
       "&FUNDO DE CAIXA"
       "+NUMERARIO     "
       "&SANGRIA       "
       "-SANG1         "
       "-SANG2         "
       "-SANG3         "
       "-SANG4         "
       "-SANG5         "
       "-SANG6         "
       "-SANG7         "
       "-SANG8         "
       "-SANG9         "
       "-SANG0         "
       "&GERAL         "
       "+AC01         " +
           Spaces(16) + "}"},
      {"38 the radio group is not read when sending", 38, kPirelQX,
       [](PageUnderTest& f) {
         // The composer sends EdDescricao38 followed by 16 spaces and never adds the Nao38 flag
         // itself, so an empty list gives just the 16 spaces.
         f.Select("Nao38");
         f.texts["EdDescricao38"] = "";
       },
       ".38" + Spaces(16) + "}"},
      {"39 default list", 39, kPirelQX, nullptr,
       ".39NDINHEIRO       NCHEQUE         SCARTAO         NTICKET         NFINA5          NFINA6"
       "          NFINA7          NFINA8          NFINA9          NFINA0          }"},
      {"40 data typed in groups", 40, kPirelQX,
       [](PageUnderTest& f) {
         // Leaving EdExtensao pads it to three digits, and the blanks between the byte groups of
         // EdDados are dropped: "0A 0B " goes out as 0A0B.
         f.texts["EdExtensao"] = "7";
         f.Run("EdExtensao", Event::Exit);
         f.texts["EdDados"] = "0A 0B ";
       },
       ".400070A0B}"},
      {"41 default", 41, kPirelQX, nullptr, ".41S}"},
      {"41 no", 41, kKova, [](PageUnderTest& f) { f.Select("Nao41"); }, ".41N}"},
      {"47 empty list", 47, kPirelQX, nullptr, ".47}"},
      {"50 defaults", 50, kPirelQX, nullptr, ".50NNNNN}"},
      {"50 each flag in its place", 50, kKova,
       [](PageUnderTest& f) {
         // Page 50 sends five S/N flags: Sim50_1 turns the second and EndSim turns the fifth.
         f.Select("Sim50_1");
         f.Select("EndSim");
       },
       ".50NSNNS}"},
      {"50 all yes", 50, kKova,
       [](PageUnderTest& f) {
         for (const char* b : {"Sim50", "Sim50_1", "Sim50_2", "Sim50_3", "EndSim"}) f.Select(b);
       },
       ".50SSSSS}"},
  });
}

TEST(ProgrammingCommands, HeaderDefaultsKeepTheFifthLineWhole) {
  PageUnderTest f(31);
  const std::string text = f.Sent();
  // Traced: ".31S3N" is six characters, five attributes and four 40-character lines make 165, and
  // the fifth line of 44 '=' plus the brace bring the total to 216. So the default fifth line is
  // not cut to 40.
  EXPECT_EQ(text.size(), 216u);
  EXPECT_NE(text.find(std::string(44, '=') + "}"), std::string::npos);
}

TEST(ProgrammingCommands, PasswordIsMaskedAndItsPlaceIsKnown) {
  EXPECT_TRUE(PageUnderTest(34).Spec("EdSenha").password);
  for (bool qx : {true, false}) {
    SCOPED_TRACE(qx ? "QX" : "other lines");
    PageUnderTest f(34);
    f.state.qx = qx;
    // Every other slot is filled to its exact width, so the password slot starts right after them
    // and no other character is '#'.
    f.texts["EdCGC"] = std::string(22, 'C');
    f.texts["EdIE"] = std::string(21, 'E');
    f.texts["EdIM"] = std::string(16, 'M');
    f.texts["Moeda34"] = "MMMM";
    f.texts["EdSenha"] = std::string(30, '#');
    const std::string text = f.Compose().text;
    // The span counts from the start of Compose().text, ESC included, and the password is the last
    // piece before the brace.
    const TextSpan span = TechnicianPasswordSpan(qx);
    EXPECT_EQ(span.width, qx ? 40u : 30u);
    ASSERT_EQ(text.size(), span.offset + span.width + 1);
    EXPECT_EQ(text.substr(span.offset, span.width), PadText(std::string(30, '#'), span.width));
    EXPECT_EQ(text.find('#'), span.offset);
    EXPECT_EQ(text.back(), '}');
  }
}

TEST(ProgrammingCommands, SaleParameterFieldRules) {
  PageUnderTest f(30);
  // Leaving EdECF or any of its five neighbours formats EdECF and nothing else.
  for (const char* left : {"EdECF", "EdCifrao", "EdCNPJ", "EdIE30", "EDIM30", "EdCPF"}) {
    SCOPED_TRACE(left);
    f.texts["EdECF"] = "7";
    f.texts["EdCifrao"] = "1";
    f.texts["EdCNPJ"] = "2";
    f.Run(left, Event::Exit);
    EXPECT_EQ(f.texts["EdECF"], "007");
    EXPECT_EQ(f.texts["EdCifrao"], "1");
    EXPECT_EQ(f.texts["EdCNPJ"], "2");
  }
  f.texts["EdItens"] = "1.5";
  // The exit rule turns "1.5" into 0015.
  f.Run("EdItens", Event::Exit);
  EXPECT_EQ(f.texts["EdItens"], "0015");

  // The store number is formatted when the field is entered, not left.
  f.texts["EdLoja"] = "12";
  // Leaving EdLoja changes nothing, and the composer sends "12" as typed. Only entering the field
  // pads it to four digits, giving 0012, with no message.
  f.Run("EdLoja", Event::Exit);
  EXPECT_EQ(f.texts["EdLoja"], "12");
  EXPECT_EQ(f.Sent().substr(f.Sent().size() - 3), "12}");
  f.Run("EdLoja", Event::Enter);
  EXPECT_EQ(f.texts["EdLoja"], "0012");
  EXPECT_TRUE(f.messages.empty());
}

TEST(ProgrammingCommands, FieldRulesOfOtherPages) {
  PageUnderTest header(31);
  // A blank EdSaltos becomes 0 when the field is left.
  header.texts["EdSaltos"] = " ";
  header.Run("EdSaltos", Event::Exit);
  EXPECT_EQ(header.texts["EdSaltos"], "0");

  PageUnderTest rates(33);
  rates.texts["EdTaxa33"] = "5";
  // "5" becomes 05,00: two digits, a comma and two decimals.
  rates.Run("EdTaxa33", Event::Exit);
  EXPECT_EQ(rates.texts["EdTaxa33"], "05,00");
  rates.texts["EdTaxa33"] = "  ,  ";
  // A text that does not read as a number stays as it is, with one conversion message.
  rates.Run("EdTaxa33", Event::Exit);
  EXPECT_EQ(rates.texts["EdTaxa33"], "  ,  ");
  ASSERT_EQ(rates.messages.size(), 1u);
  EXPECT_EQ(rates.messages[0], "'  ,  ' is not a valid floating point value");

  PageUnderTest clock(35);
  clock.texts["EdHora35"] = "24:00:00";
  clock.texts["EdData35"] = "31/02/05";
  // An hour of 24, or 31 February, makes the exit rule keep the focus on its field and add one
  // message each. The composer does not check them.
  clock.Run("EdHora35", Event::Exit);
  EXPECT_EQ(clock.focused, "EdHora35");
  clock.Run("EdData35", Event::Exit);
  EXPECT_EQ(clock.focused, "EdData35");
  EXPECT_EQ(clock.messages, (std::vector<std::string>{"Horário Inválido !", "Data Inválida !"}));
  // The composer still sends what the fields hold.
  EXPECT_EQ(clock.Sent(), ".35240000310205}");
}

TEST(ProgrammingCommands, ListButtonsBuildAndClearTheTables) {
  PageUnderTest titles(32);
  titles.texts["EdLegenda32"] = "ABC";
  // Button3 adds EdLegenda32 to the list, filled with spaces to 15, and gives the focus back to
  // the legend. A longer legend goes in whole.
  titles.Run("Button3", Event::Click);
  EXPECT_EQ(titles.texts["EdDescricao32"], "RELATORIO GERALABC" + Spaces(12));
  EXPECT_EQ(titles.focused, "EdLegenda32");
  titles.texts["EdLegenda32"] = std::string(17, 'L');  // longer than an entry: not cut
  titles.Run("Button3", Event::Click);
  EXPECT_EQ(titles.texts["EdDescricao32"],
            "RELATORIO GERALABC" + Spaces(12) + std::string(17, 'L'));
  titles.focused.clear();
  // Button4 empties both the list and the legend and puts the focus on the legend, even when no
  // control had it. The empty list then sends ".32}".
  titles.Run("Button4", Event::Click);
  EXPECT_EQ(titles.texts["EdDescricao32"], "");
  EXPECT_EQ(titles.texts["EdLegenda32"], "");
  EXPECT_EQ(titles.focused, "EdLegenda32");
  EXPECT_EQ(titles.Sent(), ".32}");

  PageUnderTest rates(33);
  rates.Run("BtLimpar33", Event::Click);
  EXPECT_EQ(rates.focused, "EdCodigo33");
  rates.texts["EdCodigo33"] = "T1";
  rates.texts["EdTaxa33"] = "05,00";
  // Each entry is the code filled to three characters, then the rate's four digits without the
  // comma, so T1 and 05,00 give "T1 0500". A rate that did not read gives 0000.
  rates.Run("BtAplicar33", Event::Click);
  rates.texts["EdCodigo33"] = "S05";
  rates.texts["EdTaxa33"] = "  ,  ";  // a rate that did not read as a number
  rates.Run("BtAplicar33", Event::Click);
  EXPECT_EQ(rates.texts["EdDescricao33"], "T1 0500S050000");
  EXPECT_EQ(rates.Sent(), ".33T1 0500S050000}");

  PageUnderTest legends(38);
  legends.Run("BtLimpar38", Event::Click);
  EXPECT_EQ(legends.texts["EdDescricao38"], "");
  EXPECT_EQ(legends.focused, "EdLegenda38");
  legends.texts["EdLegenda38"] = "X";
  // On an empty list BtAplicar38 first writes the radio flag, S here, then the legend filled to
  // 15. The composer's 16 blanks come after.
  legends.Run("BtAplicar38", Event::Click);
  EXPECT_EQ(legends.texts["EdDescricao38"], "SX" + Spaces(14));
  EXPECT_EQ(legends.Sent(), ".38SX" + Spaces(30) + "}");
  legends.Select("Nao38");  // the flag goes only at the head of an empty list
  legends.texts["EdLegenda38"] = "+Y";
  legends.Run("BtAplicar38", Event::Click);
  EXPECT_EQ(legends.texts["EdDescricao38"], "SX" + Spaces(14) + "+Y" + Spaces(13));
  legends.Run("BtLimpar38", Event::Click);
  legends.Run("BtAplicar38", Event::Click);
  // After the list is cleared, the next legend is again led by the flag, which is now N.
  EXPECT_EQ(legends.texts["EdDescricao38"], "N+Y" + Spaces(13));

  PageUnderTest payments(39);
  payments.Run("BtLimpar39", Event::Click);
  EXPECT_EQ(payments.focused, "EdLegenda39");
  payments.Run("Button1", Event::Click);  // the defaults: "N" and DINHEIRO
  payments.texts["Edit1"] = "S";
  payments.texts["EdLegenda39"] = "CARTAO";
  // Each entry is Edit1's flag followed by the legend filled to 15, so S and CARTAO give "SCARTAO"
  // plus nine blanks.
  payments.Run("Button1", Event::Click);
  EXPECT_EQ(payments.texts["EdDescricao39"], "NDINHEIRO" + Spaces(7) + "SCARTAO" + Spaces(9));
  EXPECT_EQ(payments.focused, "EdLegenda39");
}

TEST(ProgrammingCommands, NonFiscalLegendEntriesCarryTheirOperation) {
  PageUnderTest f(47);
  f.focused = "BtAplicar46";
  f.texts["EdLegenda47"] = "TITULO";
  f.texts["EdLegendaC47"] = "CHAVE";
  f.texts["EdNovaLEgenda47"] = "NOVA";
  const std::string entry = PadText("TITULO", 15) + PadText("CHAVE", 15) + PadText("NOVA", 15);
  // Each press adds a sign for the chosen radio (+ at start, = for EdAlteracao, - for EdExclusao).
  // The sign is followed by EdLegenda47, EdLegendaC47 and EdNovaLEgenda47 in 15 places each.
  f.Run("BtAplicar46", Event::Click);
  f.Select("EdAlteracao");
  f.Run("BtAplicar46", Event::Click);
  f.Select("EdExclusao");
  f.Run("BtAplicar46", Event::Click);
  EXPECT_EQ(f.texts["EdDescricao47"], "+" + entry + "=" + entry + "-" + entry);
  EXPECT_EQ(entry.size(), 45u);
  EXPECT_EQ(f.focused, "BtAplicar46");  // the focus stays where it is
  EXPECT_EQ(f.Sent(), ".47+" + entry + "=" + entry + "-" + entry + "}");
  // BtLImpar47 empties the list and moves the focus to EdLegenda47.
  f.Run("BtLImpar47", Event::Click);
  EXPECT_EQ(f.texts["EdDescricao47"], "");
  EXPECT_EQ(f.focused, "EdLegenda47");
}

TEST(ProgrammingCommands, ListFieldsStartWithTheirTables) {
  // Start sizes: page 38 holds its flag and default legends in 225 characters, page 39 ten entries
  // of 16, and page 33 fifteen entries of 7. Page 47 starts empty.
  EXPECT_EQ(PageUnderTest(38).texts["EdDescricao38"].size(), 225u);
  EXPECT_EQ(PageUnderTest(39).texts["EdDescricao39"].size(), 160u);
  EXPECT_EQ(PageUnderTest(33).texts["EdDescricao33"].size(), 105u);
  EXPECT_EQ(PageUnderTest(47).texts["EdDescricao47"], "");
}

}  // namespace
}  // namespace talpex
