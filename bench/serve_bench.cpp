// talpex-serve-bench: what talpex serve costs a point-of-sale program. Prints
// one table:
//   - a command's time through the service (HTTP on loopback, keep-alive)
//     against its time through prnlink directly, at 115200 baud paced;
//   - commands a second and the 99th percentile of a command's time with 1,
//     8 and 100 clients at once, each on its own address, keeping their
//     connections or opening one for each command;
//   - a fresh client's health time while 1,000 idle connections are held;
//   - the journal's cost: a command's time with the entry of each command
//     synced to disk before it goes out;
//   - the service's resident memory as it serves 100,000 commands (flat
//     when it keeps nothing per command).
//
//   talpex-serve-bench [--quick] [--work FOLDER]
//
// The emulator and the service run as processes of their own (velto-emu and
// talpex, beside this program); the clients are Boost.Beast's, here.
#include <prnlink.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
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
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test::ChildProcess;
using test::EmulatorProcess;

struct Settings {
  int roundTrips = 500;
  int repeats = 3;
  int commandsPerRun = 1000;  // commands of each row of clients
  int held = 1000;            // idle connections held for the fresh client
  int freshClients = 200;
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
  Service(const Settings& s, const fs::path& folder, std::vector<std::string> extra = {}) {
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
    o.args.insert(o.args.end(), extra.begin(), extra.end());
    o.readOutput = true;
    o.errorFile = (folder / "service.err").string();
    child_ = std::make_unique<ChildProcess>(o);
    const auto line = child_->ReadLine(30s);
    if (!line) throw std::runtime_error("talpex serve did not start");
    const std::size_t colon = line->rfind(':', line->find("/v1"));
    port_ = std::stoi(line->substr(colon + 1));
  }
  ~Service() {
    child_->Signal(SIGTERM);
    child_->Wait(30s);
  }
  int port() const { return port_; }
  // Resident memory now, in kilobytes.
  long Resident() const {
    std::ifstream in("/proc/" + std::to_string(child_->pid()) + "/status");
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
  }

 private:
  std::unique_ptr<ChildProcess> child_;
  int port_ = 0;
};

// A client of the service from a loopback address of its own, keeping its
// connection or opening one for each request.
class Client {
 public:
  Client(int port, std::string source, bool keepAlive)
      : port_(port), source_(std::move(source)), keepAlive_(keepAlive), socket_(io_) {}

  // The status of one request; 0 when the connection failed.
  int Ask(http::verb method, const std::string& path, const std::string& body = {}) {
    try {
      if (!socket_.is_open()) Connect();
      http::request<http::string_body> request(method, path, 11);
      request.set(http::field::host, "127.0.0.1");
      request.keep_alive(keepAlive_);
      if (!body.empty()) {
        request.set(http::field::content_type, "application/json");
        request.body() = body;
        request.prepare_payload();
      }
      http::write(socket_, request);
      http::response<http::string_body> response;
      http::read(socket_, buffer_, response);
      answer_ = std::move(response.body());
      if (!keepAlive_ || !response.keep_alive()) Close();
      return static_cast<int>(response.result_int());
    } catch (const std::exception& e) {
      answer_ = e.what();
      Close();
      return 0;
    }
  }
  const std::string& answer() const { return answer_; }

 private:
  void Connect() {
    socket_.open(tcp::v4());
    socket_.bind(tcp::endpoint(asio::ip::make_address(source_), 0));
    socket_.set_option(tcp::no_delay(true));
    socket_.connect(
        tcp::endpoint(asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)));
  }
  void Close() {
    beast::error_code ec;
    socket_.shutdown(tcp::socket::shutdown_both, ec);
    socket_.close(ec);
    buffer_.clear();
  }

  int port_;
  std::string source_;
  bool keepAlive_;
  asio::io_context io_;
  tcp::socket socket_;
  beast::flat_buffer buffer_;
  std::string answer_;
};

// The source address of client n: each its own, as the tills of a shop.
std::string Source(int n) {
  return "127.0." + std::to_string(1 + n / 250) + "." + std::to_string(1 + n % 250);
}

