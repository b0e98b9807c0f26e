// The exported calls, driven as a host drives them: libcabrix.so loaded at
// run time, COM1 mapped to a real pseudo-terminal whose other end the test
// plays as the printer.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include "cabrix.h"
#include "cabrix_dialog.h"
#include "cabrix_open_failure.h"
#include "pty_peer.h"
#include "test_folder.h"
#include "velto/cp1252.h"
#include "velto/system_error.h"

namespace cabrix::testing {
namespace {

struct Api {
  decltype(&ECFOpenSerial) open;
  decltype(&ECFCloseSerial) close;
  decltype(&ECFWriteSerial) write;
  decltype(&ECFReadSerial) read;
  decltype(&ECFGetMessageONSerial) messageOn;
  decltype(&ECFSetTempoOFFSerial) tempoOff;
  decltype(&ECFSetPrioritySerial) priority;
  decltype(&ECFSetTimeConexaoSerial) timeConexao;
  decltype(&ECFSetSinaisSerial) sinais;
  decltype(&ECFSetTempoAckSerial) tempoAck;
  decltype(&ECFGetBaudRateSerial) baudRate;
  decltype(&CabrixSetDialogHandler) setDialogs;
  decltype(&CabrixOpenFailure) openFailure;
};

// Looks a symbol up by name and casts it to the member's type. ASSERT_NE returns only from Bind,
// so a missing symbol leaves the field null and the caller goes on; the test is still marked
// failed.
template <class F>
void Bind(void* lib, F& f, const char* name) {
  f = reinterpret_cast<F>(dlsym(lib, name));
  ASSERT_NE(f, nullptr) << name;
}

// Loads the library once per process on first use and never closes it, so every test shares one
// loaded copy and the state it keeps between opens. RTLD_NOW makes unresolved symbols fail at
// dlopen rather than at the first call.
const Api& Lib() {
  static Api api = [] {
    Api a{};
    void* lib = dlopen(CABRIX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(lib, nullptr) << dlerror();
    Bind(lib, a.open, "ECFOpenSerial");
    Bind(lib, a.close, "ECFCloseSerial");
    Bind(lib, a.write, "ECFWriteSerial");
    Bind(lib, a.read, "ECFReadSerial");
    Bind(lib, a.messageOn, "ECFGetMessageONSerial");
    Bind(lib, a.tempoOff, "ECFSetTempoOFFSerial");
    Bind(lib, a.priority, "ECFSetPrioritySerial");
    Bind(lib, a.timeConexao, "ECFSetTimeConexaoSerial");
    Bind(lib, a.sinais, "ECFSetSinaisSerial");
    Bind(lib, a.tempoAck, "ECFSetTempoAckSerial");
    Bind(lib, a.baudRate, "ECFGetBaudRateSerial");
    Bind(lib, a.setDialogs, "CabrixSetDialogHandler");
    Bind(lib, a.openFailure, "CabrixOpenFailure");
    return a;
  }();
  return api;
}

// Guards g_dialogs: the handler runs on whatever thread made the library call, such as the second
// thread of the baud discovery test, while the test thread drains it.
std::mutex g_dialogMutex;
std::vector<std::string> g_dialogs;

// The dialog handler: the title is ignored and the text is turned from CP1252 into UTF-8, so the
// expectations can be written as UTF-8 literals.
int RecordDialog(const char*, const char* text) {
  std::lock_guard g(g_dialogMutex);
  g_dialogs.push_back(velto::Cp1252ToUtf8(text));
  return 1;
}

// Copies and clears under one lock, so each call returns just the dialogs shown since the previous
// call; calls whose result is discarded only drain.
std::vector<std::string> TakeDialogs() {
  std::lock_guard g(g_dialogMutex);
  auto out = g_dialogs;
  g_dialogs.clear();
  return out;
}

// The identification text every call must carry; the first test shows that only its first six
// bytes count and case does not matter.
constexpr const char* kId = "SERIAL";

class ApiTest : public ::testing::Test {
 protected:
  // The handler goes in before anything can show a dialog, and what an earlier test left is
  // drained. messageOn(0) unregisters any notification descriptor, since 0 means none.
  void SetUp() override {
    Lib().setDialogs(&RecordDialog);
    TakeDialogs();
    // Settings survive between opens: put every one back where a test expects it.
    Lib().timeConexao(1, 3, kId);
    Lib().tempoAck(2, kId);
    Lib().sinais(1, 1, kId);
    Lib().tempoOff(0, kId);
    Lib().messageOn(0, kId);
  }
  // Closes even when the test stopped midway; closing a closed link also returns 0. The handler is
  // removed so no later call records into g_dialogs.
  void TearDown() override {
    Lib().close();
    Lib().setDialogs(nullptr);
  }

  // COM1 with a timeout of 5 s; OpenChecksItsArguments shows that timeouts of 0 and 61 are refused
  // and that 1 is raised to 2.
  int Open(int baud = 9600, int dialogs = 1) { return Lib().open(1, baud, 5, 500, dialogs, kId); }

  // Joins every log file of the port found under TEMP/ECF-MFD in the test folder; rfind(prefix, 0)
  // == 0 is a prefix test, so COM1 does not pick up COM17 files. Files come in directory order, so
  // tests only search the result.
  std::string LogText(int port = 1) const {
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/TEMP/ECF-MFD")) {
      if (e.path().filename().string().rfind("COM" + std::to_string(port) + "-", 0) != 0) continue;
      std::ifstream in(e.path(), std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      all += velto::Cp1252ToUtf8(ss.str());
    }
    return all;
  }
  // Counts overlapping matches because the search resumes at p + 1: "aa" is found twice in "aaa".
  static int Count(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (std::size_t p = hay.find(needle); p != std::string::npos; p = hay.find(needle, p + 1)) ++n;
    return n;
  }

  // root_ is declared after folder_ and so built after it; swapping the two would read an unbuilt
  // folder.
  velto::test::TestFolder folder_{"cabrix-api"};  // also TMPDIR: the log goes there
  std::string root_ = folder_.path().string();
};

// Plays the printer on the master side: answers each frame from the host
// with `answer` (0 for silence) and records the frames and their times.
class Printer {
 public:
  // Keeps a reference: the PtyPeer must outlive the Printer, which the tests ensure by declaring
  // the peer first.
  explicit Printer(PtyPeer& peer) : peer_(peer) {}
  ~Printer() { Stop(); }
  // ReadFrame waits 50 ms at most and returns empty when no frame came, so stop_ is checked at
  // least that often. The frame and its arrival time are stored before the answer is written, and
  // an answer of 0 writes nothing.
  void Start(std::function<std::uint8_t(const Bytes&)> answer) {
    answer_ = std::move(answer);
    thread_ = std::thread([this] {
      while (!stop_) {
        Bytes frame = peer_.ReadFrame(50);
        if (frame.empty()) continue;
        {
          std::lock_guard g(m_);
          frames_.push_back(frame);
          times_.push_back(std::chrono::steady_clock::now());
        }
        if (const std::uint8_t a = answer_(frame)) peer_.Write({a});
      }
    });
  }
  // Can be called twice: the destructor calls it again after a test has stopped the printer
  // itself.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Returns a copy taken under the lock while the printer thread may still be appending.
  std::vector<Bytes> Frames() {
    std::lock_guard g(m_);
    return frames_;
  }
  std::vector<std::chrono::steady_clock::time_point> Times() {
    std::lock_guard g(m_);
    return times_;
  }

 private:
  PtyPeer& peer_;
  std::function<std::uint8_t(const Bytes&)> answer_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::vector<Bytes> frames_;
  std::vector<std::chrono::steady_clock::time_point> times_;
};

TEST_F(ApiTest, IdentificationTextIsSixBytesInAnyCase) {
  PtyPeer peer;
  // Lower case, upper case and a longer text that starts with SERIAL all open; the five-byte,
  // empty, wrong-sixth-byte and null texts below each fail with one dialog, four in all.
  for (const char* good : {"serial", "SERIAL", "Serial and more"}) {
    EXPECT_EQ(Lib().open(1, 9600, 5, 500, 1, good), 0) << good;
    Lib().close();
  }
  for (const char* bad : {"SERIA", "", "SERIAX", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(Lib().open(1, 9600, 5, 500, 1, bad), -1);
  }
  auto shown = TakeDialogs();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0],
            "E R R O:  STRING INFORMADA NAO É  =  S E R I A L \r\nVERIFICAR FORMATO DA CHAMADA "
            "ECFOpenSerial()");

  ASSERT_EQ(Open(), 0);
  char buf[8];
  // For each call with a wrong id: its result (write -1, read -2, messageOn -1, the setters 1
  // while dialogs are on) and the one dialog it shows.
  struct Case {
    std::function<int()> call;
    int result;
    std::string dialog;
  } cases[] = {
      {[] { return Lib().write("x", 1, "SERIA"); }, -1,
       "E R R O:  STRING INF. NAO É = SERIAL  \r\n VERIF. FORMATO DA CHAMADA ECFWriteSerial()"},
      {[&] { return Lib().read(buf, 8, "nope!!"); }, -2,
       "E R R O:  STRING INFORMADA NAO É  =  SERIAL \r\nVERIF. FORMATO DA CHAMADA ECFReadSerial()"},
      {[] { return Lib().messageOn(5, "x"); }, -1,
       "E R R O:  STRING INFORMADA NAO É = SERIAL  \r\n VERIF. FORMATO DA CHAMADA"},
      {[] { return Lib().tempoOff(5, "x"); }, 1,
       "E R R O:  STRING INFORMADA NAO É = SERIAL \r\nVERIF. FORMATO DA CHAMADA"},
      {[] { return Lib().priority(1, "x"); }, 1,
       "E R R O:  STRING INFORMADA NAO É SERIAL \r\n VERIF. FORMATO DA CHAMADA"},
      {[] { return Lib().timeConexao(9, 9, "x"); }, 1,
       "E R R O:  STRING INFORMADA NAO É SERIAL \r\n VERIF. FORMATO DA CHAMADA"},
      {[] { return Lib().sinais(0, 0, "x"); }, 1,
       "E R R O:  STRING INFORMADA NAO É SERIAL \r\n VERIF. FORMATO DA CHAMADA"},
      {[] { return Lib().tempoAck(9, "x"); }, 1,
       "E R R O:  STRING INFORMADA NAO É SERIAL \r\n VERIF. FORMATO DA CHAMADA"},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.call(), c.result) << c.dialog;
    EXPECT_EQ(TakeDialogs(), std::vector<std::string>{c.dialog});
  }
  // With dialogs off the results are the same but a setter's is 0, and nothing changes.
  Lib().close();
  // Reopened with dialogs off: cases 3 to 7 are the setters, which now return 0, while write keeps
  // its -1 and shows nothing.
  ASSERT_EQ(Open(9600, 0), 0);
  for (int i = 3; i < 8; ++i) {
    EXPECT_EQ(cases[i].call(), 0);
  }
  EXPECT_EQ(cases[0].call(), -1);
  EXPECT_TRUE(TakeDialogs().empty());
  EXPECT_EQ(Lib().timeConexao(0, 0, kId), 1);  // the wrong-id call above left 3 alone
}

TEST_F(ApiTest, OpenChecksItsArguments) {
  PtyPeer peer;
  EXPECT_EQ(Lib().open(1, 4800, 5, 500, 1, kId), -1);
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{"E R R O:  Velocidade incorreta: 4800"});
  // Both bounds of the timeout: 0 and 61 are refused with the same dialog carrying the value
  // given.
  for (int t : {0, 61}) {
    EXPECT_EQ(Lib().open(1, 9600, t, 500, 1, kId), -1);
    EXPECT_EQ(TakeDialogs(),
              std::vector<std::string>{"ERRO - TIMEOUT EXCEDE 1 MINUTO \r\nou zero = " +
                                       std::to_string(t) + " - VERIFICAR FORMATO DA CHAMADA"});
  }
  EXPECT_EQ(Lib().open(1, 9600, 1, 500, 1, kId), 0);
  EXPECT_NE(LogText().find("TIMEOUT: assumido tempo mínimo: 2"), std::string::npos);
  EXPECT_NE(LogText().find("VELOCIDADE: 9600"), std::string::npos);
  Lib().close();

