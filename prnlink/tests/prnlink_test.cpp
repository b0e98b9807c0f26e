// The command link as the console reaches it (libprnlink.so bound at load),
// over the real serial library and a real pseudo-terminal whose far end a
// scripted printer serves: it can refuse, stay silent or answer late, which
// the emulator never does.
#include "prnlink.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pty_peer.h"
#include "velto/cp1252.h"
#include "velto/frame_codec.h"

namespace {

using cabrix::testing::Bytes;
using cabrix::testing::PtyPeer;
using Clock = std::chrono::steady_clock;

std::string Text(const Bytes& frame) {
  const Bytes text = velto::DecodeText(frame);
  return std::string(text.begin(), text.end());
}

std::string Reply(const unsigned char* reply) {
  return std::string(reinterpret_cast<const char*>(reply) + 1, reply[0]);
}

class CommandLink : public ::testing::Test {
 protected:
  // The serial library's log goes under the temporary folder: a folder of our own.
  static void SetUpTestSuite() {
    std::string dir = std::filesystem::temp_directory_path() / "prnlink_test_XXXXXX";
    ASSERT_NE(mkdtemp(dir.data()), nullptr);
    folder = dir;
    const char* tmp = getenv("TMPDIR");
    oldTmp = tmp ? tmp : "";
    setenv("TMPDIR", folder.c_str(), 1);
  }
  static void TearDownTestSuite() {
    if (oldTmp.empty()) {
      unsetenv("TMPDIR");
    } else {
      setenv("TMPDIR", oldTmp.c_str(), 1);
    }
    std::filesystem::remove_all(folder);
  }
  void TearDown() override {
    FechaPorta(1);
    if (printer.joinable()) printer.join();
  }

  // The printer takes one command: acknowledges it and answers `answer`.
  void Answer(std::string answer) {
    printer = std::thread([this, answer] {
      seen = Text(pty.ReadFrame(5000));
      pty.Write({velto::kACK});
      pty.WriteFrame(answer);
      pty.Read(1000, 1);  // the library's acknowledgement
    });
  }

  static inline std::string folder;
  static inline std::string oldTmp;

  PtyPeer pty{1};
  std::thread printer;
  std::string seen;
  unsigned char reply[256] = {};
};

TEST_F(CommandLink, SendsACommandAndGivesBackTheReply) {
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  FechaPorta(2);  // not the open port: nothing happens
  Answer(".+0000}");
  EnviaComando("\x1b.23}", reply);
  printer.join();
  EXPECT_EQ(seen, "\x1b.23}");
  EXPECT_EQ(Reply(reply), ".+0000}");

  FechaPorta(1);
  FechaPorta(1);  // already closed: nothing happens
  reply[0] = 9;
  EnviaComando("\x1b.23}", reply);
  EXPECT_EQ(Reply(reply), ".----- nenhuma porta aberta: comando n\xE3o enviado}");
}

// On a line with nothing left on it a session puts on the wire its commands'
// frames and the acknowledgements of their replies, and nothing else: no
// probe at the open, none between commands, none at the close.
TEST_F(CommandLink, AnOrdinarySessionPutsOnlyItsFramesAndAcksOnTheWire) {
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  const std::string commands[] = {"\x1b.23}", "\x1b.271}"};
  Bytes wire;
  printer = std::thread([this, &wire] {
    for (const char* answer : {".+0001}", ".+0002}"}) {
      Bytes frame = pty.ReadFrame(5000, &wire);
      wire.insert(wire.end(), frame.begin(), frame.end());
      pty.Write({velto::kACK});
      pty.WriteFrame(answer);
      const Bytes ack = pty.Read(5000, 1);
      wire.insert(wire.end(), ack.begin(), ack.end());
    }
  });
  EnviaComando(commands[0].c_str(), reply);
  EXPECT_EQ(Reply(reply), ".+0001}");
  EnviaComando(commands[1].c_str(), reply);
  EXPECT_EQ(Reply(reply), ".+0002}");
  printer.join();
  FechaPorta(1);
  // What the link wrote before it closed is in the pseudo-terminal already.
  const Bytes rest = pty.Read(100);
  wire.insert(wire.end(), rest.begin(), rest.end());

  Bytes expected;
  for (const std::string& command : commands) {
    const Bytes frame = velto::BuildFrame(cabrix::testing::B(command));
    expected.insert(expected.end(), frame.begin(), frame.end());
    expected.push_back(velto::kACK);
  }
  EXPECT_EQ(wire, expected);
}

TEST_F(CommandLink, KeepsTheFirst255CharactersOfALongerReply) {
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  const std::string answer = ".+" + std::string(296, 'x') + "ab}";
  Answer(answer);
  testing::internal::CaptureStderr();
  EnviaComando("\x1b.27G}", reply);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(reply[0], 255);
  EXPECT_EQ(Reply(reply), answer.substr(0, 255));
  EXPECT_NE(log.find("301"), std::string::npos) << log;

  // Exactly 255 reach the buffer whole.
  printer.join();
  const std::string longest = ".+" + std::string(252, 'y') + "}";
  Answer(longest);
  EnviaComando("\x1b.27G}", reply);
  EXPECT_EQ(Reply(reply), longest);
}

TEST_F(CommandLink, APrinterThatRefusesEveryFrameGivesARefusalInWords) {
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  printer = std::thread([this] {
    for (int i = 0; i < 3; ++i) {
      if (pty.ReadFrame(3000).empty()) return;
      pty.Write({velto::kNAK});
    }
  });
  testing::internal::CaptureStderr();
  reply[0] = 7;
  EnviaComando("\x1b.23}", reply);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Reply(reply), ".-COM1 o ECF n\xE3o confirmou o comando (recusado ou sem resposta)}");
  EXPECT_NE(log.find("não confirmou"), std::string::npos) << log;
}

