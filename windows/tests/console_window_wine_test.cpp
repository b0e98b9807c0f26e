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

#include "child_program.h"
#include "wine_checks.h"

namespace {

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
  const std::string program = argc > 1 ? argv[1] : wine_test::OwnFolder() + "\\talpexMFD.exe";
  const std::string folder = program.substr(0, program.find_last_of("\\/"));
  LARGE_INTEGER frequency, start, shown;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const wine_test::ChildProgram console(program, "", folder);
  Check(console.Started(), "talpexMFD.exe starts");
  if (!console.Started()) return g_failures;
  Search search{console.Id(), nullptr};
  // The window, or the program's end, within a minute.
  for (int i = 0; i < 6000 && search.found == nullptr; ++i) {
    if (console.Wait(10)) break;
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
  Check(console.Wait(30000), "the program ends when its window is closed");
  CheckEq(static_cast<long>(console.ExitCode()), 0L, "with exit code 0");
  return g_failures;
}
