// The exported calls against a printer: libdrenix.so and libcabrix.so as a
// host loads them, the emulator's link on a real pseudo-terminal, and a
// printer whose readings the test writes, so that block contents, refusals
// and silence can be chosen.
#include <algorithm>
#include <atomic>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "library_fixture.h"
#include "link/emulator.h"
#include "printer/printer.h"
#include "test_host.h"
#include "velto/frame_codec.h"

namespace drenix::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kId = "serial";
const std::string kEsc = "\x1b";

// A printer that knows only block-wise readings: each first command the test
// lists starts its blocks; ".++" gives the next, then ".]}"; ".41N"
// interrupts. Any other command is refused.
struct Readings {
  std::mutex mutex;
  std::map<std::string, std::vector<std::string>> blocks;  // by first command (ESC included)
  std::vector<std::string> commands;                       // every command received
  std::deque<std::string> current;                         // what the reading under way has left

  std::vector<std::string> Commands() {
    std::lock_guard lock(mutex);
    return commands;
  }
};

class ReadingPrinter : public velto::emu::Printer {
 public:
  explicit ReadingPrinter(std::shared_ptr<Readings> r) : r_(std::move(r)) {}
  std::string Execute(std::string_view command) override {
    std::lock_guard lock(r_->mutex);
    r_->commands.emplace_back(command);
    if (command.starts_with("*34")) return "*34 VELTO";
    if (command == kEsc + ".++}") {
      if (r_->current.empty()) return ".]}";
      std::string next = std::move(r_->current.front());
      r_->current.pop_front();
      return next;
    }
    r_->current.clear();
    if (command == kEsc + ".41N}") return ".+0000}";
    const auto found = r_->blocks.find(std::string(command));
    if (found == r_->blocks.end()) return ".-0001}";
    r_->current.assign(found->second.begin(), found->second.end());
    if (r_->current.empty()) return ".]}";
    std::string first = std::move(r_->current.front());
    r_->current.pop_front();
    return first;
  }

 private:
  std::shared_ptr<Readings> r_;
};

// A block reply around its data.
std::string Block(std::string_view data) {
  return ".+0000" + std::string(data) + "}";
}

class LibraryEmulatorTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    velto::emu::EmulatorOptions o;
    o.pace = false;
    o.baud = kBaud;
    o.linkPath = (root_ / "ttyECF").string();
    emulator_ =
        std::make_unique<velto::emu::Emulator>(std::make_unique<ReadingPrinter>(readings_), o);
    emulator_->Start();
    setenv("CABRIX_COM1", o.linkPath.c_str(), 1);
  }
  void TearDown() override {
    Lib().close(0, kId);
    emulator_->Stop();
    unsetenv("CABRIX_COM1");
    LibraryTest::TearDown();
  }
  void Script(const std::string& command, std::vector<std::string> blocks) {
    std::lock_guard lock(readings_->mutex);
    readings_->blocks[kEsc + command] = std::move(blocks);
  }

  static constexpr int kBaud = 9600;
  std::shared_ptr<Readings> readings_ = std::make_shared<Readings>();
  std::unique_ptr<velto::emu::Emulator> emulator_;
};

TEST_F(LibraryEmulatorTest, OpenDllEcfFindsThePrintersSpeed) {
  // Asked at 115200, the printer at 9600 is found on the third probe
  // (115200 twice first): about three seconds of probes that get no answer.
  EXPECT_EQ(Lib().openEcf(nullptr, 1, 115200, kId), kBaud);
  Script(".13#}", {Block("X")});
  EXPECT_EQ(Lib().captBin(3, "", kId), 1);
}

