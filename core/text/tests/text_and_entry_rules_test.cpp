/*
 * Exercises the padding and stripping rules, ParseNumber paired with FormatNumber, the entry rules
 * that either rewrite a field or report and keep its text, and the date and time checks. The
 * entry-rule tests drive testing::MapFields: they set its texts and focused members before a call,
 * then read back texts, messages and focused. Each table row streams its input into the failure
 * output, so a failing row names itself.
 */
#include <gtest/gtest.h>

#include "page/tests/map_fields.h"
#include "text/entry_rules.h"
#include "text/number_format.h"
#include "text/text_rules.h"

namespace talpex {
namespace {

TEST(TextRules, PadAndStrip) {
  struct Case {
    std::string in;
    std::size_t width;
    std::string digits;
  } cases[] = {
      {"", 2, "00"},     {"1234567890123", 4, "1234567890123"},
      {"A1", 3, "0A1"},  {"1.234,56", 8, "00123456"},
      {"1 2", 3, "012"}, {"0.000.000.100,00", 12, "000000010000"},
  };
  // Taken together, these rows show that PadDigits drops ".", "," and spaces but keeps letters,
  // and never cuts a text that is already wider than width.
  for (const auto& c : cases) EXPECT_EQ(PadDigits(c.in, c.width), c.digits) << c.in;

  EXPECT_EQ(StripSpaces("a b "), "ab");
  EXPECT_EQ(StripSpaces(" "), "");
  // Only "." and "," are removed; the "/" stays.
  EXPECT_EQ(StripSeparators("1.2,3/4"), "123/4");
  EXPECT_EQ(PadText("ab", 4), "ab  ");
  EXPECT_EQ(PadText("abcdef", 4), "abcdef");
}

TEST(NumberFormat, LayoutsWithBrazilianMarks) {
  struct Case {
    std::string in;
    std::string layout;
    std::string out;
  } cases[] = {
      {"1,5", "0.000", "1,500"},
      {"2", "0.000", "2,000"},
      {"150", "0.00", "150,00"},
      {"5", "00.00", "05,00"},
      {"7,5", "00.00", "07,50"},
      {"12,5", "000,000,000.00", "000.000.012,50"},
      {"100", "0,000,000,000.00", "0.000.000.100,00"},
      {"7", "000", "007"},
      {"12,6", "000", "013"},
      {"7", "00", "07"},
      {"1234567", "00", "1234567"},  // integer digits are never cut
      {"0,005", "0.00", "0,01"},     // halves away from zero
      {"-0,005", "0.00", "-0,01"},
      {"-3,5", "0.00", "-3,50"},
      {"  42 ", "0.00", "42,00"},
      {"123456789012", "0,000,000,000.00", "123.456.789.012,00"},
      // Decimals far past any layout's are read, and neither overflow nor crash.
      {"0," + std::string(130, '0') + "1", "0.00", "0,00"},
      {"0,00" + std::string(60, '9'), "0.00", "0,01"},
      {"-0,005" + std::string(40, '0') + "1", "0.00", "-0,01"},
  };
  // Each row is parsed and then formatted. The ASSERT ends the whole test at the first row that
  // does not parse, before an empty optional is dereferenced.
  for (const auto& c : cases) {
    const auto v = ParseNumber(c.in);
    ASSERT_TRUE(v.has_value()) << c.in;
    EXPECT_EQ(FormatNumber(*v, c.layout), c.out) << c.in << " in " << c.layout;
  }
  // A ".", a second comma, letters, or the lack of any digit must each make the text not a number.
  for (const char* bad : {"", "   ", "1.5", "1.000,00", "1,2,3", "abc", "1a", "-", ",", "__/__"})
    EXPECT_FALSE(ParseNumber(bad).has_value()) << bad;
  // A comma with no decimals after it still reads as a number.
  EXPECT_TRUE(ParseNumber("5,").has_value());
}

TEST(EntryRules, RewriteOrReportAndKeepTheText) {
  testing::MapFields f;
  f.texts["q"] = "1.5";
  // The "." becomes a comma before parsing, so "1.5" is read as 1,5 and written with three
  // decimals.
  EXPECT_TRUE(NormalizeDecimal(f, "q", "0.000"));
  EXPECT_EQ(f.texts["q"], "1,500");

  f.texts["p"] = "1.2.3";
  // The second point still fails parsing, and the message quotes the text as it stood after the
  // first point was swapped.
  EXPECT_FALSE(NormalizeDecimal(f, "p", "0.00"));
  EXPECT_EQ(f.texts["p"], "1,2.3");  // the first point already turned into a comma
  ASSERT_EQ(f.messages.size(), 1u);
  EXPECT_EQ(f.messages[0], "'1,2.3' is not a valid floating point value");

  f.texts["t"] = "150.45";
  // FormatDecimal refuses a ".", so the field keeps "150.45", and PadDigits can still extract its
  // digits from it.
  EXPECT_FALSE(FormatDecimal(f, "t", "0.00"));
  EXPECT_EQ(f.texts["t"], "150.45");
  EXPECT_EQ(PadDigits(f.texts["t"], 12), "000000015045");

  f.texts["i"] = "   ";
  // A blank field fails like any other non-number, and the message quotes it exactly as typed.
  EXPECT_FALSE(FormatWholeNumber(f, "i", "000"));
  EXPECT_EQ(f.messages.back(), "'   ' is not a valid floating point value");

  f.texts["c"] = "7";
  WriteBackPadDigits(f, "c", 2);
  EXPECT_EQ(f.texts["c"], "07");
  WriteBackPadText(f, "c", 4);
  EXPECT_EQ(f.texts["c"], "07  ");
}

TEST(EntryRules, DatesAndTimes) {
  for (const char* ok : {"29/02/24", "31/12/2026", "01/01/00", "28/02/1900", "29/02/2000"})
    EXPECT_TRUE(IsValidDate(ok)) << ok;
  // The bad dates include a 29 February outside a leap year, a 31st in a 30-day month, day zero,
  // month 13, the unfilled mask, a missing year, wrong separators, and a century year that is not
  // a leap year.
  for (const char* bad : {"29/02/23", "31/04/26", "00/01/26", "1/13/26", "__/__/__", "", "12/12",
                          "12-12-26", "29/02/1900"})
    EXPECT_FALSE(IsValidDate(bad)) << bad;
  // "9:5:1" passes, so the parts of a time need not be two digits each.
  for (const char* ok : {"00:00:00", "23:59:59", "9:5:1"}) EXPECT_TRUE(IsValidTime(ok)) << ok;
  for (const char* bad : {"24:00:00", "12:60:00", "12:00", "__:__:__", "ab:cd:ef"})
    EXPECT_FALSE(IsValidTime(bad)) << bad;

  testing::MapFields f;
  f.texts["d"] = "31/02/26";
  f.focused = "other";
  // An impossible day is reported and the focus is pulled back from "other" to the field, while
  // its text stays unchanged.
  EXPECT_FALSE(CheckDate(f, "d"));
  EXPECT_EQ(f.messages.back(), "Data Inválida !");
  EXPECT_EQ(f.focused, "d");
  EXPECT_EQ(f.texts["d"], "31/02/26");
  f.texts["h"] = "25:00:00";
  EXPECT_FALSE(CheckTime(f, "h"));
  EXPECT_EQ(f.messages.back(), "Horário Inválido !");
}

}  // namespace
}  // namespace talpex
