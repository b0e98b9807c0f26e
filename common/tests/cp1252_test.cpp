#include "velto/cp1252.h"

#include <gtest/gtest.h>

#include "cp1252_table.h"

namespace {

using velto::testing::Cp1252Character;
using velto::testing::Utf8Of;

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
  // U+0080 and U+0099 are C1 controls whose numbers are defined bytes.
  EXPECT_FALSE(velto::Utf8ToCp1252("\xC2\x81\xC2\x80", &bad).has_value());
  EXPECT_EQ(bad, "\xC2\x80");
  EXPECT_FALSE(velto::Utf8ToCp1252("ok \xC2\x99", &bad).has_value());
  EXPECT_EQ(bad, "\xC2\x99");
}

// Every byte, one at a time, to its character and back.
TEST(Cp1252, EveryByteHasItsCharacterBothWays) {
  for (unsigned b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = Utf8Of(Cp1252Character(b));
    EXPECT_EQ(velto::Cp1252ToUtf8(byte), utf8);
    EXPECT_EQ(velto::Utf8ToCp1252(utf8), byte);
  }
}

// The undefined bytes amid a text leave the rest of it as it was.
TEST(Cp1252, UndefinedBytesRoundTripAmidText) {
  std::string all;
  for (unsigned b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(velto::Utf8ToCp1252(velto::Cp1252ToUtf8(all)), all);

  const std::string reply = "Marca:VEL\x81O N\xFAmero de s\xE9rie \x8D\x8F\x90\x9D fim";
  const std::string shown = velto::Cp1252ToUtf8(reply);
  EXPECT_EQ(shown, "Marca:VEL\xC2\x81O Número de série \xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D fim");
  EXPECT_EQ(velto::Utf8ToCp1252(shown), reply);
}

}  // namespace
