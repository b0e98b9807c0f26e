// talpex-serve-bench: what talpex serve costs a point-of-sale program. Prints
// one table:
//   - a command's time through the service (HTTP on loopback, keep-alive)
//     against its time through prnlink directly, at 115200 baud paced;
//   - commands a second with 20 clients at once;
//   - the service's resident memory as it serves 100,000 commands (flat
//     when it keeps nothing per command).
//
//   talpex-serve-bench [--quick] [--work FOLDER]
//
// The emulator and the service run as processes of their own (velto-emu and
// talpex, beside this program); the direct measurement holds prnlink here.
#include <httplib.h>
#include <prnlink.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "child_process.h"
#include "emulator_process.h"

namespace velto::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test::ChildProcess;
using test::EmulatorProcess;

struct Settings {
  int roundTrips = 500;
  int repeats = 3;
  int clients = 20;
  int perClient = 100;
  long memoryCommands = 100000;
  fs::path work;
  fs::path bin;
};

struct Row {
  std::string what;
  std::string value;
  std::string target;
  std::string met;
};

class Service {
 public:
  Service(const Settings& s, const fs::path& folder) {
    fs::remove(folder / "journal.db");
    fs::remove(folder / "journal.db-wal");
    fs::remove(folder / "journal.db-shm");
    ChildProcess::Options o;
    o.args = {(s.bin / "talpex").string(),
              "--baud",
              "115200",
              "serve",
              "--listen",
              "127.0.0.1:0",
              "--journal",
              (folder / "journal.db").string(),
              "--captures",
              folder.string()};
    o.readOutput = true;
    o.errorFile = (folder / "service.err").string();
    child_ = std::make_unique<ChildProcess>(o);
    const auto line = child_->ReadLine(30s);
    if (!line) throw std::runtime_error("talpex serve did not start");
    const std::size_t colon = line->rfind(':', line->find("/v1"));
    port_ = std::stoi(line->substr(colon + 1));
  }
  // Ends the service with SIGTERM and waits up to 30 s, so leaving a scope stops the process
  // before the next block starts another.
  ~Service() {
    child_->Signal(SIGTERM);
    child_->Wait(30s);
  }
  int port() const { return port_; }
  // Resident memory now, in kilobytes.
  long Resident() const {
    // Reads VmRSS from the service's own /proc status; stol skips the padding and stops at " kB".
    // Returns -1 if the line is absent.
    std::ifstream in("/proc/" + std::to_string(child_->pid()) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
  }

 private:
  std::unique_ptr<ChildProcess> child_;
  int port_ = 0;
};

const std::string kBody = R"({"text": ".23}"})";

bool Post(httplib::Client& c) {
  const auto r = c.Post("/v1/commands", kBody, "application/json");
  // Success needs status 200 and the exact text "accepted":true, with no space after the colon, in
  // the body. Otherwise it prints the status and body, or the client's error, and returns false.
  if (r && r->status == 200 && r->body.find("\"accepted\":true") != std::string::npos) return true;
  if (r)
    std::fprintf(stderr, "  %d %s", r->status, r->body.c_str());
  else
    std::fprintf(stderr, "  %s\n", httplib::to_string(r.error()).c_str());
  return false;
}

// The average time of one command, best of the repeats.
template <class Send>
double Each(const Settings& s, Send send) {
  // Five untimed commands first, whose results are ignored, so connection setup and first-use
  // costs stay out of the timing.
  for (int i = 0; i < 5; ++i) send();  // settle
  double best = 1e9;
  for (int r = 0; r < s.repeats; ++r) {
    const auto t0 = Clock::now();
    for (int i = 0; i < s.roundTrips; ++i)
      if (!send()) throw std::runtime_error("a command went unanswered");
    // Average seconds per command in this repeat; the smallest over all repeats wins, e.g. 500
    // commands in 1.45 s gives 0.0029.
    best = std::min(best, Seconds(Clock::now() - t0) / s.roundTrips);
  }
  return best;
}

// Commands a second from clients at once, each with its own connection.
double Rate(int port, int clients, long each) {
  std::atomic<long> failed{0};
  std::vector<std::thread> threads;
  const auto t0 = Clock::now();
  for (int n = 0; n < clients; ++n) {
    // Each thread captures by reference; port, each and failed outlive every thread because all
    // are joined below.
    threads.emplace_back([&] {
      httplib::Client c("127.0.0.1", port);
      c.set_keep_alive(true);
      c.set_tcp_nodelay(true);
      c.set_read_timeout(60, 0);
      for (long i = 0; i < each; ++i)
        if (!Post(c)) failed += 1;
    });
  }
  for (std::thread& t : threads) t.join();
  // Failures are only counted during the run and reported once every thread has ended, so the
  // timing is not cut short.
  if (failed > 0) throw std::runtime_error(std::to_string(failed.load()) + " commands failed");
  // The elapsed time includes each client's connection setup, e.g. 20 x 100 = 2000 commands in 4 s
  // gives 500 /s.
  return static_cast<double>(clients * each) / Seconds(Clock::now() - t0);
}

