// talpex serve as point-of-sale programs meet it: the service a process of
// its own, on the printer emulator's pseudo-terminal, asked by real clients
// (curl, Python's http.client and ssl) running as processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "file_bytes.h"
#include "link/emulator.h"
#include "printer/printer.h"
#include "tape_state.h"
#include "test_folder.h"
#include "watched_printer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;
using velto::test::ChildProcess;

using velto::test::ReadFile;

using talpex::testing::WatchedPrinter;

// A program of the system, found on the PATH as a shell would find it.
std::string Which(const std::string& name) {
  std::string_view path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
  while (!path.empty()) {
    const std::size_t colon = path.find(':');
    const fs::path candidate = fs::path(path.substr(0, colon)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    path = colon == std::string_view::npos ? std::string_view() : path.substr(colon + 1);
  }
  throw std::runtime_error(name + " is not on the PATH");
}

struct Answer {
  int status = 0;
  std::string body;
  Json json() const { return Json::parse(body); }
};

class Serve : public ::testing::Test {
 protected:
  void SetUp() override {
    link_ = root_ / "COM1";
    fs::create_directories(root_ / "captures");
    setenv("CABRIX_COM1", link_.c_str(), 1);
  }
  void TearDown() override {
    if (printer_) printer_->Release();
    service_.reset();
    if (emulator_) emulator_->Stop();
    unsetenv("CABRIX_COM1");
  }

  void Emulate(bool pace = false, int coupons = 2,
               std::chrono::milliseconds ackTimeout = std::chrono::milliseconds(2000)) {
    auto watched = std::make_unique<WatchedPrinter>(velto::test::SequencePrinter(coupons));
    printer_ = watched.get();
    velto::emu::EmulatorOptions o;
    o.linkPath = link_.string();
    o.pace = pace;
    o.ackTimeout = ackTimeout;
    emulator_ = std::make_unique<velto::emu::Emulator>(std::move(watched), o);
    emulator_->Start();
  }

  ChildProcess::Options Program(std::vector<std::string> args) {
    args.insert(args.begin(), TALPEX_PROGRAM);
    ChildProcess::Options o;
    o.args = std::move(args);
    o.folder = root_.string();
    o.readOutput = true;
    o.errorFile = (root_ / "service.err").string();
    return o;
  }

  // Starts the service; its address ("http://127.0.0.1:PORT").
  std::string Start(std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"serve", "--journal", (root_ / "journal.db").string(),
                                  "--captures", (root_ / "captures").string()};
    if (std::find(extra.begin(), extra.end(), "--listen") == extra.end())
      extra.insert(extra.begin(), {"--listen", "127.0.0.1:0"});
    args.insert(args.end(), extra.begin(), extra.end());
    service_ = std::make_unique<ChildProcess>(Program(args));
    const std::optional<std::string> line = service_->ReadLine(60s);
    if (!line)
      throw std::runtime_error("the service did not start: " + ReadFile(root_ / "service.err"));
    // "talpex: serving http://127.0.0.1:PORT/v1 for COM1"
    const std::size_t from = line->find("http");
    const std::size_t to = line->find("/v1");
    base_ = line->substr(from, to - from);
    return base_;
  }

  // Stops the service with a signal; its exit status.
  int Stop(int signal = SIGTERM) {
    service_->Signal(signal);
    const int status = service_->Wait(60s).status;
    service_.reset();
    return status;
  }

  Answer Curl(std::vector<std::string> args) {
    std::vector<std::string> all{Which("curl"), "-sS", "-w", "\n%{http_code}\n"};
    all.insert(all.end(), args.begin(), args.end());
    ChildProcess::Options o;
    o.args = all;
    o.readOutput = true;
    ChildProcess curl(o);
    std::string out;
    while (auto line = curl.ReadLine(60s)) out += *line + "\n";
    curl.Wait(60s);
    Answer a;
    if (out.size() < 2) throw std::runtime_error("curl gave nothing");
    out.pop_back();
    const std::size_t last = out.rfind('\n');
    a.status = std::stoi(out.substr(last + 1));
    a.body = out.substr(0, last);
    return a;
  }

  Answer Command(const Json& text) {
    return Curl({"-H", "Content-Type: application/json", "--data-binary",
                 Json{{"text", text}}.dump(), base_ + "/v1/commands"});
  }

  // A job of client.py; its JSON.
  Json Client(std::vector<std::string> args, const Json& input = nullptr) {
    args.insert(args.begin(), {Which("python3"), TALPEX_SERVE_CLIENT});
    if (!input.is_null()) {
      const fs::path file = root_ / "client-input.json";
      std::ofstream(file) << input.dump();
      args.push_back(file.string());
    }
    ChildProcess::Options o;
    o.args = args;
    o.readOutput = true;
    o.errorFile = (root_ / "client.err").string();
    ChildProcess client(o);
    std::string out;
    while (auto line = client.ReadLine(120s)) out += *line;
    EXPECT_EQ(client.Wait(120s).status, 0) << ReadFile(root_ / "client.err");
    return Json::parse(out);
  }

  Json Journal(std::int64_t since = 0) {
    const Answer a = Curl({base_ + "/v1/journal?since=" + std::to_string(since) + "&limit=1000"});
    EXPECT_EQ(a.status, 200) << a.body;
    return a.json()["entries"];
  }

  velto::test::TestFolder folder_{"talpex-serve"};
  fs::path root_ = folder_.path();
  fs::path link_;
  std::unique_ptr<velto::emu::Emulator> emulator_;
  WatchedPrinter* printer_ = nullptr;
  std::unique_ptr<ChildProcess> service_;
  std::string base_;
};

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

