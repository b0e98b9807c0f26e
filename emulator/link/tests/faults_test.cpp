// Each fault the emulator can put on the line does what it says, and can be
// changed while the emulator runs.
#include <gtest/gtest.h>

#include <filesystem>

#include "emulator_fixture.h"

namespace velto::emu::test {
namespace {

TEST_F(EmulatorTest, NakEveryNthFrame) {
  auto options = Fast();
  options.faults.nakEvery = 2;
  StartEmulator(options);
  auto host = Connect();
  // With nakEvery = 2, the first frame is answered and the second is refused with a NAK. The
  // resend is then the third frame and goes through.
  EXPECT_EQ(Exchange(*host, "\x1b.01}"), ".+.01}");
  host->SendFrame("\x1b.02}");
  EXPECT_EQ(host->ReadByte(1s), kNAK);
  EXPECT_TRUE(host->ReadUntilQuiet(200ms).empty());
  EXPECT_EQ(Exchange(*host, "\x1b.02}"), ".+.02}");
  EXPECT_EQ(script->Commands().size(), 2u);

  // Changed while running: every frame refused, then none.
  emulator->SetFaults({.nakEvery = 1});
  // After SetFaults with nakEvery = 1, the very next frame is refused. SetFaults with no fields
  // then turns every fault off.
  host->SendFrame("\x1b.03}");
  EXPECT_EQ(host->ReadByte(1s), kNAK);
  emulator->SetFaults({});
  EXPECT_EQ(Exchange(*host, "\x1b.03}"), ".+.03}");
}

TEST_F(EmulatorTest, SwallowEveryNthFrame) {
  auto options = Fast();
  options.faults.swallowEvery = 2;
  StartEmulator(options);
  auto host = Connect();
  EXPECT_EQ(Exchange(*host, "\x1b.01}"), ".+.01}");
  host->SendFrame("\x1b.02}");
  // The swallowed frame gets neither an ACK nor a reply, so 300 ms of quiet shows that nothing was
  // sent.
  EXPECT_TRUE(host->ReadUntilQuiet(300ms).empty());
  // The host sends it again, as it does after silence.
  EXPECT_EQ(Exchange(*host, "\x1b.02}"), ".+.02}");
  // The swallowed frame never reached the printer, so each command appears exactly once.
  EXPECT_EQ(script->Commands(), (std::vector<std::string>{"\x1b.01}", "\x1b.02}"}));
  EXPECT_EQ(emulator->Stats().framesSwallowed, 1u);
}

// With badCheckEvery = 2, only the second reply frame is spoiled. The resend after the host's NAK
// is the third reply frame and carries the right check byte.
TEST_F(EmulatorTest, WrongCheckByteOnEveryNthReplyFrame) {
  auto options = Fast();
  options.faults.badCheckEvery = 2;
  StartEmulator(options);
  auto host = Connect();
  EXPECT_EQ(Exchange(*host, "\x1b.01}"), ".+.01}");
  host->SendFrame("\x1b.02}");
  ASSERT_EQ(host->ReadByte(1s), kACK);
  const auto spoiled = host->ReadFrame(1s);
  ASSERT_FALSE(spoiled.empty());
  EXPECT_FALSE(CheckByteRight(spoiled));
  host->SendByte(kNAK);
  const auto resent = host->ReadFrame(1s);
  EXPECT_TRUE(CheckByteRight(resent));
  EXPECT_EQ(TextOf(resent), ".+.02}");
  host->SendByte(kACK);
  // repliesAcked counts replies rather than frames, so the spoiled frame and its resend count as
  // one.
  EXPECT_TRUE(StatsReach([](const auto& s) { return s.repliesAcked == 2; }));
}

TEST_F(EmulatorTest, DelaysReplies) {
  auto options = Fast();
  options.faults.replyDelayMs = 300;
  StartEmulator(options);
  auto host = Connect();
  const auto sent = TestClock::now();
  host->SendFrame("\x1b.23}");
  ASSERT_EQ(host->ReadByte(1s), kACK);
  // The ACK itself is not delayed.
  EXPECT_LT(TestClock::now() - sent, 250ms);
  EXPECT_EQ(TextOf(host->ReadFrame(1s)), ".+.23}");
  EXPECT_GE(TestClock::now() - sent, 300ms);
}

TEST_F(EmulatorTest, NoiseBetweenFrames) {
  auto options = Fast();
  options.faults.noiseBytes = 40;
  StartEmulator(options);
  auto host = Connect();
  host->SendFrame("\x1b.23}");
  ASSERT_EQ(host->ReadByte(1s), kACK);
  std::vector<std::uint8_t> noise;
  const auto frame = host->ReadFrame(1s, &noise);
  EXPECT_EQ(TextOf(frame), ".+.23}");
  ASSERT_EQ(noise.size(), 40u);
  // The noise leaves out every framing and answer byte, so ReadFrame can skip it and hand it back
  // separately.
  for (std::uint8_t b : noise) {
    EXPECT_TRUE(b != kSTX && b != kETX && b != kACK && b != kNAK) << int{b};
  }
}

TEST_F(EmulatorTest, DropsTheLineAfterNExchangesAndComesBackBehindTheLink) {
  TempDir dir;
  const auto link = (dir / "COM1").string();
  auto options = Fast();
  options.linkPath = link;
  options.faults.dropAfter = 2;
  StartEmulator(options);
  const std::string first = emulator->SlavePath();
  auto host = std::make_unique<TestHost>(link, 9600);
  EXPECT_EQ(Exchange(*host, "\x1b.01}"), ".+.01}");
  EXPECT_FALSE(host->SeesHangUp(100ms));
  EXPECT_EQ(Exchange(*host, "\x1b.02}"), ".+.02}");
  // With dropAfter = 2, the hang-up follows the second exchange, not the first.
  EXPECT_TRUE(host->SeesHangUp(1s));
  const std::string second = emulator->SlavePath();
  EXPECT_NE(second, first);
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), second);
  // The host opens the port again and carries on.
  host = std::make_unique<TestHost>(link, 9600);
  EXPECT_EQ(Exchange(*host, "\x1b.03}"), ".+.03}");
  EXPECT_EQ(emulator->Stats().drops, 1u);
  emulator->Stop();
  // symlink_status checks the link itself, so this also fails if a dangling link is left behind.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
}

}  // namespace
}  // namespace velto::emu::test
