// The toolkit's libraries over the network, against a real ser2net serving
// the printer emulator's pseudo-terminal: the command link (prnlink) and the
// capture library (drenix) work as on a local port, byte for byte; the speed
// goes through RFC 2217 to the emulator's line; the emulator's faults and a
// server that dies are ridden out or reported as on a local line; a port that
// cannot be reached fails in words.
#include <cabrix.h>
#include <prnlink.h>

#include <cerrno>
#include <mutex>
#include <string>

#include "console_capture.h"
#include "fault_fixture.h"
#include "scripted_printer.h"
#include "ser2net_server.h"
#include "velto/cp1252.h"
#include "velto/system_error.h"

namespace velto::network {
namespace {

using faults::Clock;
using faults::ReadFile;
using faults::RiddenOut;
using faults::StderrOf;
using Kind = Ser2net::Kind;

constexpr const char* kId = "serial";

std::string Send(std::string_view command) {
  return test::SendThroughPrnlink(command);
}

std::string Pad(std::string text, std::size_t width) {
  text.resize(std::max(text.size(), width), ' ');
  return text;
}

class NetworkTest : public faults::FaultTest {
 protected:
  void TearDown() override {
    FechaPorta(1);
    CloseDllECF(0, kId);
    {
      std::lock_guard g(serverMutex_);
      server_.reset();
    }
    FaultTest::TearDown();
  }

  // The emulator's line served by ser2net; COM1 is the network port.
  void Serve(Kind kind, int serverBaud = 9600) {
    std::lock_guard g(serverMutex_);
    server_ = std::make_unique<Ser2net>(emulator_->SlavePath(), kind, root_, serverBaud);
    setenv("CABRIX_COM1", server_->Url().c_str(), 1);
  }
  // Kills the server from any thread (the emulator's, in the middle of a
  // capture).
  void KillServer() {
    std::lock_guard g(serverMutex_);
    server_->Kill();
  }

  // Everything the serial library logged (Windows-1252).
  std::string Log() const {
    std::string all;
    const fs::path folder = root_ / "TEMP" / "ECF-MFD";
    if (!fs::exists(folder)) return all;
    for (const auto& f : fs::directory_iterator(folder)) all += ReadFile(f.path());
    return all;
  }

