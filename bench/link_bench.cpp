// talpex-bench: how close the toolkit comes to the serial line's limit, and
// what it costs the host, against the printer emulator pacing its output at
// the line's speed. Prints one table.
//
//   talpex-bench [--quick] [--coupons N] [--work FOLDER] [--big-only] [--idle-only]
//                [--open-only]
//
// Besides the paced measurements, whole detail tapes of two sizes are
// captured from an emulator that does not pace its output, each capture in
// a process of its own for its peak memory: through the console's window,
// through the console's capture path without the window, and through drenix.
// --big-only runs only those; --idle-only only the CPU of an open idle link;
// --open-only only the opening of the port on a quiet line.
//
// The emulator runs as a process of its own (velto-emu, beside this
// program), so that the CPU measured here is the host's alone: this
// process holds the command link (prnlink), the capture library (drenix)
// and the serial library (cabrix) below them. The console and the capture
// test driver are run as processes of their own for their peak memory.
#include <drenix.h>
#include <prnlink.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_report.h"
#include "child_process.h"
#include "console_capture.h"
#include "emulator_process.h"
#include "ser2net_server.h"
#include "tape_state.h"

namespace velto::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test::ChildProcess;
using test::ConsoleCapture;
using test::CpuSeconds;
using test::EmulatorProcess;
using test::PrepareStateFile;
using test::RunConsoleCapture;
using test::SendThroughPrnlink;

constexpr char kId[] = "serial";

struct Settings {
  int coupons = 200;  // some 9,000 blocks of detail tape
  std::chrono::seconds idle{10};
  int roundTrips = 200;  // per command at 115200; fewer at lower speeds
  // Each capture and each batch of round trips is run this many times and
  // the best run is kept: on a shared machine, other programs can only make
  // a run slower.
  int repeats = 3;
  bool quick = false;
  bool bigOnly = false;
  bool idleOnly = false;  // only the CPU of an open idle link
  bool openOnly = false;  // only the opening on a quiet line
  // Coupons on the detail tapes captured unpaced (two sizes), and the blocks
  // of the window's capture over a link that answers at once.
  std::vector<int> bigSizes = {2000, 10000};
  long instantBlocks = 40000;
  fs::path work;
  fs::path bin;  // where velto-emu, capturetest and the console are
};

rusage SelfUsage() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u;
}

// Ten bit times a byte: start, eight data bits, stop.
double WireSeconds(std::uint64_t bytes, int baud) {
  return static_cast<double>(bytes) * 10.0 / baud;
}

struct Row {
  std::string speed;
  std::string what;
  std::string value;
  std::string bound;  // the wire-time bound, where there is one
  std::string score;  // ratio to the bound, or time above it
  std::string target;
  std::string met;  // "yes", "NO" or "-"
};

std::string Met(bool ok) {
  return ok ? "yes" : "NO";
}

// What one timed stretch of work cost.
struct Span {
  Clock::time_point t0;
  rusage u0;
  std::uint64_t w0;
  EmulatorProcess& emu;

  explicit Span(EmulatorProcess& e) : t0(Clock::now()), u0(SelfUsage()), w0(e.WireBytes()), emu(e) {
    t0 = Clock::now();
    u0 = SelfUsage();
  }
  struct Result {
    double elapsed;
    double cpu;
    std::uint64_t wire;
  };
  Result End() {
    const auto t1 = Clock::now();
    const rusage u1 = SelfUsage();
    const std::uint64_t w1 = emu.WireBytes();
    return {Seconds(t1 - t0), CpuSeconds(u1) - CpuSeconds(u0), w1 - w0};
  }
};

void OpenPrnlink(int baud) {
  if (AbrePorta(1, 5, baud) == 0) throw std::runtime_error("AbrePorta failed");
}

struct CaptureRun {
  Span::Result cost;
  std::uintmax_t bytes = 0;  // what the capture file holds
  std::size_t blocks = 0;
};

