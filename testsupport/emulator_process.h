// The printer emulator as a process of its own (velto-emu from the folder
// given, the caller's own), serving a pseudo-terminal behind a link, its
// statistics asked for with SIGUSR1.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "child_process.h"

namespace velto::test {

class EmulatorProcess {
 public:
  // `state` empty: a fresh printer in memory.
  EmulatorProcess(const std::filesystem::path& bin, const std::filesystem::path& link, int baud,
                  bool pace, const std::filesystem::path& state = {});
  ~EmulatorProcess();
  EmulatorProcess(const EmulatorProcess&) = delete;
  EmulatorProcess& operator=(const EmulatorProcess&) = delete;

  // Stops it; its peak resident memory in kilobytes.
  long Stop();
  std::map<std::string, std::uint64_t> Stats();
  // Every byte that crossed the line so far, both ways.
  std::uint64_t WireBytes();
  const std::filesystem::path& link() const { return link_; }

 private:
  std::filesystem::path link_;
  std::unique_ptr<ChildProcess> child_;
  bool stopped_ = false;
};

}  // namespace velto::test
