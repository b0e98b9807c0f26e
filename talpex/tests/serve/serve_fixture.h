// The fixture of talpex serve's tests: the service a process of its own, on
// the printer emulator's pseudo-terminal, asked by real clients (curl,
// Python's http.client, ssl and raw sockets) running as processes.
#pragma once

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

namespace talpex::serve::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Json = nlohmann::json;
using velto::test::ChildProcess;

using velto::test::ReadFile;

using talpex::testing::WatchedPrinter;

// A program of the system, found on the PATH as a shell would find it.
inline std::string Which(const std::string& name) {
  // PATH is split at each colon and tried entry by entry; the first executable file wins. For
  // example, "/usr/local/bin:/usr/bin" with curl tries /usr/local/bin/curl, then /usr/bin/curl.
  // The fallback is used only when PATH is unset.
  std::string_view path = getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin";
  while (!path.empty()) {
    const std::size_t colon = path.find(':');
    const fs::path candidate = fs::path(path.substr(0, colon)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    // The last entry has no colon: substr(0, npos) above took the rest, and the view is emptied
    // here to end the loop.
    path = colon == std::string_view::npos ? std::string_view() : path.substr(colon + 1);
  }
  throw std::runtime_error(name + " is not on the PATH");
}

// status holds the code curl prints through -w; body is everything before it.
struct Answer {
  int status = 0;
  std::string body;
  Json json() const { return Json::parse(body); }
};

// Tests call Emulate, then Start, then ask through Curl or Client. The journal, the captures
// folder and the link all live under the test's own folder.
class Serve : public ::testing::Test {
 protected:
  void SetUp() override {
    link_ = root_ / "COM1";
    fs::create_directories(root_ / "captures");
    // COM1 is pointed at the emulator's link path before any service starts, so the service
    // started later finds the emulated printer. TearDown unsets it.
    setenv("CABRIX_COM1", link_.c_str(), 1);
  }
  void TearDown() override {
    // Teardown runs in reverse: release the printer, end the service process, stop the emulator,
    // then remove the variable.
    if (printer_) printer_->Release();
    service_.reset();
    if (emulator_) emulator_->Stop();
    unsetenv("CABRIX_COM1");
  }

  void Emulate(bool pace = false, int coupons = 2,
               std::chrono::milliseconds ackTimeout = std::chrono::milliseconds(2000)) {
    // Emulate may be called again within a test; the old emulator is stopped first, and the new
    // one reuses the same link path.
    if (emulator_) emulator_->Stop();  // its link goes with it
    auto watched = std::make_unique<WatchedPrinter>(velto::test::SequencePrinter(coupons));
    // printer_ does not own the printer; the emulator owns it after the move, so the pointer lasts
    // only until the emulator is replaced or destroyed.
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
    // Stop needs a started service; service_ is empty afterwards, so Start can be called again.
    service_->Signal(signal);
    const int status = service_->Wait(60s).status;
    service_.reset();
    return status;
  }

  // curl as a process of its own, left running; Collect takes its answer.
  std::unique_ptr<ChildProcess> Background(std::vector<std::string> args) {
    // -w prints a newline, the HTTP status and a newline after the body, so the status is always
    // the last line of the output.
    std::vector<std::string> all{Which("curl"), "-sS", "-w", "\n%{http_code}\n"};
    all.insert(all.end(), args.begin(), args.end());
    ChildProcess::Options o;
    o.args = all;
    o.readOutput = true;
    return std::make_unique<ChildProcess>(o);
  }
  static Answer Collect(ChildProcess& curl) {
    std::string out;
    while (auto line = curl.ReadLine(60s)) out += *line + "\n";
    curl.Wait(60s);
    Answer a;
    if (out.size() < 2) throw std::runtime_error("curl gave nothing");
    // Each line read gets its newline back. For a body {} with status 200, out is "{}\n200\n";
    // dropping the last newline and splitting at the final one gives status 200 and body "{}".
    out.pop_back();
    const std::size_t last = out.rfind('\n');
    a.status = std::stoi(out.substr(last + 1));
    a.body = out.substr(0, last);
    return a;
  }
  Answer Curl(std::vector<std::string> args) { return Collect(*Background(std::move(args))); }

  // The curl arguments of a command request.
  std::vector<std::string> CommandArgs(const Json& text, const std::string& key = {}) {
    std::vector<std::string> args{"-H", "Content-Type: application/json", "--data-binary",
                                  Json{{"text", text}}.dump()};
    // The Idempotency-Key header is added only for a non-empty key.
    if (!key.empty()) args.insert(args.end(), {"-H", "Idempotency-Key: " + key});
    args.push_back(base_ + "/v1/commands");
    return args;
  }

  Json Health() {
    const Answer a = Curl({base_ + "/v1/health"});
    EXPECT_EQ(a.status, 200) << a.body;
    return a.json();
  }

  // Asks until done says so; false when it did not within the time.
  template <class Done>
  static bool Await(Done done, std::chrono::milliseconds most) {
    // done is polled without pause until it returns true or the steady-clock deadline passes; with
    // most at zero it is never called.
    for (const auto until = std::chrono::steady_clock::now() + most;
         std::chrono::steady_clock::now() < until;)
      if (done()) return true;
    return false;
  }
  template <class Done>
  bool AwaitHealth(Done done, std::chrono::milliseconds most) {
    return Await([&] { return done(Health()); }, most);
  }

  // Every entry of the journal, page by page.
  Json AllJournal() {
    Json all = Json::array();
    // Pages are read with since set to the last id of the previous page, until an empty page comes
    // back.
    for (std::int64_t since = 0;;) {
      const Json page = Journal(since);
      if (page.empty()) return all;
      for (const Json& e : page) all.push_back(e);
      since = page.back()["id"];
    }
  }

  Answer Command(const Json& text, const std::string& key = {}) {
    return Curl(CommandArgs(text, key));
  }

  // A job of client.py; its JSON.
  Json Client(std::vector<std::string> args, const Json& input = nullptr) {
    // The input is written to client-input.json and passed as the last argument. Output lines are
    // joined without newlines and parsed as one JSON value.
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
    // A failing exit status is reported but does not stop the test; the parse below still runs.
    EXPECT_EQ(client.Wait(120s).status, 0) << ReadFile(root_ / "client.err");
    return Json::parse(out);
  }

  Json Journal(std::int64_t since = 0) {
    // A page holds at most 1000 entries; the caller gets only the entries array.
    const Answer a = Curl({base_ + "/v1/journal?since=" + std::to_string(since) + "&limit=1000"});
    EXPECT_EQ(a.status, 200) << a.body;
    return a.json()["entries"];
  }

  velto::test::TestFolder folder_{"talpex-serve"};
  // root_ is initialised from folder_, so folder_ must stay declared above it.
  fs::path root_ = folder_.path();
  fs::path link_;
  std::unique_ptr<velto::emu::Emulator> emulator_;
  WatchedPrinter* printer_ = nullptr;
  std::unique_ptr<ChildProcess> service_;
  std::string base_;
};

}  // namespace talpex::serve::testing