void CaptureRows(const char* path, int baud, const std::vector<CaptureRun>& runs,
                 std::vector<Row>& rows) {
  const CaptureRun& best = *std::min_element(
      runs.begin(), runs.end(),
      [](const CaptureRun& a, const CaptureRun& b) { return a.cost.elapsed < b.cost.elapsed; });
  const auto& r = best.cost;
  const double bound = WireSeconds(r.wire, baud);
  const double ratio = bound / r.elapsed;
  const std::string speed = std::to_string(baud);
  const std::string runsText = runs.size() > 1 ? ", best of " + std::to_string(runs.size()) : "";
  rows.push_back({speed,
                  std::string("capture, ") + path + " (" + std::to_string(best.blocks) + " blocks" +
                      runsText + ")",
                  Fmt("%.0f B/s (%.2f s)", static_cast<double>(best.bytes) / r.elapsed, r.elapsed),
                  Fmt("%.2f s", bound), Fmt("%.1f %%", ratio * 100), ">= 85 % at 115200",
                  baud == 115200 ? Met(ratio >= 0.85) : "-"});
  rows.push_back({speed, std::string("CPU during the ") + path + " capture",
                  Fmt("%.1f %% of a core", r.cpu / r.elapsed * 100), "", "", "", "-"});
}

// The detail tape captured block by block through the console's capture
// path (CaptureToFile over prnlink's EnviaComando and cabrix).
void ConsoleCaptureRows(EmulatorProcess& emu, int baud, const std::string& last, int repeats,
                        const fs::path& folder, std::vector<Row>& rows) {
  fs::create_directories(folder);
  std::vector<CaptureRun> runs;
  for (int i = 0; i < repeats; ++i) {
    OpenPrnlink(baud);
    Span span(emu);
    const ConsoleCapture cap = RunConsoleCapture(4, "1", last, SendThroughPrnlink, folder);
    const auto r = span.End();
    FechaPorta(1);
    if (cap.end != talpex::CaptureEnd::EndOfData) {
      throw std::runtime_error("the console's capture did not reach the end of data");
    }
    runs.push_back({r, fs::file_size(cap.file), cap.viewLines});
  }
  CaptureRows("console path", baud, runs, rows);
}

// The same reading captured by drenix (CaptTxtDllECF, detail tape by COO).
void DrenixCaptureRows(EmulatorProcess& emu, int baud, const std::string& last, int repeats,
                       const fs::path& folder, std::vector<Row>& rows) {
  fs::create_directories(folder);
  const fs::path out = folder / "FD-COO.TXT";
  std::vector<CaptureRun> runs;
  for (int i = 0; i < repeats; ++i) {
    if (OpenDllPorta(1, baud, kId) != 1) throw std::runtime_error("OpenDllPorta failed");
    Span span(emu);
    const int rc = CaptTxtDllECF(5, "1", last.c_str(), out.c_str(), 0, kId);
    const auto r = span.End();
    CloseDllECF(0, kId);
    if (rc != 1) throw std::runtime_error("CaptTxtDllECF gave " + std::to_string(rc));
    std::ifstream in(out, std::ios::binary);
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line);) ++lines;
    runs.push_back({r, fs::file_size(out), lines});
  }
  CaptureRows("drenix", baud, runs, rows);
}

// Single commands, one after the other, through prnlink.
void RoundTripRows(EmulatorProcess& emu, int baud, int count, int repeats, std::vector<Row>& rows) {
  OpenPrnlink(baud);
  const std::pair<const char*, std::string> commands[] = {{"ESC.23", "\x1b.23}"},
                                                          {"ESC.27", "\x1b.271}"}};
  for (const auto& [name, command] : commands) {
    for (int i = 0; i < 3; ++i) SendThroughPrnlink(command);  // settle
    double bestExcess = 1e9, bestEach = 0, bestWire = 0, bestWorst = 0;
    for (int batch = 0; batch < repeats; ++batch) {
      Span span(emu);
      int good = 0;
      double worst = 0;
      auto last = Clock::now();
      for (int i = 0; i < count; ++i) {
        if (SendThroughPrnlink(command).starts_with(".+")) ++good;
        const auto now = Clock::now();
        worst = std::max(worst, Seconds(now - last));
        last = now;
      }
      const auto r = span.End();
      if (good != count) throw std::runtime_error(std::string(name) + ": replies missing");
      const double wire = WireSeconds(r.wire, baud) / count;
      const double each = r.elapsed / count;
      if (each - wire < bestExcess) {
        bestExcess = each - wire;
        bestEach = each;
        bestWire = wire;
        bestWorst = worst;
      }
    }
    const std::string runsText = repeats > 1 ? ", best of " + std::to_string(repeats) : "";
    rows.push_back(
        {std::to_string(baud),
         std::string("round trip ") + name + " (" + std::to_string(count) + "x" + runsText + ")",
         Fmt("%.2f ms avg, %.2f ms worst", bestEach * 1000, bestWorst * 1000),
         Fmt("%.2f ms", bestWire * 1000), Fmt("%+.2f ms", bestExcess * 1000), "<= +3 ms avg",
         Met(bestExcess * 1000 <= 3.0)});
  }
  FechaPorta(1);
}

