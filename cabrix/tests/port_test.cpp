#include <termios.h>

#include <cerrno>
#include <chrono>
#include <functional>

#include "core_fixture.h"
#include "fake_device.h"
#include "open_failure.h"
#include "pty_peer.h"

namespace cabrix::testing {
namespace {

using PortTest = CoreTest;

TEST_F(PortTest, IndexAndOpenChecksOfEveryRoutine) {
  const std::vector<std::pair<const char*, std::function<int(int)>>> routines = {
      {"SioClosePort", [](int p) { return SioClosePort(p); }},
      {"SioBaud", [](int p) { return SioBaud(p, 6); }},
      {"SioParms", [](int p) { return SioParms(p, 0, 0, 8); }},
      {"SioSetFlow", [](int p) { return SioSetFlow(p, 'N'); }},
      {"SioDTR", [](int p) { return SioDTR(p, 'S'); }},
      {"SioRTS", [](int p) { return SioRTS(p, 'C'); }},
      {"SioCTS", [](int p) { return SioCTS(p); }},
      {"SioDSR", [](int p) { return SioDSR(p); }},
      {"SioStatus", [](int p) { return SioStatus(p, 0xFF); }},
      {"SioTxQue", [](int p) { return SioTxQue(p); }},
      {"SioRxQue", [](int p) { return SioRxQue(p); }},
      {"SioRxClear", [](int p) { return SioRxClear(p); }},
      {"SioPutc", [](int p) { return SioPutc(p, 'x'); }},
      {"SioGetc", [](int p) { return SioGetc(p); }},
  };
  for (const auto& [name, call] : routines) {
    const bool hasDefaults = std::string(name) == "SioBaud" || std::string(name) == "SioParms";
    EXPECT_EQ(call(-1), hasDefaults ? 0 : kBadIndex) << name;
    EXPECT_EQ(call(16), kBadIndex) << name;
    EXPECT_EQ(call(3), kNotOpen) << name;
  }
  EXPECT_EQ(SioOpenPort(-1, 3072, 3072), kBadIndex);
  EXPECT_EQ(SioOpenPort(16, 3072, 3072), kBadIndex);
}

TEST_F(PortTest, OpensAtTheDefaultsAndSetsBaudByCodeOrRate) {
  PtyPeer peer;
  SioBaud(-1, 8);  // default 57600
  ASSERT_EQ(SioOpenPort(0, 3072, 3072), 0);
  EXPECT_EQ(peer.SlaveSpeed(), B57600);
  EXPECT_NE(SioBaud(0, 7), 0);
  EXPECT_EQ(peer.SlaveSpeed(), B38400);
  EXPECT_NE(SioBaud(0, 2400), 0);
  EXPECT_EQ(peer.SlaveSpeed(), B2400);
  EXPECT_EQ(SioBaud(0, 12345), 0);  // a rate the system refuses
  SioBaud(-1, 6);
  EXPECT_EQ(BaudOfCode(0), 110u);
  EXPECT_EQ(BaudOfCode(9), 115200u);
}

TEST_F(PortTest, APortHeldElsewhereFailsAsASystemCall) {
  PtyPeer peer;
  setenv("CABRIX_COM2", peer.slave().c_str(), 1);
  ASSERT_EQ(SioOpenPort(0, 3072, 3072), 0);
  EXPECT_EQ(SioOpenPort(1, 3072, 3072), kSystemError);
  unsetenv("CABRIX_COM2");
  setenv("CABRIX_COM3", "/nonexistent/tty", 1);
  EXPECT_EQ(SioOpenPort(2, 3072, 3072), kSystemError);
  EXPECT_EQ(OpenFailure(), "/nonexistent/tty: Arquivo ou diretório inexistente");
  unsetenv("CABRIX_COM3");
}

TEST(OpenFailureText, NamesTheDeviceAndTheSystemsReasonForEveryKindOfDevice) {
  // A device the process may not open (tests run as root, who may open any
  // file, so the text is taken by its errno).
  EXPECT_EQ(OpenFailureText("/dev/ttyS0", EACCES), "/dev/ttyS0: Permissão negada");
  EXPECT_EQ(OpenFailureText("/dev/ttyUSB7", ENOENT),
            "/dev/ttyUSB7: Arquivo ou diretório inexistente");
  // A reason in words, as a device kind without an errno gives it.
  EXPECT_EQ(OpenFailureText("rfc2217://printer:7000", "conexão recusada"),
            "rfc2217://printer:7000: conexão recusada");
}

TEST_F(PortTest, BytesCrossARealPseudoTerminalBothWays) {
  PtyPeer peer;
  ASSERT_EQ(SioOpenPort(0, 3072, 3072), 0);
  EXPECT_EQ(SioGetc(0), kNoByte);  // empty queue
  const std::uint8_t out[] = {0x02, 'A', 0x03, 0x44};
  EXPECT_EQ(TransmitBytes(out, 4), 4);
  EXPECT_EQ(peer.Read(1000, 4), Bytes(out, out + 4));

  peer.Write(B("hello"));
  std::uint8_t in[16];
  int got = 0;
  for (int i = 0; i < 100 && got == 0; ++i) {
    SleepMs(5);
    got = ReceiveBytes(in, 10);
  }
  ASSERT_EQ(got, 5);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(in)), "hello");
  EXPECT_EQ(ReceiveBytes(in, 10), 0);

