// The emulator's line: the link it keeps, hosts that come and go, a stop
// in the middle of an exchange, a real terminal device.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "emulator_fixture.h"

namespace velto::emu::test {
namespace {

namespace fs = std::filesystem;

TEST_F(EmulatorTest, KeepsALinkToTheSlaveSideUntilStopped) {
  TempDir dir;
  const auto link = (dir / "COM1").string();
  fs::create_symlink("/nonexistent", link);  // a stale link from an earlier run
  auto options = Fast();
  options.linkPath = link;
  std::string served;
  options.serving = [&served](const std::string& path) { served = path; };
  StartEmulator(options);
  EXPECT_EQ(served, link);
  EXPECT_EQ(fs::read_symlink(link).string(), emulator->SlavePath());
  TestHost host(link, 9600);
  EXPECT_EQ(Exchange(host, "\x1b.23}"), ".+.23}");
  emulator->Stop();
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
}

TEST_F(EmulatorTest, RefusesToReplaceAFileWithItsLink) {
  TempDir dir;
  const auto file = (dir / "COM1").string();
  std::ofstream(file) << "keep me";
  auto options = Fast();
  options.linkPath = file;
  EXPECT_THROW(StartEmulator(options), std::system_error);
  EXPECT_TRUE(fs::is_regular_file(file));
}

TEST_F(EmulatorTest, RefusesASpeedTheLineDoesNotHave) {
  auto options = Fast();
  options.baud = 12345;
  EXPECT_THROW(StartEmulator(options), std::invalid_argument);
}

TEST_F(EmulatorTest, AHostThatClosesMidReplyLeavesNothingForTheNext) {
  auto options = Fast();
  options.ackTimeout = 2s;
  StartEmulator(options);
  auto host = Connect();
  host->SendFrame("\x1b.13}");
  ASSERT_EQ(host->ReadByte(1s), kACK);
  ASSERT_FALSE(host->ReadFrame(1s).empty());
  host->Close();  // without acknowledging the reply
  EXPECT_TRUE(StatsReach([](const auto& s) { return s.hangUps == 1; }));
  host = Connect();
  // No resend of the old reply reaches the new host; its own command works.
  EXPECT_TRUE(host->ReadUntilQuiet(300ms).empty());
  EXPECT_EQ(Exchange(*host, "\x1b.23}"), ".+.23}");
}

TEST_F(EmulatorTest, StopsPromptlyInTheMiddleOfAPacedReply) {
  // At 2400 bps this reply takes about 4 s on the wire.
  script->answer = [](std::string_view) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text.push_back(static_cast<char>('a' + i % 26));
    return text;
  };
  auto options = Fast();
  options.baud = 2400;
  options.pace = true;
  options.ackTimeout = 10s;
  StartEmulator(options);
  auto host = Connect(2400);
  host->SendFrame("\x1b.++}");
  ASSERT_EQ(host->ReadByte(1s), kACK);
  ASSERT_TRUE(host->ReadByte(1s).has_value());  // the reply is on its way
  const auto start = TestClock::now();
  emulator->Stop();
  EXPECT_LT(TestClock::now() - start, 500ms);
}

TEST_F(EmulatorTest, StopsPromptlyWhileWaitingForTheAck) {
  auto options = Fast();
  options.ackTimeout = 10s;
  StartEmulator(options);
  auto host = Connect();
  host->SendFrame("\x1b.23}");
  ASSERT_EQ(host->ReadByte(1s), kACK);
  ASSERT_FALSE(host->ReadFrame(1s).empty());
  const auto start = TestClock::now();
  emulator->Stop();
  EXPECT_LT(TestClock::now() - start, 500ms);
}

// A serial device: here the slave side of a pseudo-terminal the test owns,
// whose master side plays the host.
TEST_F(EmulatorTest, ServesASerialDevice) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  TestHost host(master);
  auto options = Fast();
  options.devicePath = ptsname(master);
  StartEmulator(options);
  EXPECT_EQ(emulator->SlavePath(), options.devicePath);
  EXPECT_EQ(Exchange(host, "\x1b.23}"), ".+.23}");
  // The device now reads raw, so nothing comes back as an echo.
  EXPECT_TRUE(host.ReadUntilQuiet(100ms).empty());
}

}  // namespace
}  // namespace velto::emu::test
