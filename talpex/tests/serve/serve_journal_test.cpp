// talpex serve's journal against real crashes: a service killed (SIGKILL)
// at random moments of a burst of commands misses none the printer ran; a
// retried request with an Idempotency-Key never reaches the printer twice;
// captures are known after a restart, finished or cut.
#include <algorithm>
#include <cstdio>
#include <random>

#include "serve_fixture.h"
#include "velto/protocol.h"

namespace talpex::serve::testing {
namespace {

// Five times: clients send commands as fast as the line takes them, and
// the service is killed at a random moment. Every command the printer ran
// (as the emulator counts them) is in the journal, in the printer's order;
// an entry the printer never saw is one cut by a kill, "outcome unknown".
TEST_F(Serve, KilledAtRandomInABurstTheJournalHoldsEveryCommandThePrinterRan) {
  constexpr int kKills = 5;
  // The reply to a command cut off is soon given up.
  Emulate(false, 2, 200ms);
  Json texts = Json::array();
  for (char type : std::string("123456789ABC")) texts.push_back(std::string(".27") + type + "}");
  std::mt19937 random(std::random_device{}());
  for (int kill = 0; kill < kKills; ++kill) {
    SCOPED_TRACE(kill);
    Start();
    const std::size_t before = printer_->commands().size();
    const fs::path input = root_ / "burst.json";
    std::ofstream(input) << texts.dump();
    ChildProcess::Options o;
    o.args = {Which("python3"), TALPEX_SERVE_CLIENT, "burst", base_, "4", "60", input.string()};
    o.readOutput = true;
    o.errorFile = (root_ / "client.err").string();
    ChildProcess burst(o);
    // The burst under way, then a moment at random.
    ASSERT_TRUE(emulator_->AwaitStats(
        [&](const velto::emu::EmulatorStats& s) { return s.commands >= before + 20; }, 60s));
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 300));
    const std::uint64_t hangUps = emulator_->Stats().hangUps;
    EXPECT_EQ(Stop(SIGKILL), 128 + SIGKILL);
    burst.Signal(SIGKILL);
    // The port the killed service held is closed: the emulator saw it go.
    ASSERT_TRUE(emulator_->AwaitStats(
        [&](const velto::emu::EmulatorStats& s) { return s.hangUps > hangUps; }, 60s));
  }
  Start();
  const Json journal = AllJournal();
  const std::vector<std::string> all = printer_->commands();
  EXPECT_EQ(emulator_->Stats().commands, all.size());
  // What the command link sends of its own when it opens onto a printer a
  // killed service left mid-reply (the interruption, the speed probe) is
  // not a till's command.
  std::vector<std::string> ran;
  for (const std::string& c : all)
    if (c != velto::kInterruptCommand && !c.starts_with(velto::kSpeedProbe)) ran.push_back(c);
  for (const Json& e : journal) {
    ASSERT_EQ(e["kind"], "command") << e;
    ASSERT_FALSE(e["outcome"].is_null()) << e;  // every entry settled at the start
  }
  // The journal's entries are the printer's commands in its order, each
  // once, except that an entry cut by a kill ("outcome unknown": written
  // before it went out) may have reached the printer or not. Which ones did
  // is found over the whole journal, as the same text may come again right
  // after a kill.
  const std::size_t n = journal.size(), m = ran.size();
  std::vector<std::string> sent(n);
  std::vector<char> unsure(n);
  for (std::size_t i = 0; i < n; ++i) {
    sent[i] = "\x1b" + journal[i]["command"].get<std::string>();
    unsure[i] = journal[i]["outcome"] == "outcome unknown";
  }
  // reach[i][j]: the first i entries account for the first j commands.
  std::vector<std::vector<char>> reach(n + 1, std::vector<char>(m + 1, 0));
  reach[0][0] = 1;
  std::size_t furthest = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = 0; j <= m; ++j) {
      if (!reach[i][j]) continue;
      furthest = i;
      if (unsure[i]) reach[i + 1][j] = 1;
      if (j < m && ran[j] == sent[i]) reach[i + 1][j + 1] = 1;
    }
  if (!reach[n][m]) {
    std::size_t i = reach[n] == std::vector<char>(m + 1, 0) ? furthest : n;
    std::size_t j = 0;
    while (j <= m && !reach[i][j]) ++j;
    std::string around;
    for (std::size_t k = 0; k < 8; ++k)
      around += "\n  entry " +
                (i + k < n ? journal[i + k]["command"].get<std::string>() + " " +
                                 journal[i + k]["outcome"].get<std::string>()
                           : std::string("none")) +
                "   printer " + (j + k < m ? ran[j + k].substr(1) : std::string("none"));
    ADD_FAILURE() << "the journal is not the printer's commands from entry " << i << " and command "
                  << j << " on:" << around;
  }
  const auto unknown = std::count(unsure.begin(), unsure.end(), 1);
  EXPECT_LE(unknown, kKills);
  std::printf(
      "MEASURED: %d kills in a burst: the printer ran %zu commands (and %zu of the link's own), "
      "the journal holds %zu entries, %td of them \"outcome unknown\"\n",
      kKills, ran.size(), all.size() - ran.size(), journal.size(), unknown);
}

