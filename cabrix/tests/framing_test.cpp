/*
 * Each test pushes raw line bytes into ParseInput as if COM1 had received them, then checks three
 * results: the answer bytes that reach the pseudo-terminal peer, what TakeFrame hands the host,
 * and today's log. The fixture opens port 0 before every test, so the answers have somewhere to
 * go. Parser state lives in link_, so consecutive Feed calls behave like one continuous stream.
 */
#include "framing.h"
#include "core_fixture.h"
#include "pty_peer.h"

namespace cabrix::testing {
namespace {

class FramingTest : public CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    peer_ = std::make_unique<PtyPeer>();
    ASSERT_EQ(SioOpenPort(link_, 0, 3072, 3072), 0);
  }
  void Feed(const Bytes& bytes) { ParseInput(link_, bytes.data(), static_cast<int>(bytes.size())); }
  Bytes Frame(std::string_view text) { return velto::BuildFrame(B(text)); }
  // Only what the peer has read so far is compared, so each test reads the answers before it feeds
  // the next frame.
  Bytes Answers() { return peer_->Read(200); }
  // A non-positive TakeFrame result comes back as "<n>", so an empty buffer reads "<0>" and an
  // area that is too small reads "<-2>".
  std::string TakeText(int capacity = 4096) {
    std::vector<std::uint8_t> area(static_cast<std::size_t>(capacity));
    const int n = TakeFrame(link_, area.data(), capacity);
    if (n <= 0) return "<" + std::to_string(n) + ">";
    const Bytes text = velto::DecodeText({area.data(), static_cast<std::size_t>(n)});
    return std::string(text.begin(), text.end());
  }
  std::unique_ptr<PtyPeer> peer_;
};

TEST_F(FramingTest, AGoodFrameIsAcknowledgedKeptAndLogged) {
  Feed(Frame("ABC"));
  EXPECT_EQ(Answers(), Bytes{velto::kACK});
  EXPECT_EQ(TakeText(), "ABC");
  EXPECT_EQ(TakeText(), "<0>");
  const std::string log = LogText();
  EXPECT_NE(log.find("ECF  --->  P C:    <02>ABC<03>"), std::string::npos);
  EXPECT_NE(log.find("P C  --->  ECF:    <ACK>"), std::string::npos);
}

TEST_F(FramingTest, BadFramesAreRefusedAndNeverReachTheHost) {
  Bytes wrong = Frame("ABC");
  // Flipping bits in the trailing check byte leaves the frame well formed but makes its sum wrong.
  wrong.back() ^= 0x55;
  Bytes overlong = Frame(std::string(2100, 'x'));
  Bytes strayCheck = {velto::kETX, 0x42};  // a check byte outside any frame
  for (const Bytes& bad : {wrong, overlong, strayCheck}) {
    Feed(bad);
    EXPECT_EQ(Answers(), Bytes{velto::kNAK});
    EXPECT_EQ(TakeText(), "<0>");
  }
  // The next good frame still goes through.
  Feed(Frame("ok"));
  EXPECT_EQ(Answers(), Bytes{velto::kACK});
  EXPECT_EQ(TakeText(), "ok");
}

TEST_F(FramingTest, BytesAfterARefusedFrameNeverCompleteIt) {
  // A frame with a wrong check byte, then noise ending in ETX and the byte
  // that makes the whole run's sum right: still no frame for the host.
  Bytes bytes = Frame("AB");
  bytes.back() ^= 0x55;
  bytes.insert(bytes.end(), {'C', velto::kETX});
  // The check byte is computed over the whole run, bad frame included, so only the parser's reset
  // after a refusal can stop the run from counting as a frame; the two NAKs are for the bad frame
  // and then the noise.
  bytes.push_back(velto::CheckByte(bytes));
  Feed(bytes);
  EXPECT_EQ(Answers(), Bytes(2, velto::kNAK));
  EXPECT_EQ(TakeText(), "<0>");
  EXPECT_EQ(link_.reception.count.load(), 0);
}

TEST_F(FramingTest, AcknowledgementsAndFlowBytesBetweenFramesAreNotStored) {
  Bytes bytes = {velto::kXON, velto::kACK, 'z', 'z', velto::kXOFF};
  const Bytes f = Frame("data");
  bytes.insert(bytes.end(), f.begin(), f.end());
  bytes.push_back(velto::kNAK);
  // Split anywhere: the state carries over between calls.
  Feed(Bytes(bytes.begin(), bytes.begin() + 7));
  Feed(Bytes(bytes.begin() + 7, bytes.end()));
  // The trailing NAK is recorded as the last acknowledgement seen.
  EXPECT_EQ(link_.handOver.lastAck.load(), velto::kNAK);
  EXPECT_EQ(Answers(), Bytes{velto::kACK});
  EXPECT_EQ(TakeText(), "data");
  EXPECT_EQ(TakeText(), "<0>");
  EXPECT_NE(LogText().find("ECF  --->  P C:    <ACK>"), std::string::npos);
}

TEST_F(FramingTest, AFullReceptionBufferRefusesTheNextFrame) {
  // Five frames of 1638 bytes: 8190 bytes waiting.
  for (int i = 0; i < 5; ++i) Feed(Frame(std::string(1635, static_cast<char>('a' + i))));
  EXPECT_EQ(Answers(), Bytes(5, velto::kACK));
  // 1635 text bytes plus STX, ETX and the check byte give 1638 per frame, and 5 × 1638 = 8190.
  EXPECT_EQ(link_.reception.count.load(), 8190);
  Feed(Frame("more"));
  EXPECT_EQ(Answers(), Bytes{velto::kNAK});
  EXPECT_EQ(TakeText(), std::string(1635, 'a'));
  Feed(Frame("more"));  // room again after a take
  EXPECT_EQ(Answers(), Bytes{velto::kACK});
}

TEST_F(FramingTest, AFrameTooLongForTheAreaIsReportedAndTheNextOneSurvives) {
  Feed(Frame(std::string(597, 'L')));  // 600 bytes on the line
  Feed(Frame("next"));
  EXPECT_EQ(Answers(), Bytes(2, velto::kACK));
  // The 600-byte frame does not fit the 511-byte area, so it is reported as -2 and dropped, and
  // the next take still yields "next".
  EXPECT_EQ(TakeText(511), "<-2>");
  EXPECT_EQ(TakeText(511), "next");
  EXPECT_EQ(link_.reception.count.load(), 0);
}

}  // namespace
}  // namespace cabrix::testing
