// talpex serve as point-of-sale programs meet it: the API, its readings,
// captures and event streams, the access rules and the bad requests.
#include <random>

#include "serve_fixture.h"

namespace talpex::serve::testing {
namespace {

// A sale through curl, a reading through the service the same as talpex's,
// and a clean stop that leaves the port for the next program.
TEST_F(Serve, ASaleThroughCurlAndTheReadingsOfTalpex) {
  Emulate();
  Start({"--timeout", "1"});
  const Answer health = Curl({base_ + "/v1/health"});
  ASSERT_EQ(health.status, 200) << health.body;
  EXPECT_EQ(health.json()["port"], "COM1");
  EXPECT_EQ(health.json()["speed"], 9600);
  EXPECT_TRUE(health.json()["last_reply"].is_null());
  EXPECT_TRUE(health.json()["answering"].is_null());

  const Json sale = Json::array(
      {".17" + std::string(20, ' ') + "}",
       ".0178900000000010001000000000150000000000150CAFÉ" + std::string(20, ' ') + "F  }",
       ".1001000000000150}", ".12N2" + std::string(40, ' ') + "1" + std::string(286, ' ') + "}"});
  const Answer sold = Command(sale);
  ASSERT_EQ(sold.status, 200) << sold.body;
  const Json results = sold.json()["results"];
  ASSERT_EQ(results.size(), 4u) << sold.body;
  for (const Json& r : results) {
    EXPECT_TRUE(r["accepted"]) << r;
    EXPECT_TRUE(r["reply"].get<std::string>().starts_with(".+")) << r;
  }
  // The UTF-8 text reached the printer as Windows-1252.
  EXPECT_NE(printer_->commands()[1].find("CAF\xC9"), std::string::npos);

  // A refusal is the printer's answer: 200, and a list stops there.
  const Answer refused = Command(Json::array({".1001000000000150}", ".23}"}));
  EXPECT_EQ(refused.status, 200) << refused.body;
  ASSERT_EQ(refused.json()["results"].size(), 1u) << refused.body;
  EXPECT_FALSE(refused.json()["results"][0]["accepted"]);
  EXPECT_TRUE(refused.json()["results"][0]["reply"].get<std::string>().starts_with(".-"));

  const Answer totals = Curl({base_ + "/v1/readings/totals?type=1"});
  const Answer status = Curl({base_ + "/v1/readings/status"});
  const Answer reduction = Curl({base_ + "/v1/readings/reduction?from=0001&to=0010"});
  for (const Answer* a : {&totals, &status, &reduction}) ASSERT_EQ(a->status, 200) << a->body;
  EXPECT_TRUE(Curl({base_ + "/v1/health"}).json()["last_reply"].is_string());
  EXPECT_EQ(Journal().size(), printer_->commands().size());

  // The technician password of ESC.34 shows neither in the answer nor in
  // the journal nor in the events.
  const std::string regs = std::string(22, '1') + std::string(21, '2') + std::string(16, '3');
  const Answer secret = Command(".34" + regs + "segredo" + std::string(23, ' ') + "}");
  ASSERT_EQ(secret.status, 200) << secret.body;
  EXPECT_EQ(secret.json()["command"], ".34" + regs + std::string(30, '*') + "}");
  EXPECT_EQ(Journal().back()["command"], secret.json()["command"]);
  EXPECT_NE(printer_->commands().back().find("segredo"), std::string::npos);

  // A printer that does not answer: 503 with the reason, and the health
  // says so until it answers again.
  emulator_->SetFaults({.swallowEvery = 1});
  const Answer silent = Command(".23}");
  EXPECT_EQ(silent.status, 503) << silent.body;
  // The link's own words say why.
  EXPECT_TRUE(
      silent.json()["error"].get<std::string>().starts_with("no answer from the printer: COM1 "))
      << silent.body;
  EXPECT_FALSE(Curl({base_ + "/v1/health"}).json()["answering"]);
  EXPECT_EQ(Journal().back()["outcome"], "no answer");
  emulator_->SetFaults({});
  EXPECT_EQ(Command(".23}").status, 200);
  EXPECT_TRUE(Curl({base_ + "/v1/health"}).json()["answering"]);

  EXPECT_EQ(Stop(), 0) << ReadFile(root_ / "service.err");
  // The port is free again: talpex reads the same, from the same code.
  const struct {
    std::vector<std::string> args;
    const Answer& served;
  } same[] = {{{"totals", "1", "--json"}, totals},
              {{"status", "--json"}, status},
              {{"reduction", "--from", "0001", "--to", "0010", "--json"}, reduction}};
  for (const auto& s : same) {
    SCOPED_TRACE(s.args.front());
    ChildProcess cli(Program(s.args));
    std::string out;
    while (auto line = cli.ReadLine(60s)) out += *line + "\n";
    ASSERT_EQ(cli.Wait(60s).status, 0) << ReadFile(root_ / "service.err");
    Json mine = Json::parse(out);
    Json served = s.served.json();
    // The status counts the commands the printer was given.
    for (Json* j : {&mine, &served}) {
      j->erase("reply");
      (*j)["fields"].erase("Sequencial de Sincronização");
    }
    EXPECT_EQ(mine, served);
  }
}

// Twenty clients at once, fifty commands each: every reply is its command's,
// and the journal holds exactly those exchanges in the order the printer
// had them.
TEST_F(Serve, TwentyClientsAtOnceEachGetTheirOwnReplies) {
  Emulate();
  Start();
  // The totals of each type: they change nothing, and each has a reply of
  // its own.
  Json texts = Json::array();
  for (char type : std::string("123456789ABCDEFGHIJKLM"))
    texts.push_back(std::string(".27") + type + "}");
  std::map<std::string, std::string> expected;
  for (const Json& t : texts) {
    const Answer a = Command(t);
    ASSERT_EQ(a.status, 200) << a.body;
    expected[a.json()["command"]] = a.json()["reply"];
  }
  const std::int64_t before = Journal().back()["id"];
  const std::size_t seen = printer_->commands().size();

  const Json out = Client({"concurrent", base_, "20", "50"}, texts);
  ASSERT_EQ(out.size(), 1000u);
  std::map<std::int64_t, Json> byId;
  for (const Json& r : out) {
    ASSERT_EQ(r[2], 200) << r;
    EXPECT_EQ(r[3], expected.at(r[1])) << r;
    byId[r[4]] = r;
  }
  EXPECT_EQ(byId.size(), 1000u);

  const Json entries = Journal(before);
  const std::vector<std::string> had = printer_->commands();
  ASSERT_EQ(entries.size(), 1000u);
  ASSERT_EQ(had.size(), seen + 1000);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Json& e = entries[i];
    EXPECT_EQ("\x1b" + e["command"].get<std::string>(), had[seen + i]) << i;
    ASSERT_EQ(byId.count(e["id"]), 1u) << e;
    EXPECT_EQ(byId[e["id"]][1], e["command"]);
    EXPECT_EQ(byId[e["id"]][3], e["reply"]);
  }
}

// A capture through the service is the file talpex capture writes; a second
// request for the line waits, then hears which capture holds it; DELETE
// stops the capture and keeps every block.
TEST_F(Serve, CapturesThroughTheService) {
  Emulate();
  Start({"--wait", "1"});
  ChildProcess::Options watch;
  watch.args = {Which("curl"), "-sSN", base_ + "/v1/events"};
  watch.readOutput = true;
  auto events = std::make_unique<ChildProcess>(watch);
  ASSERT_TRUE(events->ReadLine(60s));  // the stream is open
  auto waitFor = [&](const std::string& text) {
    while (auto line = events->ReadLine(120s))
      if (line->find(text) != std::string::npos) return Json::parse(line->substr(6));
    ADD_FAILURE() << "no event with " << text;
    return Json();
  };

  const Answer started = Curl({"-H", "Content-Type: application/json", "--data-binary",
                               R"({"mode": 4})", base_ + "/v1/captures"});
  ASSERT_EQ(started.status, 202) << started.body;
  const std::string id = std::to_string(started.json()["id"].get<int>());
  const Json done = waitFor(R"("state":"done")");
  EXPECT_EQ(std::to_string(done["id"].get<int>()), id);
  const fs::path served = root_ / "served.VLT";
  ASSERT_EQ(Curl({"-o", served.string(), base_ + "/v1/captures/" + id + "/file"}).status, 200);
  EXPECT_EQ(Curl({base_ + "/v1/captures/" + id}).json()["blocks"], done["blocks"]);
  events.reset();
  EXPECT_EQ(Stop(), 0);

  ChildProcess cli(Program({"capture", "4", "-o", (root_ / "cli.VLT").string()}));
  while (cli.ReadLine(60s)) {
  }
  ASSERT_EQ(cli.Wait(60s).status, 0) << ReadFile(root_ / "service.err");
  const std::string whole = ReadFile(root_ / "cli.VLT");
  ASSERT_FALSE(whole.empty());
  EXPECT_EQ(ReadFile(served), whole);

  // At the line's speed a longer tape takes seconds.
  emulator_->Stop();
  Emulate(/*pace=*/true, /*coupons=*/20);
  Start({"--wait", "1"});
  events = std::make_unique<ChildProcess>(
      ChildProcess::Options{{Which("curl"), "-sSN", base_ + "/v1/events"}, {}, {}, true, {}});
  ASSERT_TRUE(events->ReadLine(60s));
  const Answer second = Curl({"-H", "Content-Type: application/json", "--data-binary",
                              R"({"mode": 4})", base_ + "/v1/captures"});
  ASSERT_EQ(second.status, 202) << second.body;
  const int secondId = second.json()["id"];
  EXPECT_GT(secondId, std::stoi(id));  // ids go on across runs of the service
  waitFor(R"("state":"running")");

  const Answer waited = Command(".23}");
  EXPECT_EQ(waited.status, 409) << waited.body;
  EXPECT_EQ(waited.json()["capture"], secondId);
  EXPECT_EQ(Curl({base_ + "/v1/captures/" + std::to_string(secondId) + "/file"}).status, 409);

  const Answer stopped = Curl({"-X", "DELETE", base_ + "/v1/captures/" + std::to_string(secondId)});
  EXPECT_EQ(stopped.status, 202) << stopped.body;
  const Json interrupted = waitFor(R"("state":"interrupted")");
  EXPECT_EQ(printer_->commands().back(), "\x1b.41N}");
  const fs::path partFile = root_ / "part.VLT";
  ASSERT_EQ(
      Curl({"-o", partFile.string(), base_ + "/v1/captures/" + std::to_string(secondId) + "/file"})
          .status,
      200);
  const std::string part = ReadFile(partFile);
  EXPECT_EQ(interrupted["blocks"].get<int>(), printer_->blocks());
  EXPECT_EQ(static_cast<int>(std::count(part.begin(), part.end(), '\n')), printer_->blocks());
  EXPECT_GT(printer_->blocks(), 0);
  // The line is free again.
  EXPECT_EQ(Command(".23}").status, 200);
}

// Event streams are bounded, and those whose watchers went away free their
// places at once: sixteen quick reconnects are all let in. The stream's
// head says "Cache-Control" once.
TEST_F(Serve, EventStreamsGoneFreeTheirPlacesAtOnce) {
  Emulate();
  Start();
  // The stream's first line (after its head, with -i), and the head's lines.
  auto open = [&](bool head = false) {
    ChildProcess::Options o;
    o.args = {Which("curl"), "-sSN", base_ + "/v1/events"};
    if (head) o.args.push_back("-i");
    o.readOutput = true;
    auto watcher = std::make_unique<ChildProcess>(o);
    std::vector<std::string> lines;
    while (auto line = watcher->ReadLine(60s)) {
      if (!line->empty() && line->back() == '\r') line->pop_back();
      lines.push_back(*line);
      if (!head || line->empty()) break;
    }
    if (head) lines.push_back(watcher->ReadLine(60s).value_or(""));
    return std::make_pair(std::move(watcher), lines);
  };
  std::vector<std::unique_ptr<ChildProcess>> watchers;
  auto [first, head] = open(true);
  EXPECT_EQ(head.back(), ": talpex events");
  EXPECT_EQ(std::count_if(head.begin(), head.end(),
                          [](const std::string& l) { return l.starts_with("Cache-Control:"); }),
            1);
  watchers.push_back(std::move(first));
  for (int i = 1; i < 16; ++i) {
    auto [watcher, lines] = open();
    ASSERT_EQ(lines.at(0), ": talpex events") << i;
    watchers.push_back(std::move(watcher));
  }
  EXPECT_NE(open().second.at(0).find("too many event streams"), std::string::npos);
  // The watchers still there see what is done.
  ASSERT_EQ(Command(".23}").status, 200);
  for (const auto& w : watchers) {
    std::optional<std::string> line;
    while ((line = w->ReadLine(60s)) &&
           line->find("\"source\":\"POST /v1/commands\"") == std::string::npos) {
    }
    EXPECT_TRUE(line);
  }
  // Every watcher goes, and as many come back at once: each place is free
  // as its connection closes, not at a later write.
  watchers.clear();
  const Json again = Client({"streams", base_, "16"});
  EXPECT_EQ(again["first"], 16) << again;
  EXPECT_FALSE(again["extra"]) << again;
  EXPECT_EQ(again["again"], 16) << again;
  EXPECT_LT(again["seconds"].get<double>(), 2.0) << again;
}

// Killed with SIGKILL while a command is on the line, the service loses no
// entry a client saw answered, and starts again on the same journal: the
// command cut off is there, "outcome unknown", in the journal, in the
// events of a watcher that comes back, and in the answer to a retry with
// its Idempotency-Key, which does not send it again. A client gone in the
// middle of a command does not leave the printer in the middle of an
// exchange.
TEST_F(Serve, KilledMidCommandAndStartedAgainOnTheSameJournal) {
  // The reply to the command cut off is soon given up, not sent to the
  // service started again.
  Emulate(false, 2, std::chrono::milliseconds(200));
  Start();
  std::vector<Json> answered;
  for (const char* t : {".23}", ".271}", ".292}", ".28}"}) {
    const Answer a = Command(t);
    ASSERT_EQ(a.status, 200) << a.body;
    answered.push_back(a.json());
  }
  printer_->Hold("\x1b.293}");
  auto pending = Background(CommandArgs(".293}", "cut-1"));
  ASSERT_TRUE(printer_->WaitHeld());
  const velto::emu::EmulatorStats before = emulator_->Stats();
  EXPECT_EQ(Stop(SIGKILL), 128 + SIGKILL);
  printer_->Release();
  pending.reset();
  // The port the killed service held is closed: the emulator saw it go.
  ASSERT_TRUE(emulator_->AwaitStats(
      [&](const velto::emu::EmulatorStats& s) { return s.hangUps > before.hangUps; }, 60s));

  Start();
  const Json entries = Journal();
  ASSERT_EQ(entries.size(), answered.size() + 1);
  for (std::size_t i = 0; i < answered.size(); ++i) {
    EXPECT_EQ(entries[i]["id"], answered[i]["journal"]);
    EXPECT_EQ(entries[i]["command"], answered[i]["command"]);
    EXPECT_EQ(entries[i]["reply"], answered[i]["reply"]);
    EXPECT_EQ(entries[i]["outcome"], "accepted");
  }
  const Json cut = entries.back();
  EXPECT_EQ(cut["command"], ".293}");
  EXPECT_EQ(cut["outcome"], "outcome unknown");
  EXPECT_NE(ReadFile(root_ / "service.err").find("outcome unknown"), std::string::npos);

  // A watcher that comes back after the last event it saw hears of it.
  const std::string seen = std::to_string(answered.back()["journal"].get<int>());
  auto events = std::make_unique<ChildProcess>(ChildProcess::Options{
      {Which("curl"), "-sSN", "-H", "Last-Event-ID: " + seen, base_ + "/v1/events"},
      {},
      {},
      true,
      {}});
  std::optional<std::string> line;
  while ((line = events->ReadLine(60s)) && !line->starts_with("data: ")) {
  }
  ASSERT_TRUE(line);
  EXPECT_EQ(Json::parse(line->substr(6))["outcome"], "outcome unknown") << *line;
  events.reset();

  // The retry is told what the journal knows, and the printer does not
  // run the command again.
  const Answer retried = Command(".293}", "cut-1");
  EXPECT_EQ(retried.status, 500) << retried.body;
  EXPECT_EQ(retried.json()["results"][0]["outcome"], "outcome unknown");
  EXPECT_EQ(retried.json()["results"][0]["journal"], cut["id"]);
  EXPECT_NE(retried.json()["error"].get<std::string>().find("unknown"), std::string::npos);
  const std::vector<std::string> had = printer_->commands();
  EXPECT_EQ(std::count(had.begin(), had.end(), "\x1b.293}"), 1);

  // A client that goes away while its command is on the line.
  printer_->Hold("\x1b.294}");
  pending = Background(CommandArgs(".294}"));
  ASSERT_TRUE(printer_->WaitHeld());
  pending->Signal(SIGKILL);
  pending.reset();
  printer_->Release();
  const Answer next = Command(".23}");
  ASSERT_EQ(next.status, 200) << next.body;
  // The status's own reply, past the printer's count of commands.
  EXPECT_EQ(next.json()["reply"].get<std::string>().substr(6),
            answered[0]["reply"].get<std::string>().substr(6));
  const Json after = Journal(cut["id"]);
  ASSERT_EQ(after.size(), 2u) << after;
  EXPECT_EQ(after[0]["command"], ".294}");
  EXPECT_EQ(after[0]["outcome"], "accepted");
  EXPECT_EQ(after[1]["id"], next.json()["journal"]);
}

// Whoever may not come in does not: the token, the address, the web pages
// of other origins, and TLS.
TEST_F(Serve, OnlyThoseLetInComeIn) {
  const fs::path tokenFile = root_ / "token";
  const std::string token = "c0ffee-5ecret-70ken";
  std::ofstream(tokenFile) << token << "\n";

  // What is refused before the port is opened, and a port that is not there.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* says;
  } refused[] = {
      {{"--listen", "0.0.0.0:0"}, 2, "--token-file"},
      {{"--listen", "[::]:0"}, 2, "--token-file"},
      {{"--listen", "127.0.0.1:0", "--tls-cert", tokenFile.string()}, 2, "--tls-key"},
      {{"--listen", "127.0.0.1:0", "--token-file", (root_ / "none").string()}, 2, "none"},
      {{"--listen", "127.0.0.1"}, 2, "ADDRESS:PORT"},
      {{"--listen", "127.0.0.1:0"}, 4, "COM1 could not be opened"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.args.front() + " " + r.args[1]);
    std::vector<std::string> args{"serve", "--journal", (root_ / "j.db").string()};
    args.insert(args.end(), r.args.begin(), r.args.end());
    ChildProcess p(Program(args));
    EXPECT_EQ(p.Wait(60s).status, r.status);
    EXPECT_NE(ReadFile(root_ / "service.err").find(r.says), std::string::npos)
        << ReadFile(root_ / "service.err");
  }