// Waits a full time-out of one second, then one more exchange.
// The printer takes a command and answers nothing in time: the reply is
// "no answer", and the link knows an answer may still come.
void TimeOut(PtyPeer& pty, unsigned char* reply) {
  std::thread printer([&pty] {
    pty.ReadFrame(3000);
    pty.Write({velto::kACK});  // acknowledged, but no answer in time
  });
  EnviaComando("\x1b.14N}", reply);
  printer.join();
}

TEST_F(CommandLink, ALateReplyIsNeverTakenForTheNextOne) {
  ASSERT_EQ(AbrePorta(1, 1, 9600), 1);
  AvisosEmStderr(0);
  const auto start = Clock::now();
  TimeOut(pty, reply);
  const auto waited = Clock::now() - start;
  EXPECT_EQ(Reply(reply), ".-COM1 sem resposta do ECF em 1 s}");
  EXPECT_GE(waited, std::chrono::milliseconds(950));
  EXPECT_LT(waited, std::chrono::milliseconds(3000));

  // The slow printer answers the first command only once the next one is on
  // its way: the link steps in with the speed probe first, and every frame
  // before its echo is dropped.
  std::vector<std::string> frames;
  printer = std::thread([&] {
    for (const char* answer : {".+LATE}", "*34"}) {
      if (frames.empty()) {
        frames.push_back(Text(pty.ReadFrame(3000)));
        pty.Write({velto::kACK});
      }
      pty.WriteFrame(answer);
      pty.Read(1000, 1);
    }
    frames.push_back(Text(pty.ReadFrame(3000)));
    pty.Write({velto::kACK});
    pty.WriteFrame(".+0042}");
    pty.Read(1000, 1);
  });
  EnviaComando("\x1b.23}", reply);
  printer.join();
  EXPECT_EQ(frames, (std::vector<std::string>{"*34", "\x1b.23}"}));
  EXPECT_EQ(Reply(reply), ".+0042}");

  // In step again: the next command goes out alone.
  Answer(".+0043}");
  EnviaComando("\x1b.23}", reply);
  EXPECT_EQ(seen, "\x1b.23}");
  EXPECT_EQ(Reply(reply), ".+0043}");
  AvisosEmStderr(1);
}

TEST_F(CommandLink, WithoutTheProbesEchoTheCommandIsNotSent) {
  ASSERT_EQ(AbrePorta(1, 1, 9600), 1);
  TimeOut(pty, reply);
  // The printer takes the probe and stays silent: the command does not go
  // out, and the reply says why. Nothing but this line goes to standard
  // error, and nothing at all once the host reports failures itself.
  printer = std::thread([this] {
    seen = Text(pty.ReadFrame(3000));
    pty.Write({velto::kACK});
  });
  testing::internal::CaptureStderr();
  EnviaComando("\x1b.17}", reply);
  const std::string log = testing::internal::GetCapturedStderr();
  printer.join();
  EXPECT_EQ(seen, "*34");
  EXPECT_EQ(Reply(reply),
            ".-COM1 resposta anterior do ECF ainda pendente (sem eco da sincronia em 1 s): comando "
            "n\xE3o enviado}");
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;

  // Both echoes come at last: the first puts the link back in step (no
  // command went out since its probe), and the second, coming once the
  // command is out, is never taken for its reply.
  std::vector<std::string> frames;
  printer = std::thread([&] {
    frames.push_back(Text(pty.ReadFrame(3000)));
    pty.Write({velto::kACK});
    for (const char* answer : {".+LATE}", "*34", "*34"}) {
      pty.WriteFrame(answer);
      pty.Read(1000, 1);
    }
    frames.push_back(Text(pty.ReadFrame(3000)));
    pty.Write({velto::kACK});
    pty.WriteFrame(".+0044}");
    pty.Read(1000, 1);
  });
  AvisosEmStderr(0);
  testing::internal::CaptureStderr();
  EnviaComando("\x1b.17}", reply);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  AvisosEmStderr(1);
  printer.join();
  EXPECT_EQ(frames, (std::vector<std::string>{"*34", "\x1b.17}"}));
  EXPECT_EQ(Reply(reply), ".+0044}");
}

