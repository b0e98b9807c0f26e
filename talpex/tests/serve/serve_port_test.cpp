// talpex serve's port and health: the printer's line that vanishes (the
// emulator ended and started again behind the same link) is given up and
// picked up again without a restart of the service, and the health says so
// truthfully.
#include <cstdio>

#include "serve_fixture.h"

namespace talpex::serve::testing {
namespace {

using Clock = std::chrono::steady_clock;

double SecondsSince(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

TEST_F(Serve, APortThatVanishesIsPickedUpAgainWhenItReturns) {
  Emulate();
  Start({"--wait", "3"});
  // Nothing is known of the printer before it answered.
  Json health = Health();
  EXPECT_TRUE(health["open"]);
  EXPECT_TRUE(health["answering"].is_null());
  EXPECT_TRUE(health["last_failure"].is_null());
  ASSERT_EQ(Command(".23}").status, 200);
  EXPECT_TRUE(Health()["answering"]);
  auto events = std::make_unique<ChildProcess>(
      ChildProcess::Options{{Which("curl"), "-sSN", base_ + "/v1/events"}, {}, {}, true, {}});
  ASSERT_TRUE(events->ReadLine(60s));

  // The emulator ends: its pseudo-terminal and the link are gone.
  emulator_->Stop();
  const auto lost = Clock::now();
  ASSERT_TRUE(AwaitHealth([](const Json& h) { return h["open"] == false; }, 10s));
  const double seen = SecondsSince(lost);
  health = Health();
  EXPECT_FALSE(health["answering"]);
  EXPECT_FALSE(health["lost_since"].is_null());
  EXPECT_NE(
      health["last_failure"]["reason"].get<std::string>().find("COM1 lost: " + link_.string()),
      std::string::npos)
      << health;

  // A command meanwhile waits for the port; the emulator comes back behind
  // the same link and the command is answered.
  auto waiting = Background(CommandArgs(".23}"));
  Emulate();
  const auto back = Clock::now();
  const Answer answered = Collect(*waiting);
  EXPECT_EQ(answered.status, 200) << answered.body;
  ASSERT_TRUE(AwaitHealth([](const Json& h) { return h["open"] == true; }, 10s));
  const double reopened = SecondsSince(back);
  std::printf("MEASURED: the port lost seen in %.2f s, back and answering in %.2f s\n", seen,
              reopened);
  EXPECT_LT(seen, 2.0);
  EXPECT_LT(reopened, 2.0);
  EXPECT_EQ(printer_->commands(), std::vector<std::string>{"\x1b.23}"});

  // Not back within --wait: 503, with the reason.
  emulator_->Stop();
  ASSERT_TRUE(AwaitHealth([](const Json& h) { return h["open"] == false; }, 10s));
  const auto asked = Clock::now();
  const Answer refused = Command(".23}");
  EXPECT_EQ(refused.status, 503) << refused.body;
  EXPECT_NE(refused.body.find("COM1 lost"), std::string::npos) << refused.body;
  EXPECT_GE(SecondsSince(asked), 2.5);

  // Ended and started again at once (perhaps on the same pseudo-terminal's
  // number): picked up all the same.
  Emulate();
  ASSERT_EQ(Command(".23}").status, 200);
  emulator_->Stop();
  Emulate();
  const Answer afterQuickRestart = Command(".23}");
  EXPECT_EQ(afterQuickRestart.status, 200) << afterQuickRestart.body;

  // The journal and the event stream tell each loss and return.
  std::vector<std::string> port;
  for (const Json& e : AllJournal())
    if (e["kind"] == "port") port.push_back(e["outcome"]);
  ASSERT_GE(port.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(port.begin(), port.begin() + 4),
            (std::vector<std::string>{"lost", "returned", "lost", "returned"}));
  int told = 0;
  while (told < 2) {
    const std::optional<std::string> line = events->ReadLine(60s);
    ASSERT_TRUE(line);
    if (line->starts_with("data: ") && line->find("\"kind\":\"port\"") != std::string::npos) ++told;
  }
}

// A port on the network whose connection ends is given up, and opened
// again when its server is back at the same URL.
TEST_F(Serve, APortOnTheNetworkIsPickedUpAgainWhenItsServerReturns) {
  Emulate();
  // A raw TCP server of the emulator's line, killed and started again on
  // the same port as a machine that loses power.
  auto relay = [&](const std::string& port) {
    ChildProcess::Options o;
    o.args = {Which("python3"), TALPEX_SERVE_CLIENT, "relay", "-", link_.string(), port};
    o.readOutput = true;
    o.errorFile = (root_ / "relay.err").string();
    auto p = std::make_unique<ChildProcess>(o);
    const std::optional<std::string> taken = p->ReadLine(60s);
    if (!taken)
      throw std::runtime_error("the relay did not start: " + ReadFile(root_ / "relay.err"));
    return std::make_pair(std::move(p), *taken);
  };
  auto [server, port] = relay("0");
  const std::string url = "socket://127.0.0.1:" + port;
  setenv("CABRIX_COM1", url.c_str(), 1);
  Start({"--wait", "5"});
  ASSERT_EQ(Command(".23}").status, 200);
  EXPECT_EQ(Health()["device"], url);
  server->Signal(SIGKILL);
  server->Wait(60s);
  ASSERT_TRUE(AwaitHealth([](const Json& h) { return h["open"] == false; }, 10s));
  EXPECT_NE(Health()["last_failure"]["reason"].get<std::string>().find("conexão perdida"),
            std::string::npos);
  auto waiting = Background(CommandArgs(".23}"));
  auto [again, samePort] = relay(port);
  const auto back = Clock::now();
  const Answer answered = Collect(*waiting);
  EXPECT_EQ(answered.status, 200) << answered.body;
  EXPECT_LT(SecondsSince(back), 2.5);
  std::vector<std::string> told;
  for (const Json& e : AllJournal())
    if (e["kind"] == "port") told.push_back(e["outcome"]);
  EXPECT_EQ(told, (std::vector<std::string>{"lost", "returned"}));
}

// With --probe the service asks the printer's status when the line has
// been idle that long, and so knows it answers; without it, nothing is sent
// only to fill in the health.
TEST_F(Serve, TheHealthProbeIsSentOnlyWhenAskedFor) {
  Emulate();
  Start({"--probe", "1"});
  ASSERT_TRUE(AwaitHealth([](const Json& h) { return h["answering"] == true; }, 30s));
  const Json entries = Journal();
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries[0]["source"], "health probe");
  EXPECT_EQ(printer_->commands().front(), "\x1b.23}");
  Stop();
  const std::size_t before = printer_->commands().size();
  Start();
  // Twice the time a probe would have taken.
  ASSERT_EQ(Command(".23}").status, 200);
  std::this_thread::sleep_for(2s);
  EXPECT_EQ(printer_->commands().size(), before + 1);
}

}  // namespace
}  // namespace talpex::serve::testing