  // COM0's failure is logged in a file named after COM0; its dialog is drained together with
  // COM17's below.
  EXPECT_EQ(Lib().open(0, 9600, 5, 500, 1, kId), -1);
  EXPECT_NE(LogText(0).find("ERRO - PORTA SERIAL INVALIDA = COM0 ? - VERIFICAR FORMATO DA CHAMADA"),
            std::string::npos);
  EXPECT_EQ(Lib().open(17, 9600, 5, 500, 1, kId), -1);
  EXPECT_EQ(TakeDialogs(),
            (std::vector<std::string>{"PORTA SERIAL NÃO EXISTE \r\n informado: COM0",
                                      "PORTA SERIAL NÃO EXISTE \r\n informado: COM17"}));

  // A port another program holds.
  const int holder = ::open(peer.slave().c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  EXPECT_EQ(Open(), -1);
  EXPECT_EQ(TakeDialogs(),
            (std::vector<std::string>{"CONFLITO DE PORTA NO SISTEMA \r\nstatus =(-103)",
                                      "<<<< Porta informada COM1  >>>>"}));
  EXPECT_NE(LogText().find("<<<< " + peer.slave() + ": porta em uso por outro programa >>>>"),
            std::string::npos);
  ::close(holder);
}

// A result below the buffer size means the whole text fit; the text comes back in CP1252 and is
// converted for comparison.
std::string OpenFailureText() {
  char text[512];
  const int n = Lib().openFailure(text, sizeof text);
  EXPECT_LT(n, static_cast<int>(sizeof text));
  return velto::Cp1252ToUtf8(text);
}

TEST_F(ApiTest, AFailedOpenNamesTheDeviceAndTheSystemsReason) {
  const std::string plain = root_ + "/not-a-port";
  { std::ofstream(plain) << "x"; }
  // Tests run as root, who may open any file: a missing path and a file
  // that is no serial device are what nobody can open as a port. (The
  // permission text itself is the C library's, tested in common.)
  const struct {
    std::string device;
    std::string reason;
  } cases[] = {
      {root_ + "/no-such-port", "Arquivo ou diretório inexistente"},
      {plain, "não é uma porta serial (" + velto::SystemErrorText(ENOTTY) + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    // CABRIX_COM1 maps COM1 to the given path: a missing path and a regular file that is no
    // terminal (ENOTTY) are the two failures checked.
    setenv("CABRIX_COM1", c.device.c_str(), 1);
    EXPECT_EQ(Open(), -1);
    // The dialogs keep their texts; the log and the host learn the cause.
    EXPECT_EQ(TakeDialogs(),
              (std::vector<std::string>{"CONFLITO DE PORTA NO SISTEMA \r\nstatus =(-103)",
                                        "<<<< Porta informada COM1  >>>>"}));
    const std::string cause = c.device + ": " + c.reason;
    EXPECT_EQ(OpenFailureText(), cause);
    EXPECT_NE(LogText().find("<<<< " + cause + " >>>>"), std::string::npos);
  }
  char small[8];
  // The full length is counted in CP1252 bytes, one per accented letter, because that is what the
  // library returns: device, ": " (2) and the reason. With an 8-byte buffer the result is still
  // that full length and the buffer holds the first 7 bytes and a zero.
  const std::size_t whole =
      cases[1].device.size() + 2 + velto::Utf8ToCp1252(cases[1].reason)->size();
  EXPECT_EQ(Lib().openFailure(small, sizeof small), static_cast<int>(whole));
  EXPECT_EQ(std::string(small), cases[1].device.substr(0, 7));
  unsetenv("CABRIX_COM1");

  // An open that succeeds leaves no cause behind.
  PtyPeer peer;
  // An open that succeeds after a failed one leaves the failure text empty.
  ASSERT_EQ(Open(), 0);
  EXPECT_EQ(OpenFailureText(), "");
}

TEST_F(ApiTest, ALogThatCannotBeWrittenIsShownOnceUntilItIsWrittenAgain) {
  PtyPeer peer;
  Printer printer(peer);
  printer.Start([](const Bytes&) { return std::uint8_t{0x06}; });
  // The drive is a plain file: the log folder cannot be made under it.
  const std::string blocker = root_ + "/drive";
  { std::ofstream(blocker) << "x"; }
  // TMPDIR points at a plain file, so the log folder under it cannot be made; three writes still
  // succeed and show one dialog between them.
  setenv("TMPDIR", blocker.c_str(), 1);
  ASSERT_EQ(Open(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Lib().write("ABC", 3, kId), 0);
  const std::string name = blocker + "/TEMP/ECF-MFD/COM1-";
  auto shown = TakeDialogs();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].rfind("ERRO ao abrir o LOG serial \r\n" + name, 0), 0u) << shown[0];
  EXPECT_NE(shown[0].find("Novos erros deste LOG não serão mostrados até que ele volte a ser "
                          "gravado."),
            std::string::npos);

  // Once an entry is written, a new failure is shown again.
  setenv("TMPDIR", root_.c_str(), 1);
  EXPECT_EQ(Lib().write("ABC", 3, kId), 0);
  EXPECT_TRUE(TakeDialogs().empty());
  EXPECT_NE(LogText().find("ABC"), std::string::npos);
  setenv("TMPDIR", blocker.c_str(), 1);
  EXPECT_EQ(Lib().write("ABC", 3, kId), 0);
  EXPECT_EQ(TakeDialogs().size(), 1u);
  setenv("TMPDIR", root_.c_str(), 1);
}

TEST_F(ApiTest, CallsBeforeOpenAndBadLengths) {
  char buf[4] = {'z', 'z', 'z', 'z'};
  // Before any open, read returns 0 and still zeroes the first byte, while write fails with a
  // dialog.
  EXPECT_EQ(Lib().read(buf, 4, kId), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(Lib().write("x", 1, kId), -1);
  EXPECT_EQ(TakeDialogs(),
            std::vector<std::string>{"ERRO SISTEMA \r\n NÃO FOI CHAMADO ECFOpenSerial()"});
  EXPECT_EQ(Lib().baudRate(), -1);

  PtyPeer peer;
  ASSERT_EQ(Open(), 0);
  Printer printer(peer);
  printer.Start([](const Bytes&) { return velto::kACK; });
  const std::string big(3073, 'a');
  // 0, 3073 and -5 are all refused with -2; the dialog prints the length as unsigned, so -5
  // appears as 4294967291. 3072 itself is accepted below.
  for (int n : {0, 3073, -5}) {
    EXPECT_EQ(Lib().write(big.c_str(), n, kId), -2) << n;
    EXPECT_EQ(TakeDialogs(),
              std::vector<std::string>{"ERRO - ECFWriteSerial() \r\ntamanho do texto excede limite "
                                       "bytes\n - informado: " +
                                       std::to_string(static_cast<unsigned>(n)) + " limite: 3072"});
  }
  EXPECT_EQ(Lib().write(nullptr, 5, kId), -2);
  TakeDialogs();
  EXPECT_EQ(Lib().write(big.c_str(), 3072, kId), 0);
  EXPECT_EQ(Lib().read(buf, 0, kId), -2);
  EXPECT_EQ(TakeDialogs(), std::vector<std::string>{
                               "E R R O:   EXTENSÃO IGUAL A ZERO \r\nVERIF. FORMATO DA CHAMADA "
                               "ECFReadSerial()"});
  // A null buffer and a negative length also give -2; their dialogs are left for the next SetUp to
  // drain.
  EXPECT_EQ(Lib().read(nullptr, 10, kId), -2);
  EXPECT_EQ(Lib().read(buf, -1, kId), -2);
}

TEST_F(ApiTest, SettersStoreAndReport) {
  // What the setters return with dialogs on: tempoAck raises 1 to 2 and keeps 300, timeConexao(0,
  // 0) gives 1 and (4, 7) gives 7, sinais(1, 0) gives 1 and (0, 1) gives 0.
  EXPECT_EQ(Lib().tempoAck(1, kId), 2);
  EXPECT_EQ(Lib().tempoAck(300, kId), 300);
  EXPECT_EQ(Lib().timeConexao(0, 0, kId), 1);
  EXPECT_EQ(Lib().timeConexao(4, 7, kId), 7);
  EXPECT_EQ(Lib().sinais(1, 0, kId), 1);
  EXPECT_EQ(Lib().sinais(0, 1, kId), 0);
  // With the link closed no worker runs, and SetWorkerPriority needs a running worker with a
  // thread id, so priority reports 0.
  EXPECT_EQ(Lib().priority(1, kId), 0);  // no worker thread while closed
}

TEST_F(ApiTest, AFrameIsSentAndAcknowledged) {
  PtyPeer peer;
  ASSERT_EQ(Open(), 0);
  Printer printer(peer);
  printer.Start([](const Bytes&) { return velto::kACK; });
  const char text[] = {'A', 0x02, 'B'};
  EXPECT_EQ(Lib().write(text, 3, kId), 0);
  ASSERT_EQ(printer.Frames().size(), 1u);
  // The text's 0x02 goes out as 0x10 0x82 (0x02 with 0x80 added), so only the frame's first byte
  // is 0x02.
  EXPECT_EQ(printer.Frames()[0], (Bytes{0x02, 0x41, 0x10, 0x82, 0x42, 0x03, 0x1A}));
  const std::string log = LogText();
  EXPECT_NE(log.find("P C  --->  ECF:     <H E X A>  <02><41><10><82><42><03><1A>"),
            std::string::npos);
  EXPECT_NE(log.find("ECF  --->  P C:    <ACK>"), std::string::npos);
}

TEST_F(ApiTest, APrinterThatAnswersNakGetsThreeSends) {
  PtyPeer peer;
  ASSERT_EQ(Open(), 0);
  Printer printer(peer);
  printer.Start([](const Bytes&) { return velto::kNAK; });
  // Each NAK ends one answer wait; the worker ends the frame once a NAK comes with the attempt
  // count past 3, which after three sends it is (2, 3, 4), so the write returns 1 after exactly
  // three frames.
  EXPECT_EQ(Lib().write("ABC", 3, kId), 1);
  EXPECT_EQ(printer.Frames().size(), 3u);
  const std::string log = LogText();
  EXPECT_EQ(Count(log, "<<< retransmitindo o texto abaixo - tentativa 2 >>>"), 1);
  EXPECT_EQ(Count(log, "<<< retransmitindo o texto abaixo - tentativa 3 >>>"), 1);
  EXPECT_EQ(Count(log, "tentativa 4"), 0);
}

TEST_F(ApiTest, ASilentPrinterGetsRetriesAckTimeApart) {
  // The shortest answer time the library takes is 2 s: two tries cost about 4.6 s.
  PtyPeer peer;
  ASSERT_EQ(Open(), 0);
  Lib().timeConexao(1, 2, kId);
  Printer printer(peer);
  printer.Start([](const Bytes&) { return std::uint8_t{0}; });
  // SetUp's answer time of 2 s plus the 300 ms the worker adds to each answer wait gives about
  // 2300 ms between sends, hence the 2250 ms floor.
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(Lib().write("ABC", 3, kId), 1);
  const auto elapsed = std::chrono::steady_clock::now() - t0;
  const auto times = printer.Times();
  ASSERT_EQ(times.size(), 2u);
  const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(times[1] - times[0]);
  EXPECT_GE(gap.count(), 2250);
  EXPECT_LE(gap.count(), 3200);  // room for a loaded machine, well short of a third try
  EXPECT_LE(elapsed, std::chrono::milliseconds(6000));
}

TEST_F(ApiTest, PrinterFramesAreAcknowledgedKeptNotifiedAndRead) {
  // The repeated notification comes 5 s after the first: this test waits for it.
  PtyPeer peer;
  ASSERT_EQ(Open(), 0);
  int fds[2];
  // The write end is non-blocking, as PostNotification must post without waiting.
  ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  const int message = Lib().messageOn(fds[1], kId);
  // The number is the registered message, or the name-derived one, in 0xC000..0xFFFF.
  EXPECT_GE(message, 0xC000);
  EXPECT_LE(message, 0xFFFF);

  peer.WriteFrame(".+0001}");
  EXPECT_EQ(peer.Read(1000, 1), Bytes{velto::kACK});
  // On timeout the record stays zeroed, so a missing notification fails the wparam checks instead
  // of blocking.
  auto readRecord = [&](int ms) {
    CabrixNotification rec{};
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, ms) == 1) {
      EXPECT_EQ(::read(fds[0], &rec, sizeof rec), static_cast<ssize_t>(sizeof rec));
    }
    return rec;
  };
  CabrixNotification rec = readRecord(1000);
  EXPECT_EQ(rec.message, message);
  EXPECT_EQ(rec.wparam, 1);
  EXPECT_EQ(rec.lparam, 0);
  // Unread: notified again about 5 s later, logged.
  rec = readRecord(6000);
  EXPECT_EQ(rec.wparam, 1);
  EXPECT_NE(LogText().find("<<< texto pendente - notificando novamente aplicação >>>"),
            std::string::npos);