const std::string kBody = R"({"text": ".23}"})";

bool Post(Client& c) {
  if (c.Ask(http::verb::post, "/v1/commands", kBody) == 200 &&
      c.answer().find("\"accepted\":true") != std::string::npos)
    return true;
  std::fprintf(stderr, "  %s\n", c.answer().c_str());
  return false;
}

// The average time of one command, best of the repeats.
template <class Send>
double Each(const Settings& s, Send send) {
  for (int i = 0; i < 5; ++i) send();  // settle
  double best = 1e9;
  for (int r = 0; r < s.repeats; ++r) {
    const auto t0 = Clock::now();
    for (int i = 0; i < s.roundTrips; ++i)
      if (!send()) throw std::runtime_error("a command went unanswered");
    best = std::min(best, Seconds(Clock::now() - t0) / s.roundTrips);
  }
  return best;
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

struct Rate {
  double perSecond = 0;
  double p99 = 0;  // seconds
};

// Commands from clients at once, `each` a client.
Rate Run(int port, int clients, long each, bool keepAlive) {
  std::atomic<long> failed{0};
  std::mutex m;
  std::vector<double> times;
  std::vector<std::thread> threads;
  const auto t0 = Clock::now();
  for (int n = 0; n < clients; ++n) {
    threads.emplace_back([&, n] {
      Client c(port, Source(n), keepAlive);
      std::vector<double> mine;
      for (long i = 0; i < each; ++i) {
        const auto start = Clock::now();
        if (!Post(c)) failed += 1;
        mine.push_back(Seconds(Clock::now() - start));
      }
      std::lock_guard lock(m);
      times.insert(times.end(), mine.begin(), mine.end());
    });
  }
  for (std::thread& t : threads) t.join();
  if (failed > 0) throw std::runtime_error(std::to_string(failed.load()) + " commands failed");
  return {static_cast<double>(clients * each) / Seconds(Clock::now() - t0),
          Percentile(times, 0.99)};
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
      s.commandsPerRun = 200;
      s.freshClients = 50;
      s.memoryCommands = 5000;
    } else if (a == "--work" && i + 1 < argc) {
      s.work = argv[++i];
    } else {
      std::fprintf(stderr, "usage: talpex-serve-bench [--quick] [--work FOLDER]\n");
      return 2;
    }
  }
  // A thousand connections and more, each a file.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = std::min<rlim_t>(files.rlim_max, 8192);
  setrlimit(RLIMIT_NOFILE, &files);
  fs::create_directories(s.work);
  const fs::path link = s.work / "COM1";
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
      return reply[0] > 2 && reply[2] == '+';
    });
    FechaPorta(1);
    double unsynced = 0;
    {
      Service service(s, s.work, {"--journal-sync", "false"});
      Client c(service.port(), "127.0.0.1", true);
      unsynced = Each(s, [&] { return Post(c); });
    }
    Service service(s, s.work);
    Client c(service.port(), "127.0.0.1", true);
    const double served = Each(s, [&] { return Post(c); });
    const std::string runs =
        " (" + std::to_string(s.roundTrips) + "x, best of " + std::to_string(s.repeats) + ")";
    rows.push_back(
        {"ESC.23 through prnlink directly" + runs, Fmt("%.2f ms", direct * 1000), "", "-"});
    rows.push_back({"ESC.23 through the service, one client, --journal-sync false" + runs,
                    Fmt("%.2f ms (%+.2f ms)", unsynced * 1000, (unsynced - direct) * 1000),
                    "<= +1 ms", (unsynced - direct) * 1000 <= 1.0 ? "yes" : "NO"});
    rows.push_back({"ESC.23 through the service, one client, each entry synced (default)" + runs,
                    Fmt("%.2f ms (%+.2f ms)", served * 1000, (served - direct) * 1000), "", "-"});
    for (const bool keepAlive : {true, false}) {
      for (const int clients : {1, 8, 100}) {
        std::fprintf(stderr, "%d clients at once, %s...\n", clients,
                     keepAlive ? "keep-alive" : "a connection a command");
        const long each = std::max(1, s.commandsPerRun / clients);
        const Rate r = Run(service.port(), clients, each, keepAlive);
        rows.push_back({Fmt("commands a second and p99, %.0f clients x %.0f, ", clients,
                            static_cast<double>(each)) +
                            (keepAlive ? "keep-alive" : "a connection each"),
                        Fmt("%.0f /s, p99 %.1f ms (prnlink alone: %.0f /s)", r.perSecond,
                            r.p99 * 1000, 1 / direct),
                        "", "-"});
      }
    }

    std::fprintf(stderr, "%d idle connections held, fresh clients...\n", s.held);
    std::vector<std::unique_ptr<Client>> held;
    int refused = 0;
    for (int n = 0; n < s.held; ++n) {
      // Fifty an address: under the service's cap of 64.
      held.push_back(
          std::make_unique<Client>(service.port(), "127.0.2." + std::to_string(1 + n / 50), true));
      if (held.back()->Ask(http::verb::get, "/v1/health") != 200) ++refused;
    }
    std::vector<double> fresh;
    for (int i = 0; i < s.freshClients; ++i) {
      Client f(service.port(), "127.0.3.1", false);
      const auto start = Clock::now();
      if (f.Ask(http::verb::get, "/v1/health") != 200)
        throw std::runtime_error("a fresh client's health failed: " + f.answer());
      fresh.push_back(Seconds(Clock::now() - start) * 1000);
    }
    std::vector<double> freshCommands;
    for (int i = 0; i < s.freshClients / 4; ++i) {
      Client f(service.port(), "127.0.3.1", false);
      const auto start = Clock::now();
      if (!Post(f)) throw std::runtime_error("a fresh client's command failed");
      freshCommands.push_back(Seconds(Clock::now() - start) * 1000);
    }
    const double worst = Percentile(fresh, 1.0);
    rows.push_back({Fmt("a fresh client's health with %.0f idle connections held (%.0f asked)",
                        s.held, s.freshClients),
                    Fmt("median %.2f ms, p99 %.2f ms, most %.2f ms", Percentile(fresh, 0.5),
                        Percentile(fresh, 0.99), worst),
                    "< 100 ms", worst < 100 && refused == 0 ? "yes" : "NO"});
    rows.push_back(
        {"a fresh client's ESC.23 with them held",
         Fmt("median %.2f ms, most %.2f ms (one client alone: %.2f ms)",
             Percentile(freshCommands, 0.5), Percentile(freshCommands, 1.0), served * 1000),
         "", "-"});
  }
  {
    std::fprintf(stderr, "%ld commands through the service, unpaced...\n", s.memoryCommands);
    EmulatorProcess emu(s.bin, link, 115200, false);
    Service service(s, s.work);
    const long step = s.memoryCommands / 4;
    std::string seen;
    long first = 0, last = 0;
    const auto t0 = Clock::now();
    for (long done = 0; done < s.memoryCommands; done += step) {
      Run(service.port(), 20, step / 20, true);
      last = service.Resident();
      if (first == 0) first = last;
      seen += (seen.empty() ? "" : ", ") + std::to_string(last / 1024) + " MB";
    }
    const double each = Seconds(Clock::now() - t0) / static_cast<double>(s.memoryCommands);
    std::error_code ec;
    const auto journal =
        fs::file_size(s.work / "journal.db", ec) + fs::file_size(s.work / "journal.db-wal", ec);
    rows.push_back(
        {"commands a second unpaced, 20 clients (each entry synced before its "
         "command goes out)",
         Fmt("%.0f /s (%.2f ms a command)", 1 / each, each * 1000), "", "-"});
    rows.push_back(
        {"service's memory after each quarter of " + std::to_string(s.memoryCommands) + " commands",
         seen + Fmt(" (journal %.1f MB)", static_cast<double>(journal) / 1e6),
         "flat (last <= first + 2 MB)", last <= first + 2048 ? "yes" : "NO"});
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
    return velto::bench::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "talpex-serve-bench: %s\n", e.what());
    return 1;
  }
}
