// The exit rules of the coupon, voucher and cheque pages, run through the
// pages' own handler tables.
#include <gtest/gtest.h>

#include <string>

#include "coupon_page_fields.h"

namespace talpex {
namespace {

using testing::PageFields;

// Leaving a control rewrites a field (often itself).
TEST(CouponRules, ExitRulesRewriteTheirField) {
  // Typed points become the decimal comma, and values are rounded to the field's decimals
  // ("12.345" to "12,35", "12,6" to item "013"). Page 19 fields pad on the right with spaces.
  // target differs from left when leaving one control rewrites another field.
  struct Case {
    int page;
    const char* left;    // the control the operator leaves
    const char* target;  // the field the rule rewrites
    std::string typed;
    std::string shown;
  } cases[] = {
      {1, "EdQtde", "EdQtde", "1.5", "1,500"},
      {1, "EdQtde", "EdQtde", "2", "2,000"},
      {1, "EdTotal", "EdTotal", "150", "150,00"},
      {1, "EdTamcod", "EdTamcod", "5", "05"},
      {1, "EdTamcod", "EdTamcod", "", "00"},
      {2, "Valor02", "Valor02", "1.25", "1,25"},
      {2, "Taxa02", "Taxa02", "7,5", "07,50"},
      {2, "Item02", "EdItem", "7", "007"},  // ESC.04's field, not Item02
      {3, "Valor03", "Valor03", "3", "3,00"},
      {3, "Taxa03", "Taxa03", "12.345", "12,35"},
      {4, "EdItem", "EdItem", "12,6", "013"},
      {4, "EdItem", "EdItem", "5  ", "005"},
      {6, "EdValorD", "EdValorD", "100", "0.000.000.100,00"},
      {6, "EdValorC", "EdValorC", "0.1", "0.000.000.000,10"},
      {7, "EdCodigo07", "EdCodigo07", "3", "03"},
      {7, "EdValor07", "EdValor07", "12,5", "12,50"},
      {10, "EdCodigo10", "EdCodigo10", "2", "02"},
      {10, "EdValor10", "EdValor10", "50", "0.000.000.050,00"},
      {11, "EdCodigo11", "EdCodigo11", "1", "01"},
      {11, "EdPerc11", "EdPerc11", "5", "05,00"},
      {11, "EdValor11", "EdValor11", "12,5", "000.000.012,50"},
      {19, "EdTitulo", "EdTitulo", "1", "1 "},
      {19, "EdCOO", "EdCOO", "12", "12  "},
      {19, "EdMod19", "EdMod19", "", "  "},
      {19, "EdCGC19", "EdMod19", "A", "A "},  // leaving the CPF fills the modality
      {19, "Nparcelas", "Nparcelas", "3", "3 "},
      {24, "EdBanco", "EdBanco", "1", "001"},
      {24, "EdBanco", "EdBanco", "1.2", "012"},
      {24, "EdValor24", "EdValor24", "150", "150,00"},
  };
  // Each case gets a fresh page and state, so no rule sees another case's text.
  for (const auto& c : cases) {
    PageFields f;
    ConsoleState state;
    f.texts[c.target] = c.typed;
    const bool elsewhere = std::string_view(c.left) != c.target;
    // The left control gets "9" so that any rewrite of it would show.
    if (elsewhere) f.texts[c.left] = "9";
    f.fire(c.page, c.left, Event::Exit, state);
    EXPECT_EQ(f.texts[c.target], c.shown) << c.left << " with " << c.typed;
    if (elsewhere) {
      EXPECT_EQ(f.texts[c.left], "9") << c.left << " itself is never rewritten";
    }
    EXPECT_TRUE(f.messages.empty()) << c.left;
  }
}

// When the text does not parse, the field keeps what the rule made of it and one message quotes
// that text. Valor02 has already turned its first point into a comma.
TEST(CouponRules, NotANumberIsReportedAndKept) {
  struct Case {
    int page;
    const char* field;
    std::string typed;
    std::string kept;
  } cases[] = {
      {1, "EdTotal", "150.45", "150.45"},  // a point is not a decimal mark here
      {2, "Valor02", "1.2.3", "1,2.3"},    // only the first point became a comma
      {4, "EdItem", "   ", "   "},        {7, "EdCodigo07", "A", "A"},
      {24, "EdValor24", "1,5x", "1,5x"},
  };
  for (const auto& c : cases) {
    PageFields f;
    ConsoleState state;
    f.texts[c.field] = c.typed;
    f.fire(c.page, c.field, Event::Exit, state);
    EXPECT_EQ(f.texts[c.field], c.kept) << c.field;
    ASSERT_EQ(f.messages.size(), 1u) << c.field;
    EXPECT_EQ(f.messages[0], "'" + c.kept + "' is not a valid floating point value");
  }
}

// 31/02/2024 gives one message, puts focus back on the field and keeps the text; 29/02/2024 is a
// leap day and passes silently.
TEST(CouponRules, ChequeDateIsChecked) {
  PageFields f;
  ConsoleState state;
  f.texts["EdData24"] = "31/02/2024";
  f.fire(24, "EdData24", Event::Exit, state);
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0], "Data Inválida !");
  EXPECT_EQ(f.focused, "EdData24");
  EXPECT_EQ(f.texts["EdData24"], "31/02/2024");