  Emulate();
  // Any address, with a token; reached here through loopback.
  Start({"--listen", "0.0.0.0:0", "--token-file", tokenFile.string(), "--allow-origin",
         "http://pdv.local:8080"});
  base_.replace(base_.find("0.0.0.0"), 7, "127.0.0.1");
  const Json answers = Client(
      {"cases", base_},
      Json::array({
          {{"method", "GET"}, {"path", "/v1/health"}},
          {{"method", "GET"},
           {"path", "/v1/health"},
           {"headers", {{"Authorization", "Bearer nope"}}}},
          {{"method", "GET"},
           {"path", "/v1/health"},
           {"headers", {{"Authorization", "Bearer " + token}}}},
          {{"method", "GET"},
           {"path", "/v1/health"},
           {"headers", {{"Authorization", "Bearer " + token}, {"Origin", "http://evil.example"}}}},
          {{"method", "GET"},
           {"path", "/v1/health"},
           {"headers",
            {{"Authorization", "Bearer " + token}, {"Origin", "http://pdv.local:8080"}}}},
          {{"method", "OPTIONS"},
           {"path", "/v1/commands"},
           {"headers",
            {{"Origin", "http://pdv.local:8080"}, {"Access-Control-Request-Method", "POST"}}}},
      }));
  ASSERT_EQ(answers.size(), 6u);
  EXPECT_EQ(answers[0]["status"], 401);
  EXPECT_EQ(answers[0]["headers"]["www-authenticate"], "Bearer realm=\"talpex\"");
  EXPECT_EQ(answers[1]["status"], 401);
  EXPECT_EQ(answers[2]["status"], 200);
  EXPECT_EQ(answers[3]["status"], 403);
  EXPECT_EQ(answers[4]["status"], 200);
  EXPECT_EQ(answers[4]["headers"]["access-control-allow-origin"], "http://pdv.local:8080");
  EXPECT_EQ(answers[5]["status"], 204);
  EXPECT_EQ(Stop(), 0);
  EXPECT_EQ(ReadFile(root_ / "service.err").find(token), std::string::npos);

