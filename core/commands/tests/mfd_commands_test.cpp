/*
 * Checks the command text that each page of the Mfd family (53 to 64) composes, and the rules its
 * fields and boxes run. Each test builds a PageUnderTest from a page number, changes texts, ticks
 * or radio choices, and may run a control's handlers for an event. It then compares Sent(), the
 * composed text without its leading ESC, with the expected string. Some tests also read the page
 * state or the messages a refusal leaves.
 */
#include <gtest/gtest.h>

#include "programming_page_fixture.h"

namespace talpex {
namespace {

using testing::PageUnderTest;
using testing::Spaces;

TEST(MfdCommands, ReversalDocument) {
  // Page 53 reads no control, so its text is only the ".53" head and the closing brace.
  EXPECT_EQ(PageUnderTest(53).Sent(), ".53}");
}

TEST(MfdCommands, ExemptOptionsFollowTheHighestTickedBox) {
  PageUnderTest f(54);
  // Six groups, in the order F, I, N, FS, IS, NS, each send one digit, and each digit is 1 on a
  // fresh page.
  EXPECT_EQ(f.Sent(), ".54|1|1|1|1|1|1}");

  f.Click("CB_F3", true);  // ticks F1 and F2 too
  EXPECT_TRUE(f.checked("CB_F1"));
  EXPECT_TRUE(f.checked("CB_F2"));
  f.Click("CB_IS2", true);
  EXPECT_TRUE(f.checked("CB_IS1"));
  EXPECT_FALSE(f.checked("CB_IS3"));
  // setChecked runs no handler, so the N group is left with no box ticked at all.
  f.setChecked("CB_N1", false);  // box 1 has no rule of its own
  f.Click("CB_NS3", true);
  f.Click("CB_NS2", false);  // unticking changes no other box
  EXPECT_TRUE(f.checked("CB_NS1"));
  EXPECT_TRUE(f.checked("CB_NS3"));
  EXPECT_EQ(f.Sent(), ".54|3|1|1|1|2|3}");
  // The same six digits are kept in the page state, in the same group order.
  EXPECT_EQ(f.state.exemptOptionDigits, "311123");

  // A group with no box ticked keeps the digit it had, send after send.
  for (const char* box : {"CB_F1", "CB_F2", "CB_F3"}) f.Click(box, false);
  EXPECT_EQ(f.Sent(), ".54|3|1|1|1|2|3}");
  EXPECT_EQ(f.Sent(), ".54|3|1|1|1|2|3}");
  f.Click("CB_F2", true);
  // Ticking F2 takes F from its kept 3 to 2, the highest box now ticked.
  EXPECT_EQ(f.Sent(), ".54|2|1|1|1|2|3}");

  // Every group follows the same two rules: ticking box 3 ticks boxes 1 and 2, and ticking box 2
  // ticks box 1 again after it was cleared.
  for (const char* group : {"F", "I", "N", "FS", "IS", "NS"}) {
    PageUnderTest g(54);
    const std::string prefix = std::string("CB_") + group;
    g.Click(prefix + "3", true);
    EXPECT_TRUE(g.checked(prefix + "1") && g.checked(prefix + "2")) << group;
    g.Click(prefix + "1", false);
    g.Click(prefix + "2", true);
    EXPECT_TRUE(g.checked(prefix + "1")) << group;
  }
}

TEST(MfdCommands, ReproductionRanges) {
  PageUnderTest coo(55);
  // Page 55 has two six-character slots, start then end, which begin as 000000 and 999999.
  EXPECT_EQ(coo.Sent(), ".55000000999999}");
  coo.texts["COOInicial55"] = "12";
  // Leaving a range field pads it on the left with zeros to six digits, so "12" becomes "000012".
  coo.Run("COOInicial55", Event::Exit);
  EXPECT_EQ(coo.texts["COOInicial55"], "000012");
  coo.texts["COOFinal55"] = "34 ";
  // The exit rule also copes with a trailing blank: "34 " goes out as 000034.
  coo.Run("COOFinal55", Event::Exit);
  EXPECT_EQ(coo.Sent(), ".55000012000034}");
  coo.texts["COOInicial55"] = "1234567";  // a slot cuts
  coo.texts["COOFinal55"] = "1";          // and fills with spaces
  // When no exit rule has run, the composer only fits each text to its slot: "1234567" loses its
  // seventh digit, and "1" is followed by five spaces.
  EXPECT_EQ(coo.Sent(), ".551234561     }");

  PageUnderTest dates(56);
  dates.texts["DataInicial56"] = "01/02/05";
  dates.texts["DataFinal56"] = "28/02/05";
  // The dates go out as ddmmyy with their slashes dropped, start first.
  EXPECT_EQ(dates.Sent(), ".56010205280205}");
  // Leaving the dates runs the reduction range rules on their own fields.
  dates.texts["EdRedIni"] = "1";
  dates.texts["EdRedFim"] = "2";
  // Leaving DataInicial56 pads EdRedIni, a field of page 15, to four digits and leaves EdRedFim as
  // it is. Leaving DataFinal56 does the same for EdRedFim. Neither changes the dates.
  dates.Run("DataInicial56", Event::Exit);
  EXPECT_EQ(dates.texts["EdRedIni"], "0001");
  EXPECT_EQ(dates.texts["EdRedFim"], "2");
  dates.Run("DataFinal56", Event::Exit);
  EXPECT_EQ(dates.texts["EdRedFim"], "0002");
  EXPECT_EQ(dates.texts["DataInicial56"], "01/02/05");
  // A fresh page 56 sends twelve spaces: two blank date slots of six.
  EXPECT_EQ(PageUnderTest(56).Sent(), ".56            }");

  PageUnderTest totals(59);
  // Page 59 slots are ten wide and filled with spaces, so the defaults 0000 and 9999 each get six
  // blanks.
  EXPECT_EQ(totals.Sent(), ".590000" + Spaces(6) + "9999" + Spaces(6) + "}");
  totals.texts["SelecaoInicial59"] = "010105";
  totals.texts["SelecaoFinal59"] = "12345678901";
  // "010105" gets four trailing blanks, and the eleven-digit end is cut to its first ten.
  EXPECT_EQ(totals.Sent(), ".59010105    1234567890}");
}

TEST(MfdCommands, ApplicationAndOperatorInFixedSlots) {
  struct Case {
    const char* what;
    std::string id;
    std::string sent;
  } cases[] = {
      {"one line", "TALPEX Velto", "TALPEX Velto" + Spaces(108)},
      {"one line with its end", "TALPEX Velto\r\n", "TALPEX Velto" + Spaces(108)},
      {"two lines joined", "AB\r\nCD", "ABCD" + Spaces(116)},
      {"only the first line end goes", "A\r\nB\r\nC", "AB\r\nC" + Spaces(115)},
      {"cut at 120", std::string(130, 'x'), std::string(120, 'x')},
      {"a % is only a character", "100%s", "100%s" + Spaces(115)},
  };
  // Page 57 sends IDAplicativo57 in one 120-character slot. Only the first CRLF is removed, the
  // rest is cut at 120 or filled with spaces, and a % stays as typed.
  for (const auto& c : cases) {
    PageUnderTest f(57);
    f.texts["IDAplicativo57"] = c.id;
    EXPECT_EQ(f.Sent(), ".57" + c.sent + "}") << c.what;
  }
  PageUnderTest f(57);
  EXPECT_EQ(f.Sent(), ".57TALPEX Velto" + Spaces(108) + "}");
  // With Desconectar57 ticked, the page sends only its head and brace, with no identifier slot.
  f.setChecked("Desconectar57", true);
  EXPECT_EQ(f.Sent(), ".57}");

  PageUnderTest op(58);
  // The operator slot is 20 wide: the 17-character default gets three spaces, and 25 characters
  // are cut to 20.
  EXPECT_EQ(op.Sent(), ".58Velto Inform\xE1tica   }");  // 17 characters in the printer's set
  op.texts["Operador58"] = std::string(25, 'o');
  EXPECT_EQ(op.Sent(), ".58" + std::string(20, 'o') + "}");
}

TEST(MfdCommands, ItemSurchargeOnTheQxLineOnly) {
  PageUnderTest kova(60);
  // On the Kova line the first ten characters are Texto60, and the default is exactly ten long.
  // After it come the 12-digit value 000000000100 and the 3-character item 001.
  kova.state.line = PrinterLine::Kova;
  EXPECT_EQ(kova.Sent(),
            ".60ACR\xC9"
            "C 10% 000000000100001}");
  PageUnderTest pirel(60);
  // On Pirel the same place holds four rate digits, 1000.
  EXPECT_EQ(pirel.Sent(), ".601000000000000100001}");

  for (PrinterLine line : {PrinterLine::Kova, PrinterLine::Pirel}) {
    PageUnderTest f(60);
    f.state.line = line;
    // Without QX either line refuses: send is false, the text is empty, and one message is left.
    f.state.qx = false;
    const Composition c = f.Compose();
    EXPECT_FALSE(c.send);
    EXPECT_EQ(c.text, "");
    EXPECT_EQ(f.messages,
              std::vector<std::string>{"Comando disponível somente nos ECFs da linha QX"});
  }

  // Leaving the fields: value and rate are normalised, the item field runs
  // the item rule of the item cancel page on that page's field.
  PageUnderTest f(60);
  f.texts["Valor60"] = "2.5";
  f.Run("Valor60", Event::Exit);
  f.texts["Taxa60"] = "7.5";
  f.Run("Taxa60", Event::Exit);
  f.texts["EdItem"] = "7";
  f.texts["Item60"] = "9";
  // Leaving Item60 pads EdItem, a field of the item cancel page, to three digits, but leaves
  // Item60 itself unchanged.
  f.Run("Item60", Event::Exit);
  EXPECT_EQ(f.texts["Valor60"], "2,50");
  EXPECT_EQ(f.texts["Taxa60"], "07,50");
  EXPECT_EQ(f.texts["EdItem"], "007");
  EXPECT_EQ(f.texts["Item60"], "9");
  // Traced: rate 07,50 goes out as 0750, value 2,50 as 000000000250, and item 9 as "9  ".
  EXPECT_EQ(f.Sent(),
            ".600750000000000250"
            "9  }");  // a short item is filled with spaces
  f.state.line = PrinterLine::Kova;
  f.texts["Texto60"] = "";
  // On Kova an empty Texto60 still takes its ten places, all of them blanks.
  EXPECT_EQ(f.Sent(), ".60" + Spaces(10) +
                          "000000000250"
                          "9  }");

  f.texts["Taxa60"] = "abc";
  f.Run("Taxa60", Event::Exit);
  EXPECT_EQ(f.messages.back(), "'abc' is not a valid floating point value");
}

TEST(MfdCommands, BarCode) {
  // The default text splits into symbology letter G, alignment 1, Altura61 16, Magnitude61 2, HRI
  // digit 1, font B, MargemEsquerda61 as 000, and then the data 0123456789. Each case below
  // changes one part.
  struct Case {
    const char* what;
    void (*edit)(PageUnderTest&);
    std::string sent;
  } cases[] = {
      {"defaults", nullptr, ".61G11621B0000123456789}"},
      {"data inserted character for character",
       [](PageUnderTest& f) { f.texts["Codigo61"] = "AB%D"; }, ".61G11621B000AB%D}"},
      {"symbology by item, the trailing blank included",
       [](PageUnderTest& f) { f.texts["Tipo61"] = "JAN/EAN-13 "; }, ".61C11621B0000123456789}"},
      {"a text that is no item: A", [](PageUnderTest& f) { f.texts["Tipo61"] = "JAN/EAN-13"; },
       ".61A11621B0000123456789}"},
      {"last symbology", [](PageUnderTest& f) { f.texts["Tipo61"] = "PDF417"; },
       ".61H11621B0000123456789}"},
      {"alignment right", [](PageUnderTest& f) { f.texts["Alinhamento61"] = "Direita"; },
       ".61G21621B0000123456789}"},
      {"alignment left", [](PageUnderTest& f) { f.texts["Alinhamento61"] = "Esquerda"; },
       ".61G01621B0000123456789}"},
      {"alignment free text: centred", [](PageUnderTest& f) { f.texts["Alinhamento61"] = "x"; },
       ".61G11621B0000123456789}"},
      {"numbers at their range ends",
       [](PageUnderTest& f) {
         f.texts["Altura61"] = "3";
         f.texts["Magnitude61"] = "5";
         f.texts["MargemEsquerda61"] = "92";
       },
       ".61G10351B0920123456789}"},
      {"HRI after, normal font",
       [](PageUnderTest& f) {
         f.setChecked("Antes61", false);
         f.setChecked("Depois61", true);
         f.Select("FonteNormal61");
         f.texts["Altura61"] = "32";
       },
       ".61G13222A0000123456789}"},
      {"HRI both", [](PageUnderTest& f) { f.setChecked("Depois61", true); },
       ".61G11623B0000123456789}"},
      {"HRI none",
       [](PageUnderTest& f) {
         f.setChecked("Antes61", false);
         f.texts["Codigo61"] = "";
       },
       ".61G11620B000}"},
  };
  // The symbology letter follows the matching item: BAR CODE gives G, "JAN/EAN-13 " gives C,
  // PDF417 gives H, and a text matching no item gives A. For alignment, Esquerda gives 0, Direita
  // 2, and anything else 1. For HRI, none gives 0, before 1, after 2, both 3.
  for (const auto& c : cases) {
    PageUnderTest f(61);
    if (c.edit) c.edit(f);
    EXPECT_EQ(f.Sent(), c.sent) << c.what;
  }

  PageUnderTest longest(61);
  longest.texts["Codigo61"] = std::string(1000, '9');
  // A 1000-digit code is not cut: the text is ESC, the 13 head characters ".61G11621B000", the
  // data and the brace.
  EXPECT_EQ(longest.Compose().text.size(), 1u + 13u + 1000u + 1u);
}

TEST(MfdCommands, CutterAndCancellations) {
  PageUnderTest cutter(62);
  // Cutter, subtotal cancel and item cancel each start at option 0, and the item page starts with
  // item 000.
  EXPECT_EQ(cutter.Sent(), ".620}");
  PageUnderTest subtotal(63);
  EXPECT_EQ(subtotal.Sent(), ".630}");
  PageUnderTest item(64);
  EXPECT_EQ(item.Sent(), ".640000}");
  // Each option radio sends its own digit, and the item page puts that digit after its
  // three-character item slot.
  for (const char* digit : {"1", "2", "3"}) {
    cutter.Select(std::string("Opcao") + digit);
    EXPECT_EQ(cutter.Sent(), std::string(".62") + digit + "}");
    subtotal.Select(std::string("Opcao") + digit + "63");
    EXPECT_EQ(subtotal.Sent(), std::string(".63") + digit + "}");
    item.Select(std::string("Opcao") + digit + "64");
    EXPECT_EQ(item.Sent(), std::string(".64000") + digit + "}");
  }
  item.texts["Item64"] = "7";
  // Unlike page 60, this item slot is padded on the left with zeros, so "7" goes out as 007.
  EXPECT_EQ(item.Sent(), ".640073}");
  item.texts["Item64"] = "12345";  // not cut
  // The five-digit item goes out whole, and Opcao064 gives 0.
  item.Select("Opcao064");
  EXPECT_EQ(item.Sent(), ".64123450}");
}

}  // namespace
}  // namespace talpex
