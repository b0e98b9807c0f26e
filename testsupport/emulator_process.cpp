/*
 * Starts velto-emu as a ChildProcess with its standard output piped and reads that output as a
 * channel. The first line must be the link's path, and each SIGUSR1 makes the emulator write one
 * statistics line, which Stats splits into name/value pairs. Stop sends SIGTERM once and returns
 * the peak resident size that Wait reports.
 */
#include "emulator_process.h"

#include <signal.h>

#include <chrono>
#include <sstream>
#include <stdexcept>

namespace velto::test {

using namespace std::chrono_literals;

EmulatorProcess::EmulatorProcess(const std::filesystem::path& bin,
                                 const std::filesystem::path& link, int baud, bool pace,
                                 const std::filesystem::path& state)
    : link_(link) {
  ChildProcess::Options o;
  o.args = {(bin / "velto-emu").string(),  "--link", link.string(), "--baud", std::to_string(baud),
            pace ? "--pace" : "--no-pace", "--stats"};
  if (!state.empty()) {
    o.args.push_back("--state");
    o.args.push_back(state.string());
  }
  o.readOutput = true;
  child_ = std::make_unique<ChildProcess>(o);
  // If the first line is any other text, or no line arrives within 10 s, the constructor throws;
  // child_ is then destroyed, which kills the process.
  const auto path = child_->ReadLine(10s);
  if (!path || *path != link.string()) throw std::runtime_error("velto-emu did not start");
}

EmulatorProcess::~EmulatorProcess() {
  Stop();
}

long EmulatorProcess::Stop() {
  // A second Stop, such as the destructor's after an explicit Stop, returns 0.
  if (stopped_) return 0;
  stopped_ = true;
  child_->Signal(SIGTERM);
  return child_->Wait(5s).usage.ru_maxrss;
}

std::map<std::string, std::uint64_t> EmulatorProcess::Stats() {
  child_->Signal(SIGUSR1);
  const auto line = child_->ReadLine(5s);
  if (!line) throw std::runtime_error("velto-emu gave no statistics");
  std::map<std::string, std::uint64_t> stats;
  std::istringstream in(*line);
  std::string field;
  in >> field;  // "stats"
  while (in >> field) {
    const auto eq = field.find('=');
    // Each field is name=value; for example, bytes-in=42 maps "bytes-in" to 42.
    stats[field.substr(0, eq)] = std::stoull(field.substr(eq + 1));
  }
  return stats;
}

std::uint64_t EmulatorProcess::WireBytes() {
  auto s = Stats();
  return s["bytes-in"] + s["bytes-out"];
}

}  // namespace velto::test