// The port opened on a quiet line (nothing left on it by another program),
// its first command, and closed again, as every run of talpex does: what the
// opening costs, and what the first command costs above its wire time.
void OpenRows(EmulatorProcess& emu, int baud, int count, std::vector<Row>& rows) {
  double opening = 0, worstOpening = 0, excess = 0, wire = 0, drenixOpening = 0;
  for (int i = 0; i < count; ++i) {
    const auto t0 = Clock::now();
    OpenPrnlink(baud);
    const double opened = Seconds(Clock::now() - t0);
    Span span(emu);
    if (!SendThroughPrnlink("\x1b.23}").starts_with(".+"))
      throw std::runtime_error("the first command after the open had no reply");
    const auto r = span.End();
    FechaPorta(1);
    opening += opened;
    worstOpening = std::max(worstOpening, opened);
    wire += WireSeconds(r.wire, baud);
    excess += r.elapsed - WireSeconds(r.wire, baud);

    const auto t1 = Clock::now();
    if (OpenDllPorta(1, baud, kId) != 1) throw std::runtime_error("OpenDllPorta failed");
    drenixOpening += Seconds(Clock::now() - t1);
    CloseDllECF(0, kId);
  }
  const std::string speed = std::to_string(baud);
  const std::string times = " (" + std::to_string(count) + "x)";
  rows.push_back({speed, "open on a quiet line, prnlink AbrePorta" + times,
                  Fmt("%.2f ms avg, %.2f ms worst", opening / count * 1000, worstOpening * 1000),
                  "", "", "", "-"});
  rows.push_back({speed, "first command after the open, ESC.23" + times,
                  Fmt("%.2f ms avg", (excess + wire) / count * 1000),
                  Fmt("%.2f ms", wire / count * 1000), Fmt("%+.2f ms", excess / count * 1000),
                  "<= +3 ms avg", Met(excess / count * 1000 <= 3.0)});
  rows.push_back({speed, "open on a quiet line, drenix OpenDllPorta" + times,
                  Fmt("%.2f ms avg", drenixOpening / count * 1000), "", "", "", "-"});
}

// An open link that nobody uses.
void IdleRow(int baud, std::chrono::seconds idle, std::vector<Row>& rows) {
  OpenPrnlink(baud);
  std::this_thread::sleep_for(500ms);
  const auto t0 = Clock::now();
  const rusage u0 = SelfUsage();
  std::this_thread::sleep_for(idle);
  const rusage u1 = SelfUsage();
  const double elapsed = Seconds(Clock::now() - t0);
  FechaPorta(1);
  const double share = (CpuSeconds(u1) - CpuSeconds(u0)) / elapsed * 100;
  rows.push_back({std::to_string(baud),
                  "CPU of an open idle link (" + std::to_string(idle.count()) + " s)",
                  Fmt("%.3f %% of a core", share), "", "", "<= 0.5 %", Met(share <= 0.5)});
}

std::string Megabytes(long kilobytes) {
  return Fmt("%.1f MB", static_cast<double>(kilobytes) / 1024.0);
}

std::map<std::string, std::string> HostEnv(const fs::path& link, const fs::path& tmp) {
  return {{"CABRIX_COM1", link.string()},
          {"TMPDIR", tmp.string()},
          {"QT_QPA_PLATFORM", "offscreen"},
          {"DISPLAY", ""},
          {"WAYLAND_DISPLAY", ""}};
}

