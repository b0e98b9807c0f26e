// The printer's side of the link, driven through a real pseudo-terminal as
// the host drives it.
#include <gtest/gtest.h>

#include "emulator_fixture.h"

namespace velto::emu::test {
namespace {

TEST_F(EmulatorTest, AcknowledgesAFrameAndSendsTheReply) {
  StartEmulator();
  auto host = Connect();
  // Bytes the host escapes reach the printer as they were.
  const std::string command =
      "\x1b.08A\x02"
      "B\x10\x15}";
  host->SendFrame(command);
  EXPECT_EQ(host->ReadByte(1s), kACK);
  const auto frame = host->ReadFrame(1s);
  ASSERT_FALSE(frame.empty());
  EXPECT_TRUE(CheckByteRight(frame));
  EXPECT_EQ(TextOf(frame),
            ".+.08A\x02"
            "B\x10\x15}");
  host->SendByte(kACK);
  EXPECT_TRUE(StatsReach([](const auto& s) { return s.repliesAcked == 1; }));
  EXPECT_EQ(script->Commands(), std::vector<std::string>{command});
  // Nothing more follows an acknowledged reply.
  EXPECT_TRUE(host->ReadUntilQuiet(400ms).empty());
}

TEST_F(EmulatorTest, CountsEveryByteThatCrossesTheLine) {
  // With noise before the reply, so that every kind of byte put on the line
  // is counted.
  auto options = Fast();
  options.faults.noiseBytes = 5;
  StartEmulator(options);
  auto host = Connect();
  const std::string command = "\x1b.23}";
  host->SendFrame(command);
  ASSERT_EQ(host->ReadByte(1s), kACK);
  const auto frame = host->ReadFrame(1s);
  ASSERT_TRUE(CheckByteRight(frame));
  host->SendByte(kACK);
  ASSERT_TRUE(StatsReach([](const auto& s) { return s.repliesAcked == 1; }));
  const auto stats = emulator->Stats();
  EXPECT_EQ(stats.bytesIn, BuildFrame(AsBytes(command)).size() + 1);
  EXPECT_EQ(stats.bytesOut, 1 + 5 + BuildCompressedFrame(AsBytes(TextOf(frame))).size());
}

TEST_F(EmulatorTest, ShortensRunsInTheReplyFrame) {
  script->answer = [](std::string_view) { return ".+0000" + std::string(60, ' ') + "X}"; };
  StartEmulator();
  auto host = Connect();
  host->SendFrame("\x1b.++}");
  ASSERT_EQ(host->ReadByte(1s), kACK);
  const auto frame = host->ReadFrame(1s);
  const std::string expected = ".+0000" + std::string(60, ' ') + "X}";
  EXPECT_EQ(TextOf(frame), expected);
  EXPECT_TRUE(CheckByteRight(frame));
  EXPECT_LT(frame.size(), BuildFrame(AsBytes(expected)).size());
}

TEST_F(EmulatorTest, RefusesABadFrameWithoutRunningIt) {
  StartEmulator();
  auto host = Connect();
  auto frame = BuildFrame(AsBytes("\x1b.23}"));
  frame.back() ^= 0x40;
  host->Write(frame);
  EXPECT_EQ(host->ReadByte(1s), kNAK);
  EXPECT_TRUE(host->ReadUntilQuiet(200ms).empty());
  EXPECT_TRUE(script->Commands().empty());
  // The frame sent again, right, goes through.
  EXPECT_EQ(Exchange(*host, "\x1b.23}"), ".+.23}");
  EXPECT_EQ(emulator->Stats().framesBad, 1u);
}

TEST_F(EmulatorTest, RefusesAFrameTooLongToHold) {
  StartEmulator();
  auto host = Connect();
  std::vector<std::uint8_t> frame(kMaxFrame + 10, 'A');
  frame.front() = kSTX;
  frame[frame.size() - 2] = kETX;
  frame.back() = CheckByte(std::span(frame).first(frame.size() - 1));
  host->Write(frame);
  EXPECT_EQ(host->ReadByte(1s), kNAK);
  EXPECT_TRUE(script->Commands().empty());
}

TEST_F(EmulatorTest, IgnoresFlowControlAndStrayBytes) {
  StartEmulator();
  auto host = Connect();
  // Stray bytes, a lone ETX and XON/XOFF between frames; XOFF inside one; a
  // frame cut short by a new STX.
  host->Write(AsBytes("zz\x03q\x11\x13"));
  host->Write(AsBytes("\x02\x1b.9"));
  auto frame = BuildFrame(AsBytes("\x1b.23}"));
  frame.insert(frame.begin() + 3, kXOFF);
  host->Write(frame);
  EXPECT_EQ(host->ReadByte(1s), kACK);
  EXPECT_EQ(TextOf(host->ReadFrame(1s)), ".+.23}");
  EXPECT_EQ(script->Commands(), std::vector<std::string>{"\x1b.23}"});
}

struct HostAnswer {
  const char* name;
  std::optional<std::uint8_t> answer;  // nothing: the host stays silent
};

class ResendTest : public EmulatorTest, public ::testing::WithParamInterface<HostAnswer> {};

TEST_P(ResendTest, ResendsTheReplyUpToTheBound) {
  auto options = Fast();
  options.ackTimeout = 300ms;
  options.replyAttempts = 3;
  StartEmulator(options);
  auto host = Connect();
  host->SendFrame("\x1b.23}");
  ASSERT_EQ(host->ReadByte(1s), kACK);
  std::vector<std::uint8_t> first;
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const auto start = TestClock::now();
    const auto frame = host->ReadFrame(1s);
    ASSERT_FALSE(frame.empty()) << "attempt " << attempt;
    if (attempt == 1) {
      first = frame;
    } else {
      EXPECT_EQ(frame, first);
      // Silence costs the whole wait for the ACK (300 ms from the emulator's
      // send, a little before this host's start); a NAK brings the frame at once.
      const auto gap = TestClock::now() - start;
      if (GetParam().answer) {
        EXPECT_LT(gap, 150ms);
      } else {
        EXPECT_GE(gap, 200ms);
      }
    }
    if (GetParam().answer) host->SendByte(*GetParam().answer);
  }
  EXPECT_TRUE(host->ReadUntilQuiet(500ms).empty());
  const auto stats = emulator->Stats();
  EXPECT_EQ(stats.replyFrames, 3u);
  EXPECT_EQ(stats.repliesAbandoned, 1u);
  // The line is free again for the next command.
  EXPECT_EQ(Exchange(*host, "\x1b.27}"), ".+.27}");
}

INSTANTIATE_TEST_SUITE_P(Host, ResendTest,
                         ::testing::Values(HostAnswer{"Nak", kNAK},
                                           HostAnswer{"Silent", std::nullopt}),
                         [](const auto& p) { return std::string(p.param.name); });

// A host sends a command only once it is done with the last reply: a
// command in place of the reply's ACK (the host that had it went away, or
// the ACK was lost on the line) makes the printer drop that reply, which is
// never sent again into the new exchange.
TEST_F(EmulatorTest, ACommandInPlaceOfTheAckDropsTheReply) {
  auto options = Fast();
  options.ackTimeout = 300ms;
  StartEmulator(options);
  auto host = Connect();
  host->SendFrame("\x1b.13}");
  ASSERT_EQ(host->ReadByte(1s), kACK);
  EXPECT_EQ(TextOf(host->ReadFrame(1s)), ".+.13}");
  host->SendFrame("\x1b.++}");
  EXPECT_EQ(host->ReadByte(1s), kACK);
  EXPECT_EQ(TextOf(host->ReadFrame(1s)), ".+.++}");
  host->SendByte(kACK);
  EXPECT_TRUE(StatsReach([](const auto& s) { return s.repliesAcked == 1; }));
  // Well past the answer time: the dropped reply is not sent again.
  EXPECT_TRUE(host->ReadUntilQuiet(900ms).empty());
  const auto stats = emulator->Stats();
  EXPECT_EQ(stats.replyFrames, 2u);
  EXPECT_EQ(stats.repliesAbandoned, 1u);
}

TEST_F(EmulatorTest, AHostAtAnotherSpeedGetsNoAnswer) {
  StartEmulator();
  auto host = Connect(19200);
  host->SendFrame("*34");
  EXPECT_TRUE(host->ReadUntilQuiet(400ms).empty());
  EXPECT_TRUE(script->Commands().empty());
  EXPECT_GT(emulator->Stats().garbledBytes, 0u);
  host->SetSpeed(9600);
  EXPECT_EQ(Exchange(*host, "*34"), "*34 VELTO");
}

// The host walks its speed list with the "*34" probe until a speed answers.
TEST_F(EmulatorTest, BaudDiscoveryFindsTheLineSpeed) {
  auto options = Fast();
  options.baud = 38400;
  StartEmulator(options);
  auto host = Connect(9600);
  int found = 0;
  int probes = 0;
  for (int speed : {9600, 9600, 19200, 38400, 57600, 115200}) {
    host->SetSpeed(speed);
    ++probes;
    host->SendFrame("*34");
    if (host->ReadByte(300ms) != kACK) continue;
    const auto frame = host->ReadFrame(1s);
    host->SendByte(kACK);
    if (TextOf(frame).starts_with("*34")) {
      found = speed;
      break;
    }
  }
  EXPECT_EQ(found, 38400);
  EXPECT_EQ(probes, 4);
  EXPECT_EQ(script->Commands().size(), 1u);
}

// A reply the host stops listening for at the right speed arrives garbled.
TEST_F(EmulatorTest, AReplySentAfterTheHostChangedSpeedIsGarbled) {
  auto options = Fast();
  options.faults.replyDelayMs = 200;
  options.replyAttempts = 1;
  StartEmulator(options);
  auto host = Connect();
  host->SendFrame("\x1b.23}");
  ASSERT_EQ(host->ReadByte(1s), kACK);
  host->SetSpeed(2400);
  const auto bytes = host->ReadUntilQuiet(500ms);
  ASSERT_FALSE(bytes.empty());
  for (std::uint8_t b : bytes) EXPECT_GE(b, 0x80) << "a control byte got through";
}

// A 60-character reply without runs: its frame is 63 bytes.
std::string DistinctText() {
  std::string text = ".+";
  for (int i = 0; i < 57; ++i) text.push_back(static_cast<char>('A' + i % 26));
  return text + "}";
}

TEST_F(EmulatorTest, PacesAtTheLineSpeed) {
  // 2400 bps: a byte takes 1/240 s. A 60-character reply makes a frame of
  // 63 bytes (about 260 ms); the command's frame, 9 bytes with its escaped
  // ESC, takes 37.5 ms to arrive, and only then comes the ACK.
  script->answer = [](std::string_view) { return DistinctText(); };
  auto options = Fast();
  options.baud = 2400;
  options.pace = true;
  StartEmulator(options);
  auto host = Connect(2400);
  const auto start = TestClock::now();
  host->SendFrame("\x1b.23}");
  ASSERT_EQ(host->ReadByte(1s), kACK);
  const auto acked = TestClock::now();
  const auto frame = host->ReadFrame(2s);
  const auto done = TestClock::now();
  ASSERT_EQ(frame.size(), 63u) << "the reply must not shorten: no runs";
  // The ACK has wholly arrived once the command and the ACK itself have had
  // their time: 10 bytes, 41.7 ms.
  EXPECT_GE(acked - start, 41ms);
  // The reply's last byte arrives once the 73 bytes (command, ACK and the
  // whole reply) have had their time: 304 ms from the send. The upper bound
  // is loose: a loaded machine may wake the emulator late.
  const auto wire = std::chrono::microseconds((9 + 1 + 63) * 1'000'000LL / 240);
  EXPECT_GE(done - start, wire - 1ms);
  EXPECT_LT(done - start, wire + 300ms);
}

TEST_F(EmulatorTest, AFastLineHandsOverNoByteBeforeItHasArrived) {
  // At 115200 bps the emulator hands bytes over some two milliseconds of the
  // line at a time; the last of them still arrives no sooner than the wire
  // allows. A 120-character reply makes a frame of 123 bytes: with the
  // command and the ACK, 133 bytes, 11.5 ms.
  script->answer = [](std::string_view) {
    std::string text;
    for (int i = 0; i < 120; ++i) text += static_cast<char>('A' + i % 26);
    return text;
  };
  auto options = Fast();
  options.baud = 115200;
  options.pace = true;
  StartEmulator(options);
  auto host = Connect(115200);
  for (int round = 0; round < 3; ++round) {
    const auto start = TestClock::now();
    host->SendFrame("\x1b.23}");
    ASSERT_EQ(host->ReadByte(1s), kACK);
    const auto frame = host->ReadFrame(1s);
    const auto done = TestClock::now();
    ASSERT_EQ(frame.size(), 123u);
    host->SendByte(kACK);
    EXPECT_GE(done - start, std::chrono::microseconds(133 * 10'000'000LL / 115200));
    ASSERT_TRUE(StatsReach([&](const auto& s) { return s.repliesAcked == round + 1u; }));
  }
}

TEST_F(EmulatorTest, WithoutPacingEverythingGoesAtOnce) {
  script->answer = [](std::string_view) { return DistinctText(); };
  auto options = Fast();
  options.baud = 2400;
  options.pace = false;
  StartEmulator(options);
  auto host = Connect(2400);
  const auto start = TestClock::now();
  EXPECT_EQ(Exchange(*host, "\x1b.23}").size(), 60u);
  // Paced, this exchange would take over 300 ms.
  EXPECT_LT(TestClock::now() - start, 150ms);
}

}  // namespace
}  // namespace velto::emu::test
