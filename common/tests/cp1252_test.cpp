#include "velto/cp1252.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1252, PortugueseTextsRoundTrip) {
  const std::string utf8 = "Operação Cancelada – Data Inválida ! Ç€";
  const auto bytes = velto::Utf8ToCp1252(utf8);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->size(), 39u);
  EXPECT_EQ(static_cast<unsigned char>((*bytes)[5]), 0xE7);    // ç
  EXPECT_EQ(static_cast<unsigned char>(bytes->back()), 0x80);  // €
  EXPECT_EQ(velto::Cp1252ToUtf8(*bytes), utf8);
}

TEST(Cp1252, CharactersWithoutAByteAreRefusedAndNamed) {
  std::string bad;
  EXPECT_FALSE(velto::Utf8ToCp1252("preço 5 ₽", &bad).has_value());
  EXPECT_EQ(bad, "₽");
  EXPECT_FALSE(velto::Utf8ToCp1252("\xC3", &bad).has_value());  // cut sequence
}

TEST(Cp1252, EveryByteDecodes) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  const std::string utf8 = velto::Cp1252ToUtf8(all);
  EXPECT_GT(utf8.size(), all.size());
  EXPECT_EQ(velto::Cp1252ToUtf8("\x81\xC7"), "\xC2\x81\xC3\x87");  // undefined byte kept as C1
  EXPECT_EQ(velto::Cp1252ToUtf8("\x80"), "€");
}

}  // namespace