  char buf[64];
  // The text and its zero fill the buffer; the second read finds nothing left.
  EXPECT_EQ(Lib().read(buf, sizeof buf, kId), 7);
  EXPECT_STREQ(buf, ".+0001}");
  EXPECT_EQ(Lib().read(buf, sizeof buf, kId), 0);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(ApiTest, OneShotNoTextNotification) {
  PtyPeer peer;
  ASSERT_EQ(Open(), 0);
  int fds[2];
  ASSERT_EQ(pipe2(fds, O_CLOEXEC | O_NONBLOCK), 0);
  Lib().messageOn(fds[1], kId);
  // The worker sends the no-text notification once its deadline passes and then clears that
  // deadline, so the next 1200 ms bring no second record.
  Lib().tempoOff(1, kId);
  CabrixNotification rec{};
  pollfd p{fds[0], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 2000), 1);
  ASSERT_EQ(::read(fds[0], &rec, sizeof rec), static_cast<ssize_t>(sizeof rec));
  EXPECT_EQ(rec.wparam, 0);
  EXPECT_EQ(poll(&p, 1, 1200), 0);  // once only
  EXPECT_NE(LogText().find("<<< sem texto - notificando OFF aplicação >>>"), std::string::npos);
  close(fds[0]);
  close(fds[1]);
}

