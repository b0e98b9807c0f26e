/*
 * Checks the ESC.28 decoder on replies built by StatusReply: head ".+", the layout letter at
 * position 3, filler, and fields overwritten at 1-based positions. The tests cover layout choice,
 * the numbering of payment groups, money formatting with either set of marks, and the raw fallback
 * of a money pair that fails. They also cover field amounts, short replies and the blank lines
 * between document groups.
 */
#include "decoding/transaction_status_decoder.h"

#include <gtest/gtest.h>

#include <map>

namespace talpex {
namespace {

// Point before the cents and commas between thousands, so 123.45 shows as 0,000,000,123.45; the
// decoder's default marks swap the two.
constexpr NumberMarks kEnglishMarks{'.', ','};

// A status reply: ".+", the letter (or whatever stands at position 3), then
// filler up to length, with some positions overwritten.
std::string StatusReply(char letter, std::size_t length,
                        const std::map<std::size_t, std::string>& at = {}, char filler = '0') {
  std::string reply = ".+";
  reply += letter;
  reply.resize(length, filler);
  // Position is 1-based like the decoder's tables, so {22, "000000150000"} fills positions 22 to
  // 33.
  for (const auto& [position, text] : at) reply.replace(position - 1, text.size(), text);
  return reply;
}

TEST(TransactionStatusDecoder, RefusedReplyLeavesTheMemoAlone) {
  EXPECT_FALSE(DecodeTransactionStatus(".-0004}").has_value());
}

TEST(TransactionStatusDecoder, LetterAtPositionThreeChoosesTheLayout) {
  struct Case {
    char letter;
    std::size_t lines;
    const char* first;
  };
  // Replies of zeros convert every money field, so each count is the layout's rows: three groups
  // of five for D to F, plus two blank lines for W to Z.
  const Case cases[] = {
      {'B', 8, "Limite de linhas para LTX:"},
      {'C', 18, "Número de Compraovante não vinculado aberto:"},
      {'D', 15, "COO (4):"},
      {'E', 15, "COO (7):"},
      {'F', 15, "COO (10):"},
      {'W', 17, "COO:"},
      {'X', 17, "COO:"},
      {'Y', 17, "COO:"},
      {'Z', 17, "COO:"},
      // A lower-case letter, or any other character: the general layout.
      {'b', 20, "Sequencial de Sincronização:"},
      {'G', 20, "Sequencial de Sincronização:"},
      {'1', 20, "Sequencial de Sincronização:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letter);
    const auto lines = DecodeTransactionStatus(StatusReply(c.letter, 130));
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(lines->size(), c.lines);
    EXPECT_TRUE(lines->front().starts_with(c.first)) << lines->front();
  }
}

TEST(TransactionStatusDecoder, PaymentLayoutsNumberTheirThreePaymentsInOrder) {
  std::vector<std::string> expected;
  for (int n = 4; n <= 6; ++n) {
    const std::string k = "(" + std::to_string(n) + "):";
    expected.insert(expected.end(),
                    {"COO " + k, (n == 4 ? "Forma de Pagamento " : "Forma do Cupom ") + k,
                     "Valor do Cupom:", "Valor do Pagamento " + k, "Indicador do documento " + k});
  }
  // Each payment's fields from 4, 35 and 66 on, with no line between them.
  const auto fields = DecodeTransactionStatusFields(
      StatusReply('D', 97, {{4, "0401"}, {39, "52"}, {66, "0601"}, {96, "X"}}), kEnglishMarks);
  ASSERT_TRUE(fields.has_value());
  std::vector<std::string> labels;
  for (const DecodedField& f : *fields) labels.push_back(f.label);
  EXPECT_EQ(labels, expected);
  // Groups start at 4, 35 and 66: "52" at 39 = 35 + 4 is payment 5's second field, and "X" at 96 =
  // 66 + 30 is payment 6's indicator.
  EXPECT_EQ((*fields)[0].value, "0401");
  EXPECT_EQ((*fields)[6].value, "52");
  EXPECT_EQ((*fields)[10].value, "0601");
  EXPECT_EQ((*fields)[14].value, "X");

  // A pair that fails falls back to labels that carry the payment's number.
  const auto f = DecodeTransactionStatus(StatusReply('F', 97, {{84, std::string(12, ' ')}}));
  ASSERT_TRUE(f.has_value());
  EXPECT_EQ((*f)[10], "COO (12):0000");
  EXPECT_EQ((*f)[11], "Forma de Pagamento (12):00");
  EXPECT_EQ((*f)[13], "Valor do Cupom :000000000000");
  EXPECT_EQ((*f)[14], "Valor do Pagamento (12):" + std::string(12, ' '));
}

TEST(TransactionStatusDecoder, MoneyIsFormattedWithTheGivenMarks) {
  // The last two of the twelve digits are cents, so 000000012345 shows as 123.45 with its leading
  // zeros grouped.
  const std::string reply = StatusReply('C', 110, {{22, "000000012345"}, {34, "000012345678"}});
  const auto english = DecodeTransactionStatus(reply, kEnglishMarks);
  ASSERT_TRUE(english.has_value());
  EXPECT_EQ((*english)[5], "Valor do Cupom :0,000,000,123.45");
  EXPECT_EQ((*english)[6], "Valor do Pagamento:0,000,123,456.78");

  const auto brazilian = DecodeTransactionStatus(reply);
  ASSERT_TRUE(brazilian.has_value());
  EXPECT_EQ((*brazilian)[5], "Valor do Cupom :0.000.000.123,45");
}

TEST(TransactionStatusDecoder, FailedSecondValueShowsThePairRawAfterTheFirst) {
  const std::string blank(12, ' ');
  // Blanks at 34 fail the second value after the first converted. The formatted Total Líquido
  // stays and both fields follow raw, giving 21 lines instead of 20.
  const auto lines = DecodeTransactionStatus(
      StatusReply('0', 130, {{22, "000000150000"}, {34, blank}, {47, "010306"}}));
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(lines->size(), 21u);
  EXPECT_EQ((*lines)[6], "Total Líquido:0.000.001.500,00");
  EXPECT_EQ((*lines)[7], "Valor do Cupom :000000150000");
  EXPECT_EQ((*lines)[8], "Valor do Pagamento:" + blank);
  EXPECT_EQ((*lines)[9], "Data:010306");
}

TEST(TransactionStatusDecoder, FieldsKeepTheCharactersSentBesideTheAmountShown) {
  const std::string reply =
      StatusReply('0', 130, {{22, "000000150000"}, {34, std::string(12, ' ')}});
  const auto fields = DecodeTransactionStatusFields(reply);
  ASSERT_TRUE(fields.has_value());
  EXPECT_EQ(LinesOf(*fields), *DecodeTransactionStatus(reply));
  const DecodedField& total = (*fields)[6];
  EXPECT_EQ(total.value, "0.000.001.500,00");
  // sent keeps the digits as received; amount counts the last two as cents, so 150000 is 1500.0.
  EXPECT_EQ(total.sent, "000000150000");
  EXPECT_EQ(total.amount, 1500.0);
  const DecodedField& raw = (*fields)[7];  // the pair shown raw: no amount
  EXPECT_EQ(raw.label, "Valor do Cupom :");
  EXPECT_EQ(raw.sent, raw.value);
  EXPECT_FALSE(raw.amount.has_value());
}

TEST(TransactionStatusDecoder, FailedFirstValueShowsOnlyTheRawPair) {
  // A failed first value adds nothing formatted: both fields go raw under their fallback labels,
  // so the count stays at C's 18 rows.
  const auto lines = DecodeTransactionStatus(StatusReply('C', 110, {{53, "ABCDEFGHIJKL"}}));
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(lines->size(), 18u);
  EXPECT_EQ((*lines)[10], "Valor do Cupom :ABCDEFGHIJKL");
  EXPECT_EQ((*lines)[11], "Valor do Pagamento(2):000000000000");
  EXPECT_EQ((*lines)[12], "Indicador do documento (2):0");
}

TEST(TransactionStatusDecoder, ShortReplyGivesEmptyFieldsAndRawPairs) {
  // '}' is no layout letter, so the general layout applies. The first field takes the one
  // character there, later fields are empty, and each empty money pair fails on its first value.
  const auto lines = DecodeTransactionStatus(".+}");
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(lines->size(), 20u);
  EXPECT_EQ((*lines)[0], "Sequencial de Sincronização:}");
  EXPECT_EQ((*lines)[6], "Valor do Cupom :");
  EXPECT_EQ((*lines)[7], "Valor do Pagamento:");
  EXPECT_EQ((*lines)[19], "Vinculado aberto :");

  ASSERT_TRUE(DecodeTransactionStatus("").has_value());
}

TEST(TransactionStatusDecoder, DocumentLayoutsShowThreeGroupsWithBlankLinesBetween) {
  const auto lines = DecodeTransactionStatus(StatusReply(
      'W', 99, {{4, "0011"}, {35, "#"}, {36, "0022"}, {67, "#"}, {68, "0033"}, {98, "V"}}));
  // Each '#' sits just before a group start (36, 68), where no field reads; the last loop checks
  // that none is shown. 98 = 68 + 30 is group 3's indicator.
  ASSERT_TRUE(lines.has_value());
  ASSERT_EQ(lines->size(), 17u);
  EXPECT_EQ((*lines)[0], "COO:0011");
  EXPECT_EQ((*lines)[5], " ");
  EXPECT_EQ((*lines)[6], "COO:0022");
  EXPECT_EQ((*lines)[11], " ");
  EXPECT_EQ((*lines)[12], "COO:0033");
  EXPECT_EQ((*lines)[14], "Total do Cupom:0.000.000.000,00");
  EXPECT_EQ((*lines)[16], "Fonte do vinculado:V");
  for (const std::string& line : *lines) EXPECT_EQ(line.find('#'), std::string::npos) << line;
}

}  // namespace
}  // namespace talpex