  // Without a token, only names of this machine: a name rebound to
  // 127.0.0.1 by a web page gets nothing.
  Start();
  const Json local = Client(
      {"cases", base_},
      Json::array({
          {{"method", "GET"}, {"path", "/v1/health"}, {"headers", {{"Host", "evil.example:8470"}}}},
          {{"method", "GET"}, {"path", "/v1/health"}, {"headers", {{"Host", "localhost:8470"}}}},
      }));
  EXPECT_EQ(local[0]["status"], 403);
  EXPECT_EQ(local[1]["status"], 200);
  EXPECT_EQ(Stop(), 0);

  // TLS: a handshake checked against the service's certificate.
  ChildProcess::Options openssl;
  openssl.args = {Which("openssl"), "req",
                  "-x509",          "-newkey",
                  "rsa:2048",       "-nodes",
                  "-days",          "1",
                  "-subj",          "/CN=localhost",
                  "-addext",        "subjectAltName=IP:127.0.0.1",
                  "-keyout",        (root_ / "key.pem").string(),
                  "-out",           (root_ / "cert.pem").string()};
  openssl.errorFile = (root_ / "openssl.err").string();
  ASSERT_EQ(ChildProcess(openssl).Wait(60s).status, 0) << ReadFile(root_ / "openssl.err");
  Start({"--tls-cert", (root_ / "cert.pem").string(), "--tls-key", (root_ / "key.pem").string()});
  ASSERT_TRUE(base_.starts_with("https://")) << base_;
  const Json tls = Client({"tls", base_, (root_ / "cert.pem").string()});
  EXPECT_EQ(tls["status"], 200);
  EXPECT_TRUE(tls["version"].get<std::string>().starts_with("TLSv1.")) << tls;
  const std::string plain = "http" + base_.substr(5);
  EXPECT_NE(Curl({plain + "/v1/health"}).status, 200);
}

