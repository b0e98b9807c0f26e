// Ctrl-C on POSIX systems: SIGINT is blocked in every thread (the serial
// library's and the command link's threads are started later and inherit the
// mask, so no system call of theirs is cut short by it) and one thread of our
// own waits for it.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "terminal.h"

namespace talpex::cli {

void CatchInterrupt() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) == 0) NoteInterrupt();
    }
  }).detach();
}

bool StderrIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

const char* PortHelp() {
  return "COM port n, 1 to 16 (or COMn): the device CABRIX_COM<n> names, else /dev/ttyS<n-1>";
}

}  // namespace talpex::cli