TEST_F(ApiTest, ReadNeedsRoomForTheTerminatingZero) {
  PtyPeer peer;
  ASSERT_EQ(Open(), 0);
  char buf[10];
  peer.WriteFrame("123456789");
  peer.WriteFrame("1234567890");
  EXPECT_EQ(peer.Read(1000, 2), Bytes(2, velto::kACK));
  // 9 characters and the zero fit in 10 bytes; the 10-character text does not, so that read
  // returns 0 with an empty buffer and the text is dropped, as the third read shows.
  EXPECT_EQ(Lib().read(buf, 10, kId), 9);
  EXPECT_STREQ(buf, "123456789");
  EXPECT_EQ(Lib().read(buf, 10, kId), 0);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(Lib().read(buf, 10, kId), 0);  // the reply is gone
  EXPECT_NE(LogText().find(
                "Erro - ECFReadSerial() - Extensão informada insuficiente para receber registro"),
            std::string::npos);
}

TEST_F(ApiTest, BaudDiscoveryFindsThePrinterAndHoldsTheApiLock) {
  // Three probes go unanswered (about 1.3 s each) before the printer's speed.
  PtyPeer peer;
  ASSERT_EQ(Open(9600), 0);
  std::vector<speed_t> probed;
  std::mutex m;
  Printer printer(peer);
  printer.Start([&](const Bytes& frame) -> std::uint8_t {
    const speed_t speed = peer.SlaveSpeed();
    {
      std::lock_guard g(m);
      probed.push_back(speed);
    }
    // At any speed but 38400 the printer stays silent, as a real one would on a garbled frame; at
    // 38400 it answers the *34 probe with a text of its own.
    if (speed != B38400) return 0;  // garbled at any other speed
    if (velto::DecodeText(frame) == B("*34")) peer.WriteFrame("*34 VELTO");
    return velto::kACK;
  });
  std::atomic<int> busy{0};
  // A write 300 ms into the discovery finds the API busy and must get -3 rather than wait.
  std::thread other([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    busy = Lib().write("x", 1, kId);
  });
  EXPECT_EQ(Lib().baudRate(), 38400);
  other.join();
  printer.Stop();
  EXPECT_EQ(busy.load(), -3);
  EXPECT_EQ(peer.SlaveSpeed(), B38400);
  // The link's own speed twice, then the list in order: on a quiet machine the
  // fourth probe finds the printer. A machine too loaded to answer within a
  // probe's 1.3 s (or whose test printer misses a probe flushed at a speed
  // change) finds it on the next pass: the probes seen still follow the order.
  const std::vector<speed_t> order = {B9600,   B9600, B19200, B38400, B57600,
                                      B115200, B9600, B19200, B38400};
  ASSERT_FALSE(probed.empty());
  EXPECT_EQ(probed.back(), B38400);
  // Checks that the probes seen are a subsequence of order: each speed must match at or after the
  // position following the last match. For example 9600, 9600, 19200, 38400 match positions 0 to
  // 3.
  std::size_t at = 0;
  for (speed_t s : probed) {
    while (at < order.size() && order[at] != s) ++at;
    ASSERT_LT(at, order.size()) << "probe out of order";
    ++at;
  }
  EXPECT_NE(LogText().find("velocidade detectada = 38400"), std::string::npos);
}

TEST_F(ApiTest, ASecondOpenClosesTheFirst) {
  PtyPeer peer;
  ASSERT_EQ(Open(), 0);
  // The second open replaces the first at its own speed, as the slave's setting shows.
  ASSERT_EQ(Open(19200), 0);
  EXPECT_EQ(peer.SlaveSpeed(), B19200);
  Printer printer(peer);
  printer.Start([](const Bytes&) { return velto::kACK; });
  EXPECT_EQ(Lib().write("ok", 2, kId), 0);
  EXPECT_EQ(Lib().close(), 0);
  EXPECT_EQ(Lib().close(), 0);
}

TEST_F(ApiTest, AHostThatExitsWithTheLinkOpenEndsCleanly) {
  PtyPeer peer;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child opens with dialogs off and calls std::exit with the link still open, which runs the
  // library's end-of-process code; 3 tells the parent that the open itself failed.
  if (child == 0) {
    if (Lib().open(1, 9600, 5, 0, 0, kId) != 0) _exit(3);
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A signal here means the library's end-of-process code crashed or hung rather than returned.
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace cabrix::testing
