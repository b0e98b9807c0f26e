// The stop signals on POSIX systems: SIGINT, SIGTERM and SIGHUP are blocked
// in every thread (the serial library's and the command link's threads are
// started later and inherit the mask, so no system call of theirs is cut
// short by them) and one thread of our own waits for them.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "terminal.h"

namespace talpex::cli {

void CatchInterrupt() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, signal);
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    for (;;) {
      int signal = 0;
      if (sigwait(&set, &signal) != 0) continue;
      NoteInterrupt(signal == SIGTERM ? kTerminated : signal == SIGHUP ? kHungUp : kInterrupted);
    }
  }).detach();
}

bool StderrIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

bool StdinIsTerminal() {
  return isatty(STDIN_FILENO) == 1;
}

const char* PortHelp() {
  return "COM port n, 1 to 16 (or COMn): the device CABRIX_COM<n> names, else /dev/ttyS<n-1>";
}

}  // namespace talpex::cli