// A sale retried with its Idempotency-Key after the connection broke gets
// the first run's answer, waiting for it while it runs, and the printer
// runs it once; a key reused for another request is refused; a retry that
// waits longer than --wait hears that the first still runs.
TEST_F(Serve, ARetryWithTheSameKeyNeverReachesThePrinterTwice) {
  Emulate();
  Start({"--wait", "2"});
  printer_->Hold("\x1b.271}");
  auto first = Background(CommandArgs(".271}", "sale-1"));
  ASSERT_TRUE(printer_->WaitHeld());
  first->Signal(SIGKILL);  // the connection breaks with the command on the line
  first.reset();
  // While the first runs, a retry that waits longer than --wait hears so.
  const Answer early = Command(".271}", "sale-1");
  EXPECT_EQ(early.status, 409) << early.body;
  EXPECT_NE(early.body.find("still running"), std::string::npos) << early.body;
  auto retry = Background(CommandArgs(".271}", "sale-1"));
  printer_->Release();
  const Answer retried = Collect(*retry);
  ASSERT_EQ(retried.status, 200) << retried.body;
  const Answer again = Command(".271}", "sale-1");
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, retried.body);
  const std::vector<std::string> had = printer_->commands();
  EXPECT_EQ(std::count(had.begin(), had.end(), "\x1b.271}"), 1);
  const Json entries = Journal();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(retried.json()["journal"], entries[0]["id"]);
  EXPECT_EQ(retried.json()["reply"], entries[0]["reply"]);

  const Answer other = Command(".272}", "sale-1");
  EXPECT_EQ(other.status, 422) << other.body;
  // A request that reached no printer keeps no answer: a retry runs anew.
  const Answer bad = Command(".08\xE4\xB8\xAD}", "sale-2");
  EXPECT_EQ(bad.status, 400);
  EXPECT_EQ(Command(".272}", "sale-2").status, 200);
  EXPECT_EQ(Command(".23}", std::string(256, 'k')).status, 400);
  EXPECT_EQ(printer_->commands().size(), 2u);
}

// Captures are in the journal: after a service killed in the middle of one,
// the finished one is "done" and the cut one "interrupted", each with its
// file served, and new captures take new ids.
TEST_F(Serve, CapturesAreKnownAfterARestartDoneAndCut) {
  Emulate();
  Start();
  const Answer first = Curl({"-H", "Content-Type: application/json", "--data-binary",
                             R"({"mode": 4})", base_ + "/v1/captures"});
  ASSERT_EQ(first.status, 202) << first.body;
  const std::string done = std::to_string(first.json()["id"].get<int>());
  ASSERT_TRUE(
      Await([&] { return Curl({base_ + "/v1/captures/" + done}).json()["state"] == "done"; }, 60s));
  const fs::path doneFile = root_ / "done.VLT";
  ASSERT_EQ(Curl({"-o", doneFile.string(), base_ + "/v1/captures/" + done + "/file"}).status, 200);
  EXPECT_EQ(Stop(), 0);

  // A tape long enough to be cut: read at the line's speed.
  Emulate(/*pace=*/true, /*coupons=*/20);
  Start();
  const Answer second =
      Curl({"-H", "Content-Type: application/json", "--data-binary",
            R"({"mode": 4, "from": "1", "to": "999999"})", base_ + "/v1/captures"});
  ASSERT_EQ(second.status, 202) << second.body;
  const std::string cut = std::to_string(second.json()["id"].get<int>());
  ASSERT_TRUE(emulator_->AwaitStats(
      [](const velto::emu::EmulatorStats& s) { return s.commands >= 5; }, 60s));
  EXPECT_EQ(Stop(SIGKILL), 128 + SIGKILL);
  Start();

  const Json wasDone = Curl({base_ + "/v1/captures/" + done}).json();
  EXPECT_EQ(wasDone["state"], "done");
  EXPECT_EQ(wasDone["mode"], 4);
  const fs::path doneAgain = root_ / "done-again.VLT";
  ASSERT_EQ(Curl({"-o", doneAgain.string(), base_ + "/v1/captures/" + done + "/file"}).status, 200);
  EXPECT_EQ(ReadFile(doneAgain), ReadFile(doneFile));

  const Json wasCut = Curl({base_ + "/v1/captures/" + cut}).json();
  EXPECT_EQ(wasCut["state"], "interrupted") << wasCut;
  EXPECT_EQ(wasCut["from"], "1");
  const fs::path part = root_ / "part.VLT";
  ASSERT_EQ(Curl({"-o", part.string(), base_ + "/v1/captures/" + cut + "/file"}).status, 200);
  const std::string kept = ReadFile(part);
  EXPECT_GT(wasCut["blocks"].get<int>(), 0);
  EXPECT_EQ(static_cast<int>(std::count(kept.begin(), kept.end(), '\n')),
            wasCut["blocks"].get<int>());
  EXPECT_EQ(wasCut["bytes"].get<std::size_t>(), kept.size());

  // The journal says when each began and how it ended.
  std::vector<std::string> told;
  for (const Json& e : AllJournal())
    if (e["kind"] == "capture")
      told.push_back(e["source"].get<std::string>() + " " + e["outcome"].get<std::string>());
  EXPECT_EQ(told, (std::vector<std::string>{
                      "capture " + done + " started", "capture " + done + " done",
                      "capture " + cut + " started", "capture " + cut + " interrupted"}));
  // The reading cut off is soon given up by the emulator; then the line is free.
  Stop();
  Emulate();
  Start();
  const Answer third = Curl({"-H", "Content-Type: application/json", "--data-binary",
                             R"({"mode": 1})", base_ + "/v1/captures"});
  ASSERT_EQ(third.status, 202) << third.body;
  EXPECT_GT(third.json()["id"].get<int>(), std::stoi(cut));
}

}  // namespace
}  // namespace talpex::serve::testing