TEST_F(CommandLink, AFrameBeforeTheCommandsAckIsNotItsReply) {
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  Answer(".+0001}");
  EnviaComando("\x1b.23}", reply);
  printer.join();
  // A block sent again by a printer that has not yet seen the command: on
  // the line before the command's ACK.
  printer = std::thread([this] {
    seen = Text(pty.ReadFrame(3000));
    pty.WriteFrame(".+0007BLOCK}");
    pty.Read(1000, 1);
    pty.Write({velto::kACK});
    pty.WriteFrame(".+0002}");
    pty.Read(1000, 1);
  });
  AvisosEmStderr(0);
  EnviaComando("\x1b.23}", reply);
  AvisosEmStderr(1);
  EXPECT_EQ(seen, "\x1b.23}");
  EXPECT_EQ(Reply(reply), ".+0002}");
}

TEST_F(CommandLink, AnotherHostsReadingIsInterruptedBeforeTheFirstCommand) {
  // The printer is still sending a block of a reading another host left
  // open when this one opens the port.
  pty.WriteFrame(".+0012TAPE LINE}");
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  ASSERT_EQ(pty.Read(3000, 1), Bytes{velto::kACK});  // the link holds it
  std::vector<std::string> frames;
  printer = std::thread([&] {
    for (const char* answer : {".+0013}", "*34", ".+0014}"}) {
      frames.push_back(Text(pty.ReadFrame(3000)));
      pty.Write({velto::kACK});
      pty.WriteFrame(answer);
      pty.Read(1000, 1);
    }
  });
  AvisosEmStderr(0);
  EnviaComando("\x1b.23}", reply);
  AvisosEmStderr(1);
  printer.join();
  EXPECT_EQ(frames, (std::vector<std::string>{"\x1b.41N}", "*34", "\x1b.23}"}));
  EXPECT_EQ(Reply(reply), ".+0014}");
}

TEST_F(CommandLink, NeverSendsACommandCut) {
  ASSERT_EQ(AbrePorta(1, 2, 9600), 1);
  std::string longest = "\x1b.61" + std::string(1195, '7') + "}";
  ASSERT_EQ(longest.size(), 1200u);
  Answer(".+}");
  EnviaComando(longest.c_str(), reply);
  printer.join();
  EXPECT_EQ(seen, longest);
  EXPECT_EQ(Reply(reply), ".+}");

  testing::internal::CaptureStderr();
  const std::string tooLong = longest + "7";
  EnviaComando(tooLong.c_str(), reply);
  EXPECT_EQ(Reply(reply), ".-COM1 comando com mais de 1200 caracteres: n\xE3o enviado}");
  EnviaComando("", reply);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(Reply(reply), ".-COM1 comando vazio: n\xE3o enviado}");
  EXPECT_TRUE(pty.Read(300).empty());  // nothing reached the line
  EXPECT_NE(log.find("1200"), std::string::npos) << log;
}

std::string LastFailure() {
  char text[512];
  const int n = UltimaFalha(text, sizeof text);
  EXPECT_EQ(n, static_cast<int>(std::string(text).size()));
  return velto::Cp1252ToUtf8(text);
}

TEST_F(CommandLink, APortThatIsMissingOrHeldDoesNotOpenAndSaysWhy) {
  // Each failed opening names the port, the device and the system's reason,
  // on standard error and to the console.
  setenv("CABRIX_COM3", "/dev/no-such-printer", 1);
  testing::internal::CaptureStderr();
  EXPECT_EQ(AbrePorta(3, 5, 9600), 0);
  std::string log = testing::internal::GetCapturedStderr();
  unsetenv("CABRIX_COM3");
  const std::string missing = "/dev/no-such-printer: Arquivo ou diretório inexistente";
  EXPECT_NE(log.find("prnlink: COM3 a 9600 baud não pôde ser aberta: " + missing),
            std::string::npos)
      << log;
  EXPECT_EQ(LastFailure(), "COM3 (" + missing + ")");

  const int holder = open(pty.slave().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(AbrePorta(1, 5, 9600), 0);
  log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find(pty.slave() + ": porta em uso por outro programa"), std::string::npos) << log;
  EXPECT_EQ(LastFailure(), "COM1 (" + pty.slave() + ": porta em uso por outro programa)");
  close(holder);
  EXPECT_EQ(AbrePorta(1, 5, 9600), 1);
  EXPECT_EQ(LastFailure(), "");
}

}  // namespace
