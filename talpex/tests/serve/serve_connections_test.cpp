// talpex serve's connections as a shop's clients and a misbehaving one meet
// them: a thousand held open idle or trickling, a cap per address, the
// keep-alive between two sales, pipelined requests, and the HTTP the
// service refuses.
#include <cstdio>

#include "serve_fixture.h"

namespace talpex::serve::testing {
namespace {

double Most(const Json& list) {
  double most = 0;
  for (const Json& v : list) most = std::max(most, v.get<double>());
  return most;
}

double Median(const Json& list) {
  std::vector<double> values;
  for (const Json& v : list) values.push_back(v.get<double>());
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// A thousand connections from twenty addresses, half idle after a request
// and half trickling a request a byte a second (never silent for long):
// a fresh client's health and commands are answered as fast as ever, every
// trickling request is cut at its whole-request deadline (10 s), and the
// idle connections stay open for their next request.
TEST_F(Serve, AThousandIdleAndTricklingConnectionsHoldNoOneUp) {
  Emulate();
  Start();
  const Json held = Client({"hold", base_, "20", "50", "13"});
  EXPECT_EQ(held["held"], 1000);
  EXPECT_EQ(held["refused"], 0);
  const double health = Most(held["health_ms"]);
  const double quiet = Most(held["quiet_command_ms"]);
  const double command = Most(held["command_ms"]);
  std::printf(
      "MEASURED: 1000 connections held (500 idle, 500 trickling): a fresh client's health "
      "median %.1f ms, most %.1f ms (%zu asked); a command most %.1f ms against %.1f ms with "
      "none held\n",
      Median(held["health_ms"]), health, held["health_ms"].size(), command, quiet);
  EXPECT_GE(held["health_ms"].size(), 20u);
  EXPECT_LT(health, 100.0);
  EXPECT_LT(command, quiet + 100.0);
  for (const Json& closedAfter : held["trickling_closed_after"]) {
    ASSERT_FALSE(closedAfter.is_null()) << "a trickling request was never cut";
    EXPECT_GE(closedAfter.get<double>(), 9.0);
    EXPECT_LE(closedAfter.get<double>(), 12.5);
  }
  EXPECT_EQ(held["idle_open"], 500);
}

// One address holds at most --per-address connections: a new one takes the
// place of its oldest idle one, and with all of them busy it is refused,
// while another address is served.
TEST_F(Serve, ConnectionsAreCappedPerAddressIdleOnesMakingRoom) {
  Emulate();
  Start({"--per-address", "4"});
  const Json cap = Client({"cap", base_, "4"});
  EXPECT_EQ(cap["statuses"], Json::array({200, 200, 200, 200, 200}));
  EXPECT_TRUE(cap["oldest_closed"]);
  EXPECT_EQ(cap["others_open"], 3);
  EXPECT_EQ(cap["busy_refused"][0], 503);
  EXPECT_NE(cap["busy_refused"][1].get<std::string>().find("too many connections from 127.0.0.9"),
            std::string::npos)
      << cap;
  EXPECT_EQ(cap["elsewhere"], 200);
}

// A till idle between two sales keeps its connection well past the old 5 s
// (60 s by default); --keep-alive sets it.
TEST_F(Serve, AnIdleConnectionIsKeptBetweenTwoSales) {
  Emulate();
  Start();
  const Json kept = Client({"idle", base_, "6"});
  EXPECT_FALSE(kept["closed"]) << kept;
  EXPECT_EQ(kept["second"], 200);
  Stop();
  Start({"--keep-alive", "1"});
  EXPECT_TRUE(Client({"idle", base_, "2.5"})["closed"]);
}

// The Python of docs/serve.md, as it stands there: two sales with a pause
// longer than the service keeps an idle connection (2 s against 1 s here,
// 120 s against 60 s there). The second finds its connection closed, sends
// again with the same key, and the printer runs each sale once.
TEST_F(Serve, TheDocumentsPythonSellsAfterAPauseLongerThanTheKeepAlive) {
  const std::string docs = ReadFile(TALPEX_SERVE_DOCS);
  const std::size_t from = docs.find("```python\n");
  ASSERT_NE(from, std::string::npos);
  std::string code = docs.substr(from + 10, docs.find("```", from + 10) - from - 10);
  Emulate();
  Start({"--keep-alive", "1"});
  const std::string port = base_.substr(base_.rfind(':') + 1);
  for (const auto& [was, now] :
       {std::pair<std::string, std::string>{"8470", port}, {"pause = 120", "pause = 2"}}) {
    ASSERT_NE(code.find(was), std::string::npos) << was;
    code.replace(code.find(was), was.size(), now);
  }
  std::ofstream(root_ / "sale.py") << code;
  ChildProcess::Options o;
  o.args = {Which("python3"), (root_ / "sale.py").string()};
  o.errorFile = (root_ / "sale.err").string();
  ASSERT_EQ(ChildProcess(o).Wait(60s).status, 0) << ReadFile(root_ / "sale.err");
  const std::vector<std::string> had = printer_->commands();
  ASSERT_EQ(had.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(had.begin(), had.begin() + 4),
            std::vector<std::string>(had.begin() + 4, had.end()));
}

// Requests in one write are all answered, in order, each command's reply
// its own.
TEST_F(Serve, PipelinedRequestsAreAnsweredInOrder) {
  Emulate();
  Start();
  auto post = [](const std::string& text, bool last) {
    const std::string body = Json{{"text", text}}.dump();
    return "POST /v1/commands HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
           std::string(last ? "Connection: close\r\n" : "") +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  };
  const Json answers = Client(
      {"pipeline", base_},
      Json::array({post(".271}", false), "GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n",
                   post(".272}", false), post(".273}", true)}));
  ASSERT_EQ(answers.size(), 4u) << answers;
  const std::vector<std::string> had = printer_->commands();
  ASSERT_EQ(had, (std::vector<std::string>{"\x1b.271}", "\x1b.272}", "\x1b.273}"}));
  const char* sent[] = {".271}", nullptr, ".272}", ".273}"};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(answers[i]["status"], 200);
    const Json body = Json::parse(answers[i]["body"].get<std::string>());
    if (sent[i] == nullptr) {
      EXPECT_TRUE(body.contains("open"));
    } else {
      EXPECT_EQ(body["command"], sent[i]);
    }
  }
  // Each reply is the one the journal holds for its command.
  const Json entries = Journal();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(Json::parse(answers[3]["body"].get<std::string>())["reply"], entries[2]["reply"]);
}

// What HTTP/1.1 asks a server to refuse is refused at once with a short
// reason: two Host fields, none, a negative Content-Length, a 65th header
// field (the 64th is fine), and a command text too long is not repeated
// whole in the reason.
TEST_F(Serve, RequestsHttpForbidsAreRefusedAtOnce) {
  Emulate();
  Start();
  std::string fields;
  for (int i = 0; i < 63; ++i) fields += "X-Field-" + std::to_string(i) + ": 1\r\n";
  const struct {
    std::string raw;
    int status;
    const char* says;
  } cases[] = {
      {"GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\nHost: evil.example\r\n\r\n", 400,
       "more than one Host"},
      {"GET /v1/health HTTP/1.1\r\nConnection: close\r\n\r\n", 400, "needs a Host"},
      {"GET /v1/health HTTP/1.0\r\n\r\n", 200, "\"open\""},
      {"POST /v1/commands HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
       "Content-Length: -5\r\n\r\n",
       400, "Content-Length"},
      {"GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           fields.substr(0, fields.rfind("X-Field-62")) + "\r\n",
       200, "\"open\""},
      {"GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" + fields + "\r\n", 431,
       "more than 64 header fields"},
      {"GET /v1/health%zz HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 400, "target"},
  };
  Json requests = Json::array();
  for (const auto& c : cases) requests.push_back({{"raw", c.raw}});
  const std::string longText = "." + std::string(1300, '9') + "}";
  requests.push_back(
      {{"method", "POST"}, {"path", "/v1/commands"}, {"body", {{"text", longText}}}});
  const Json answers = Client({"cases", base_}, requests);
  ASSERT_EQ(answers.size(), requests.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].raw.substr(0, 60));
    EXPECT_EQ(answers[i]["status"], cases[i].status) << answers[i]["body"];
    EXPECT_NE(answers[i]["body"].get<std::string>().find(cases[i].says), std::string::npos)
        << answers[i]["body"];
    EXPECT_LT(answers[i]["seconds"].get<double>(), 2.0);  // not after a time-out
  }
  const std::string reason = answers.back()["body"];
  EXPECT_EQ(answers.back()["status"], 400);
  EXPECT_LT(reason.size(), 200u) << reason;
  EXPECT_NE(reason.find("(1302 bytes)"), std::string::npos) << reason;
  EXPECT_TRUE(printer_->commands().empty());
}

}  // namespace
}  // namespace talpex::serve::testing
