// The command texts of ESC.01 to ESC.12, ESC.17 and ESC.19 from their pages'
// fields, in each printer line.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "composer_cases.h"
#include "coupon_page_fields.h"

namespace talpex {
namespace {

using testing::PageFields;

// Returns n spaces; the widths in the expected texts are built from it.
std::string Sp(std::size_t n) {
  return std::string(n, ' ');
}
// Pads text on the right with spaces up to width; each call here passes text no longer than width.
std::string Fill(std::string text, std::size_t width) {
  return text + Sp(width - text.size());
}

// These are short names for the two printer lines used in the case tables.
constexpr PrinterLine Kova = PrinterLine::Kova;
constexpr PrinterLine Pirel = PrinterLine::Pirel;

using Case = testing::ComposerCase<PageFields>;

// Code, quantity, unit price and total of the page's defaults.
const std::string kItemNumbers =
    ".01"
    "7890000000001"
    "0001000"
    "000000100"
    "000000000100";
// The item head holds the 13-digit code, the quantity with three decimals in 7 digits (1,000 as
// 0001000), the unit price in 9 and the total in 12 digits, then the description padded to 24 and
// the tax code in 3.
const std::string kItemHead = kItemNumbers + Fill("PRODUTO NOVO", 24) + "F  ";

// The memo goes out padded to 40 without QX and to 209 with it, and is cut to 40 without QX. A
// non-blank EdTamcod replaces the memo with a two-digit length, while a blank one sends the memo
// as usual.
TEST(CouponCommands, SellItem) {
  const Case cases[] = {
      {"defaults without QX",
       1,
       {Pirel, false},
       nullptr,
       kItemHead + Fill("Complementar", 40) + "}"},
      {"defaults with QX: the whole memo filled to 209",
       1,
       {Pirel, true},
       nullptr,
       kItemHead + Fill("Complementar", 209) + "}"},
      {"Kova line builds the same item",
       1,
       {Kova, false},
       nullptr,
       kItemHead + Fill("Complementar", 40) + "}"},
      {"code length instead of the description",
       1,
       {Pirel, false},
       [](PageFields& f) { f.texts["EdTamcod"] = "13"; },
       kItemHead + "13}"},
      {"code length is sent with QX too",
       1,
       {Pirel, true},
       [](PageFields& f) { f.texts["EdTamcod"] = "13"; },
       kItemHead + "13}"},
      {"code length zero-filled",
       1,
       {Pirel, false},
       [](PageFields& f) { f.texts["EdTamcod"] = "5"; },
       kItemHead + "05}"},
      {"blank code length is 00",
       1,
       {Pirel, false},
       [](PageFields& f) { f.texts["EdTamcod"] = "  "; },
       kItemHead + Fill("Complementar", 40) + "}"},
      {"blank description: nothing after the tax code",
       1,
       {Pirel, false},
       [](PageFields& f) { f.texts["Descricaop"] = ""; },
       kItemHead + "}"},
      {"blank description with QX",
       1,
       {Pirel, true},
       [](PageFields& f) { f.texts["Descricaop"] = Sp(10); },
       kItemHead + "}"},
      {"with QX a blank head hides the rest",
       1,
       {Pirel, true},
       [](PageFields& f) { f.texts["Descricaop"] = Sp(40) + "MAIS"; },
       kItemHead + "}"},
      {"without QX only the first 40 characters",
       1,
       {Pirel, false},
       [](PageFields& f) { f.texts["Descricaop"] = std::string(45, 'x'); },
       kItemHead + std::string(40, 'x') + "}"},
      {"a second memo line keeps its line break",
       1,
       {Pirel, false},
       [](PageFields& f) { f.texts["Descricaop"] = "A\r\nB"; },
       kItemHead + Fill("A\r\nB", 40) + "}"},
      {"three price decimals, with the marker",
       1,
       {Pirel, false},
       [](PageFields& f) {
         // Only digits are sent, each zero-filled to its width: 2,500 gives 0002500, 1,200 gives
         // 000001200 and 3,00 gives 000000000300. The tilde stays in the description.
         f.texts["EdQtde"] = "2,500";
         f.texts["EdUnitario"] = "1,200";
         f.texts["EdTotal"] = "3,00";
         f.texts["EdDescricao"] = "~CAFE";
         f.texts["EdTributacao"] = "T18";
         f.texts["Descricaop"] = "";
       },
       ".01"
       "7890000000001"
       "0002500"
       "000001200"
       "000000000300" +
           Fill("~CAFE", 24) + "T18}"},
      {"over-long fields are not cut",
       1,
       {Pirel, false},
       [](PageFields& f) {
         // A 14-digit code widens the text by one instead of being cut.
         f.texts["EdCodigo"] = "12345678901234";
         f.texts["Descricaop"] = "";
       },
       ".01"
       "12345678901234"
       "0001000"
       "000000100"
       "000000000100" +
           Fill("PRODUTO NOVO", 24) + "F  }"},
      {"Windows-1252 bytes pass unchanged",
       1,
       {Pirel, false},
       [](PageFields& f) {
         // Bytes above 0x7F are copied, not converted.
         f.texts["EdDescricao"] = "A\xc7\xc3O";
         f.texts["Descricaop"] = "";
       },
       kItemNumbers + Fill("A\xc7\xc3O", 24) + "F  }"},
  };
  // Each case runs on its own line choice, and RunComposerCases also checks that no message was
  // shown.
  testing::RunComposerCases<PageFields>(cases);
}

// After ".02", Pirel sends the rate's digits unfilled (10,00 as 1000, 100,00 as 10000, 5,5 as 55)
// and the value zero-filled to 12, and QX adds the item, 001 by default. Kova sends a 10-wide text
// instead of the rate and pads the item to 3 on the right.
TEST(CouponCommands, Discounts) {
  const Case cases[] = {
      {"02 Pirel without QX", 2, {Pirel, false}, nullptr, ".021000000000000100}"},
      {"02 Pirel with QX: the item at the end",
       2,
       {Pirel, true},
       nullptr,
       ".021000000000000100001}"},
      {"02 Kova: the text instead of the rate",
       2,
       {Kova, false},
       nullptr,
       ".02DESC 10%  000000000100}"},
      {"02 Kova with QX",
       2,
       {Kova, true},
       [](PageFields& f) { f.texts["Item02"] = "7"; },
       ".02DESC 10%  0000000001007  }"},
      {"02 rate of 100 or more is longer",
       2,
       {Pirel, false},
       [](PageFields& f) { f.texts["Taxa02"] = "100,00"; },
       ".0210000000000000100}"},
      {"02 rate is not filled",
       2,
       {Pirel, false},
       [](PageFields& f) { f.texts["Taxa02"] = "5,5"; },
       ".0255000000000100}"},
      {"02 value filled to 12",
       2,
       {Pirel, false},
       [](PageFields& f) { f.texts["Valor02"] = "1.234,56"; },
       ".021000000000123456}"},
      {"03 Pirel", 3, {Pirel, true}, nullptr, ".031000000000000100S}"},
      {"03 Kova", 3, {Kova, false}, nullptr, ".03DESCONTO  000000000100S}"},
      {"03 subtotal not printed",
       3,
       {Pirel, false},
       [](PageFields& f) { f.choose("RadioButton2"); },
       ".031000000000000100N}"},
  };
  testing::RunComposerCases<PageFields>(cases);
}

// An item of 000 or an empty item sends nothing after ".04"; any other item is sent as typed,
// spaces included.
TEST(CouponCommands, CancelTransferAccumulate) {
  const Case cases[] = {
      {"04 item 000 cancels the last",
       4,
       {Pirel, true},
       [](PageFields& f) { f.texts["EdItem"] = "000"; },
       ".04}"},
      {"04 item 005",
       4,
       {Pirel, true},
       [](PageFields& f) { f.texts["EdItem"] = "005"; },
       ".04005}"},
      {"04 item as typed",
       4,
       {Kova, false},
       [](PageFields& f) { f.texts["EdItem"] = "  5"; },
       ".04  5}"},
      {"04 empty item", 4, {Pirel, true}, [](PageFields& f) { f.texts["EdItem"] = ""; }, ".04}"},
      {"05", 5, {Kova, true}, nullptr, ".05}"},
      {"06 defaults",
       6,
       {Pirel, true},
       nullptr,
       ".0601000000000010020000000000"
       "10}"},
      {"06 after the exit rules",
       6,
       {Pirel, true},
       [](PageFields& f) {
         f.texts["EdCodD"] = "03";
         f.texts["EdValorD"] = "0.000.000.100,00";
         f.texts["EdValorC"] = "1.234.567.890,12";
       },
       ".0603000000010000021234567890"
       "12}"},
      {"07 defaults", 7, {Pirel, true}, nullptr, ".0701000000010000" + Sp(40) + "}"},
      {"07 description",
       7,
       {Pirel, true},
       [](PageFields& f) { f.texts["EdDescricao07"] = "SANGRIA"; },
       ".0701000000010000" + Fill("SANGRIA", 40) + "}"},
  };
  testing::RunComposerCases<PageFields>(cases);
}

// The text is longer than 40 characters, so the cut without QX shows in the expected texts.
const std::string kFreeText = "Texto Livre Texto Livre Texto Livre Texto Livre Texto Livre";

// After ".08" come the attribute digit and the text, cut to 40 without QX and padded to 512 with
// it. Attribute 7 sends no text, At08_Fim sends nothing more, and a text over 512 is not cut.
TEST(CouponCommands, NonFiscalText) {
  const Case cases[] = {
      {"attribute 0 without QX: 40 characters",
       8,
       {Pirel, false},
       nullptr,
       ".080" + kFreeText.substr(0, 40) + "}"},
      {"attribute 0 with QX: 512 characters",
       8,
       {Pirel, true},
       nullptr,
       ".080" + Fill(kFreeText, 512) + "}"},
      {"attribute 1 with QX",
       8,
       {Kova, true},
       [](PageFields& f) { f.choose("At08_01"); },
       ".081" + Fill(kFreeText, 512) + "}"},
      {"attribute 2",
       8,
       {Pirel, false},
       [](PageFields& f) { f.choose("At08_02"); },
       ".082" + kFreeText.substr(0, 40) + "}"},
      {"attribute 8",
       8,
       {Pirel, false},
       [](PageFields& f) { f.choose("At08_08"); },
       ".088" + kFreeText.substr(0, 40) + "}"},
      {"attribute 9 with a short text",
       8,
       {Pirel, false},
       [](PageFields& f) {
         // A short text without QX is padded to 40, not left short.
         f.choose("At08_09");
         f.texts["Descricao08"] = "3";
       },
       ".089" + Fill("3", 40) + "}"},
      {"guillotine: no text",
       8,
       {Pirel, true},
       [](PageFields& f) { f.choose("At08_07"); },
       ".087}"},
      {"guillotine without QX still no text",
       8,
       {Pirel, false},
       [](PageFields& f) { f.choose("At08_07"); },
       ".087}"},
      {"end of the management report",
       8,
       {Kova, true},
       [](PageFields& f) { f.choose("At08_Fim"); },
       ".08}"},
      {"memo over 512 is not cut",
       8,
       {Pirel, true},
       [](PageFields& f) { f.texts["Descricao08"] = std::string(600, 'z'); },
       ".080" + std::string(600, 'z') + "}"},
  };
  testing::RunComposerCases<PageFields>(cases);
}

// Pages 9 and 10 send their list fields as they stand. Page 11 sends a code, four percentage
// digits, the value in 11 digits and the subtotal flag.
TEST(CouponCommands, ListsAndSurcharge) {
  const Case cases[] = {
      {"09 sends the list as it stands",
       9,
       {Pirel, true},
       [](PageFields& f) { f.texts["EdIndicador09"] = "|0|02A| 04 B| "; },
       ".09|0|02A| 04 B| }"},
      {"09 empty list", 9, {Pirel, true}, nullptr, ".09}"},
      {"10 default payment", 10, {Pirel, true}, nullptr, ".1001000000010000}"},
      {"10 list edited by hand",
       10,
       {Kova, false},
       [](PageFields& f) { f.texts["EdFinaliza10"] = "xyz"; },
       ".10xyz}"},
      {"11 defaults: an empty value is eleven zeros",
       11,
       {Pirel, true},
       nullptr,
       ".11510000"
       "00000000000"
       "S}"},
      {"11 after the exit rules, no subtotal",
       11,
       {Kova, false},
       [](PageFields& f) {
         // 07,50 gives 0750 and 000.000.012,50 gives 00000001250, and Nao11 turns the final flag
         // to N.
         f.texts["EdCodigo11"] = "05";
         f.texts["EdPerc11"] = "07,50";
         f.texts["EdValor11"] = "000.000.012,50";
         f.choose("Nao11");
       },
       ".11050750"
       "00000001250"
       "N}"},
  };
  testing::RunComposerCases<PageFields>(cases);
}

// Builds one message line: a one-character attribute and the message padded to 40.
std::string Line(std::string attribute, std::string message) {
  return attribute + Fill(std::move(message), 40);
}
const std::string kFirstLines = Line("2", "VOLTE SEMPRE !") +
                                Line("1", "Somos gratos pela preferencia !") + Line(" ", "") +
                                Line(" ", "") + Line(" ", "");
const std::string kLastLines = Line(" ", "") + Line(" ", "") + Line(" ", "");

// Pirel sends one flag after ".12", while Kova sends a linked-voucher letter first. With QX the
// tail ends with the chosen guillotine digit between bars, and CB_12 checked sends ".12" with an
// empty tail.
TEST(CouponCommands, CloseCoupon) {
  const Case cases[] = {
      {"Pirel: no linked-voucher letter",
       12,
       {Pirel, true},
       nullptr,
       ".12N" + kFirstLines,
       kLastLines + "}"},
      {"Kova: the linked-voucher letter first",
       12,
       {Kova, false},
       nullptr,
       ".12NN" + kFirstLines,
       kLastLines + "}"},
      {"Kova with a linked voucher and a second coupon",
       12,
       {Kova, true},
       [](PageFields& f) {
         // Kova sends S for each of the two choices, while Pirel reads neither.
         f.choose("Sim1_12");
         f.choose("Sim2_12");
       },
       ".12SS" + kFirstLines,
       kLastLines + "}"},
      {"Pirel ignores the linked-voucher choice",
       12,
       {Pirel, false},
       [](PageFields& f) { f.choose("Sim1_12"); },
       ".12N" + kFirstLines,
       kLastLines + "}"},
      {"QX with cut",
       12,
       {Pirel, true},
       [](PageFields& f) { f.choose("ESC12_GUILH2"); },
       ".12N" + kFirstLines,
       kLastLines + "|2|}"},
      {"QX with manual cut position",
       12,
       {Kova, true},
       [](PageFields& f) { f.choose("ESC12_GUILH0"); },
       ".12NN" + kFirstLines,
       kLastLines + "|0|}"},
      {"without QX the guillotine is not read",
       12,
       {Pirel, false},
       [](PageFields& f) { f.choose("ESC12_GUILH1"); },
       ".12N" + kFirstLines,
       kLastLines + "}"},
      {"no parameters: nothing else read",
       12,
       {Kova, true},
       [](PageFields& f) {
         // With CB_12 checked nothing else is read, not even the QX guillotine.
         f.checks["CB_12"] = true;
         f.choose("ESC12_GUILH2");
       },
       ".12}"},
      {"lines 6 to 8 in the tail, emptied attribute adds nothing",
       12,
       {Pirel, false},
       [](PageFields& f) {
         f.texts["EdAtr3"] = "";
         f.texts["Edatr6"] = "4";
         f.texts["EdMsg6"] = "SEIS";
         f.texts["EdAtr8"] = "";
         f.texts["EdMsg8"] = std::string(60, 'w');
       },
       ".12N" + Line("2", "VOLTE SEMPRE !") + Line("1", "Somos gratos pela preferencia !") +
           Sp(40) + Line(" ", "") + Line(" ", ""),
       Line("4", "SEIS") + Line(" ", "") + std::string(60, 'w') + "}"},
  };
  testing::RunComposerCases<PageFields>(cases);
}

// Page 17 pads the consumer id to 20. Page 19 sends the title, COO, modality, CGC and parcels.
TEST(CouponCommands, OpenCouponAndVoucher) {
  const Case cases[] = {
      {"17 empty: twenty spaces", 17, {Pirel, true}, nullptr, ".17" + Sp(20) + "}"},
      {"17 consumer",
       17,
       {Kova, false},
       [](PageFields& f) { f.texts["EdCGC17"] = "123.456.789-00"; },
       ".17123.456.789-00      }"},
      {"19 second copy reads no field",
       19,
       {Pirel, true},
       [](PageFields& f) {
         // With Via2 checked the text is ".1900", and EdTitulo is not read.
         f.checks["Via2"] = true;
         f.texts["EdTitulo"] = "01";
       },
       ".1900}"},
      {"19 after the exit rules",
       19,
       {Kova, false},
       [](PageFields& f) {
         // These texts are what the exit rules leave; when composing, only the CGC is padded, to
         // 20.
         f.texts["EdTitulo"] = "01";
         f.texts["EdCOO"] = "12  ";
         f.texts["EdMod19"] = "A ";
         f.texts["EdCGC19"] = "999";
         f.texts["Nparcelas"] = "3 ";
       },
       ".190112  A " + Fill("999", 20) + "3 }"},
      {"19 fields never left shift the pieces",
       19,
       {Pirel, true},
       [](PageFields& f) { f.texts["EdCOO"] = "7"; },
       ".197" + Sp(20) + "}"},
  };
  testing::RunComposerCases<PageFields>(cases);
}

}  // namespace
}  // namespace talpex