// Bad requests get 400 (or their own status) with a one-line reason, and
// reach neither the printer nor the journal; a silent client holds nothing.
TEST_F(Serve, BadRequestsAreTurnedAwayWithAReason) {
  Emulate();
  Start();
  const struct {
    Json request;
    int status;
    const char* says;
  } cases[] = {
      {{{"method", "POST"}, {"path", "/v1/commands"}, {"body", "{\"text\": "}},
       400,
       "not valid JSON"},
      {{{"method", "POST"}, {"path", "/v1/commands"}, {"body", "[\".23}\"]"}}, 400, "JSON object"},
      {{{"method", "POST"}, {"path", "/v1/commands"}, {"body", {{"text", ".23}"}, {"txt", 1}}}},
       400,
       "unknown field \\\"txt\\\""},
      {{{"method", "POST"}, {"path", "/v1/commands"}, {"body", Json::object()}}, 400, "missing"},
      {{{"method", "POST"}, {"path", "/v1/commands"}, {"body", {{"text", 23}}}},
       400,
       "command text"},
      {{{"method", "POST"}, {"path", "/v1/commands"}, {"body", {{"text", Json::array()}}}},
       400,
       "1 to 100"},
      {{{"method", "POST"},
        {"path", "/v1/commands"},
        {"body", {{"text", "." + std::string(1198, '9') + "}"}}}},
       400,
       "more than the 1200"},
      {{{"method", "POST"}, {"path", "/v1/commands"}, {"body", {{"text", ".08\xE4\xB8\xAD}"}}}},
       400,
       "character set"},
      {{{"method", "POST"},
        {"path", "/v1/commands"},
        {"body", {{"text", std::string(".2\0003}", 5)}}}},
       400,
       "NUL"},
      {{{"method", "POST"},
        {"path", "/v1/commands"},
        {"body", "{\"text\": \".23}\"}"},
        {"json", false}},
       415,
       "application/json"},
      {{{"method", "POST"}, {"path", "/v1/commands"}, {"body", std::string(300 * 1024, ' ')}},
       413,
       "too large"},
      {{{"method", "GET"}, {"path", "/v1/readings/totals?type=Q"}}, 400, "no type"},
      {{{"method", "GET"}, {"path", "/v1/readings/totals?tipo=1"}}, 400, "unknown parameter"},
      {{{"method", "GET"}, {"path", "/v1/readings/reduction?from=abc"}}, 400, "neither"},
      {{{"method", "POST"}, {"path", "/v1/captures"}, {"body", {{"mode", 9}}}}, 400, "1 to 5"},
      {{{"method", "POST"}, {"path", "/v1/captures"}, {"body", {{"mode", 1}, {"from", "1"}}}},
       400,
       "no range"},
      {{{"method", "GET"}, {"path", "/v1/journal?since=x"}}, 400, "since"},
      {{{"method", "GET"}, {"path", "/v1/captures/77"}}, 404, "no capture 77"},
      {{{"method", "GET"}, {"path", "/v2/commands"}}, 404, "no such path"},
      {{{"method", "GET"}, {"path", "/v1/commands"}}, 405, "it takes POST"},
      {{{"method", "PUT"}, {"path", "/v1/captures/1"}}, 405, "GET, DELETE"},
  };
  Json requests = Json::array();
  for (const auto& c : cases) requests.push_back(c.request);
  Json headers = Json::object();
  for (int i = 0; i < 70; ++i) headers["X-Extra-" + std::to_string(i)] = "1";
  requests.push_back({{"method", "GET"}, {"path", "/v1/health"}, {"headers", headers}});
  const Json answers = Client({"cases", base_}, requests);
  ASSERT_EQ(answers.size(), requests.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].request.dump().substr(0, 120));
    EXPECT_EQ(answers[i]["status"], cases[i].status) << answers[i]["body"];
    const std::string body = answers[i]["body"];
    EXPECT_NE(body.find(cases[i].says), std::string::npos) << body;
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 1) << body;  // one line
  }
  EXPECT_EQ(answers.back()["status"], 431);
  EXPECT_TRUE(printer_->commands().empty());
  EXPECT_TRUE(Journal().empty());

  const Json stall = Client({"stall", base_});
  EXPECT_EQ(stall["other_status"], 200);
  EXPECT_LT(stall["other_seconds"].get<double>(), 5.0);
  EXPECT_LT(stall["stalled_closed_after"].get<double>(), 30.0);
}

