/*
 * Wakes a waiting thread through a nonblocking pipe: wake writes one zeroed record to the write
 * end, and wait polls the read end, then drains every queued record so several wakes count as one.
 * open must come first; close sets both ends to -1, which each method checks.
 */
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cabrix.h>

#include "wakeup_channel.h"

namespace prnlink {
namespace {

// Moves a descriptor above the standard ones, so that it is never 0.
int AboveStandard(int fd) {
  if (fd > 2) return fd;
  // Takes the lowest free descriptor from 3 up; the original is closed either way, so a failed dup
  // returns -1.
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  ::close(fd);
  return moved;
}

}  // namespace

bool WakeupChannel::open() {
  close();
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  readEnd_ = AboveStandard(ends[0]);
  writeEnd_ = AboveStandard(ends[1]);
  if (readEnd_ < 0 || writeEnd_ < 0) {
    close();
    return false;
  }
  for (int fd : {readEnd_, writeEnd_}) fcntl(fd, F_SETFL, O_NONBLOCK);
  return true;
}

void WakeupChannel::close() {
  if (readEnd_ >= 0) ::close(readEnd_);
  if (writeEnd_ >= 0) ::close(writeEnd_);
  readEnd_ = writeEnd_ = -1;
}

void WakeupChannel::drain() {
  CabrixNotification records[32];
  // Ends once the nonblocking read finds the pipe empty and fails.
  while (readEnd_ >= 0 && ::read(readEnd_, records, sizeof records) > 0) {
  }
}

bool WakeupChannel::wait(std::chrono::milliseconds timeout) {
  if (readEnd_ < 0) return false;
  pollfd p{readEnd_, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  // A time-out (0) and a poll error both count as no wake.
  if (ready <= 0) return false;
  drain();
  return true;
}

void WakeupChannel::wake() {
  if (writeEnd_ < 0) return;
  const CabrixNotification record{};
  // A full pipe wakes the wait all the same.
  [[maybe_unused]] const auto n = ::write(writeEnd_, &record, sizeof record);
}

}  // namespace prnlink
