// What the test programs run under Wine share to start and watch another
// Windows program as Windows starts one: by its path, with its command line,
// in a folder, with its standard input, output and error in files when
// asked. A program still running when its ChildProgram goes is ended by force.
#pragma once

#include <windows.h>

#include <cstdio>
#include <string>

namespace wine_test {

// The folder of the running test program.
inline std::string OwnFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of("\\/"));
}

// The bytes of a file, also while another program writes it; empty when it
// cannot be read.
inline std::string FileBytes(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {};
  std::string bytes;
  char buf[4096];
  DWORD n = 0;
  while (ReadFile(h, buf, sizeof buf, &n, nullptr) && n > 0) bytes.append(buf, n);
  CloseHandle(h);
  return bytes;
}

inline std::string Pad(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// Files that stand for a program's standard input, output and error.
struct StandardFiles {
  std::string in, out, err;
};

class ChildProgram {
 public:
  // creationFlags as CreateProcess takes them (CREATE_NEW_PROCESS_GROUP, for
  // a program that is to get a console control event of its own).
  ChildProgram(const std::string& program, const std::string& args, const std::string& folder,
               const StandardFiles* files = nullptr, DWORD creationFlags = 0) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    HANDLE handles[3] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE};
    if (files != nullptr) {
      handles[0] = Inheritable(files->in, false);
      handles[1] = Inheritable(files->out, true);
      handles[2] = Inheritable(files->err, true);
      si.dwFlags = STARTF_USESTDHANDLES;
      si.hStdInput = handles[0];
      si.hStdOutput = handles[1];
      si.hStdError = handles[2];
    }
    std::string command = "\"" + program + "\"" + (args.empty() ? "" : " " + args);
    started_ = CreateProcessA(program.c_str(), command.data(), nullptr, nullptr,
                              files != nullptr ? TRUE : FALSE, creationFlags, nullptr,
                              folder.c_str(), &si, &process_) != FALSE;
    if (!started_)
      std::printf("     %s could not be started (%lu)\n", program.c_str(), GetLastError());
    for (HANDLE h : handles) {
      if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
  }
  ~ChildProgram() {
    if (!started_) return;
    if (!Wait(0)) {
      TerminateProcess(process_.hProcess, 99);
      WaitForSingleObject(process_.hProcess, 5000);
    }
    CloseHandle(process_.hThread);
    CloseHandle(process_.hProcess);
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  bool Started() const { return started_; }
  DWORD Id() const { return process_.dwProcessId; }
  // Whether the program has ended, waiting for that at most `ms`.
  bool Wait(DWORD ms) const {
    return started_ && WaitForSingleObject(process_.hProcess, ms) == WAIT_OBJECT_0;
  }
  // The exit code once it has ended; 999 before.
  DWORD ExitCode() const {
    DWORD code = 999;
    if (Wait(0)) GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  static HANDLE Inheritable(const std::string& path, bool writing) {
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    return CreateFileA(path.c_str(), writing ? GENERIC_WRITE : GENERIC_READ,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                       writing ? CREATE_ALWAYS : OPEN_EXISTING, 0, nullptr);
  }

  bool started_ = false;
  PROCESS_INFORMATION process_{};
};

}  // namespace wine_test
