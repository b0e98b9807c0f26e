// Programs a test or a benchmark starts as its user would: talpex, the
// printer emulator, the capture test driver, the scripted console, ser2net.
// Each runs as a process of its own, so that its exit status, its output and
// its CPU and memory are its own and not the caller's.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velto::test {

class ChildProcess {
 public:
  struct Options {
    std::vector<std::string> args;           // the program first
    std::map<std::string, std::string> env;  // set (an empty value removes it)
    std::string folder;                      // its current folder; empty: ours
    bool readOutput = false;                 // standard output through a pipe
    std::string errorFile;                   // standard error into this file; empty: ours
  };

  explicit ChildProcess(const Options& options);  // throws std::runtime_error
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  // One line of its standard output, waited for; nothing when time ran out
  // or the output ended.
  std::optional<std::string> ReadLine(std::chrono::milliseconds timeout);
  void Signal(int signal) const;

  struct End {
    int status = -1;        // exit status; 128 + signal when a signal ended it
    rusage usage{};         // its own CPU times and peak resident size
    bool timedOut = false;  // killed because it did not end in time
  };
  // Waits for it to end; kills it after the timeout.
  End Wait(std::chrono::milliseconds timeout);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
  bool ended_ = false;
};

// CPU seconds (user + system) of a resource usage record.
double CpuSeconds(const rusage& usage);

}  // namespace velto::test