  f.messages.clear();
  f.focused.clear();
  f.texts["EdData24"] = "29/02/2024";
  f.fire(24, "EdData24", Event::Exit, state);
  EXPECT_TRUE(f.messages.empty());
  EXPECT_EQ(f.focused, "");
}

// Each case holds the unit-price decimals, the quantity, the price typed, and the price and total
// expected after leaving the price.
struct UnitPrice {
  int decimals;
  std::string quantity, typed, price, total;
};

// Leaving the price formats it to the chosen decimals and sets the total to quantity times price,
// rounded to cents. For example, 0,333 x 1,00 gives 0,33, and with three decimals 0,0015 becomes
// 0,002, so 3 x 0,002 = 0,006 gives 0,01.
TEST(CouponRules, UnitPriceRecomputesTheTotal) {
  const UnitPrice cases[] = {
      {2, "2,500", "3", "3,00", "7,50"},
      {2, "1,000", "1.5", "1,50", "1,50"},
      {2, "0,333", "1", "1,00", "0,33"},
      {2, "1,005", "1", "1,00", "1,01"},  // halves away from zero
      {2, "1000,000", "9999999", "9999999,00", "9999999000,00"},
      {3, "2,500", "1,2", "1,200", "3,00"},
      {3, "1,000", "0,999", "0,999", "1,00"},
      {3, "3,000", "0,0015", "0,002", "0,01"},
      {2, "abc", "2", "2,00", "0,00"},  // the total falls back silently
      {2, "", "2", "2,00", "0,00"},
  };
  for (const UnitPrice& c : cases) {
    PageFields f;
    ConsoleState state;
    state.unitPriceDecimals = c.decimals;
    f.texts["EdQtde"] = c.quantity;
    f.texts["EdUnitario"] = c.typed;
    f.fire(1, "EdUnitario", Event::Exit, state);
    EXPECT_EQ(f.texts["EdUnitario"], c.price) << c.quantity << " x " << c.typed;
    EXPECT_EQ(f.texts["EdTotal"], c.total) << c.quantity << " x " << c.typed;
    EXPECT_EQ(f.texts["EdQtde"], c.quantity);  // the quantity is not rewritten
    EXPECT_TRUE(f.messages.empty());
  }
}