// The replies the printer gave to its last `n` commands, and those commands.
std::vector<std::pair<std::string, std::string>> LastExchanges(const WatchedPrinter& printer,
                                                               std::size_t n) {
  const std::vector<std::string> commands = printer.commands();
  const std::vector<std::string> replies = printer.replies();
  std::vector<std::pair<std::string, std::string>> last;
  for (std::size_t i = std::min(commands.size(), replies.size()) - n;
       i < std::min(commands.size(), replies.size()); ++i)
    last.emplace_back(commands[i], replies[i]);
  return last;
}

// Killed with SIGKILL in the middle of a capture at a random moment and
// started again, the service gets each command's own reply: the printer's
// reading left open does not shift them. The batch stops at the refusal.
TEST_F(Serve, StartedAgainAfterSIGKILLMidCaptureEachReplyIsItsCommands) {
  Emulate(/*pace=*/true, /*coupons=*/8);
  std::random_device seeds;
  const unsigned seed = seeds();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    Start();
    printer_->ForgetBlocks();
    const Answer started = Curl({"-H", "Content-Type: application/json", "--data-binary",
                                 R"({"mode": 4})", base_ + "/v1/captures"});
    ASSERT_EQ(started.status, 202) << started.body;
    ASSERT_TRUE(printer_->WaitBlocks(std::uniform_int_distribution(1, 4)(random)));
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution(0, 50000)(random)));
    EXPECT_EQ(Stop(SIGKILL), 128 + SIGKILL);

    Start();
    const Answer batch = Command(Json::array({".23}", ".99}", ".23}"}));
    ASSERT_EQ(batch.status, 200) << batch.body;
    const Json results = batch.json()["results"];
    const auto last = LastExchanges(*printer_, 2);
    ASSERT_EQ(results.size(), 2u) << batch.body;
    EXPECT_EQ(last[0].first, "\x1b.23}");
    EXPECT_EQ(last[1].first, "\x1b.99}");
    EXPECT_EQ(results[0]["reply"], last[0].second);
    EXPECT_EQ(results[1]["reply"], last[1].second);
    EXPECT_TRUE(results[0]["accepted"]);
    EXPECT_FALSE(results[1]["accepted"]);
    EXPECT_EQ(Stop(), 0);
    if (HasFailure()) return;
  }
}

