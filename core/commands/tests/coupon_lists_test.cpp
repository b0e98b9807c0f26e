// "Aplicar" and "Limpar" of pages ESC.09 (indicators) and ESC.10 (payments).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "coupon_page_fields.h"

namespace talpex {
namespace {

using testing::PageFields;

// Fills the indicator combo and description, then clicks apply, which appends to EdIndicador09.
void Apply09(PageFields& f, ConsoleState& state, std::string indicator, std::string description) {
  f.texts["CBIndic09"] = std::move(indicator);
  f.texts["EdDescricao09"] = std::move(description);
  f.fire(9, "BtAplicar09", Event::Click, state);
}

// The first apply opens the list with the attribute between bars, "|0|". Each entry is then the
// combo's two-digit number, the description and "| ".
TEST(CouponLists, IndicatorsAccumulateAfterOneAttribute) {
  PageFields f;
  ConsoleState state;
  Apply09(f, state, "(02) SECAO:", "A");
  EXPECT_EQ(f.texts["EdIndicador09"], "|0|02A| ");
  f.choose("AT9_02");  // the attribute is only read for the first entry
  Apply09(f, state, "(04) LOJA:", "B");
  EXPECT_EQ(f.texts["EdIndicador09"], "|0|02A| 04 B| ");

  const Composition out = f.compose(9, state);
  EXPECT_EQ(out.text, "\x1b.09|0|02A| 04 B| }");
}

TEST(CouponLists, IndicatorEdgeItemsAndFreeText) {
  PageFields f;
  ConsoleState state;
  f.choose("AT9_01");
  Apply09(f, state, "(00) Sem Mensagem ", "");  // the trailing space is part of the item
  EXPECT_EQ(f.texts["EdIndicador09"], "|1|00| ");
  Apply09(f, state, "(36) N.CHEQUE:", "123");
  EXPECT_EQ(f.texts["EdIndicador09"], "|1|00| 36 123| ");
  Apply09(f, state, "(00) Sem Mensagem", "X");  // not an item: no number
  // An empty combo adds only the description.
  Apply09(f, state, "", "Y");
  EXPECT_EQ(f.texts["EdIndicador09"], "|1|00| 36 123| X| Y| ");
}

TEST(CouponLists, ClearingStartsANewIndicatorList) {
  PageFields f;
  ConsoleState state;
  Apply09(f, state, "(01) OPERADOR:", "ANA");
  // Clearing empties the list and focuses the combo, so the next apply writes a new header with
  // the attribute chosen at that time.
  f.fire(9, "BtLimpar09", Event::Click, state);
  EXPECT_EQ(f.texts["EdIndicador09"], "");
  EXPECT_EQ(f.focused, "CBIndic09");
  f.choose("AT9_02");
  Apply09(f, state, "(05) VENDEDOR:", "JO");
  EXPECT_EQ(f.texts["EdIndicador09"], "|2|05JO| ");
}

TEST(CouponLists, IndicatorComboListsEveryItem) {
  const CommandPage* page = testing::OwnPage(9);
  ASSERT_NE(page, nullptr);
  std::string items;
  for (const FieldSpec& spec : page->fields)
    if (spec.name == std::string_view("CBIndic09")) items = spec.initial;
  std::vector<std::string> lines;
  // Splits on newlines; the last find gives npos, so substr takes the rest and the loop stops.
  for (std::size_t from = 0;;) {
    const std::size_t end = items.find('\n', from);
    lines.push_back(items.substr(from, end - from));
    if (end == std::string::npos) break;
    from = end + 1;
  }
  // An empty line shown at start, indicators 00 to 36, five empty lines.
  ASSERT_EQ(lines.size(), 1u + 37u + 5u);
  EXPECT_EQ(lines[0], "");
  for (int n = 0; n <= 36; ++n) {
    char head[8];
    std::snprintf(head, sizeof head, "(%02d) ", n);
    // rfind at position 0 returns 0 only when the line starts with head, such as "(07) ".
    EXPECT_EQ(lines[static_cast<std::size_t>(n) + 1].rfind(head, 0), 0u) << head;
  }
  EXPECT_EQ(lines[1], "(00) Sem Mensagem ");
  for (std::size_t i = 38; i < lines.size(); ++i) EXPECT_EQ(lines[i], "");
}

void Apply10(PageFields& f, ConsoleState& state, std::string code, std::string value,
             std::string text = "", std::string text2 = "") {
  f.texts["EdCodigo10"] = std::move(code);
  f.texts["EdValor10"] = std::move(value);
  f.texts["EdTexto10"] = std::move(text);
  f.texts["EdTexto10_1"] = std::move(text2);
  f.fire(10, "BtAplica10", Event::Click, state);
}

// The default payment stays first. Each apply adds the code and the value as 12 digits, and a
// blank first text sends neither text.
TEST(CouponLists, PaymentsAppendToTheDefault) {
  PageFields f;
  ConsoleState state;
  Apply10(f, state, "02", "0.000.000.050,00", "  ", "IGNORADO");
  EXPECT_EQ(f.texts["EdFinaliza10"],
            "01000000010000"
            "02000000005000");

  Apply10(f, state, "03", "7", "PARCELA 1", "DE 2");
  // A non-blank text adds "{" and both texts, each padded to 40.
  const std::string withText = std::string("03000000000007") + "{" + "PARCELA 1" +
                               std::string(31, ' ') + "DE 2" + std::string(36, ' ');
  EXPECT_EQ(f.texts["EdFinaliza10"],
            "01000000010000"
            "02000000005000" +
                withText);

  EXPECT_EQ(f.compose(10, state).text,
            "\x1b.10"
            "01000000010000"
            "02000000005000" +
                withText + "}");
}

TEST(CouponLists, ClearingPayments) {
  PageFields f;
  ConsoleState state;
  f.fire(10, "BtLimpar10", Event::Click, state);
  EXPECT_EQ(f.texts["EdFinaliza10"], "");
  EXPECT_EQ(f.focused, "EdCodigo10");
  Apply10(f, state, "04", "1,00", "X");
  // Without the value's exit rule, "1,00" still gives its digits 100 zero-filled to 12, and "X"
  // with the empty second text fills 80 places.
  EXPECT_EQ(f.texts["EdFinaliza10"], "04000000000100{" + std::string("X") + std::string(79, ' '));
  // The size is 4 for ESC and ".10", 14 for the code and value, 1 for "{", 80 for the texts and 1
  // for the brace.
  EXPECT_EQ(f.compose(10, state).text.size(), 4 + 14 + 1 + 80 + 1);
}

}  // namespace
}  // namespace talpex
