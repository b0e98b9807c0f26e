// Peers that misbehave on purpose, on a loopback port: a server that keeps
// talking, one that never finishes a Telnet negotiation, one that resets the
// connection in the middle of a reply, one whose modem lines are off. Each
// call that waits ends by its own deadline, whatever the peer keeps sending,
// and says what happened: through the command link (prnlink over cabrix),
// talpex and capturetest as processes. Each case prints a MEASURED line:
// the time the call took against its deadline.
#include <gtest/gtest.h>
#include <prnlink.h>
#include <stdlib.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "child_process.h"
#include "file_bytes.h"
#include "hostile_server.h"
#include "printer/printer.h"
#include "tape_state.h"
#include "test_folder.h"
#include "velto/cp1252.h"

namespace velto::network {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Kind = HostileServer::Kind;
using Mode = HostileServer::Mode;
using namespace std::chrono_literals;

// The command link's settings in these cases: prnlink acknowledges within
// 2 s and sends a frame at most 3 times, so a command nobody acknowledges
// ends after 3 x (2 s + 0.3 s).
constexpr double kUnacknowledgedSeconds = 3 * 2.3;
// Room for a loaded machine (two busy loops on two cores).
constexpr double kMargin = 3.0;

double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

using velto::test::ReadFile;

// One row of the measurements, in the test's output and its record.
void Measured(const std::string& what, double seconds, double deadline) {
  std::printf("MEASURED: %s: %.2f s against a deadline of %.1f s\n", what.c_str(), seconds,
              deadline);
  ::testing::Test::RecordProperty("seconds", std::to_string(seconds));
}

class HostilePeer : public ::testing::Test {
 protected:
  void TearDown() override {
    FechaPorta(1);
    unsetenv("CABRIX_COM1");
    server_.reset();
  }

  void Serve(Kind kind, Mode mode, int servedFirst = 0, bool atAccept = false,
             std::unique_ptr<emu::Printer> printer = nullptr) {
    server_ =
        std::make_unique<HostileServer>(kind, mode, std::move(printer), servedFirst, atAccept);
    setenv("CABRIX_COM1", server_->Url().c_str(), 1);
  }

  // One command through the command link; its reply in UTF-8.
  std::string Send(std::string_view command) {
    unsigned char reply[256] = {};
    const std::string text(command);
    EnviaComando(text.c_str(), reply);
    return Cp1252ToUtf8(std::string(reinterpret_cast<const char*>(reply) + 1, reply[0]));
  }

