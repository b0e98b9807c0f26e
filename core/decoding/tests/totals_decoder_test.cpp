/*
 * Tests DecodeTotals, which turns an ESC.27 reply into labelled lines whose layout is chosen by
 * the type character at position 7. Each reply is built as ".+0123", the type, then '0' filler up
 * to a length, with some 1-based positions overwritten, so a test places only the fields it
 * checks. The cases check the line count of each layout, the fallback to the type-1 layout, where
 * fields start and how long they are, and what refused, short or empty replies give.
 */
#include "decoding/totals_decoder.h"

#include <gtest/gtest.h>

#include <map>

namespace talpex {
namespace {

// A totals reply: ".+", printer "123", the type character, then filler up to
// length, with some positions overwritten.
std::string TotalsReply(char type, std::size_t length = 130,
                        const std::map<std::size_t, std::string>& at = {}) {
  // Positions 4 to 6 hold the 123 that the first line of each case shows after "No. do ECF:".
  std::string reply = ".+0123";
  reply += type;
  reply.resize(length, '0');
  // Positions are 1-based as in ReplyField, hence position - 1 for std::string::replace.
  for (const auto& [position, text] : at) reply.replace(position - 1, text.size(), text);
  return reply;
}

TEST(TotalsDecoder, RefusedReplyLeavesTheMemoAlone) {
  // A refused head gives no lines, even the bare two-character ".-".
  EXPECT_FALSE(DecodeTotals(".-0012}").has_value());
  EXPECT_FALSE(DecodeTotals(".-").has_value());
}

TEST(TotalsDecoder, TypeCharacterChoosesTheLayout) {
  struct Case {
    char type;
    std::size_t lines;
    const char* second;  // the label of the line after "No. do ECF:"
  };
  const Case cases[] = {
      {'1', 19, "Data Fiscal:"},
      {'2', 7, "Contador de itens cancelados ISS do dia:"},
      {'3', 8, "Marca:"},
      {'4', 15, "Identificador Tributário 2:"},
      {'5', 15, "Identificador Tributário 9:"},
      {'6', 15, "Contador Modalidade 1:"},
      {'7', 15, "Contador Modalidade 8:"},
      {'8', 15, "Contador Legenda Não Fiscal 3:"},
      {'9', 15, "Contador Legenda Não Fiscal 10:"},
      {'A', 15, "Contador Legenda Não Fiscal 17:"},
      {'B', 15, "Contador Legenda Não Fiscal 24:"},
      {'C', 15, "Contador Legenda Não Fiscal 31:"},
      {'D', 15, "Contador Legenda Não Fiscal 38:"},
      {'E', 13, "Contador Legenda Não Fiscal 45:"},
      {'F', 7, "Contador Acréscimo:"},
      {'G', 17, "COO Inicial:"},
      // No layout of their own: the type-1 layout.
      {'H', 19, "Data Fiscal:"},
      {'M', 19, "Data Fiscal:"},
      {'a', 19, "Data Fiscal:"},
      {'0', 19, "Data Fiscal:"},
  };
  // The first two lines are enough to tell the layouts apart; every other position is left as
  // filler.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const auto lines = DecodeTotals(TotalsReply(c.type));
    ASSERT_TRUE(lines.has_value());
    ASSERT_EQ(lines->size(), c.lines);
    EXPECT_EQ((*lines)[0], "No. do ECF:123");
    EXPECT_TRUE((*lines)[1].starts_with(c.second)) << (*lines)[1];
  }
}

TEST(TotalsDecoder, TypeOneReadsTheCancelledSalesTotalizerSixLong) {
  // The cancelled-sales totalizer spans positions 77 to 82, so the discount counter starts right
  // after it at 83. The model is one character at 119, which leaves the closing brace at 120 out
  // of it.
  const auto lines = DecodeTotals(TotalsReply(
      '1', 121,
      {{73, "0004"}, {77, "123456"}, {83, "0007"}, {87, "000000000999"}, {119, "K"}, {120, "}"}}));
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ((*lines)[11], "Contador de vendas cancelados do dia:0004");
  EXPECT_EQ((*lines)[12], "Totalizador de vendas cancelados do dia:123456");
  EXPECT_EQ((*lines)[13], "Contador de descontos do dia:0007");
  EXPECT_EQ((*lines)[14], "Totalizador de descontos do dia:000000000999");
  EXPECT_EQ((*lines)[18], "Modelo do ECF:K");
}

TEST(TotalsDecoder, ShortAndEmptyRepliesGiveShortOrEmptyValues) {
  // Twelve characters, with type 1 at position 7: Data Fiscal gets only the five that remain, and
  // every later field is empty.
  const auto shortLines = DecodeTotals(".+0123109030");
  ASSERT_TRUE(shortLines.has_value());
  ASSERT_EQ(shortLines->size(), 19u);
  EXPECT_EQ((*shortLines)[1], "Data Fiscal:09030");
  EXPECT_EQ((*shortLines)[2], "COO:");

  // An empty reply is not refused: with no type character it gets the type-1 layout, every value
  // empty.
  const auto empty = DecodeTotals("");
  ASSERT_TRUE(empty.has_value());
  ASSERT_EQ(empty->size(), 19u);
  EXPECT_EQ(empty->front(), "No. do ECF:");
  EXPECT_EQ(empty->back(), "Modelo do ECF:");
}

TEST(TotalsDecoder, TypeEEndsWithLegendFifty) {
  // The total of legend 50 is the twelve characters from 92, and it forms the last line of type E.
  const auto lines = DecodeTotals(TotalsReply('E', 110, {{92, "123456789012"}}));
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ(lines->back(), "Totalizador Legenda Não Fiscal 50:123456789012");
}

TEST(TotalsDecoder, TypeThreeSkipsPositions58To93) {
  std::string reply = TotalsReply('3', 110, {{8, "VELTO"}, {94, "T01"}, {97, "000000001800"}});
  // Filling 58 to 93 with X shows that no line reads them; the first identifier follows at 94 and
  // its total at 97.
  for (std::size_t p = 58; p <= 93; ++p) reply[p - 1] = 'X';
  const auto lines = DecodeTotals(reply);
  ASSERT_TRUE(lines.has_value());
  for (const std::string& line : *lines) EXPECT_EQ(line.find('X'), std::string::npos) << line;
  EXPECT_EQ((*lines)[1], "Marca:VELTO");
  EXPECT_EQ((*lines)[6], "Identificador Tributário 1:T01");
  EXPECT_EQ((*lines)[7], "Total da Tributação 1:000000001800");
}

TEST(TotalsDecoder, PairsFollowTheirStride) {
  // Type 4, pair 6 (rate 8): identifier at 98, total at 101.
  const auto rates = DecodeTotals(TotalsReply('4', 115, {{98, "T08"}, {101, "000000000808"}}));
  ASSERT_TRUE(rates.has_value());
  // Each pair gives two lines after the ECF line, and this layout's pairs start at rate 2, so rate
  // 8's lines are at indexes 13 and 14.
  EXPECT_EQ((*rates)[13], "Identificador Tributário 8:T08");
  EXPECT_EQ((*rates)[14], "Total da Tributação 8:000000000808");

  // Type 7: change cheque (no colon), vouchers, then legends 1 and 2.
  const auto seven =
      DecodeTotals(TotalsReply('7', 125, {{56, "0042"}, {88, "0001"}, {104, "0002"}}));
  ASSERT_TRUE(seven.has_value());
  EXPECT_EQ((*seven)[6], "Totalizador Modalidade 10:000000000000");
  EXPECT_EQ((*seven)[7], "Contador Troco-Cheque0042");
  EXPECT_EQ((*seven)[9], "Contador Contra-Vale:0000");
  EXPECT_EQ((*seven)[11], "Contador Legenda Não Fiscal 1:0001");
  EXPECT_EQ((*seven)[13], "Contador Legenda Não Fiscal 2:0002");
}

TEST(TotalsDecoder, TypeGShowsItsSixteenFields) {
  // The version is at 28, and the reprint counter on the last line is at 104.
  const auto lines = DecodeTotals(TotalsReply('G', 110, {{28, "V12"}, {104, "0033"}}));
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ((*lines)[6], "Versão:V12");
  EXPECT_EQ(lines->back(), "Contador Reimpressão Vinculados :0033");
}

TEST(TotalsDecoder, FieldsAreShownAsUtf8) {
  // The bytes at position 8 are Windows-1252; the line holds their UTF-8 form, and the trailing
  // space is kept.
  const auto lines = DecodeTotals(TotalsReply('3', 110, {{8, "M\xC7\xC3O "}}));
  ASSERT_TRUE(lines.has_value());
  EXPECT_EQ((*lines)[1], "Marca:MÇÃO ");
}

}  // namespace
}  // namespace talpex
