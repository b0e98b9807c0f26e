// One emulator at a time on a state file: a fiscal printer never issues the
// same number twice, and two emulators on one file would.
#pragma once

#include <string>

namespace velto::emu {

// Holds "<state file>.lock" beside the state file for the life of the
// object; the holder's process id is written in it.
class StateLock {
 public:
  // Throws std::runtime_error naming the state file, and the holder's
  // process id when it is known, when another emulator holds the lock, or
  // naming the lock file and the system's reason when it cannot be made.
  explicit StateLock(const std::string& statePath);
  ~StateLock();
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

  // The lock file's name for a state file.
  static std::string LockPath(const std::string& statePath);

 private:
  int fd_ = -1;
};

}  // namespace velto::emu
