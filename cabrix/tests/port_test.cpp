/*
 * Checks the COM-port routines on a real pseudo-terminal and on a fake line. The fake line lets
 * each test set CTS, DSR, queue levels, line errors and failures by hand. PtyPeer or UseFakeLine
 * must be in place before SioOpenPort, because the open takes its device from them. Checks cover
 * index and open checks, baud setting, open failures and their texts, byte transfer both ways, and
 * the modem-line waits. They also cover line errors and a vanished port, each through its result,
 * its dialog and its log line.
 */
#include <termios.h>

#include <cerrno>
#include <chrono>
#include <functional>

#include "core_fixture.h"
#include "fake_device.h"
#include "line_io.h"
#include "open_failure.h"
#include "port_reporting.h"
#include "pty_peer.h"

namespace cabrix::testing {
namespace {

using PortTest = CoreTest;

TEST_F(PortTest, IndexAndOpenChecksOfEveryRoutine) {
  // Each entry pairs a routine's name, used in failure messages, with a call that takes only the
  // port index.
  const std::vector<std::pair<const char*, std::function<SioResult(int)>>> routines = {
      {"SioClosePort", [this](int p) { return SioClosePort(link_, p); }},
      {"SioBaud", [this](int p) { return SioBaud(link_, p, 6); }},
      {"SioParms", [this](int p) { return SioParms(link_, p, 0, 0, 8); }},
      {"SioSetFlow", [this](int p) { return SioSetFlow(link_, p, 'N'); }},
      {"SioDTR", [this](int p) { return SioDTR(link_, p, 'S'); }},
      {"SioRTS", [this](int p) { return SioRTS(link_, p, 'C'); }},
      {"SioCTS", [this](int p) { return SioCTS(link_, p); }},
      {"SioDSR", [this](int p) { return SioDSR(link_, p); }},
      {"SioStatus", [this](int p) { return SioStatus(link_, p, 0xFF); }},
      {"SioTxQue", [this](int p) { return SioTxQue(link_, p); }},
      {"SioRxQue", [this](int p) { return SioRxQue(link_, p); }},
      {"SioRxClear", [this](int p) { return SioRxClear(link_, p); }},
      {"SioPutc", [this](int p) { return SioPutc(link_, p, 'x'); }},
      {"SioGetc", [this](int p) { return SioGetc(link_, p); }},
  };
  for (const auto& [name, call] : routines) {
    // For SioBaud and SioParms, index -1 sets the defaults used by later opens. It returns 0
    // rather than a bad-index error.
    const bool hasDefaults = std::string(name) == "SioBaud" || std::string(name) == "SioParms";
    EXPECT_EQ(call(-1), hasDefaults ? SioResult(0) : SioResult(SioError::kBadIndex)) << name;
    // Valid indexes are 0..15, so 16 is the first bad one. Port 3 is in range but was never
    // opened.
    EXPECT_EQ(call(16), SioError::kBadIndex) << name;
    EXPECT_EQ(call(3), SioError::kNotOpen) << name;
  }
  EXPECT_EQ(SioOpenPort(link_, -1, 3072, 3072), SioError::kBadIndex);
  EXPECT_EQ(SioOpenPort(link_, 16, 3072, 3072), SioError::kBadIndex);
}

TEST_F(PortTest, OpensAtTheDefaultsAndSetsBaudByCodeOrRate) {
  PtyPeer peer;
  // Sets the default before the open, so the port opens at 57600 without a later SioBaud.
  SioBaud(link_, -1, 8);  // default 57600
  ASSERT_EQ(SioOpenPort(link_, 0, 3072, 3072), 0);
  EXPECT_EQ(peer.SlaveSpeed(), B57600);
  // A successful speed change returns nonzero. The value is either a speed code (7 here) or a
  // plain rate (2400), and either one reaches the slave side.
  EXPECT_NE(SioBaud(link_, 0, 7), 0);
  EXPECT_EQ(peer.SlaveSpeed(), B38400);
  EXPECT_NE(SioBaud(link_, 0, 2400), 0);
  EXPECT_EQ(peer.SlaveSpeed(), B2400);
  // A rate the system refuses returns 0 and leaves the port as it was.
  EXPECT_EQ(SioBaud(link_, 0, 12345), 0);  // a rate the system refuses
  // Puts the default back to code 6 after the change to code 8 above.
  SioBaud(link_, -1, 6);
  EXPECT_EQ(BaudOfCode(0), 110u);
  EXPECT_EQ(BaudOfCode(9), 115200u);
}

TEST_F(PortTest, APortHeldElsewhereFailsAsASystemCall) {
  PtyPeer peer;
  setenv("CABRIX_COM2", peer.slave().c_str(), 1);
  // PtyPeer maps COM1, index 0, to its slave. COM2, index 1, is then pointed at the same slave, so
  // that open fails as a system error.
  ASSERT_EQ(SioOpenPort(link_, 0, 3072, 3072), 0);
  EXPECT_EQ(SioOpenPort(link_, 1, 3072, 3072), SioError::kSystemError);
  unsetenv("CABRIX_COM2");
  setenv("CABRIX_COM3", "/nonexistent/tty", 1);
  EXPECT_EQ(SioOpenPort(link_, 2, 3072, 3072), SioError::kSystemError);
  // OpenFailure keeps the device path and the system's reason from the last failed open.
  EXPECT_EQ(OpenFailure(link_), "/nonexistent/tty: Arquivo ou diretório inexistente");
  unsetenv("CABRIX_COM3");
}

// OpenFailureText builds the text either from an errno or from a reason already in words. Both
// give "device: reason".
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
  ASSERT_EQ(SioOpenPort(link_, 0, 3072, 3072), 0);
  // Nothing has arrived yet, so SioGetc reports kNoByte rather than an error.
  EXPECT_EQ(SioGetc(link_, 0), SioError::kNoByte);  // empty queue
  const std::uint8_t out[] = {0x02, 'A', 0x03, 0x44};
  EXPECT_EQ(TransmitBytes(link_, out, 4), 4);
  EXPECT_EQ(peer.Read(1000, 4), Bytes(out, out + 4));