// Peak resident memory of the programs, each run as a user runs it.
void MemoryRows(const Settings& s, const fs::path& state, std::vector<Row>& rows) {
  const fs::path tmp = s.work / "memory";
  fs::remove_all(tmp);
  fs::create_directories(tmp);
  const fs::path link = tmp / "COM1";

  {
    // The whole capture sequence; the printer answers at once, since only
    // memory is measured here.
    EmulatorProcess emu(s.bin, link, 115200, false, state);
    ChildProcess::Options o;
    o.args = {(s.bin / "capturetest").string()};
    o.env = HostEnv(link, tmp);
    o.folder = tmp.string();
    o.errorFile = (tmp / "capturetest.err").string();
    ChildProcess child(o);
    const auto end = child.Wait(600s);
    std::ifstream err(o.errorFile);
    std::string first;
    std::getline(err, first);
    const bool clean = end.status == 0 && first.empty();
    rows.push_back(
        {"-", "peak memory, capturetest (whole sequence)", Megabytes(end.usage.ru_maxrss), "", "",
         "",
         clean ? "-"
               : "NO (" + (first.empty() ? "status " + std::to_string(end.status) : first) + ")"});
  }
  if (fs::exists(s.bin / "talpex-console-probe")) {
    EmulatorProcess emu(s.bin, link, 9600, false, state);
    ChildProcess::Options o;
    o.args = {(s.bin / "talpex-console-probe").string()};
    o.env = HostEnv(link, tmp);
    o.folder = tmp.string();
    o.errorFile = (tmp / "console.err").string();
    ChildProcess child(o);
    const auto end = child.Wait(600s);
    rows.push_back({"-", "peak memory, console (scripted: open, 6 commands, close)",
                    Megabytes(end.usage.ru_maxrss), "", "", "",
                    end.status == 0 ? "-" : "NO (status " + std::to_string(end.status) + ")"});
  }
  if (fs::exists(s.bin / "talpexMFD")) {
    // The program itself, started and left idle for a few seconds.
    ChildProcess::Options o;
    o.args = {(s.bin / "talpexMFD").string()};
    o.env = HostEnv(link, tmp);
    o.folder = tmp.string();
    o.errorFile = (tmp / "talpexMFD.err").string();
    ChildProcess child(o);
    std::this_thread::sleep_for(3s);
    child.Signal(SIGTERM);
    const auto end = child.Wait(10s);
    rows.push_back({"-", "peak memory, talpexMFD (started, idle 3 s)",
                    Megabytes(end.usage.ru_maxrss), "", "", "", "-"});
  }
}

// What a capture child printed: "capture blocks=N bytes=B seconds=S ...".
std::map<std::string, double> CaptureFigures(ChildProcess& child) {
  std::map<std::string, double> figures;
  const auto line = child.ReadLine(1800s);
  if (!line || !line->starts_with("capture ")) return figures;
  std::istringstream in(line->substr(8));
  std::string field;
  while (in >> field) {
    const auto eq = field.find('=');
    if (eq != std::string::npos) figures[field.substr(0, eq)] = std::stod(field.substr(eq + 1));
  }
  return figures;
}

struct BigCapture {
  double seconds = 0;
  double bytes = 0;
  double blocks = 0;
  long peakKb = 0;
  long beforeKb = 0;  // the window's resident memory before the capture
  bool ok = false;
};

// One capture in a child process: the window (talpex-console-capture) or
// this program's own --child modes (the console path, drenix).
BigCapture RunCaptureChild(std::vector<std::string> args, const fs::path& link,
                           const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  ChildProcess::Options o;
  o.args = std::move(args);
  o.env = HostEnv(link, folder);
  o.folder = folder.string();
  o.readOutput = true;
  o.errorFile = (folder / "child.err").string();
  ChildProcess child(o);
  const auto figures = CaptureFigures(child);
  const auto end = child.Wait(60s);
  BigCapture c;
  c.ok = end.status == 0 && figures.count("seconds") != 0;
  if (!c.ok) {
    std::ifstream err(o.errorFile);
    std::string first;
    std::getline(err, first);
    std::fprintf(stderr, "  %s failed: status %d %s\n", o.args[0].c_str(), end.status,
                 first.c_str());
    return c;
  }
  c.seconds = figures.at("seconds");
  c.bytes = figures.at("bytes");
  c.blocks = figures.at("blocks");
  c.peakKb = end.usage.ru_maxrss;
  c.beforeKb = figures.count("rss-before") ? static_cast<long>(figures.at("rss-before")) : 0;
  return c;
}

