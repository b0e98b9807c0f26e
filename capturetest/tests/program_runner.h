// Runs a program as a child process, the way a user starts it: in a folder of
// the test's choice, with no display (so dialogs go to standard error), and
// collects its exit status and standard error.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "file_bytes.h"

extern char** environ;

namespace capturetest::testing {

struct Outcome {
  int status = -1;     // exit status; -1 when it did not exit by itself in time
  std::string errors;  // everything it wrote to standard error
};

// A folder of its own for a test, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "capturetest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

using velto::test::ReadFile;

// Runs `program` in `folder` with the test's environment, changed by `env`
// (an empty value removes the variable) and without DISPLAY and
// WAYLAND_DISPLAY. Killed after `timeout`.
inline Outcome RunProgram(const std::filesystem::path& program, const std::filesystem::path& folder,
                          std::map<std::string, std::string> env,
                          std::chrono::seconds timeout = std::chrono::seconds(60)) {
  env["DISPLAY"] = "";
  env["WAYLAND_DISPLAY"] = "";
  std::vector<std::string> vars;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string var = *e;
    if (env.count(var.substr(0, var.find('='))) == 0) vars.push_back(var);
  }
  for (const auto& [name, value] : env) {
    if (!value.empty()) vars.push_back(name + "=" + value);
  }
  std::vector<char*> envp;
  for (auto& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  const std::string errPath = (folder / ".stderr").string();
  std::string prog = program.string();
  const std::string dir = folder.string();
  char* argv[] = {prog.data(), nullptr};

  const pid_t pid = fork();
  if (pid == 0) {
    // Only calls that are safe between fork and exec.
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || dup2(err, 2) < 0 || chdir(dir.c_str()) != 0) _exit(127);
    execve(prog.c_str(), argv, envp.data());
    _exit(127);
  }
  Outcome out;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int wstatus = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) {
      if (WIFEXITED(wstatus)) out.status = WEXITSTATUS(wstatus);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  out.errors = ReadFile(errPath);
  std::filesystem::remove(errPath);
  return out;
}

// What the dialog layer writes for one message box without a display.
inline std::string DialogOnStderr(const std::string& caption, const std::string& text) {
  return "[" + caption + "]\n" + text + "\n";
}

}  // namespace capturetest::testing
