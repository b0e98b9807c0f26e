// What a stop signal does, on every system: the first is noted and ends a
// command under way, the second ends the program at once. The platform files
// call NoteInterrupt from the thread their system hands the signal to.
#include <atomic>
#include <cstdlib>

#include "exit_codes.h"
#include "terminal.h"

namespace talpex::cli {

namespace {

std::atomic<int> interrupted{kDone};  // the first stop's exit code
std::atomic<void (*)()> onInterrupt{nullptr};

}  // namespace

void NoteInterrupt(ExitCode code) {
  int none = kDone;
  if (!interrupted.compare_exchange_strong(none, code)) std::_Exit(code);  // the second stop
  if (auto* action = onInterrupt.load()) action();
}

bool Interrupted() {
  return interrupted.load() != kDone;
}

ExitCode InterruptCode() {
  return static_cast<ExitCode>(interrupted.load());
}

void OnInterrupt(void (*action)()) {
  onInterrupt = action;
  if (action != nullptr && Interrupted()) action();
}

}  // namespace talpex::cli