  // The limit stops a batch; the rest waits for the next call.
  peer.Write(B("0123456789"));
  SleepMs(50);
  EXPECT_EQ(ReceiveBytes(in, 4), 4);
  EXPECT_EQ(ReceiveBytes(in, 10), 6);
}

TEST_F(PortTest, CtsAndDsrWaitsFailWithTheirDialogsBeforeAnyByte) {
  auto line = UseFakeLine();
  ASSERT_EQ(SioOpenPort(0, 3072, 3072), 0);
  const std::uint8_t b[] = {'x', 'y'};

  line->cts = false;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(TransmitBytes(b, 2), -1);
  const auto waited = std::chrono::steady_clock::now() - t0;
  EXPECT_GE(waited, std::chrono::milliseconds(950));  // ConnectTime 1 s
  EXPECT_TRUE(line->written.empty());
  EXPECT_EQ(Dialogs::Take(), std::vector<std::string>{"Printer conectada ? sem CTS - \n"});
  EXPECT_NE(LogText().find("<<<< RTS ativado, mas nao tem CTS !!! >>>>"), std::string::npos);

  S().checkCTS = 0;  // straight on to the DSR wait
  line->dsr = false;
  EXPECT_EQ(TransmitBytes(b, 2), -1);
  EXPECT_TRUE(line->written.empty());
  EXPECT_EQ(Dialogs::Take(),
            std::vector<std::string>{"ERRO-VERIF. IMPRESSORA\r\n( LIGADA? OCUPADA?  SEM TAMPA?\r\n"
                                     "SEM PAPEL? CABO SOLTO? )"});
  EXPECT_NE(LogText().find("<<<< nao vem DSR !!!  -  ECF ligado?   OCUPADO? sem TAMPA?    sem "
                           "PAPEL?   CABO desconectado? >>>>"),
            std::string::npos);

  S().checkDSR = 0;
  EXPECT_EQ(TransmitBytes(b, 2), 2);
  EXPECT_EQ(line->written, Bytes(b, b + 2));

  // With dialogs off the result is the same and nothing is shown.
  S().checkCTS = 1;
  S().showDialogs = 0;
  EXPECT_EQ(TransmitBytes(b, 2), -1);
  EXPECT_TRUE(Dialogs::Take().empty());
}

TEST_F(PortTest, AStuckOutputQueueIsLoggedAndTheByteStillWritten) {
  auto line = UseFakeLine();
  ASSERT_EQ(SioOpenPort(0, 3072, 3072), 0);
  line->outputQueue = 7;
  const std::uint8_t b = 'z';
  EXPECT_EQ(TransmitBytes(&b, 1), 1);
  EXPECT_EQ(line->written, Bytes{'z'});
  EXPECT_NE(LogText().find("<<<< TXque nunca fica vazia ??? >>>>"), std::string::npos);
}

TEST_F(PortTest, ALineErrorDropsTheBatchAndClearsTheInput) {
  auto line = UseFakeLine();
  ASSERT_EQ(SioOpenPort(0, 3072, 3072), 0);
  line->input = {'a', 'b', 'c', 'd'};
  line->lineErrors = kFramingError;
  std::uint8_t in[16];
  EXPECT_EQ(ReceiveBytes(in, 10), 0);
  EXPECT_EQ(in[0], 0);
  EXPECT_TRUE(line->input.empty());
  EXPECT_NE(LogText().find("ocorreu overrun/error frame"), std::string::npos);
}

TEST_F(PortTest, AVanishedPortOrAFailedWriteIsAFailure) {
  auto line = UseFakeLine();
  ASSERT_EQ(SioOpenPort(0, 3072, 3072), 0);
  const std::uint8_t b = 'q';
  line->writeFails = true;
  EXPECT_EQ(TransmitBytes(&b, 1), -1);
  EXPECT_NE(LogText().find("(SioPutc)"), std::string::npos);

  line->vanished = true;
  std::uint8_t in[8];
  EXPECT_EQ(ReceiveBytes(in, 8), 0);  // the queue reads as empty
  EXPECT_EQ(SioGetc(0), kSystemError);
  EXPECT_LT(TransmitBytes(&b, 1), 0);
}

}  // namespace
}  // namespace cabrix::testing
