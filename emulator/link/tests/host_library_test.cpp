// The emulator against the toolkit's own serial library, loaded as its host
// loads it: what the library sends, the emulator understands, and the other
// way round, with pacing on as on a real line.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include "emulator_fixture.h"

#include "cabrix.h"

namespace velto::emu::test {
namespace {

struct SerialLibrary {
  decltype(&ECFOpenSerial) open = nullptr;
  decltype(&ECFCloseSerial) close = nullptr;
  decltype(&ECFWriteSerial) write = nullptr;
  decltype(&ECFReadSerial) read = nullptr;
  decltype(&ECFGetBaudRateSerial) baudRate = nullptr;
};

const SerialLibrary& Library() {
  static const SerialLibrary library = [] {
    SerialLibrary l;
    void* handle = dlopen(CABRIX_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return l;
    l.open = reinterpret_cast<decltype(l.open)>(dlsym(handle, "ECFOpenSerial"));
    l.close = reinterpret_cast<decltype(l.close)>(dlsym(handle, "ECFCloseSerial"));
    l.write = reinterpret_cast<decltype(l.write)>(dlsym(handle, "ECFWriteSerial"));
    l.read = reinterpret_cast<decltype(l.read)>(dlsym(handle, "ECFReadSerial"));
    l.baudRate = reinterpret_cast<decltype(l.baudRate)>(dlsym(handle, "ECFGetBaudRateSerial"));
    return l;
  }();
  return library;
}

constexpr const char* kId = "SERIAL";

class HostLibraryTest : public EmulatorTest {
 protected:
  void SetUp() override {
    ASSERT_NE(Library().open, nullptr) << dlerror();
    // The library's log folder goes under the temporary folder: this test's own.
    if (const char* tmp = getenv("TMPDIR")) savedTmp = tmp;
    setenv("TMPDIR", (dir / "").c_str(), 1);
  }
  void TearDown() override {
    Library().close();
    if (savedTmp) {
      setenv("TMPDIR", savedTmp->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }

  // Opens COM1 on the emulator's line at baud, without dialogs or log.
  int Open(int baud) {
    setenv("CABRIX_COM1", emulator->SlavePath().c_str(), 1);
    return Library().open(1, baud, 5, 0, 0, kId);
  }

  int Write(std::string_view text) {
    return Library().write(text.data(), static_cast<int>(text.size()), kId);
  }

  // The next text the library received, waiting for it as a host does.
  std::string Read(std::chrono::milliseconds timeout = 3s) {
    const auto deadline = TestClock::now() + timeout;
    char buffer[512];
    while (TestClock::now() < deadline) {
      const int n = Library().read(buffer, sizeof buffer, kId);
      if (n > 0) return std::string(buffer, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(10ms);
    }
    return "<nothing>";
  }

  static EmulatorOptions Paced(int baud) {
    EmulatorOptions o;
    o.baud = baud;
    o.pace = true;
    return o;
  }

  TempDir dir;
  std::optional<std::string> savedTmp;
};

TEST_F(HostLibraryTest, CarriesCommandsAndReplies) {
  script->answer = [](std::string_view command) {
    return command.starts_with("\x1b.27") ? ".+0000" + std::string(100, '0') + "}"
                                          : std::string(".+0000}");
  };
  StartEmulator(Paced(9600));
  ASSERT_EQ(Open(9600), 0);
  EXPECT_EQ(Write("\x1b.23}"), 0);
  EXPECT_EQ(Read(), ".+0000}");
  // A long run comes shortened on the line and whole to the host.
  EXPECT_EQ(Write("\x1b.27}"), 0);
  EXPECT_EQ(Read(), ".+0000" + std::string(100, '0') + "}");
  EXPECT_EQ(script->Commands(), (std::vector<std::string>{"\x1b.23}", "\x1b.27}"}));
  EXPECT_TRUE(StatsReach([](const auto& s) { return s.repliesAcked == 2; }));
}

// The library probes the speed it stands at twice, unanswered, before it
// tries 38400: about 2.6 s of its own waiting for an ACK that never comes.
TEST_F(HostLibraryTest, BaudDiscoveryFindsTheEmulatorsSpeed) {
  StartEmulator(Paced(38400));
  ASSERT_EQ(Open(19200), 0);
  EXPECT_EQ(Library().baudRate(), 38400);
  EXPECT_EQ(script->Commands(), std::vector<std::string>{"*34"});
  EXPECT_GT(emulator->Stats().garbledBytes, 0u);
  // The link stays at the speed found.
  EXPECT_EQ(Write("\x1b.23}"), 0);
  EXPECT_EQ(Read(), ".+.23}");
}

TEST_F(HostLibraryTest, ARefusedFrameIsReportedAfterTheLibrarysRetries) {
  auto options = Paced(115200);
  options.faults.nakEvery = 1;
  StartEmulator(options);
  ASSERT_EQ(Open(115200), 0);
  EXPECT_EQ(Write("\x1b.23}"), 1);
  EXPECT_EQ(emulator->Stats().naksSent, 3u);
  EXPECT_TRUE(script->Commands().empty());
}

TEST_F(HostLibraryTest, ANoisyLineStillCarriesTheReply) {
  auto options = Paced(115200);
  options.faults.noiseBytes = 12;
  options.faults.badCheckEvery = 2;
  StartEmulator(options);
  ASSERT_EQ(Open(115200), 0);
  EXPECT_EQ(Write("\x1b.23}"), 0);
  EXPECT_EQ(Read(), ".+.23}");
  // This reply goes out spoiled first; the library refuses it and takes the resend.
  EXPECT_EQ(Write("\x1b.13}"), 0);
  EXPECT_EQ(Read(), ".+.13}");
  EXPECT_TRUE(StatsReach([](const auto& s) { return s.repliesAcked == 2; }));
  EXPECT_EQ(emulator->Stats().hostNaks, 1u);
}

}  // namespace
}  // namespace velto::emu::test
