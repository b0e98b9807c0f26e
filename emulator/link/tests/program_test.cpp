// The velto-emu program as a host's test run starts it: with a link, serving
// the real printer, ended by SIGTERM.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator_fixture.h"

// Declared so that `posix_spawn` hands the child the test's own environment.
extern char** environ;

namespace velto::emu::test {
namespace {

// Reads one line from fd within the timeout.
std::string ReadLine(int fd, std::chrono::milliseconds timeout) {
  // Reads one byte per `read`, so nothing past the newline is taken from the pipe and the next
  // call starts on the next line. On end of file, error or deadline it returns whatever it has
  // gathered, so a comparison shows the partial line.
  std::string line;
  const auto deadline = TestClock::now() + timeout;
  while (TestClock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    // The 50 ms poll bounds how far past the deadline a call can run.
    if (poll(&p, 1, 50) <= 0) continue;
    char c;
    // `read` gives 0 once every writer has closed the pipe; the loop stops there instead of
    // spinning until the deadline.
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
    // Polls with `WNOHANG` every 10 ms. A child killed by a signal gives 128 plus its number, as a
    // shell reports it; for example SIGKILL (9) gives 137.
    if (waitpid(pid, &status, WNOHANG) == pid) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(10ms);
  }
  // On timeout the child is killed and reaped, so no emulator outlives the test. -1 can never be a
  // real status.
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
  // The child's standard output becomes the pipe's write end, and the child drops the read end.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  std::vector<std::string> args = {VELTO_EMU_PATH, "--link", link, "--no-pace", "--stats"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, VELTO_EMU_PATH, &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // Only the child may hold the write end; otherwise `ReadLine` never sees end of file after the
  // child exits.
  close(out[1]);

  // The program prints the path it serves once it is ready, so this read is also the wait before
  // connecting.
  EXPECT_EQ(ReadLine(out[0], 5s), link);
  {
    // The host lives only in this block, so the line is closed before the statistics are asked
    // for.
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
  // SIGUSR1 is only in the program's awaited signals with `--stats`; each one prints a single
  // line.
  kill(pid, SIGUSR1);
  const std::string stats = ReadLine(out[0], 5s);
  EXPECT_TRUE(stats.starts_with("stats bytes-in=")) << stats;
  // The spaces around the field keep a value such as `commands=10` from matching.
  EXPECT_NE(stats.find(" commands=1 "), std::string::npos) << stats;
  EXPECT_NE(stats.find(" replies-acked=1 "), std::string::npos) << stats;
  kill(pid, SIGTERM);
  // With `--stats` the program prints the statistics again after stopping; nothing changed in
  // between, so the line is identical.
  EXPECT_EQ(ReadLine(out[0], 5s), stats);
  EXPECT_EQ(WaitExit(pid, 5s), 0);
  // `symlink_status` counts a dangling link as present, so this proves the link path itself was
  // removed.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));
  close(out[0]);
}

// velto-emu started with its standard output and error on pipes.
class Program {
 public:
  // The program path becomes argv[0]. A failing `pipe` or spawn throws, so a `Program` only exists
  // with a running child.
  explicit Program(std::vector<std::string> args) {
    args.insert(args.begin(), VELTO_EMU_PATH);
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, err[0]);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, VELTO_EMU_PATH, &actions, nullptr, argv.data(), environ) != 0) {
      throw std::runtime_error("posix_spawn");
    }
    posix_spawn_file_actions_destroy(&actions);
    // Closing the parent's write ends lets `ReadOut` and `Errors` reach end of file once the child
    // has ended.
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  // `pid_` is 0 after any `Wait`, so only a child never waited for gets SIGTERM here.
  ~Program() {
    if (pid_ > 0) Stop();
    close(out_);
    close(err_);
  }
  pid_t pid() const { return pid_; }
  std::string ReadOut(std::chrono::milliseconds timeout) { return ReadLine(out_, timeout); }
  // Waits for the end; its exit status (-1 when it did not end in time).
  int Wait(std::chrono::milliseconds timeout = 5s) {
    const int status = WaitExit(pid_, timeout);
    // Reset even on timeout, because `WaitExit` has then killed and reaped the child, and the pid
    // must not be signalled again.
    pid_ = 0;
    return status;
  }
  int Stop() {
    kill(pid_, SIGTERM);
    return Wait();
  }
  // Everything it wrote to standard error (once it has ended).
  std::string Errors() {
    std::string text;
    char buffer[512];
    // The descriptor blocks, so this returns only at end of file; call it after `Wait` or `Stop`,
    // or it waits for the child to end.
    for (ssize_t n; (n = read(err_, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    return text;
  }

 private:
  pid_t pid_ = 0;
  int out_ = -1;
  int err_ = -1;
};

// One command through the line: its reply's text.
std::string Exchange(TestHost& host, std::string_view command) {
  // A missing ACK gives "(no ACK)", which matches none of the expected reply prefixes. The reply
  // is ACKed before returning so the emulator sees the exchange completed.
  host.SendFrame(command);
  if (host.ReadByte(5s) != kACK) return "(no ACK)";
  const auto frame = host.ReadFrame(8s);
  host.SendByte(kACK);
  return TextOf(frame);
}

// Each case must make the program exit before serving. File problems give status 1 and a bad
// option gives 2, as `main` returns for a parse error. Standard error must start with the whole
// expected line.
TEST(ProgramTest, RefusesToStartWhereItWouldLoseOrHideData) {
  TempDir dir;
  const std::string state = (dir / "state.db").string();
  { std::ofstream(dir / "garbage.db") << std::string(4096, 'x'); }
  const struct {
    std::vector<std::string> args;
    int status;
    std::string error;  // the start of its line on standard error
  } cases[] = {
      {{"--paper", (dir / "no-folder/tape.txt").string()},
       1,
       "velto-emu: paper file " + (dir / "no-folder/tape.txt").string() +
           ": No such file or directory"},
      {{"--paper", dir.path().string()},
       1,
       "velto-emu: paper file " + dir.path().string() + ": Is a directory"},
      {{"--state", (dir / "garbage.db").string()},
       1,
       "velto-emu: state file " + (dir / "garbage.db").string() + ": file is not a database"},
      {{"--state", (dir / "no-folder/state.db").string()},
       1,
       "velto-emu: state file " + (dir / "no-folder/state.db").string() + ": its lock " +
           (dir / "no-folder/state.db.lock").string() +
           " cannot be made: No such file or directory"},
      {{"--noise", "4294967295"},
       2,
       "velto-emu: --noise wants a whole number from 0 to 4096, not \"4294967295\""},
  };
  for (const auto& c : cases) {
    // Labels each failure with the case's path or number.
    SCOPED_TRACE(c.args.back());
    std::vector<std::string> args = c.args;
    // A valid link and `--no-pace` are added so that only the case's own option is wrong.
    args.insert(args.end(), {"--link", (dir / "COM1").string(), "--no-pace"});
    Program program(args);
    EXPECT_EQ(program.Wait(), c.status);
    const std::string errors = program.Errors();
    EXPECT_TRUE(errors.starts_with(c.error + "\n")) << errors;
  }
}

TEST(ProgramTest, OneEmulatorAtATimeOnAStateFile) {
  TempDir dir;
  const std::string state = (dir / "state.db").string();
  Program first({"--state", state, "--link", (dir / "COM1").string(), "--no-pace"});
  // Waiting for the first program to print its path means it already holds the lock when the
  // second starts.
  ASSERT_EQ(first.ReadOut(5s), (dir / "COM1").string());

  Program second({"--state", state, "--link", (dir / "COM2").string(), "--no-pace"});
  EXPECT_EQ(second.Wait(), 1);
  EXPECT_EQ(second.Errors(),
            "velto-emu: state file " + state + " is in use by another emulator (pid " +
                std::to_string(first.pid()) + "), which holds " + state + ".lock\n");
  // A refused start must not leave its link path behind.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "COM2")));

  // Once the first has ended, the state is free again.
  EXPECT_EQ(first.Stop(), 0);
  Program third({"--state", state, "--link", (dir / "COM3").string(), "--no-pace"});
  EXPECT_EQ(third.ReadOut(5s), (dir / "COM3").string());
  EXPECT_EQ(third.Stop(), 0);
}

TEST(ProgramTest, AStateFileThatCannotBeWrittenIsNamedOnceAndEveryCommandRefused) {
  TempDir dir;
  const std::string state = (dir / "state.db").string();
  Program program({"--state", state, "--link", (dir / "COM1").string(), "--no-pace"});
  ASSERT_EQ(program.ReadOut(5s), (dir / "COM1").string());
  TestHost host((dir / "COM1").string(), 9600);
  // Before the lock, the command is answered with ".+".
  const std::string before = Exchange(host, "\x1b.23}");
  EXPECT_TRUE(before.starts_with(".+")) << before;

  // Another program takes the database for itself: the printer's memory
  // cannot be written.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(state.c_str(), &other), SQLITE_OK);
  // An exclusive transaction from another connection blocks every write by the emulator until the
  // rollback.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_TRUE(Exchange(host, "\x1b.23}").starts_with(".-0036"));
  // Two refused commands, yet the error must appear only once on standard error.
  EXPECT_TRUE(Exchange(host, "\x1b.23}").starts_with(".-0036"));
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(Exchange(host, "\x1b.23}").starts_with(".+"));

  // The host is closed before stopping so the program ends with no line open; `Errors` is read
  // after `Stop`, when the pipe is at end of file.
  host.Close();
  EXPECT_EQ(program.Stop(), 0);
  EXPECT_EQ(program.Errors(), "velto-emu: state file " + state +
                                  ": database is locked (every command answers .-0036 until "
                                  "it can be written)\n");
}

TEST(ProgramTest, APaperFileThatStopsTakingTheTapeIsNamedOnce) {
  TempDir dir;
  std::filesystem::create_directory(dir / "tape");
  const std::string paper = (dir / "tape/paper.txt").string();
  Program program({"--paper", paper, "--link", (dir / "COM1").string(), "--no-pace"});
  ASSERT_EQ(program.ReadOut(5s), (dir / "COM1").string());
  TestHost host((dir / "COM1").string(), 9600);
  ASSERT_TRUE(Exchange(host, "\x1b.13N}").starts_with(".+"));  // an X reading, printed
  // A non-empty file proves the printed tape reaches it before its folder is removed.
  EXPECT_NE(std::filesystem::file_size(paper), 0u);

  // With the folder gone the tape cannot be written, yet the commands below must still answer
  // ".+".
  std::filesystem::remove_all(dir / "tape");
  EXPECT_TRUE(Exchange(host, "\x1b.13N}").starts_with(".+"));
  EXPECT_TRUE(Exchange(host, "\x1b.13N}").starts_with(".+"));
  host.Close();
  EXPECT_EQ(program.Stop(), 0);
  EXPECT_EQ(program.Errors(), "velto-emu: paper file " + paper +
                                  ": No such file or directory (the printed tape is lost until "
                                  "it can be written)\n");
}

}  // namespace
}  // namespace velto::emu::test