int Main(int argc, char** argv) {
  Settings s;
  s.bin = OwnFolder();
  s.work = s.bin.parent_path() / "bench-work" / "serve";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--quick") {
      s.roundTrips = 50;
      s.repeats = 1;
      s.perClient = 10;
      s.memoryCommands = 5000;
    } else if (a == "--work" && i + 1 < argc) {
      s.work = argv[++i];
    } else {
      std::fprintf(stderr, "usage: talpex-serve-bench [--quick] [--work FOLDER]\n");
      return 2;
    }
  }
  fs::create_directories(s.work);
  const fs::path link = s.work / "COM1";
  // The library names COM port 1's device by CABRIX_COM1, so COM1 below is the link path in the
  // work folder.
  setenv("CABRIX_COM1", link.c_str(), 1);
  std::vector<Row> rows;

  {
    std::fprintf(stderr, "A command through prnlink and through the service, 115200 paced...\n");
    EmulatorProcess emu(s.bin, link, 115200, true);
    if (AbrePorta(1, 5, 115200) == 0) throw std::runtime_error("prnlink could not open COM1");
    const double direct = Each(s, [] {
      char command[] = "\x1b.23}";
      unsigned char reply[256] = {};
      EnviaComando(command, reply);
      // The reply buffer starts zeroed, so an empty reply fails this check.
      return reply[0] > 2 && reply[2] == '+';
    });
    // Closed before the service starts in the block below.
    FechaPorta(1);
    double served = 0, rate = 0;
    {
      // The service lives only through the single-client and multi-client measurements and is
      // stopped before the rows are built.
      Service service(s, s.work);
      httplib::Client c("127.0.0.1", service.port());
      c.set_keep_alive(true);
      // Headers and body leave in two writes: without this, each waits for
      // the server's delayed acknowledgement of the first.
      c.set_tcp_nodelay(true);
      served = Each(s, [&] { return Post(c); });
      std::fprintf(stderr, "%d clients at once...\n", s.clients);
      rate = Rate(service.port(), s.clients, s.perClient);
    }
    const std::string runs =
        " (" + std::to_string(s.roundTrips) + "x, best of " + std::to_string(s.repeats) + ")";
    rows.push_back(
        {"ESC.23 through prnlink directly" + runs, Fmt("%.2f ms", direct * 1000), "", "-"});
    // Target is served minus direct at most 1 ms, e.g. 3.40 ms against 2.90 ms is +0.50 ms, "yes".
    rows.push_back({"ESC.23 through the service, one client" + runs,
                    Fmt("%.2f ms (%+.2f ms)", served * 1000, (served - direct) * 1000), "<= +1 ms",
                    (served - direct) * 1000 <= 1.0 ? "yes" : "NO"});
    // 1 / direct is one caller's sequential rate through prnlink, e.g. 0.0029 s gives about 345
    // /s.
    rows.push_back({"commands a second, " + std::to_string(s.clients) + " clients x " +
                        std::to_string(s.perClient),
                    Fmt("%.0f /s (prnlink alone: %.0f /s)", rate, 1 / direct), "", "-"});
  }
  {
    std::fprintf(stderr, "%ld commands through the service, unpaced...\n", s.memoryCommands);
    EmulatorProcess emu(s.bin, link, 115200, false);
    Service service(s, s.work);
    // Four rounds of a quarter each, e.g. 100000 gives 25000, which is 1250 per client for 20
    // clients. With --quick, 1250 / 20 truncates to 62, so each round sends 1240.
    const long step = s.memoryCommands / 4;
    std::string seen;
    long first = 0, last = 0;
    for (long done = 0; done < s.memoryCommands; done += step) {
      Rate(service.port(), s.clients, step / s.clients);
      last = service.Resident();
      // The first reading comes after the first quarter, not before any command; 0 marks it as not
      // yet taken.
      if (first == 0) first = last;
      // Integer division, so the listed sizes are whole megabytes rounded down.
      seen += (seen.empty() ? "" : ", ") + std::to_string(last / 1024) + " MB";
    }
    // Flat means the last reading is at most 2048 kB above the first.
    rows.push_back(
        {"service's memory after each quarter of " + std::to_string(s.memoryCommands) + " commands",
         seen, "flat (last <= first + 2 MB)", last <= first + 2048 ? "yes" : "NO"});
  }

  std::vector<std::vector<std::string>> cells;
  for (const Row& r : rows) cells.push_back({r.what, r.value, r.target, r.met});
  PrintTable({"Measurement", "Result", "Target", "Met"}, cells);
  return 0;
}

}  // namespace
}  // namespace velto::bench

int main(int argc, char** argv) {
  try {
    // Any exception from a measurement is printed and ends the run with exit code 1.
    return velto::bench::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "talpex-serve-bench: %s\n", e.what());
    return 1;
  }
}