const fs::path& StateFor(const Settings& s, int coupons) {
  static std::map<int, fs::path> prepared;
  auto& state = prepared[coupons];
  state = s.work / ("tape-" + std::to_string(coupons) + ".db");
  if (!fs::exists(state)) {
    std::fprintf(stderr, "Preparing a printer with %d coupons on its detail tape...\n", coupons);
    const fs::path partial = state.string() + ".new";
    fs::remove(partial);
    PrepareStateFile(partial.string(), coupons);
    fs::rename(partial, state);
  }
  return state;
}

// The window over a link that answers at once: the window's own cost.
void InstantWindowRow(const Settings& s, std::vector<Row>& rows) {
  if (!fs::exists(s.bin / "talpex-console-capture")) return;
  std::fprintf(stderr, "Capturing %ld blocks through the window, answered at once...\n",
               s.instantBlocks);
  const BigCapture c = RunCaptureChild(
      {(s.bin / "talpex-console-capture").string(), "instant", std::to_string(s.instantBlocks)},
      s.work / "instant" / "COM1", s.work / "instant");
  if (!c.ok) {
    rows.push_back({"-", "capture, window, link answering at once", "failed", "", "", "", "NO"});
    return;
  }
  const double grewMb = static_cast<double>(c.peakKb - c.beforeKb) / 1024.0;
  rows.push_back(
      {"at once",
       "capture, window (" + std::to_string(static_cast<long>(c.blocks)) +
           " blocks of 128 characters)",
       Fmt("%.2f s, %.0f blocks/s, grew %.1f MB", c.seconds, c.blocks / c.seconds, grewMb), "",
       Fmt("%.0f us a block", c.seconds / c.blocks * 1e6), "< 10 s, < 10 MB",
       s.instantBlocks == 40000 ? Met(c.seconds < 10 && grewMb < 10) : "-"});
}

// Whole detail tapes of two sizes, unpaced: rate and peak memory of each
// path; the window's must be flat (the larger capture no bigger than the
// smaller by more than a few megabytes) and the larger one under 2 minutes.
void BigCaptureRows(const Settings& s, std::vector<Row>& rows) {
  struct Path {
    const char* name;
    std::vector<std::string> args;
  };
  const std::string self = (s.bin / "talpex-bench").string();
  std::vector<Path> paths;
  if (fs::exists(s.bin / "talpex-console-capture")) {
    paths.push_back({"window", {(s.bin / "talpex-console-capture").string(), "com1", "115200"}});
  }
  paths.push_back({"console path", {self, "--child", "console", "115200"}});
  paths.push_back({"drenix", {self, "--child", "drenix", "115200"}});
  std::map<std::string, std::vector<BigCapture>> results;
  std::vector<long> emulatorPeaks;
  for (const int coupons : s.bigSizes) {
    const fs::path& state = StateFor(s, coupons);
    const fs::path folder = s.work / ("big-" + std::to_string(coupons));
    fs::create_directories(folder);
    const fs::path link = folder / "COM1";
    EmulatorProcess emu(s.bin, link, 115200, false, state);
    for (const Path& p : paths) {
      std::fprintf(stderr, "Capturing %d coupons unpaced through the %s...\n", coupons, p.name);
      results[p.name].push_back(RunCaptureChild(p.args, link, folder / p.name));
    }
    emulatorPeaks.push_back(emu.Stop());
  }
  for (const Path& p : paths) {
    const auto& runs = results[p.name];
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const BigCapture& c = runs[i];
      const std::string what = std::string("capture, ") + p.name + " (" +
                               std::to_string(s.bigSizes[i]) + " coupons, whole detail tape)";
      if (!c.ok) {
        rows.push_back({"unpaced", what, "failed", "", "", "", "NO"});
        continue;
      }
      const bool larger = i + 1 == runs.size() && runs.size() > 1;
      const bool flat = larger && runs[0].ok && c.peakKb - runs[0].peakKb < 10 * 1024;
      std::string target, met = "-";
      if (larger) {
        target = std::string(p.name) == "window" ? "< 120 s, flat memory" : "flat memory";
        const bool ok = flat && (std::string(p.name) != "window" || c.seconds < 120);
        met = s.bigSizes.back() == 10000 ? Met(ok) : "-";
      }
      rows.push_back(
          {"unpaced", what,
           Fmt("%.0f B/s (%.1f MB in %.1f s)", c.bytes / c.seconds, c.bytes / 1048576.0, c.seconds),
           "", "peak " + Megabytes(c.peakKb), target, met});
    }
  }
  for (std::size_t i = 0; i < emulatorPeaks.size(); ++i) {
    rows.push_back({"unpaced",
                    "peak memory, velto-emu serving the " + std::to_string(s.bigSizes[i]) +
                        "-coupon tape to each path",
                    Megabytes(emulatorPeaks[i]), "", "", "", "-"});
  }
}

