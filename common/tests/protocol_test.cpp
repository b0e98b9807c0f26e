// The head of the printer's replies, as every part of the toolkit reads it.
#include <gtest/gtest.h>

#include "velto/protocol.h"

namespace velto {
namespace {

// Only a "." followed by "+", "-" or "]" names a reply. A missing first dot, a reply too short for
// a second character, or an unknown second character all give kNone.
TEST(ReplyHeadTest, TheCharacterAfterTheDotSaysWhatTheReplyIs) {
  const struct {
    std::string_view reply;
    ReplyHead head;
  } cases[] = {
      {".+0001ABC}", ReplyHead::kAccepted},
      {".-0010 Comando inválido}", ReplyHead::kRefused},
      {".]}", ReplyHead::kEndOfData},
      {".", ReplyHead::kNone},
      {"", ReplyHead::kNone},
      {"+0001}", ReplyHead::kNone},
      {"x+0001}", ReplyHead::kNone},
      {".?}", ReplyHead::kNone},
  };
  for (const auto& c : cases) {
    // The loop shares one expectation, so each failure is labelled with the reply that caused it.
    SCOPED_TRACE(std::string(c.reply));
    EXPECT_EQ(HeadOf(c.reply), c.head);
  }
}

// The code is the text after "-" up to the first space, and the text runs to the closing brace.
// ".-12", with no text and no brace, still gives code "12" and an empty text. Accepted and
// end-of-data replies give no refusal.
TEST(ReplyHeadTest, ARefusalGivesItsCodeAndText) {
  const auto refusal = RefusalOf(".-0010 Comando inválido}");
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->code, "0010");
  EXPECT_EQ(refusal->text, "Comando inválido");

  const auto bare = RefusalOf(".-12");
  ASSERT_TRUE(bare.has_value());
  EXPECT_EQ(bare->code, "12");
  EXPECT_EQ(bare->text, "");

  EXPECT_FALSE(RefusalOf(".+0001}").has_value());
  EXPECT_FALSE(RefusalOf(".]}").has_value());
}

// The data starts after the six-character head ".+0001", and only a final "}" is dropped, so a
// brace inside binary data stays. A head with no data, or a reply shorter than the head, gives
// empty data.
TEST(BlockDataTest, TheDataLiesBetweenTheHeadAndTheClosingBrace) {
  const struct {
    std::string_view reply;
    std::string_view data;
  } cases[] = {
      {".+0001ABC}", "ABC"}, {".+0001A}C}", "A}C"},  // binary data may hold the closing character
      {".+0001}", ""},       {".+0001", ""},
      {".+0001AB", "AB"},  // a reply cut short keeps what came
      {".]}", ""},           {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.reply));
    EXPECT_EQ(BlockData(c.reply), c.data);
  }
}

// Common rates outside the list, zero and negative values must all be rejected.
TEST(LineSpeedTest, OnlyTheFiveSpeedsAreLineSpeeds) {
  for (const int speed : kLineSpeeds) EXPECT_TRUE(IsLineSpeed(speed)) << speed;
  for (const int speed : {0, 1200, 4800, 14400, 230400, -9600})
    EXPECT_FALSE(IsLineSpeed(speed)) << speed;
}

// The given word goes only before the last speed; the earlier speeds are joined by ", ".
TEST(LineSpeedTest, InWordsTheLastSpeedFollowsTheGivenWord) {
  EXPECT_EQ(LineSpeedsInWords(" or "), "9600, 19200, 38400, 57600 or 115200");
  EXPECT_EQ(LineSpeedsInWords(" nem "), "9600, 19200, 38400, 57600 nem 115200");
}

}  // namespace
}  // namespace velto