TEST_F(LibraryEmulatorTest, BinaryCapturesHoldTheDataBytesOfTheirReadings) {
  // Bytes the link must carry untouched: frame controls, a zero, a long run
  // (sent compressed), bytes above 7Fh, and "}" inside the data.
  const std::string awkward =
      std::string("\x02\x03\x10\x06\x15\x1b\x00}", 8) + std::string(100, 'A') + "\xff\x80\xe7";
  Script(".1500019999#S}", {Block("MFS1"), Block("MFS2")});
  Script(".1500019999#N}", {Block("MF1"), Block(awkward), Block("MF3")});
  Script(".55000001999999#}", {Block("FD1")});
  Script(".13#}", {Block("LX1"), Block(""), Block("LX3")});
  ASSERT_EQ(Lib().openPorta(1, kBaud, kId), 1);

  struct Case {
    int type;
    std::string path;  // as given
    fs::path file;     // where it lands
    std::string content;
  };
  const std::string today = [] {
    char s[16];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(s, sizeof s, "%Y%m%d", &local);
    return std::string(s);
  }();
  for (const Case& c : {
           Case{0, "c:\\TEMP2\\SUB1\\SUB2\\SB.BIN", root_ / "TEMP2/SUB1/SUB2/SB.BIN", "MFS1MFS2"},
           Case{1, "c:\\TEMP2\\MF.BIN", root_ / "TEMP2/MF.BIN", "MF1" + awkward + "MF3"},
           Case{2, "c:\\TEMP2\\SUB1\\SUB2\\Mem-fd", root_ / "TEMP2/SUB1/SUB2/Mem-fd", "FD1"},
           Case{3, "", root_ / ("LX-" + today + ".BIN"), "LX1LX3"},
           Case{4, "", root_ / ("ALL-" + today + ".BIN"), "LX1LX3MF1" + awkward + "MF3FD1"},
       }) {
    EXPECT_EQ(Lib().captBin(c.type, c.path.c_str(), kId), 1) << c.type;
    EXPECT_EQ(ReadFile(c.file), c.content) << c.type;
  }
  // Each reading asked for its blocks until the end reply, nothing more.
  std::vector<std::string> expected;
  for (const auto& [first, n] :
       std::vector<std::pair<std::string, int>>{{".1500019999#S}", 2},
                                                {".1500019999#N}", 3},
                                                {".55000001999999#}", 1},
                                                {".13#}", 3},
                                                {".13#}", 3},
                                                {".1500019999#N}", 3},
                                                {".55000001999999#}", 1}}) {
    expected.push_back(kEsc + first);
    for (int i = 0; i < n; ++i) expected.push_back(kEsc + ".++}");
  }
  EXPECT_EQ(readings_->Commands(), expected);
}

TEST_F(LibraryEmulatorTest, TextCapturesWriteLinesAndAppendWhenFlagged) {
  Script(".55000001000008#}", {Block("COO 1"), Block("COO 2")});
  Script(".56140905140905#}", {Block("DIA 14")});
  Script(".1500100019#N}", {Block("CRZ 10"), Block("CRZ 19")});
  ASSERT_EQ(Lib().openPorta(1, kBaud, kId), 1);
  const char* fd = "c:\\TEMP2\\SUB1\\SUB2\\FD-DATA.TXT";
  EXPECT_EQ(Lib().captTxt(6, "14/09/2005", "14/09/2005", fd, 1, kId), 1);
  EXPECT_EQ(Lib().captTxt(6, "14/09/2005", "14/09/2005", fd, 1, kId), 1);
  EXPECT_EQ(ReadFile(root_ / "TEMP2/SUB1/SUB2/FD-DATA.TXT"), "DIA 14\r\nDIA 14\r\n");
  EXPECT_EQ(Lib().captTxt(6, "14/09/2005", "14/09/2005", fd, 0, kId), 1);
  EXPECT_EQ(ReadFile(root_ / "TEMP2/SUB1/SUB2/FD-DATA.TXT"), "DIA 14\r\n");

  EXPECT_EQ(Lib().captTxt(1, "0010", "0019", "c:\\TEMP2\\LMFSR.TXT", 0, kId), 1);
  EXPECT_EQ(ReadFile(root_ / "TEMP2/LMFSR.TXT"), "CRZ 10\r\nCRZ 19\r\n");
  EXPECT_EQ(Lib().captTxt(5, "000001", "000008", nullptr, 1, kId), 1);
  const auto files = Files();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].substr(0, 7), "FD-COO-");
  EXPECT_EQ(ReadFile(root_ / files[0]), "COO 1\r\nCOO 2\r\n");
}

TEST_F(LibraryEmulatorTest, ARefusedReadingWritesNothingAndIsDropped) {
  Script(".13#}", {Block("LX1"), Block("LX2"), ".-0026}"});
  ASSERT_EQ(Lib().openPorta(1, kBaud, kId), 1);
  fs::create_directories(root_ / "TEMP2");
  std::ofstream(root_ / "TEMP2/MT.BIN") << "earlier";
  EXPECT_EQ(Lib().captBin(3, "c:\\TEMP2\\MT.BIN", kId), 0);
  EXPECT_EQ(Lib().captTxt(0, "", "", "c:\\TEMP2\\LX.TXT", 0, kId), 0);
  // A reading the printer does not have at all.
  EXPECT_EQ(Lib().captTxt(5, "000500", "000600", "c:\\TEMP2\\FD.TXT", 0, kId), 0);
  EXPECT_EQ(ReadFile(root_ / "TEMP2/MT.BIN"), "earlier");
  EXPECT_EQ(Files(), std::vector<std::string>{"TEMP2/MT.BIN"});
  const auto commands = readings_->Commands();
  EXPECT_EQ(std::count(commands.begin(), commands.end(), kEsc + ".41N}"), 3);
}