  std::mutex serverMutex_;
  std::unique_ptr<Ser2net> server_;
};

TEST_F(NetworkTest, ACouponThroughPrnlinkGetsTheRepliesOfALocalPort) {
  StartEmulator({}, faults::PrinterWithCoupons(0));
  Serve(Kind::Rfc2217);
  auto twin = faults::PrinterWithCoupons(0);
  const std::string item = "01" + Pad("7890000000017", 13) + "0002000" + "000000250" +
                           "000000000500" + Pad("PRODUTO DE REDE", 24) + Pad("F", 3);
  const std::string commands[] = {
      "\x1b.17" + Pad("", 20) + "}",
      "\x1b." + item + "}",
      "\x1b.1001000000000500}",
      "\x1b.12N2" + Pad("VOLTE SEMPRE !", 40) + "1" + Pad("OBRIGADO", 40) +
          std::string(6 * 41, ' ') + "}",
      "\x1b.23}",
  };
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  for (const std::string& command : commands) {
    SCOPED_TRACE(command.substr(1, 3));
    const std::string reply = Send(command);
    EXPECT_TRUE(reply.starts_with(".+")) << reply;
    EXPECT_EQ(reply, twin->Execute(command));
  }
  EXPECT_EQ(emulator_->Stats().commands, std::size(commands));
  EXPECT_NE(Log().find("o servidor n\xE3o informa as linhas de modem"), std::string::npos);
}

TEST_F(NetworkTest, ACaptureOverTheNetworkIsTheCaptureOverTheLocalLine) {
  StartEmulator({}, nullptr, 115200);
  ASSERT_EQ(OpenDllPorta(1, 115200, kId), 1);
  ASSERT_EQ(CaptTxtDllECF(7, "", "", "c:\\LOCAL.TXT", 0, kId), 1);
  ASSERT_EQ(CaptBinDllECF(2, "c:\\LOCAL.BIN", kId), 1);
  CloseDllECF(0, kId);

  Serve(Kind::Rfc2217);
  ASSERT_EQ(OpenDllPorta(1, 115200, kId), 1);
  ASSERT_EQ(CaptTxtDllECF(7, "", "", "c:\\REDE.TXT", 0, kId), 1);
  ASSERT_EQ(CaptBinDllECF(2, "c:\\REDE.BIN", kId), 1);
  CloseDllECF(0, kId);

  const std::string local = ReadFile(root_ / "LOCAL.TXT");
  EXPECT_TRUE(local == TapeLines(tape_.size()));
  EXPECT_TRUE(ReadFile(root_ / "REDE.TXT") == local);
  EXPECT_FALSE(ReadFile(root_ / "LOCAL.BIN").empty());
  EXPECT_TRUE(ReadFile(root_ / "REDE.BIN") == ReadFile(root_ / "LOCAL.BIN"));
  EXPECT_EQ(emulator_->Stats().garbledBytes, 0u);
}

// The speed of each probe goes to ser2net, which sets it on the
// pseudo-terminal, where the emulator reads it: only at 38400 does the
// emulator understand the probe.
TEST_F(NetworkTest, BaudDiscoveryFindsThePrinterAt38400ThroughRfc2217) {
  StartEmulator(
      {},
      std::make_unique<emu::test::ScriptedPrinter>(std::make_shared<emu::test::PrinterScript>()),
      38400);
  Serve(Kind::Rfc2217, 115200);
  ASSERT_EQ(ECFOpenSerial(1, 9600, 5, 100, 0, kId), 0);
  EXPECT_EQ(ECFGetBaudRateSerial(), 38400);
  EXPECT_GT(emulator_->Stats().garbledBytes, 0u);
  // The link stays at the speed found.
  EXPECT_EQ(ECFWriteSerial("\x1b.23}", 5, kId), 0);
  ECFCloseSerial();
  const std::string log = Log();
  for (const char* probe :
       {"descobrir a velocidade serial: 9600", "descobrir a velocidade serial: 19200",
        "descobrir a velocidade serial: 38400", "velocidade detectada = 38400"}) {
    EXPECT_NE(log.find(probe), std::string::npos) << probe;
  }
}

TEST_F(NetworkTest, AReplyHoldingFFhComesThroughBothWays) {
  auto script = std::make_shared<emu::test::PrinterScript>();
  StartEmulator({}, std::make_unique<emu::test::ScriptedPrinter>(script));
  Serve(Kind::Rfc2217);
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  // "ÿ" in Windows-1252, alone, doubled and beside the Telnet command bytes.
  const std::string text = "\x1b.01\xFF\xFF\xFF caf\xE9 \xFF\xFA\xF0\xFB\xFD}";
  EXPECT_EQ(Send(text), ".+" + text.substr(1));
  EXPECT_EQ(script->Commands(), std::vector<std::string>{text});
}

// The console's window, as the program builds it, opens COM1 on the network
// and sends six commands (talpex-console-probe, offscreen), as an operator
// would through scripts/run.sh rfc2217://host:port.
TEST_F(NetworkTest, TheConsoleWorksOverTheNetwork) {
#ifndef CONSOLE_PROBE_PROGRAM
  GTEST_SKIP() << "the console is not part of this build (TALPEX_BUILD_CONSOLE=OFF)";
#else
  StartEmulator({}, faults::PrinterWithCoupons(0));
  Serve(Kind::Rfc2217);
  test::ChildProcess::Options o;
  o.args = {CONSOLE_PROBE_PROGRAM};
  o.env = {{"QT_QPA_PLATFORM", "offscreen"}, {"CABRIX_COM1", server_->Url()}};
  o.errorFile = (root_ / "console.err").string();
  test::ChildProcess console(o);
  const auto end = console.Wait(std::chrono::seconds(60));
  EXPECT_EQ(end.status, 0) << ReadFile(root_ / "console.err");
  EXPECT_EQ(emulator_->Stats().commands, 6u);
#endif
}

class NetworkFaults : public NetworkTest, public ::testing::WithParamInterface<RiddenOut> {};

TEST_P(NetworkFaults, TheCaptureHoldsTheWholeTape) {
  StartEmulator(GetParam().faults);
  Serve(Kind::Rfc2217);
  ExpectDrenixCapturesTheTapeRidingOut(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Line, NetworkFaults,
                         ::testing::Values(RiddenOut{"Naks", {.nakEvery = 60}},
                                           RiddenOut{"WrongCheckBytes", {.badCheckEvery = 3}},
                                           RiddenOut{"Noise", {.noiseBytes = 24}}),
                         [](const auto& test) { return std::string(test.param.what); });

TEST_F(NetworkTest, DrenixKeepsTheBlocksReceivedBeforeSer2netDies) {
  // ser2net is killed as the printer answers the 25th request: that reply
  // never arrives.
  StartEmulator({}, std::make_unique<faults::TurnsAfter>(faults::PrinterWithCoupons(kCoupons), 25,
                                                         [this] { KillServer(); }));
  Serve(Kind::Rfc2217);
  ASSERT_EQ(OpenDllPorta(1, 9600, kId), 1);
  int rc = 99;
  const auto t0 = Clock::now();
  const std::string err = StderrOf([&] { rc = CaptTxtDllECF(7, "", "", "c:\\FD.TXT", 0, kId); });
  // At most one wait for an ACK (2.3 s) and writes that fail at once; on a
  // loaded machine the printer's ACK may still cross before ser2net dies, and
  // then the wait is the capture library's 10 s for the reply.
  EXPECT_LT(SecondsSince(t0), 10 + 2.3 + 1.2);
  EXPECT_EQ(rc, -1);
  EXPECT_EQ(ReadFile(root_ / "FD.TXT"), TapeLines(24));
  EXPECT_NE(err.find("depois de 24 bloco(s)"), std::string::npos) << err;
  CloseDllECF(0, kId);
  const std::string lost = "ERRO DE REDE - porta " + server_->Url() + ": conex\xE3o perdida (";
  EXPECT_NE(Log().find(lost), std::string::npos) << Log();
}

TEST_F(NetworkTest, ACommandThatMeetsADroppedConnectionFailsAtOnceInWords) {
  StartEmulator({}, faults::PrinterWithCoupons(0));
  Serve(Kind::Rfc2217);
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  ASSERT_TRUE(Send("\x1b.23}").starts_with(".+"));
  KillServer();
  std::string reply = "unset";
  const auto t0 = Clock::now();
  const std::string err = StderrOf([&] { reply = Send("\x1b.23}"); });
  // The writes fail at once, as on a dropped local line.
  EXPECT_LT(SecondsSince(t0), 1.0);
  // The reply says what the log says: the connection was lost.
  const std::string lost = "ERRO DE REDE - porta " + server_->Url() + ": conex\xE3o perdida (";
  EXPECT_TRUE(reply.starts_with(".-COM1 falha na transmiss\xE3o do comando: " + lost)) << reply;
  EXPECT_NE(Log().find(lost), std::string::npos) << Log();
  FechaPorta(1);

  // The server back on the same line: the port opens again.
  Serve(Kind::Rfc2217);
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  EXPECT_TRUE(Send("\x1b.23}").starts_with(".+"));
}

TEST_F(NetworkTest, RawTcpCarriesTheBytesAsTheyAre) {
  auto script = std::make_shared<emu::test::PrinterScript>();
  StartEmulator({}, std::make_unique<emu::test::ScriptedPrinter>(script), 19200);
  Serve(Kind::Raw, 19200);
  ASSERT_EQ(AbrePorta(1, 2, 19200), 1);
  EXPECT_EQ(Send("\x1b.23}"), ".+.23}");
  EXPECT_EQ(Send("\x1b.01\xFF\xFF\xFB\r\n}"), ".+.01\xFF\xFF\xFB\r\n}");
  // The speed asked for does not reach the line: the log says so, once.
  const std::string log = Log();
  const std::string note = "porta " + server_->Url() + ": TCP sem controle da porta";
  EXPECT_NE(log.find(note), std::string::npos) << log;
  EXPECT_EQ(log.find(note), log.rfind(note));
  EXPECT_EQ(emulator_->Stats().garbledBytes, 0u);
}

// A port that cannot be opened over the network fails as a local port that
// cannot be opened, and the log names the address and the reason.
TEST_F(NetworkTest, PortsThatCannotBeOpenedFailInWords) {
  StartEmulator({});
  const std::string refused = "rfc2217://127.0.0.1:" + std::to_string(Ser2net::FreeLoopbackPort());
  struct Case {
    std::string url;
    std::string logged;
  };
  std::vector<Case> cases = {
      {refused, "ERRO DE REDE - porta " + refused + ": sem conex\xE3o com o servidor (" +
                    *velto::Utf8ToCp1252(velto::SystemErrorText(ECONNREFUSED)) + ")"},
      {"rfc2217://printer.invalid:2217",
       "ERRO DE REDE - porta rfc2217://printer.invalid:2217: nome do servidor n\xE3o encontrado ("},
      {"socket://127.0.0.1:99999",
       "ERRO DE REDE - porta socket://127.0.0.1:99999: endere\xE7o de porta inv\xE1lido"},
  };
  // A Telnet server without the COM-PORT option.
  Ser2net plain(emulator_->SlavePath(), Kind::Telnet, root_);
  cases.push_back({plain.Url(), "ERRO DE REDE - porta " + plain.Url() +
                                    ": o servidor recusou o controle da porta serial (RFC 2217)"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    setenv("CABRIX_COM1", c.url.c_str(), 1);
    const auto t0 = Clock::now();
    EXPECT_EQ(ECFOpenSerial(1, 9600, 2, 100, 0, kId), -1);
    EXPECT_LT(SecondsSince(t0), 3.0 + 2.0);
    const std::string log = Log();
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    EXPECT_NE(log.find("CONFLITO DE PORTA NO SISTEMA \r\nstatus =(-103)"), std::string::npos);
    EXPECT_NE(log.find("<<<< Porta informada COM1  >>>>"), std::string::npos);
  }
}

}  // namespace
}  // namespace velto::network
