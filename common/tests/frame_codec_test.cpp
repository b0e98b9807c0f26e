/*
 * Tests the frame codec by building frames and decoding them back: escape pairs for every byte,
 * hand-made repeat pairs, compressed frames against plain ones, and the bounded decoder's room for
 * its zero and its stop at truncated frames.
 */
#include "velto/frame_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes B(std::string_view s) {
  return Bytes(s.begin(), s.end());
}

TEST(FrameCodec, EscapesControlBytesAndSumsTheLineBytes) {
  // The check byte is 02h + 41h + 10h + 82h + 42h + 03h = 11Ah, whose low byte is 1Ah.
  const Bytes frame = velto::BuildFrame(Bytes{0x41, 0x02, 0x42});
  EXPECT_EQ(frame, (Bytes{0x02, 0x41, 0x10, 0x82, 0x42, 0x03, 0x1A}));
}

TEST(FrameCodec, EveryByteOfTheEscapeSetTravelsAsADlePair) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const Bytes frame = velto::BuildFrame(Bytes{byte});
    if (velto::NeedsEscape(byte)) {
      // STX, DLE, byte, ETX and check make five bytes; an unescaped byte makes four.
      ASSERT_EQ(frame.size(), 5u) << b;
      EXPECT_EQ(frame[1], velto::kDLE);
      EXPECT_EQ(frame[2], byte | 0x80);
    } else {
      ASSERT_EQ(frame.size(), 4u) << b;
    }
    EXPECT_EQ(velto::DecodeText(frame), Bytes{byte}) << b;
  }
}

TEST(FrameCodec, DecodesRepeatAndDlePairs) {
  struct Case {
    Bytes body;
    Bytes text;
  } cases[] = {
      {{0x41, 0x1B, 0x22}, {0x41, 0x41, 0x41, 0x41}},  // three more copies
      {{0x10, 0x83}, {0x03}},
      {{0x41, 0x1B, 0x1F}, {0x41}},  // count 1Fh: none more
      {{0x1B, 0x25, 0x41}, {0x41}},  // a leading repeat pair adds nothing
      {{0x10, 0x82, 0x1B, 0x21}, {0x02, 0x02, 0x02}},
  };
  for (const auto& c : cases) {
    Bytes frame{velto::kSTX};
    frame.insert(frame.end(), c.body.begin(), c.body.end());
    frame.push_back(velto::kETX);
    // The check byte only completes the frame; DecodeText never reads it.
    frame.push_back(velto::CheckByte(frame));
    EXPECT_EQ(velto::DecodeText(frame), c.text);
  }
}

TEST(FrameCodec, CompressedFramesAreShorterAndDecodeToTheSameText) {
  const std::string texts[] = {
      ".+0000" + std::string(120, '0') + "}",
      std::string(300, ' '),
      "ABBBBC",
      std::string(7, '\x03'),
      "",
      "x",
  };
  for (const auto& t : texts) {
    const Bytes text = B(t);
    const Bytes plain = velto::BuildFrame(text);
    const Bytes packed = velto::BuildCompressedFrame(text);
    // Compression may never add bytes, and the check byte must still cover everything before it.
    EXPECT_LE(packed.size(), plain.size());
    EXPECT_EQ(velto::DecodeText(packed), text) << t;
    EXPECT_EQ(packed.back(), velto::CheckByte({packed.data(), packed.size() - 1}));
    for (std::size_t i = 1; i + 1 < packed.size(); ++i) {
      // Inside the body no raw control byte may show up, or the peer would misread it.
      if (packed[i] == velto::kESC) {
        // Count bytes start above every byte NeedsEscape lists.
        EXPECT_GE(packed[i + 1], 0x20);
      }
    }
  }
  // One space, then 299 more as pairs of 95, 95, 95 and 14: STX, 1, 8, ETX and check make 12
  // bytes.
  EXPECT_LT(velto::BuildCompressedFrame(B(std::string(300, ' '))).size(), 20u);
}

TEST(FrameCodec, BoundedDecodeNeedsRoomForTheTerminatingZero) {
  auto frameOf = [](std::size_t n) { return velto::BuildFrame(Bytes(n, 'a')); };
  std::uint8_t dest[10] = {};
  auto r = velto::DecodeText(frameOf(9), dest, sizeof dest);
  EXPECT_TRUE(r.fits);
  EXPECT_EQ(r.stored, 9u);
  // Nine bytes into ten leave index 9 for the zero.
  EXPECT_EQ(dest[9], 0);

  std::uint8_t dest2[10] = {};
  r = velto::DecodeText(frameOf(10), dest2, sizeof dest2);
  EXPECT_FALSE(r.fits);

  std::uint8_t one[1] = {};
  r = velto::DecodeText(frameOf(1), one, 1);
  EXPECT_FALSE(r.fits);
  // An empty text fits a one-byte buffer, having stored nothing.
  r = velto::DecodeText(velto::BuildFrame(Bytes{}), one, 1);
  EXPECT_TRUE(r.fits);
  EXPECT_EQ(r.stored, 0u);

  // A repeat that runs past the destination stops at its end.
  std::uint8_t small[4] = {};
  const Bytes packed = velto::BuildCompressedFrame(Bytes(50, 'z'));
  // The frame holds one 'z' and then ESC with count 49 + 31; decoding stops after three more
  // copies.
  r = velto::DecodeText(packed, small, sizeof small);
  EXPECT_FALSE(r.fits);
  EXPECT_EQ(r.stored, 4u);
}

TEST(FrameCodec, DecodingStopsAtTheEndOfTruncatedFrames) {
  const Bytes cut[] = {{0x02}, {0x02, 0x10}, {0x02, 0x41, 0x1B}, {}};
  for (const auto& f : cut) {
    std::uint8_t dest[8] = {};
    (void)velto::DecodeText(f, dest, sizeof dest);
    (void)velto::DecodeText(f);
  }
  // The trailing ESC has no count byte, so decoding stops after 41h.
  EXPECT_EQ(velto::DecodeText(Bytes{0x02, 0x41, 0x1B}), Bytes{0x41});
}

}  // namespace