// A price that fails to parse is reported, and EdTotal is left as it was.
TEST(CouponRules, UnitPriceThatIsNotANumberLeavesTheTotal) {
  PageFields f;
  ConsoleState state;
  f.texts["EdUnitario"] = "1.x";
  f.texts["EdTotal"] = "9,99";
  f.fire(1, "EdUnitario", Event::Exit, state);
  EXPECT_EQ(f.texts["EdUnitario"], "1,x");
  EXPECT_EQ(f.texts["EdTotal"], "9,99");
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0], "'1,x' is not a valid floating point value");
}

TEST(CouponRules, LeavingTheQuantityDoesNotRecomputeTheTotal) {
  PageFields f;
  ConsoleState state;
  f.texts["EdQtde"] = "5";
  f.fire(1, "EdQtde", Event::Exit, state);
  EXPECT_EQ(f.texts["EdQtde"], "5,000");
  // EdTotal keeps the page default 1,00 rather than 5 times the price.
  EXPECT_EQ(f.texts["EdTotal"], "1,00");
}

TEST(CouponRules, DecimalsToggleTwice) {
  PageFields f;
  ConsoleState state;
  f.texts["EdQtde"] = "2,000";
  f.texts["EdUnitario"] = "1,25";

  // Each click swaps the decimals between 2 and 3, recolours the caption, adds a leading "~" to
  // the description or removes its first one, and reruns the unit-price rule, so 2 x 1,25 gives
  // 2,50.
  f.fire(1, "sbDecimais", Event::Click, state);
  EXPECT_EQ(state.unitPriceDecimals, 3);
  EXPECT_EQ(f.captions["sbDecimais"], std::make_pair(std::string("3"), std::string("red")));
  EXPECT_EQ(f.texts["EdDescricao"], "~PRODUTO NOVO");
  EXPECT_EQ(f.texts["EdUnitario"], "1,250");  // the unit-price rule ran
  EXPECT_EQ(f.texts["EdTotal"], "2,50");

  f.texts["EdUnitario"] = "1,255";
  f.fire(1, "sbDecimais", Event::Click, state);
  EXPECT_EQ(state.unitPriceDecimals, 2);
  EXPECT_EQ(f.captions["sbDecimais"], std::make_pair(std::string("2"), std::string("blue")));
  EXPECT_EQ(f.texts["EdDescricao"], "PRODUTO NOVO");
  // Back at two decimals, 1,255 rounds to 1,26 and the total becomes 2 x 1,26 = 2,52.
  EXPECT_EQ(f.texts["EdUnitario"], "1,26");
  EXPECT_EQ(f.texts["EdTotal"], "2,52");
  EXPECT_TRUE(f.messages.empty());
}

TEST(CouponRules, DecimalsToggleKeepsTheDescriptionWithin24) {
  PageFields f;
  ConsoleState state;
  const std::string full = "ABCDEFGHIJKLMNOPQRSTUVWX";  // 24 characters
  f.texts["EdDescricao"] = full;
  f.fire(1, "sbDecimais", Event::Click, state);
  // Adding "~" to 24 characters drops the last one so the description stays within 24.
  EXPECT_EQ(f.texts["EdDescricao"], "~" + full.substr(0, 23));
  f.fire(1, "sbDecimais", Event::Click, state);
  EXPECT_EQ(f.texts["EdDescricao"], full.substr(0, 23));  // the last character is lost

  // Back to two decimals removes the first "~", wherever the operator moved it.
  f.texts["EdDescricao"] = "A~B~C";
  // Setting the state to 3 makes the next click go back to two decimals.
  state.unitPriceDecimals = 3;
  f.fire(1, "sbDecimais", Event::Click, state);
  EXPECT_EQ(f.texts["EdDescricao"], "AB~C");
  state.unitPriceDecimals = 3;
  f.texts["EdDescricao"] = "SEM";
  // With no "~" to remove, the text is unchanged.
  f.fire(1, "sbDecimais", Event::Click, state);
  EXPECT_EQ(f.texts["EdDescricao"], "SEM");
}

}  // namespace
}  // namespace talpex
