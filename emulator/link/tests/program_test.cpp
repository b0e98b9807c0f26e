// The velto-emu program as a host's test run starts it: with a link, serving
// the real printer, ended by SIGTERM.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "emulator_fixture.h"

extern char** environ;

namespace velto::emu::test {
namespace {

#ifdef VELTO_EMU_PATH

// Reads one line from fd within the timeout.
std::string ReadLine(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  const auto deadline = TestClock::now() + timeout;
  while (TestClock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char c;
    if (read(fd, &c, 1) != 1) break;
    if (c == '\n') return line;
    line.push_back(c);
  }
  return line;
}

// Waits for the process to end; its exit status, or -1 when it does not.
int WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = TestClock::now() + timeout;
  while (TestClock::now() < deadline) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(ProgramTest, ServesThroughItsLinkAndEndsOnSigterm) {
  TempDir dir;
  const std::string link = (dir / "COM1").string();
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {VELTO_EMU_PATH, "--link", link, "--no-pace", "--stats"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, VELTO_EMU_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);

  EXPECT_EQ(ReadLine(out[0], 5s), link);
  {
    TestHost host(link, 9600);
    host.SendFrame("*34");
    EXPECT_EQ(host.ReadByte(2s), kACK);
    const auto frame = host.ReadFrame(2s);
    EXPECT_TRUE(CheckByteRight(frame));
    EXPECT_TRUE(TextOf(frame).starts_with("*34")) << TextOf(frame);
    host.SendByte(kACK);
  }
  // The statistics on request, and once more at the end.
  std::this_thread::sleep_for(100ms);
  kill(pid, SIGUSR1);
  const std::string stats = ReadLine(out[0], 5s);
  EXPECT_TRUE(stats.starts_with("stats bytes-in=")) << stats;
  EXPECT_NE(stats.find(" commands=1 "), std::string::npos) << stats;
  EXPECT_NE(stats.find(" replies-acked=1 "), std::string::npos) << stats;
  kill(pid, SIGTERM);
  EXPECT_EQ(ReadLine(out[0], 5s), stats);
  EXPECT_EQ(WaitExit(pid, 5s), 0);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
  close(out[0]);
}

#else

TEST(ProgramTest, ServesThroughItsLinkAndEndsOnSigterm) {
  GTEST_SKIP() << "velto-emu is built once the printer is there";
}

#endif

}  // namespace
}  // namespace velto::emu::test