  peer.Write(B("hello"));
  std::uint8_t in[16];
  int got = 0;
  // Polls for up to about 500 ms, in 5 ms steps, for the peer's bytes to cross the
  // pseudo-terminal.
  for (int i = 0; i < 100 && got == 0; ++i) {
    SleepMs(5);
    got = ReceiveBytes(link_, in, 10);
  }
  ASSERT_EQ(got, 5);
  // Reading `in` as a C string expects ReceiveBytes to end the 5 bytes with a zero.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(in)), "hello");
  EXPECT_EQ(ReceiveBytes(link_, in, 10), 0);

  // The limit stops a batch; the rest waits for the next call.
  peer.Write(B("0123456789"));
  // Gives all ten bytes time to arrive, so the 4 and 6 below show the limit splitting one batch.
  SleepMs(50);
  EXPECT_EQ(ReceiveBytes(link_, in, 4), 4);
  EXPECT_EQ(ReceiveBytes(link_, in, 10), 6);
}

TEST_F(PortTest, CtsAndDsrWaitsFailWithTheirDialogsBeforeAnyByte) {
  auto line = UseFakeLine(link_);
  ASSERT_EQ(SioOpenPort(link_, 0, 3072, 3072), 0);
  const std::uint8_t b[] = {'x', 'y'};

  line->cts = false;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(TransmitBytes(link_, b, 2), -1);
  const auto waited = std::chrono::steady_clock::now() - t0;
  // Without CTS the send waits about the 1 s connect time before it gives up.
  EXPECT_GE(waited, std::chrono::milliseconds(950));  // ConnectTime 1 s
  EXPECT_TRUE(line->written.empty());
  EXPECT_EQ(Dialogs::Take(), std::vector<std::string>{"Printer conectada ? sem CTS - \n"});
  EXPECT_NE(LogText().find("<<<< RTS ativado, mas nao tem CTS !!! >>>>"), std::string::npos);

  // With the CTS check off and CTS still false, the send goes straight to the DSR wait, and that
  // wait fails.
  link_.settings.checkCTS = 0;  // straight on to the DSR wait
  line->dsr = false;
  EXPECT_EQ(TransmitBytes(link_, b, 2), -1);
  EXPECT_TRUE(line->written.empty());
  EXPECT_EQ(Dialogs::Take(),
            std::vector<std::string>{"ERRO-VERIF. IMPRESSORA\r\n( LIGADA? OCUPADA?  SEM TAMPA?\r\n"
                                     "SEM PAPEL? CABO SOLTO? )"});
  EXPECT_NE(LogText().find("<<<< nao vem DSR !!!  -  ECF ligado?   OCUPADO? sem TAMPA?    sem "
                           "PAPEL?   CABO desconectado? >>>>"),
            std::string::npos);

  link_.settings.checkDSR = 0;
  EXPECT_EQ(TransmitBytes(link_, b, 2), 2);
  EXPECT_EQ(line->written, Bytes(b, b + 2));

  // With dialogs off the result is the same and nothing is shown.
  link_.settings.checkCTS = 1;
  // CTS is still false from above, so turning its check back on fails the send again, now without
  // a dialog.
  link_.settings.showDialogs = 0;
  EXPECT_EQ(TransmitBytes(link_, b, 2), -1);
  EXPECT_TRUE(Dialogs::Take().empty());
}

TEST_F(PortTest, AStuckOutputQueueIsLoggedAndTheByteStillWritten) {
  auto line = UseFakeLine(link_);
  ASSERT_EQ(SioOpenPort(link_, 0, 3072, 3072), 0);
  // An output queue that never drains is logged, but it does not stop the write.
  line->outputQueue = 7;
  const std::uint8_t b = 'z';
  EXPECT_EQ(TransmitBytes(link_, &b, 1), 1);
  EXPECT_EQ(line->written, Bytes{'z'});
  EXPECT_NE(LogText().find("<<<< TXque nunca fica vazia ??? >>>>"), std::string::npos);
}

TEST_F(PortTest, ALineErrorDropsTheBatchAndClearsTheInput) {
  auto line = UseFakeLine(link_);
  ASSERT_EQ(SioOpenPort(link_, 0, 3072, 3072), 0);
  line->input = {'a', 'b', 'c', 'd'};
  // A framing error drops the whole batch: 0 bytes, a zeroed first byte and the input cleared.
  line->lineErrors = kFramingError;
  std::uint8_t in[16];
  EXPECT_EQ(ReceiveBytes(link_, in, 10), 0);
  EXPECT_EQ(in[0], 0);
  EXPECT_TRUE(line->input.empty());
  EXPECT_NE(LogText().find("ocorreu overrun/error frame"), std::string::npos);
}

TEST_F(PortTest, AVanishedPortOrAFailedWriteIsAFailure) {
  auto line = UseFakeLine(link_);
  ASSERT_EQ(SioOpenPort(link_, 0, 3072, 3072), 0);
  const std::uint8_t b = 'q';
  // A failed write returns -1 and logs an entry naming SioPutc.
  line->writeFails = true;
  EXPECT_EQ(TransmitBytes(link_, &b, 1), -1);
  EXPECT_NE(LogText().find("(SioPutc)"), std::string::npos);

  // After the port vanishes, each routine fails differently. ReceiveBytes sees an empty queue,
  // SioGetc gets a system error, and TransmitBytes gets a negative result.
  line->vanished = true;
  std::uint8_t in[8];
  EXPECT_EQ(ReceiveBytes(link_, in, 8), 0);  // the queue reads as empty
  EXPECT_EQ(SioGetc(link_, 0), SioError::kSystemError);
  EXPECT_LT(TransmitBytes(link_, &b, 1), 0);
}

}  // namespace
}  // namespace cabrix::testing