TEST_F(LibraryEmulatorTest, AnUnwritablePathFailsWithoutAskingThePrinter) {
  Script(".13#}", {Block("LX1")});
  ASSERT_EQ(Lib().openPorta(1, kBaud, kId), 1);
  std::ofstream(root_ / "TEMP2") << "a file where a folder should be";
  EXPECT_EQ(Lib().captBin(3, "c:\\TEMP2\\SUB1\\MT.BIN", kId), -4);
  EXPECT_EQ(Lib().captTxt(0, "", "", "c:\\TEMP2\\LX.TXT", 1, kId), -4);
  EXPECT_TRUE(readings_->Commands().empty());
  EXPECT_EQ(Files(), std::vector<std::string>{"TEMP2"});
}

TEST_F(LibraryEmulatorTest, CloseWithFlagTellsThePrinterToDropItsReading) {
  ASSERT_EQ(Lib().openPorta(1, kBaud, kId), 1);
  EXPECT_EQ(Lib().close(0, kId), 1);
  EXPECT_TRUE(readings_->Commands().empty());
  ASSERT_EQ(Lib().openPorta(1, kBaud, kId), 1);
  EXPECT_EQ(Lib().close(1, kId), 1);
  EXPECT_EQ(readings_->Commands(), std::vector<std::string>{kEsc + ".41N}"});
  EXPECT_EQ(Lib().close(1, kId), 0);
}

TEST_F(LibraryEmulatorTest, AnotherCallWhileACaptureRunsIsBusy) {
  std::vector<std::string> blocks(40, Block("B"));
  Script(".13#}", blocks);
  ASSERT_EQ(Lib().openPorta(1, kBaud, kId), 1);
  velto::emu::Faults slow;
  slow.replyDelayMs = 20;
  emulator_->SetFaults(slow);
  std::atomic<int> result{99};
  std::thread capture([&] { result = Lib().captBin(3, "c:\\MT.BIN", kId); });
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (readings_->Commands().empty() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(Lib().captBin(3, "c:\\OTHER.BIN", kId), -3);
  EXPECT_EQ(Lib().close(0, kId), -3);
  capture.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(ReadFile(root_ / "MT.BIN"), std::string(40, 'B'));
}

TEST_F(LibraryEmulatorTest, APrinterThatFallsSilentFailsTheCapture) {
  // The serial library sends the unanswered command three times, two
  // seconds apart: about seven seconds.
  Script(".13#}", {Block("LX1"), Block("LX2")});
  ASSERT_EQ(Lib().openPorta(1, kBaud, kId), 1);
  velto::emu::Faults silent;
  silent.swallowEvery = 1;
  emulator_->SetFaults(silent);
  EXPECT_EQ(Lib().captBin(3, "c:\\MT.BIN", kId), -1);
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

// A program that died in the middle of a reading left the printer in it,
// with a block still on its way: the capture that opens the port next
// first tells the printer to drop that reading, steps over what it still
// sends, and holds only its own reading's blocks.
TEST_F(LibraryEmulatorTest, AReadingAnotherProgramLeftOpenIsDroppedFirst) {
  Script(".55000001999999#}", {Block("OLD1"), Block("OLD2"), Block("OLD3")});
  Script(".13#}", {Block("LX1"), Block("LX2")});
  {
    velto::emu::test::TestHost other(emulator_->SlavePath(), kBaud);
    other.SendFrame(kEsc + ".55000001999999#}");
    ASSERT_EQ(other.ReadByte(5s), velto::kACK);
    ASSERT_FALSE(other.ReadFrame(5s).empty());
    other.SendByte(velto::kACK);
    other.SendFrame(kEsc + ".++}");
    ASSERT_EQ(other.ReadByte(5s), velto::kACK);
    // It dies here: the next block is on the line, never acknowledged.
  }
  const std::uint64_t acks = emulator_->Stats().hostAcks;
  ASSERT_EQ(Lib().openPorta(1, kBaud, kId), 1);
  // The block reaches the new link, which acknowledges it.
  ASSERT_TRUE(emulator_->AwaitStats([&](const auto& s) { return s.hostAcks > acks; }, 5s));
  EXPECT_EQ(Lib().captTxt(0, "", "", "c:\\LX.TXT", 0, kId), 1);
  EXPECT_EQ(ReadFile(root_ / "LX.TXT"), "LX1\r\nLX2\r\n");
  const std::vector<std::string> commands = readings_->Commands();
  const auto capture = std::find(commands.begin(), commands.end(), kEsc + ".13#}");
  ASSERT_NE(capture, commands.end());
  // Before the capture, after the other program's: the interruption, and
  // the speed probe whose echo ends what the printer still had to send.
  EXPECT_EQ(std::vector<std::string>(commands.begin() + 2, capture),
            (std::vector<std::string>{kEsc + ".41N}", "*34"}));
}

}  // namespace
}  // namespace drenix::testing
