/*
 * Starts a program with fork and execve, with our environment as its base and the options'
 * variables replaced or removed, and can send its standard output into a pipe and its standard
 * error into a file. ReadLine keeps the pipe's bytes in pending_ and hands them out one line at a
 * time before a deadline. Wait reaps the child with wait4 so that its own resource usage comes
 * back, and sets ended_ so that Signal and the destructor leave the reaped pid alone. A child that
 * was never waited for is killed and reaped when its object is destroyed.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace velto::test {

ChildProcess::ChildProcess(const Options& options) {
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string var = *e;
    // A variable named in options.env is dropped here whatever its value, so an empty value
    // removes it and a non-empty one is added back below.
    if (options.env.count(var.substr(0, var.find('='))) == 0) vars.push_back(var);
  }
  for (const auto& [name, value] : options.env) {
    if (!value.empty()) vars.push_back(name + "=" + value);
  }
  // envp and argv are built before the fork because after it the child makes only calls that are
  // safe there, and allocating memory is not one of them.
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = options.args;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  int pipeEnds[2] = {-1, -1};
  // O_CLOEXEC keeps both pipe ends out of the started program; dup2 clears that flag on the copy
  // at descriptor 1, so the program keeps only that copy.
  if (options.readOutput && pipe2(pipeEnds, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Only calls that are safe between fork and exec.
    if (options.readOutput && dup2(pipeEnds[1], 1) < 0) _exit(127);
    if (!options.errorFile.empty()) {
      const int err = open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || dup2(err, 2) < 0) _exit(127);
    }
    if (!options.folder.empty() && chdir(options.folder.c_str()) != 0) _exit(127);
    execve(argv[0], argv.data(), envp.data());
    // Any failure before the program runs ends the child with 127, and Wait reports that as its
    // status.
    _exit(127);
  }
  if (options.readOutput) {
    // The parent closes its write end so that read sees end of file once the child closes its
    // copy.
    close(pipeEnds[1]);
    out_ = pipeEnds[0];
  }
}

ChildProcess::~ChildProcess() {
  if (!ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
}

std::optional<std::string> ChildProcess::ReadLine(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (const auto nl = pending_.find('\n'); nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // With no pipe, or once the deadline has passed, a partial line stays in pending_ for a later
    // call.
    if (out_ < 0 || left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    const int r = poll(&p, 1, static_cast<int>(left.count()));
    // A signal that interrupts poll starts the wait again with the time left worked out anew.
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return std::nullopt;
    char buf[512];
    const ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

void ChildProcess::Signal(int signal) const {
  if (!ended_) kill(pid_, signal);
}

ChildProcess::End ChildProcess::Wait(std::chrono::milliseconds timeout) {
  End end;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  for (;;) {
    const pid_t done = wait4(pid_, &status, WNOHANG, &end.usage);
    if (done == pid_) break;
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid_, SIGKILL);
      wait4(pid_, &status, 0, &end.usage);
      end.timedOut = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ended_ = true;
  // A child killed by SIGKILL (9) reports 137; one that calls exit(3) reports 3.
  end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return end;
}

double CpuSeconds(const rusage& u) {
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace velto::test
