// The state file's lock on Linux: flock on a file beside it, released by the
// system however the process ends.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "printer/state_lock.h"

namespace velto::emu {

std::string StateLock::LockPath(const std::string& statePath) {
  return statePath + ".lock";
}

StateLock::StateLock(const std::string& statePath) {
  const std::string lock = LockPath(statePath);
  // O_CREAT makes the lock file on first use; O_CLOEXEC keeps the descriptor, and with it the
  // lock, out of programs the process executes.
  fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    throw std::runtime_error("state file " + statePath + ": its lock " + lock +
                             " cannot be made: " + std::strerror(errno));
  }
  // LOCK_NB makes a held lock fail at once with EWOULDBLOCK instead of waiting.
  if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    // errno is saved first because pread and close below may change it.
    const int error = errno;
    char text[32] = {};
    // The holder's pid is read before closing; at most 31 bytes, leaving the buffer terminated.
    const ssize_t n = pread(fd_, text, sizeof text - 1, 0);
    ::close(fd_);
    fd_ = -1;
    if (error != EWOULDBLOCK) {
      throw std::runtime_error("state file " + statePath + ": its lock " + lock +
                               " cannot be taken: " + std::strerror(error));
    }
    std::string holder = n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
    throw std::runtime_error("state file " + statePath + " is in use by another emulator" +
                             (holder.empty() ? std::string() : " (pid " + holder + ")") +
                             ", which holds " + lock);
  }
  // The old contents are truncated only once the lock is held; the write's result is ignored,
  // since the pid only feeds another emulator's message.
  const std::string pid = std::to_string(getpid()) + "\n";
  if (ftruncate(fd_, 0) == 0) {
    (void)!pwrite(fd_, pid.data(), pid.size(), 0);
  }
}

// Closing the descriptor releases the flock.
StateLock::~StateLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace velto::emu
