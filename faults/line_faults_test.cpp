// A line and a printer that misbehave, end to end: the command link
// (prnlink, as the console uses it), the console's capture path over it, and
// the capture library (drenix), each over the real serial library, against
// the emulator's faults. Nothing hangs past its time-outs, nothing received
// before a fault is lost, and the operator is told in words.
#include <prnlink.h>

#include <string>

#include "console_capture.h"
#include "fault_fixture.h"

namespace velto::faults {
namespace {

constexpr const char* kId = "serial";

// What the command link gives in place of a reply (Windows-1252).
const std::string kNotConfirmed =
    ".-COM1 o ECF n\xE3o confirmou o comando (recusado ou sem resposta)}";
const std::string kNotSent =
    ".-COM1 falha na transmiss\xE3o do comando (linha ca\xED"
    "da ou porta perdida)}";

std::string Send(std::string_view command) {
  return test::SendThroughPrnlink(command);
}

// A whole detail tape, captured through the console's capture path and
// through drenix under a fault that the link must ride out.
class FaultsRiddenOut : public FaultTest, public ::testing::WithParamInterface<RiddenOut> {};

TEST_P(FaultsRiddenOut, EveryCaptureHoldsTheWholeTape) {
  // A refused frame costs the serial library half a second before it sends
  // again; the NAK cases take a few seconds for that.
  StartEmulator(GetParam().faults);

  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  const auto console = test::RunConsoleCapture(4, "1", "999999", Send, root_);
  FechaPorta(1);
  EXPECT_EQ(console.end, talpex::CaptureEnd::EndOfData);
  EXPECT_TRUE(console.messages.empty());
  EXPECT_TRUE(ReadFile(console.file) == TapeLines(tape_.size(), "   "))
      << ReadFile(console.file).size() << " bytes, expected "
      << TapeLines(tape_.size(), "   ").size();

  ExpectDrenixCapturesTheTapeRidingOut(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Line, FaultsRiddenOut,
    ::testing::Values(RiddenOut{"Naks", {.nakEvery = 60}},
                      RiddenOut{"WrongCheckBytes", {.badCheckEvery = 3}},
                      RiddenOut{"NoiseBetweenFrames", {.noiseBytes = 24}},
                      RiddenOut{"AllAtOnce",
                                {.nakEvery = 90, .badCheckEvery = 4, .noiseBytes = 9}}),
    [](const auto& test) { return std::string(test.param.what); });

TEST_F(FaultTest, ANakStormEndsTheCommandAfterThreeSendsAndTheLinkRecovers) {
  StartEmulator({.nakEvery = 1});
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  std::string reply = "unset";
  const auto t0 = Clock::now();
  const std::string err = StderrOf([&] { reply = Send("\x1b.23}"); });
  // Three sends, half a second apart after each NAK.
  EXPECT_LT(SecondsSince(t0), 3.0);
  EXPECT_EQ(reply, kNotConfirmed);
  EXPECT_EQ(emulator_->Stats().naksSent, 3u);
  EXPECT_EQ(emulator_->Stats().commands, 0u);
  EXPECT_NE(err.find("prnlink: COM1: o ECF não confirmou o comando"), std::string::npos) << err;

  emulator_->SetFaults({});
  EXPECT_TRUE(Send("\x1b.23}").starts_with(".+"));
}

TEST_F(FaultTest, RepliesThatNeverArriveWholeEndTheCommandAtItsTimeOut) {
  // Every reply frame with a wrong check byte: the host refuses each, the
  // printer gives the reply up after three sends.
  StartEmulator({.badCheckEvery = 1});
  ASSERT_EQ(AbrePorta(1, 1, 9600), 1);  // a reply is waited for 1 s
  std::string reply = "unset";
  const auto t0 = Clock::now();
  const std::string err = StderrOf([&] { reply = Send("\x1b.23}"); });
  EXPECT_LT(SecondsSince(t0), 2.0);
  EXPECT_EQ(reply, ".-COM1 sem resposta do ECF em 1 s}");
  EXPECT_EQ(emulator_->Stats().hostNaks, 3u);
  EXPECT_EQ(emulator_->Stats().repliesAbandoned, 1u);
  EXPECT_NE(err.find("prnlink: COM1: sem resposta do ECF em 1 s"), std::string::npos) << err;

  emulator_->SetFaults({});
  EXPECT_TRUE(Send("\x1b.23}").starts_with(".+"));
}

TEST_F(FaultTest, ASilentPrinterCostsThreeAcknowledgementWaitsAndNoMore) {
  // The serial library waits AckTime (2 s here) + 300 ms for each of its
  // three sends: about seven seconds, the bound this test holds it to.
  StartEmulator({.swallowEvery = 1});
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  std::string reply = "unset";
  const auto t0 = Clock::now();
  const std::string err = StderrOf([&] { reply = Send("\x1b.23}"); });
  const double took = SecondsSince(t0);
  EXPECT_GE(took, 3 * 2.3 - 0.2);
  EXPECT_LT(took, 3 * 2.3 + 1.5);
  EXPECT_EQ(reply, kNotConfirmed);
  EXPECT_EQ(emulator_->Stats().framesSwallowed, 3u);
  EXPECT_NE(err.find("prnlink: COM1: o ECF não confirmou o comando"), std::string::npos) << err;

  emulator_->SetFaults({});
  EXPECT_TRUE(Send("\x1b.23}").starts_with(".+"));
}

// A line that streams bytes which never make a frame (a wrong device on the
// port, a noisy cable): the command ends by its own deadline all the same.
TEST_F(FaultTest, BytesWithoutEndOnTheLineDoNotHoldTheCommand) {
  StartEmulator({.streamAfter = 1});  // unpaced: as fast as the line takes them
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  ASSERT_TRUE(Send("\x1b.23}").starts_with(".+"));
  std::string reply = "unset";
  const auto t0 = Clock::now();
  StderrOf([&] { reply = Send("\x1b.23}"); });
  const double took = SecondsSince(t0);
  EXPECT_EQ(reply, kNotConfirmed);
  // Three waits for an ACK that never comes, whatever keeps arriving.
  EXPECT_LT(took, 3 * 2.3 + 3.0);
  std::printf(
      "MEASURED: local line, frameless bytes forever, prnlink: %.2f s against a deadline "
      "of 6.9 s\n",
      took);
  EXPECT_GT(emulator_->Stats().bytesOut, 1000u);
}

TEST_F(FaultTest, ADroppedLineEndsTheCommandAtOnceAndAReopenedPortWorks) {
  StartEmulator({.dropAfter = 3});
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(Send("\x1b.23}").starts_with(".+")) << i;
  std::string reply = "unset";
  const auto t0 = Clock::now();
  const std::string err = StderrOf([&] { reply = Send("\x1b.23}"); });
  // The command may have left just as the line went: one wait for its ACK
  // (2.3 s), then writes that fail at once, 100 ms apart.
  EXPECT_LT(SecondsSince(t0), 2.3 + 1.2);
  EXPECT_EQ(reply, kNotSent);
  EXPECT_NE(err.find("prnlink: COM1: o ECF não confirmou o comando"), std::string::npos) << err;

  // The line is back (on a new pseudo-terminal behind the same name).
  emulator_->SetFaults({});
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  EXPECT_TRUE(Send("\x1b.23}").starts_with(".+"));
}

TEST_F(FaultTest, DrenixKeepsTheBlocksReceivedBeforeTheLineDrops) {
  StartEmulator({.dropAfter = 25});
  ASSERT_EQ(OpenDllPorta(1, 9600, kId), 1);
  int rc = 99;
  const auto t0 = Clock::now();
  const std::string err = StderrOf([&] { rc = CaptTxtDllECF(7, "", "", "c:\\FD.TXT", 0, kId); });
  // At most one wait for an ACK (2.3 s) and three failed writes.
  EXPECT_LT(SecondsSince(t0), 2.3 + 1.2);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(ReadFile(root_ / "FD.TXT"), TapeLines(25));
  EXPECT_NE(err.find("drenix: o ECF parou de responder"), std::string::npos) << err;
  EXPECT_NE(err.find("depois de 25 bloco(s)"), std::string::npos) << err;
  CloseDllECF(0, kId);

  // Opened again, the line serves a whole capture.
  emulator_->SetFaults({});
  ASSERT_EQ(OpenDllPorta(1, 9600, kId), 1);
  EXPECT_EQ(CaptTxtDllECF(7, "", "", "c:\\FD.TXT", 0, kId), 1);
  EXPECT_TRUE(ReadFile(root_ / "FD.TXT") == TapeLines(tape_.size()));
}

TEST_F(FaultTest, DrenixKeepsTheBlocksReceivedBeforeThePrinterFallsSilent) {
  // After its 30th reply the printer answers nothing at all: the serial
  // library sends the next request three times, 2.3 s apart (about seven
  // seconds), and the capture ends with what came before.
  StartEmulator({}, std::make_unique<TurnsAfter>(PrinterWithCoupons(kCoupons), 30, [this] {
                  emulator_->SetFaults({.swallowEvery = 1});
                }));
  ASSERT_EQ(OpenDllPorta(1, 9600, kId), 1);
  int rc = 99;
  const auto t0 = Clock::now();
  const std::string err = StderrOf([&] { rc = CaptTxtDllECF(7, "", "", "c:\\FD.TXT", 0, kId); });
  EXPECT_LT(SecondsSince(t0), 3 * 2.3 + 1.5);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(ReadFile(root_ / "FD.TXT"), TapeLines(30));
  EXPECT_NE(err.find("depois de 30 bloco(s)"), std::string::npos) << err;
}

// The console's capture run over a line that drops ends by itself: the
// command link gives a refusal in words in place of a reply, which stops the
// run as any refusal does; the operator sees "Erro na Impressora" and the
// words, and the capture file keeps the blocks received.
TEST_F(FaultTest, TheConsoleCaptureEndsInWordsWhenTheLineDrops) {
  StartEmulator({.dropAfter = 20});
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  int sentAfterTheDrop = 0;
  const auto send = [&](std::string_view command) {
    std::string reply = Send(command);
    if (!reply.starts_with(".+")) ++sentAfterTheDrop;
    // Were the silence taken for a block, the run would never end: a test
    // that failed would hang without this.
    if (sentAfterTheDrop > 3) return std::string(".-9999}");
    return reply;
  };
  const auto t0 = Clock::now();
  const auto console = test::RunConsoleCapture(4, "1", "999999", send, root_);
  // At most one wait for an ACK (2.3 s) and writes that fail at once.
  EXPECT_LT(SecondsSince(t0), 2.3 + 2.0);
  EXPECT_EQ(console.end, talpex::CaptureEnd::PrinterError);
  EXPECT_EQ(sentAfterTheDrop, 2);  // the request that met the drop, and the interruption
  EXPECT_EQ(console.messages, std::vector<std::string>{"Erro na Impressora"});
  ASSERT_FALSE(console.replyArea.empty());
  EXPECT_EQ(console.replyArea.back(),
            "    falha na transmissão do comando (linha caída ou porta perdida)");
  EXPECT_EQ(ReadFile(console.file), TapeLines(20, "   "));
}

}  // namespace
}  // namespace velto::faults