// --child console|drenix BAUD: one whole detail tape from COM1 into the
// current folder, for the benchmark's peak memory of that path.
int CaptureChild(const std::string& path, int baud) {
  const auto t0 = Clock::now();
  std::uintmax_t bytes = 0;
  std::size_t blocks = 0;
  if (path == "console") {
    OpenPrnlink(baud);
    const ConsoleCapture cap = RunConsoleCapture(4, "1", "999999", SendThroughPrnlink, ".", false);
    FechaPorta(1);
    if (cap.end != talpex::CaptureEnd::EndOfData) return 1;
    bytes = fs::file_size(cap.file);
    blocks = cap.viewLines;
  } else if (path == "drenix") {
    if (OpenDllPorta(1, baud, kId) != 1) return 1;
    const int rc = CaptTxtDllECF(5, "1", "999999", "FD-COO.TXT", 0, kId);
    CloseDllECF(0, kId);
    if (rc != 1) return 1;
    bytes = fs::file_size("FD-COO.TXT");
    std::ifstream in("FD-COO.TXT", std::ios::binary);
    for (std::string line; std::getline(in, line);) ++blocks;
  } else {
    return 2;
  }
  std::printf("capture blocks=%zu bytes=%ju seconds=%.3f\n", blocks, bytes,
              Seconds(Clock::now() - t0));
  return 0;
}

void PrintTable(const std::vector<Row>& rows) {
  std::vector<std::vector<std::string>> cells;
  for (const Row& r : rows)
    cells.push_back({r.speed, r.what, r.value, r.bound, r.score, r.target, r.met});
  velto::bench::PrintTable(
      {"Speed", "Measurement", "Result", "Wire bound", "Ratio / excess", "Target", "Met"}, cells);
}

