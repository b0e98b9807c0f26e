// The console as a user starts it on Windows: talpexMFD.exe (the one beside
// this program, or the one named) starts, shows its window on Qt's Windows
// platform, and ends when the window is closed.
//
//   console_window_wine_test.exe [PROGRAM.exe]
//
// Prints one line per check, and the time from the start to the window
// shown; the exit code is the number of failed checks.
#include <windows.h>

#include <cstdio>
#include <string>

#include "wine_checks.h"

namespace {

std::string OwnFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string p = path;
  return p.substr(0, p.find_last_of("\\/"));
}

const wchar_t kTitle[] =
    L"Talpex MFD - Aplicativo de teste do ECF Velto ( Matriciais e T\u00e9rmicas)";

struct Search {
  DWORD process;
  HWND found;
};

BOOL CALLBACK FindWindowOf(HWND w, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(w, &owner);
  if (owner != search->process || !IsWindowVisible(w)) return TRUE;
  wchar_t title[256] = {};
  GetWindowTextW(w, title, 256);
  if (lstrcmpW(title, kTitle) != 0) return TRUE;
  search->found = w;
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string program = argc > 1 ? argv[1] : OwnFolder() + "\\talpexMFD.exe";
  const std::string folder = program.substr(0, program.find_last_of("\\/"));
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  std::string command = "\"" + program + "\"";
  LARGE_INTEGER frequency, start, shown;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const bool started = CreateProcessA(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, folder.c_str(), &si, &pi) != FALSE;
  Check(started, "talpexMFD.exe starts");
  if (!started) return g_failures;
  Search search{pi.dwProcessId, nullptr};
  // The window, or the program's end, within a minute.
  for (int i = 0; i < 6000 && search.found == nullptr; ++i) {
    if (WaitForSingleObject(pi.hProcess, 10) == WAIT_OBJECT_0) break;
    EnumWindows(FindWindowOf, reinterpret_cast<LPARAM>(&search));
  }
  QueryPerformanceCounter(&shown);
  Check(search.found != nullptr, "and shows its window, under its title");
  if (search.found != nullptr) {
    std::printf("     window shown %.0f ms after the start\n",
                1000.0 * static_cast<double>(shown.QuadPart - start.QuadPart) /
                    static_cast<double>(frequency.QuadPart));
    PostMessageW(search.found, WM_CLOSE, 0, 0);  // the user closes it
  }
  const bool ended = WaitForSingleObject(pi.hProcess, 30000) == WAIT_OBJECT_0;
  Check(ended, "the program ends when its window is closed");
  if (!ended) TerminateProcess(pi.hProcess, 99);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CheckEq(static_cast<long>(code), 0L, "with exit code 0");
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return g_failures;
}