// Event streams are bounded, and one whose watcher went away frees its place.
TEST_F(Serve, EventStreamsGoneFreeTheirPlaces) {
  Emulate();
  Start();
  auto open = [&] {
    ChildProcess::Options o;
    o.args = {Which("curl"), "-sSN", base_ + "/v1/events"};
    o.readOutput = true;
    auto watcher = std::make_unique<ChildProcess>(o);
    const std::optional<std::string> first = watcher->ReadLine(60s);
    return std::make_pair(std::move(watcher), first.value_or(""));
  };
  std::vector<std::unique_ptr<ChildProcess>> watchers;
  for (int i = 0; i < 16; ++i) {
    auto [watcher, first] = open();
    ASSERT_EQ(first, ": talpex events") << i;
    watchers.push_back(std::move(watcher));
  }
  EXPECT_NE(open().second.find("too many event streams"), std::string::npos);
  watchers.front()->Signal(SIGKILL);
  watchers.erase(watchers.begin());
  // Its place is free once the service has written to it again: each
  // command is an event for every stream.
  bool reopened = false;
  for (auto until = std::chrono::steady_clock::now() + 60s;
       !reopened && std::chrono::steady_clock::now() < until;) {
    ASSERT_EQ(Command(".23}").status, 200);
    reopened = open().second == ": talpex events";
  }
  EXPECT_TRUE(reopened);
  // The watchers still there see what is done.
  ASSERT_EQ(Command(".23}").status, 200);
  for (const auto& w : watchers) {
    std::optional<std::string> line;
    while ((line = w->ReadLine(60s)) &&
           line->find("\"source\":\"POST /v1/commands\"") == std::string::npos) {
    }
    EXPECT_TRUE(line);
  }
}

// Killed with SIGKILL while a command is on the line, the service loses no
// entry a client saw answered, and starts again on the same journal. A
// client gone in the middle of a command does not leave the printer in the
// middle of an exchange.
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
  ChildProcess::Options o;
  o.args = {Which("curl"),
            "-sS",
            "-H",
            "Content-Type: application/json",
            "--data-binary",
            R"({"text": ".293}"})",
            base_ + "/v1/commands"};
  o.readOutput = true;
  auto pending = std::make_unique<ChildProcess>(o);
  ASSERT_TRUE(printer_->WaitHeld());
  EXPECT_EQ(Stop(SIGKILL), 128 + SIGKILL);
  const velto::emu::EmulatorStats before = emulator_->Stats();
  printer_->Release();
  pending.reset();
  for (auto until = std::chrono::steady_clock::now() + 60s;
       std::chrono::steady_clock::now() < until;) {
    const velto::emu::EmulatorStats now = emulator_->Stats();
    if (now.repliesAbandoned + now.hangUps > before.repliesAbandoned + before.hangUps) break;
    std::this_thread::sleep_for(10ms);
  }

  Start();
  const Json entries = Journal();
  ASSERT_GE(entries.size(), answered.size());
  for (std::size_t i = 0; i < answered.size(); ++i) {
    EXPECT_EQ(entries[i]["id"], answered[i]["journal"]);
    EXPECT_EQ(entries[i]["command"], answered[i]["command"]);
    EXPECT_EQ(entries[i]["reply"], answered[i]["reply"]);
  }

  // A client that goes away while its command is on the line.
  printer_->Hold("\x1b.294}");
  o.args[6] = base_ + "/v1/commands";
  o.args[5] = R"({"text": ".294}"})";
  pending = std::make_unique<ChildProcess>(o);
  ASSERT_TRUE(printer_->WaitHeld());
  pending->Signal(SIGKILL);
  pending.reset();
  printer_->Release();
  const Answer next = Command(".23}");
  ASSERT_EQ(next.status, 200) << next.body;
  // The status's own reply, past the printer's count of commands.
  EXPECT_EQ(next.json()["reply"].get<std::string>().substr(6),
            answered[0]["reply"].get<std::string>().substr(6));
  const Json after = Journal(answered.back()["journal"]);
  ASSERT_EQ(after.size(), 2u) << after;
  EXPECT_EQ(after[0]["command"], ".294}");
  EXPECT_EQ(after[0]["outcome"], "accepted");
  EXPECT_GT(after[0]["id"], answered.back()["journal"]);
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