  test::TestFolder folder_{"talpex-hostile"};
  fs::path root_ = folder_.path();
  std::unique_ptr<HostileServer> server_;
};

struct LinkCase {
  const char* name;
  Kind kind;
  Mode mode;
  bool atAccept;
  const char* reply;  // what the reply says; empty: the port does not open
  double deadline;    // seconds from the command (or the open)
};

void PrintTo(const LinkCase& c, std::ostream* os) {
  *os << c.name;
}

class HostileLink : public HostilePeer, public ::testing::WithParamInterface<LinkCase> {};

constexpr const char* kUnacknowledged = "o ECF não confirmou o comando";

TEST_P(HostileLink, TheCommandEndsByItsDeadlineAndSaysWhatHappened) {
  const LinkCase& c = GetParam();
  Serve(c.kind, c.mode, 0, c.atAccept);
  const auto opening = Clock::now();
  const int opened = AbrePorta(1, 2, 9600);
  if (*c.reply == '\0') {
    // The negotiation of the open has a deadline of its own.
    const double seconds = Since(opening);
    EXPECT_EQ(opened, 0);
    EXPECT_LT(seconds, c.deadline + kMargin);
    Measured(std::string(c.name) + ", the open", seconds, c.deadline);
    return;
  }
  ASSERT_EQ(opened, 1);
  const auto t0 = Clock::now();
  const std::string reply = Send("\x1b.23}");
  const double seconds = Since(t0);
  EXPECT_TRUE(reply.starts_with(".-COM1 ")) << reply;
  EXPECT_NE(reply.find(c.reply), std::string::npos) << reply;
  EXPECT_TRUE(reply.ends_with("}")) << reply;
  EXPECT_LT(seconds, c.deadline + kMargin);
  Measured(std::string(c.name) + ", prnlink", seconds, c.deadline);
}

// Modem lines off: each of the 3 attempts waits the 2 s of the line wait.
constexpr double kLinesOffSeconds = 3 * (2 + 0.1);

INSTANTIATE_TEST_SUITE_P(
    Peers, HostileLink,
    ::testing::Values(
        LinkCase{"socket, frameless bytes forever", Kind::kRaw, Mode::kFramelessForever, false,
                 kUnacknowledged, kUnacknowledgedSeconds},
        LinkCase{"socket, frameless bytes from the accept", Kind::kRaw, Mode::kFramelessForever,
                 true, kUnacknowledged, kUnacknowledgedSeconds},
        LinkCase{"rfc2217, frameless bytes forever", Kind::kRfc2217, Mode::kFramelessForever, false,
                 kUnacknowledged, kUnacknowledgedSeconds},
        LinkCase{"rfc2217, unfinished subnegotiation", Kind::kRfc2217, Mode::kUnfinishedSubneg,
                 false, kUnacknowledged, kUnacknowledgedSeconds},
        LinkCase{"rfc2217, option storm", Kind::kRfc2217, Mode::kOptionStorm, false,
                 kUnacknowledged, kUnacknowledgedSeconds},
        // From the accept, the COM-PORT option is never agreed: the open
        // gives up after its negotiation time (2 s).
        LinkCase{"rfc2217, unfinished subnegotiation from the accept", Kind::kRfc2217,
                 Mode::kUnfinishedSubneg, true, "", 2.0},
        LinkCase{"rfc2217, option storm from the accept", Kind::kRfc2217, Mode::kOptionStorm, true,
                 "", 2.0},
        LinkCase{"socket, drip", Kind::kRaw, Mode::kDrip, false, kUnacknowledged,
                 kUnacknowledgedSeconds},
        LinkCase{"socket, silent", Kind::kRaw, Mode::kSilent, false, kUnacknowledged,
                 kUnacknowledgedSeconds},
        LinkCase{"rfc2217, modem lines off", Kind::kRfc2217, Mode::kModemLinesOff, false,
                 "sem CTS: a linha CTS do ECF está desligada", kLinesOffSeconds}),
    [](const ::testing::TestParamInfo<LinkCase>& p) {
      std::string name;
      for (const char ch : std::string(p.param.name)) {
        if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
      }
      return name;
    });

// A reset in the middle of a reply ends the wait at once: the reply says
// the connection was lost, as the serial library's log does.
TEST_F(HostilePeer, AResetInTheMiddleOfAReplyEndsTheCommandAtOnce) {
  for (const Kind kind : {Kind::kRaw, Kind::kRfc2217}) {
    SCOPED_TRACE(kind == Kind::kRaw ? "socket" : "rfc2217");
    Serve(kind, Mode::kResetMidReply);
    ASSERT_EQ(AbrePorta(1, 5, 9600), 1);
    const std::string reply = Send("\x1b.23}");
    Clock::time_point reset;
    ASSERT_TRUE(server_->AwaitHostile(&reset));
    const double seconds = Since(reset);
    EXPECT_NE(reply.find("conexão perdida"), std::string::npos) << reply;
    EXPECT_TRUE(reply.starts_with(".-COM1 ") && reply.ends_with("}")) << reply;
    EXPECT_LT(seconds, 0.5 + kMargin);
    Measured(std::string(kind == Kind::kRaw ? "socket" : "rfc2217") +
                 ", reset in the middle of a reply, prnlink",
             seconds, 0.5);
    FechaPorta(1);
  }
}

// The programs, as a user runs them: talpex and capturetest.
class HostileProgram : public HostilePeer {
 protected:
  struct Run {
    test::ChildProcess::End end;
    std::string out;
    std::string err;
    double seconds = 0;
    Clock::time_point ended;
  };

