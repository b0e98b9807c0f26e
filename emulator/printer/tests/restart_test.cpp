// The state file: a restart keeps everything committed, an abrupt stop
// loses no accepted command, a fresh start forgets it all.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "printer_fixture.h"

namespace velto::emu::test {
namespace {

TEST(Restart, KeepsTheOpenCouponCountersAndMemories) {
  TempDir dir;
  std::string state = dir.File("state.db");
  {
    TestPrinter p(ModelLine::Pirel, true, state);
    p.Open();
    p.Sell("0001000", "000000500", "000000000500", "A", "T01");
  }
  {
    TestPrinter p(ModelLine::Pirel, true, state);
    std::string status = p.Send("28");
    EXPECT_EQ(At(status, 7, 3), "001");
    EXPECT_EQ(At(status, 10, 1), "1");
    EXPECT_EQ(p.Sell()[1], '+');
    EXPECT_EQ(p.Pay("01", 600)[1], '+');
    EXPECT_EQ(p.Close(), ".+0006000001}");
    EXPECT_EQ(p.Send("14N050324")[1], '+');
  }
  {
    TestPrinter p(ModelLine::Pirel, true, state);
    EXPECT_EQ(At(p.Send("271"), 20, 17), "00000000000000600");
    EXPECT_EQ(p.Open().substr(0, 6), ".-0007");  // the day's Z is remembered
    EXPECT_EQ(p.Collect("590001      0001      ").back(), ".]}");
    EXPECT_EQ(p.Collect("55000001000001#").back(), ".]}");
  }
  {
    TestPrinter p(ModelLine::Pirel, true, state, "", true);
    EXPECT_EQ(At(p.Send("271"), 20, 17), "00000000000000000");
    EXPECT_EQ(p.Send("590001      0001      ").substr(0, 6), ".-0026");
    EXPECT_EQ(p.Open(), ".+0002000001000001}");
  }
}

TEST(Restart, AbruptStopKeepsWhatWasAccepted) {
  TempDir dir;
  std::string state = dir.File("state.db");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TestPrinter p(ModelLine::Pirel, true, state);
    bool ok = p.Open()[1] == '+' && p.Sell()[1] == '+';
    _exit(ok ? 0 : 1);  // no destructor runs: the file is left as a crash leaves it
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  TestPrinter p(ModelLine::Pirel, true, state);
  std::string reply = p.Send("28");
  EXPECT_EQ(At(reply, 7, 3), "001");
  EXPECT_EQ(At(reply, 22, 12), "000000000100");
}

}  // namespace
}  // namespace velto::emu::test