int Main(int argc, char** argv) {
  Settings s;
  s.bin = OwnFolder();
  s.work = s.bin.parent_path() / "bench-work";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") {
      s.quick = true;
      s.coupons = 20;
      s.idle = 2s;
      s.roundTrips = 40;
      s.repeats = 1;
      s.bigSizes = {100, 400};
      s.instantBlocks = 4000;
    } else if (arg == "--coupons" && i + 1 < argc) {
      s.coupons = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--work" && i + 1 < argc) {
      s.work = argv[++i];
    } else if (arg == "--big-only") {
      s.bigOnly = true;
    } else if (arg == "--idle-only") {
      s.idleOnly = true;
    } else if (arg == "--open-only") {
      s.openOnly = true;
    } else if (arg == "--child" && i + 2 < argc) {
      signal(SIGPIPE, SIG_IGN);
      return CaptureChild(argv[i + 1], std::atoi(argv[i + 2]));
    } else {
      std::fprintf(stderr,
                   "usage: talpex-bench [--quick] [--coupons N] [--work FOLDER] [--big-only] "
                   "[--idle-only] [--open-only]\n");
      return 2;
    }
  }
  fs::create_directories(s.work);
  // The serial library's log and the captures' files stay in the work folder.
  setenv("TMPDIR", s.work.c_str(), 1);
  signal(SIGPIPE, SIG_IGN);

  std::vector<Row> rows;
  if (s.openOnly) {
    for (const int baud : {115200, 9600}) {
      const fs::path link = s.work / ("COM1-" + std::to_string(baud));
      setenv("CABRIX_COM1", link.c_str(), 1);
      EmulatorProcess emu(s.bin, link, baud, true, {});
      OpenRows(emu, baud, s.quick ? 10 : 50, rows);
    }
    PrintTable(rows);
    return 0;
  }
  if (s.idleOnly) {
    for (const int baud : {115200, 9600}) {
      const fs::path link = s.work / ("COM1-" + std::to_string(baud));
      setenv("CABRIX_COM1", link.c_str(), 1);
      EmulatorProcess emu(s.bin, link, baud, true, {});
      IdleRow(baud, s.idle, rows);
    }
    PrintTable(rows);
    return 0;
  }
  InstantWindowRow(s, rows);
  BigCaptureRows(s, rows);
  const fs::path state = s.bigOnly ? fs::path() : StateFor(s, s.coupons);
  for (const int baud : {115200, 9600}) {
    if (s.bigOnly) break;
    std::fprintf(stderr, "Measuring at %d baud...\n", baud);
    const fs::path link = s.work / ("COM1-" + std::to_string(baud));
    setenv("CABRIX_COM1", link.c_str(), 1);
    // At 9600 a capture of the first documents (nine Z reductions and three
    // coupons) says as much as the whole tape would, in far less time.
    const std::string last = baud == 115200 ? "999999" : (s.quick ? "000010" : "000012");
    {
      EmulatorProcess emu(s.bin, link, baud, true, state);
      ConsoleCaptureRows(emu, baud, last, s.repeats, s.work / "console", rows);
      DrenixCaptureRows(emu, baud, last, s.repeats, s.work / "drenix", rows);
    }
    {
      // Single commands against a printer whose state lives in memory: a
      // state file would add the emulator's disk writes to every command.
      EmulatorProcess emu(s.bin, link, baud, true, {});
      RoundTripRows(emu, baud, baud == 115200 ? s.roundTrips : s.roundTrips / 4, s.repeats, rows);
      OpenRows(emu, baud, s.quick ? 10 : 50, rows);
      IdleRow(baud, s.idle, rows);
    }
    if (baud == 115200) {
      // The same through a real ser2net on loopback, COM1 being the
      // RFC 2217 port that serves the emulator's line.
      std::fprintf(stderr, "Measuring at %d baud through ser2net (RFC 2217)...\n", baud);
      const auto overNetwork = [&rows](std::size_t from) {
        for (std::size_t i = from; i < rows.size(); ++i) rows[i].what += " via RFC 2217";
      };
      {
        EmulatorProcess emu(s.bin, link, baud, true, state);
        network::Ser2net server(fs::canonical(link).string(), network::Ser2net::Kind::Rfc2217,
                                s.work, baud);
        setenv("CABRIX_COM1", server.Url().c_str(), 1);
        const std::size_t from = rows.size();
        DrenixCaptureRows(emu, baud, last, s.repeats, s.work / "drenix", rows);
        overNetwork(from);
      }
      {
        EmulatorProcess emu(s.bin, link, baud, true, {});
        network::Ser2net server(fs::canonical(link).string(), network::Ser2net::Kind::Rfc2217,
                                s.work, baud);
        setenv("CABRIX_COM1", server.Url().c_str(), 1);
        const std::size_t from = rows.size();
        RoundTripRows(emu, baud, s.roundTrips, s.repeats, rows);
        overNetwork(from);
      }
      setenv("CABRIX_COM1", link.c_str(), 1);
    }
  }
  if (!s.bigOnly) {
    std::fprintf(stderr, "Measuring peak memory...\n");
    MemoryRows(s, state, rows);
  }
  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf("talpex-bench: %d coupons on the detail tape, %u cores, load average %.2f\n\n",
              s.coupons, std::thread::hardware_concurrency(), load[0]);
  PrintTable(rows);
  return 0;
}

}  // namespace
}  // namespace velto::bench

int main(int argc, char** argv) {
  try {
    return velto::bench::Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "talpex-bench: %s\n", e.what());
    return 1;
  }
}