  Run Start(std::vector<std::string> args) {
    test::ChildProcess::Options o;
    o.args = std::move(args);
    o.env = {{"CABRIX_COM1", server_->Url()},
             {"TMPDIR", root_.string()},
             {"DISPLAY", ""},
             {"WAYLAND_DISPLAY", ""}};
    o.folder = root_.string();
    o.readOutput = true;
    o.errorFile = (root_ / "stderr.txt").string();
    const auto t0 = Clock::now();
    test::ChildProcess child(o);
    Run run;
    while (auto line = child.ReadLine(60s)) run.out += *line + "\n";
    run.end = child.Wait(60s);
    run.ended = Clock::now();
    run.seconds = Since(t0);
    run.err = ReadFile(o.errorFile);
    return run;
  }
};

TEST_F(HostileProgram, TalpexSendEndsByTheCommandsDeadline) {
  for (const Kind kind : {Kind::kRaw, Kind::kRfc2217}) {
    const std::string scheme = kind == Kind::kRaw ? "socket" : "rfc2217";
    SCOPED_TRACE(scheme);
    Serve(kind, Mode::kFramelessForever);
    const Run run = Start({TALPEX_PROGRAM, "--timeout", "5", "send", ".23}"});
    EXPECT_FALSE(run.end.timedOut);
    EXPECT_EQ(run.end.status, 3) << run.out << run.err;
    EXPECT_NE(run.out.find(kUnacknowledged), std::string::npos) << run.out;
    EXPECT_LT(run.seconds, kUnacknowledgedSeconds + kMargin);
    Measured(scheme + ", frameless bytes forever, talpex send", run.seconds,
             kUnacknowledgedSeconds);
  }
}

TEST_F(HostileProgram, TalpexSendSaysAtOnceThatTheConnectionWasLost) {
  Serve(Kind::kRaw, Mode::kResetMidReply);
  const Run run = Start({TALPEX_PROGRAM, "--timeout", "5", "send", ".23}"});
  EXPECT_EQ(run.end.status, 3) << run.out << run.err;
  EXPECT_NE(run.out.find("conexão perdida"), std::string::npos) << run.out;
  // Well before the 5 s the printer had to answer.
  EXPECT_LT(run.seconds, 2.0 + kMargin);
  Measured("socket, reset in the middle of a reply, talpex send", run.seconds, 2.0);
}

// Ctrl-C while the printer has gone silent in the middle of a capture: the
// run ends within half a second, tells the printer once to drop the reading,
// keeps every block and exits 130.
TEST_F(HostileProgram, CtrlCInASilenceEndsTheCaptureAtOnce) {
  constexpr int kServed = 6;  // the first block's command and five continuations
  Serve(Kind::kRaw, Mode::kSilent, kServed, false, test::SequencePrinter(2));
  const fs::path out = root_ / "tape.txt";
  test::ChildProcess::Options o;
  o.args = {TALPEX_PROGRAM, "--timeout", "5", "capture", "4", "-o", out.string()};
  o.env = {{"CABRIX_COM1", server_->Url()}, {"TMPDIR", root_.string()}};
  o.folder = root_.string();
  o.readOutput = true;
  o.errorFile = (root_ / "stderr.txt").string();
  test::ChildProcess child(o);
  ASSERT_TRUE(server_->AwaitHostile());  // the printer has gone silent
  const auto signalled = Clock::now();
  child.Signal(SIGINT);
  while (child.ReadLine(10s)) {
  }
  const auto end = child.Wait(10s);
  const double seconds = Since(signalled);
  EXPECT_EQ(end.status, 130) << ReadFile(o.errorFile);
  EXPECT_LT(seconds, 0.5 + kMargin);
  Measured("socket, Ctrl-C in a silence, talpex capture", seconds, 0.5);
  // Every block served is in the file.
  const std::string file = ReadFile(out);
  EXPECT_EQ(std::count(file.begin(), file.end(), '\n'), kServed) << file;
  // The interruption went out once, after the command the printer left
  // unanswered (and its retransmissions).
  const std::vector<std::string> after = server_->HostileCommands();
  EXPECT_EQ(std::count(after.begin(), after.end(), "\x1b.41N}"), 1);
  EXPECT_EQ(after.front(), "\x1b.++}");
}

// A printer that answers every continuation of the reduction data with an
// empty block, for ever.
class EndlessReading : public emu::Printer {
 public:
  std::string Execute(std::string_view) override { return ".+0000}"; }
};

// talpex reduction against a printer that never ends its reading: the
// console's own explanation and an exit code of its own.
TEST_F(HostileProgram, TalpexReductionThatNeverEndsSaysSo) {
  Serve(Kind::kRaw, Mode::kSilent, 1 << 30, false, std::make_unique<EndlessReading>());
  const Run run = Start({TALPEX_PROGRAM, "reduction", "--from", "0001", "--to", "0002"});
  EXPECT_EQ(run.end.status, 6) << run.err;
  EXPECT_NE(run.err.find("talpex: A leitura dos dados das reduções foi interrompida: o ECF "
                         "enviou 64 blocos (0 bytes de dados) sem terminar"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out, ".+0000}\n");
}

// Random bytes in the middle of capturetest's sequence: the capture under
// way ends by one block's deadline (the write's 6.9 s, or the reply's 10 s
// once acknowledged), and the program says so.
TEST_F(HostileProgram, CapturetestEndsByOneBlocksDeadline) {
  // The speed probe and the first blocks are served; then frameless bytes.
  Serve(Kind::kRaw, Mode::kFramelessForever, 8, false, test::SequencePrinter(2));
  const Run run = Start({CAPTURETEST_PROGRAM});
  Clock::time_point hostile;
  ASSERT_TRUE(server_->AwaitHostile(&hostile));
  EXPECT_FALSE(run.end.timedOut);
  EXPECT_NE(run.end.status, 0) << run.err;
  EXPECT_NE(run.err.find("drenix: o ECF"), std::string::npos) << run.err;
  const double afterTurn = std::chrono::duration<double>(run.ended - hostile).count();
  EXPECT_LT(afterTurn, kUnacknowledgedSeconds + 10.0 + kMargin) << run.err;
  Measured("socket, frameless bytes during capturetest's sequence, after the turn", afterTurn,
           kUnacknowledgedSeconds + 10.0);
}

}  // namespace
}  // namespace velto::network
