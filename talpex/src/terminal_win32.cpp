// The stop events on Windows: the console calls its control handlers on a
// thread of their own. Ctrl-C and Ctrl-Break are as SIGINT; the console
// closing, the user logging off and the system shutting down as SIGHUP (the
// terminal goes away). The first is only noted, for the capture to see
// between two blocks; the second ends the program at once.
#include <windows.h>

#include "terminal.h"

namespace talpex::cli {

namespace {

BOOL WINAPI OnConsoleControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      NoteInterrupt(kInterrupted);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      NoteInterrupt(kHungUp);
      // The system ends the process as soon as this handler returns: it
      // waits here while the capture ends (the interruption sent, the file
      // closed) and the program exits on its own, within the seconds the
      // system grants.
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void CatchInterrupt() {
  // A program started in a process group of its own has Ctrl-C turned off
  // from its parent; it is turned on again, so that Ctrl-C reaches the
  // handler as Ctrl-Break does.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(OnConsoleControl, TRUE);
}

// A console, not a file or a pipe, and one that takes the progress line's
// terminal sequences (clearing the rest of the line): asked for here, as a
// console takes them only when told to; a console too old for them shows no
// progress line.
bool StderrIsTerminal() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (GetConsoleMode(error, &mode) == 0) return false;
  return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
         SetConsoleMode(error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

bool StdinIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

const char* PortHelp() {
  return "COM port n, 1 to 16 (or COMn): \\\\.\\COM<n>, or the network port CABRIX_COM<n> names";
}

}  // namespace talpex::cli