// SIGTERM or SIGHUP while a capture runs: the capture stops, the printer is
// told to drop its reading, every block received is in the file, and the
// service ends cleanly.
TEST_F(Serve, AStopSignalEndsACaptureCleanly) {
  for (const int signal : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    if (emulator_) emulator_->Stop();
    Emulate(/*pace=*/true, /*coupons=*/8);
    Start();
    const Answer started = Curl({"-H", "Content-Type: application/json", "--data-binary",
                                 R"({"mode": 4})", base_ + "/v1/captures"});
    ASSERT_EQ(started.status, 202) << started.body;
    ASSERT_TRUE(printer_->WaitBlocks(3));
    EXPECT_EQ(Stop(signal), 0) << ReadFile(root_ / "service.err");
    EXPECT_EQ(printer_->last(), "\x1b.41N}");
    const std::string file =
        ReadFile(root_ / "captures" /
                 ("capture-" + std::to_string(started.json()["id"].get<int>()) + ".VLT"));
    EXPECT_EQ(static_cast<int>(std::count(file.begin(), file.end(), '\n')), printer_->blocks());
  }
}

// A printer slower than the time-out: the command is "no answer", never
// another's reply; while its reply may still come no command is sent (the
// service steps in with the speed probe first), and once the printer keeps
// up again each reply is its command's own.
TEST_F(Serve, ALateReplyNeverBecomesTheNextCommands) {
  Emulate();
  Start({"--timeout", "1"});
  emulator_->SetFaults({.replyDelayMs = 2500});
  const Answer opened = Command(".17" + std::string(20, ' ') + "}");
  EXPECT_EQ(opened.status, 503) << opened.body;
  const Answer meanwhile = Command(".23}");
  EXPECT_EQ(meanwhile.status, 503) << meanwhile.body;
  EXPECT_NE(meanwhile.body.find("sincronia"), std::string::npos) << meanwhile.body;
  const std::vector<std::string> given = printer_->commands();
  EXPECT_EQ(std::count(given.begin(), given.end(), "\x1b.23}"), 0);

  emulator_->SetFaults({});
  const Answer status = Command(".23}");
  ASSERT_EQ(status.status, 200) << status.body;
  EXPECT_EQ(status.json()["reply"], LastExchanges(*printer_, 1)[0].second);
  const Answer totals = Curl({base_ + "/v1/readings/totals?type=1"});
  ASSERT_EQ(totals.status, 200) << totals.body;
  EXPECT_EQ(LastExchanges(*printer_, 1)[0].first, "\x1b.271}");
  EXPECT_EQ(totals.json()["reply"], LastExchanges(*printer_, 1)[0].second);
  const Json journal = Journal();
  EXPECT_EQ(journal[0]["outcome"], "no answer");
  EXPECT_EQ(journal[1]["outcome"], "no answer");
}

}  // namespace
}  // namespace talpex::serve::testing
