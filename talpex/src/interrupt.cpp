// What a Ctrl-C does, on every system: the first is noted and ends a command
// under way, the second ends the program at once. The platform files call
// NoteInterrupt from the thread their system hands the interrupt to.
#include <atomic>
#include <cstdlib>

#include "exit_codes.h"
#include "terminal.h"

namespace talpex::cli {

namespace {

std::atomic<bool> interrupted{false};
std::atomic<void (*)()> onInterrupt{nullptr};

}  // namespace

void NoteInterrupt() {
  if (interrupted.exchange(true)) std::_Exit(kInterrupted);  // the second Ctrl-C
  if (auto* action = onInterrupt.load()) action();
}

bool Interrupted() {
  return interrupted.load();
}

void OnInterrupt(void (*action)()) {
  onInterrupt = action;
  if (action != nullptr && interrupted.load()) action();
}

}  // namespace talpex::cli
