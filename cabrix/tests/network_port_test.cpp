// A COM port on the network, through the port driver, against a small
// RFC 2217 server with modem lines (com_port_server.h): the waits on CTS and
// DSR follow the server's notifications, DTR and RTS reach it, and a speed
// change is answered before the next byte leaves. The end-to-end tests
// against a real ser2net are in network/.
#include <gtest/gtest.h>

#include <future>

#include "com_port_server.h"
#include "core_fixture.h"
#include "line_io.h"
#include "port_reporting.h"

namespace cabrix::testing {
namespace {

using namespace std::chrono_literals;
using Command = ComPortServer::Command;
using Commands = std::vector<Command>;
using Data = std::vector<std::uint8_t>;

bool Has(const Commands& commands, std::uint8_t code, std::vector<std::uint8_t> value) {
  for (const auto& c : commands) {
    if (c.code == code && c.value == value) return true;
  }
  return false;
}

class NetworkPortTest : public CoreTest {
 protected:
  void Use(const ComPortServer& server) { setenv("CABRIX_COM1", server.Url().c_str(), 1); }
  void TearDown() override {
    CoreTest::TearDown();
    unsetenv("CABRIX_COM1");
  }
};

TEST_F(NetworkPortTest, TheModemLineWaitsFollowTheServersNotifications) {
  ComPortServer server(0x00);  // CTS and DSR off
  Use(server);
  ASSERT_EQ(SioOpenPort(link_, 0, 3072, 3072), 0);
  // The open asked for the lines and purged both ways; the line is 8N1 at
  // the default speed.
  const Commands opened = server.Commands();
  EXPECT_TRUE(Has(opened, telnet::kSetModemStateMask, {0x30}));
  EXPECT_TRUE(Has(opened, telnet::kPurgeData, {3}));
  EXPECT_TRUE(Has(opened, telnet::kSetDataSize, {8}));
  EXPECT_TRUE(Has(opened, telnet::kSetParity, {1}));
  EXPECT_TRUE(Has(opened, telnet::kSetStopSize, {1}));
  EXPECT_TRUE(Has(opened, telnet::kSetBaudRate, {0, 0, 0x4B, 0}));  // 19200

  const std::uint8_t b[] = {'x', 0xFF};
  EXPECT_EQ(TransmitBytes(link_, b, 2), -1);
  EXPECT_EQ(Dialogs::Take(), std::vector<std::string>{"Printer conectada ? sem CTS - \n"});

  server.NotifyModemState(telnet::kModemCts);
  EXPECT_EQ(TransmitBytes(link_, b, 2), -1);
  EXPECT_EQ(Dialogs::Take(),
            std::vector<std::string>{"ERRO-VERIF. IMPRESSORA\r\n( LIGADA? OCUPADA?  SEM TAMPA?\r\n"
                                     "SEM PAPEL? CABO SOLTO? )"});
  EXPECT_TRUE(server.Data().empty());

  server.NotifyModemState(telnet::kModemCts | telnet::kModemDsr);
  EXPECT_EQ(TransmitBytes(link_, b, 2), 2);
  EXPECT_TRUE(server.AwaitReceived([](const Commands&, const Data& d) { return d.size() == 2; }));
  EXPECT_EQ(server.Data(), Data(b, b + 2));
  // DTR and RTS raised for the transmission, RTS dropped to listen.
  std::uint8_t in[16];
  EXPECT_EQ(ReceiveBytes(link_, in, sizeof in), 0);
  EXPECT_TRUE(server.AwaitReceived([](const Commands& c, const Data&) {
    return Has(c, telnet::kSetControl, {telnet::kDtrOn}) &&
           Has(c, telnet::kSetControl, {telnet::kRtsOn}) &&
           Has(c, telnet::kSetControl, {telnet::kRtsOff});
  }));
}

TEST_F(NetworkPortTest, ASpeedChangeIsAnsweredBeforeTheNextByteLeaves) {
  ComPortServer server(0x30, 300ms);
  Use(server);
  ASSERT_EQ(SioOpenPort(link_, 0, 3072, 3072), 0);
  auto speed = std::async(std::launch::async, [this] { return SioBaud(link_, 0, 7); });
  ASSERT_TRUE(server.AwaitReceived([](const Commands& c, const Data&) {
    return Has(c, telnet::kSetBaudRate, {0, 0, 0x96, 0});  // 38400
  }));
  EXPECT_EQ(SioPutc(link_, 0, 'z'), 0);
  EXPECT_EQ(speed.get(), 1);
  ASSERT_TRUE(server.AwaitReceived([](const Commands&, const Data& d) { return d.size() == 1; }));
  EXPECT_GE(server.dataAt(), server.baudAnsweredAt());
}

TEST_F(NetworkPortTest, ASpeedTheServerNeverAnswersFailsTheOpenInWords) {
  ComPortServer silent(0x30, std::nullopt);
  Use(silent);
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(SioOpenPort(link_, 0, 3072, 3072), SioError::kSystemError);
  const auto took = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 2500ms);
  EXPECT_NE(LogText().find("ERRO DE REDE - porta " + silent.Url() +
                           ": o servidor não respondeu a tempo (velocidade 19200)"),
            std::string::npos)
      << LogText();
}

}  // namespace
}  // namespace cabrix::testing
