// A semaphore with a maximum count of 1 that can be created taken, destroyed,
// and waited on with a time limit. Waiting on one that does not exist fails
// at once; destroying one wakes its waiters with a failure.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace cabrix {

class BinaryLock {
 public:
  static constexpr std::chrono::milliseconds kForever{-1};

  // Creates the lock taken (destroying any earlier one).
  void Create() {
    std::lock_guard g(m_);
    exists_ = true;
    taken_ = true;
    cv_.notify_all();
  }
  // Creates the lock free (taken and released at once).
  void CreateFree() {
    std::lock_guard g(m_);
    exists_ = true;
    taken_ = false;
    cv_.notify_all();
  }
  void Destroy() {
    std::lock_guard g(m_);
    exists_ = false;
    taken_ = false;
    cv_.notify_all();
  }
  // True when obtained; false when the lock does not exist or time ran out.
  bool Acquire(std::chrono::milliseconds timeout) {
    std::unique_lock g(m_);
    auto ready = [&] { return !exists_ || !taken_; };
    if (timeout.count() < 0) {
      cv_.wait(g, ready);
    } else if (!cv_.wait_for(g, timeout, ready)) {
      return false;
    }
    if (!exists_) return false;
    taken_ = true;
    return true;
  }
  void Release() {
    std::lock_guard g(m_);
    taken_ = false;
    cv_.notify_one();
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  bool exists_ = false;
  bool taken_ = false;
};

// Holds a BinaryLock from the moment it is obtained to the end of the
// scope. A lock not obtained (time ran out, it does not exist) is not held
// and not released.
class LockHold {
 public:
  LockHold(BinaryLock& lock, std::chrono::milliseconds timeout)
      : lock_(lock), held_(lock.Acquire(timeout)) {}
  // Takes over a lock that is held already (one created taken).
  LockHold(BinaryLock& lock, std::adopt_lock_t) : lock_(lock), held_(true) {}
  ~LockHold() {
    if (held_) lock_.Release();
  }
  LockHold(const LockHold&) = delete;
  LockHold& operator=(const LockHold&) = delete;

  bool held() const { return held_; }

 private:
  BinaryLock& lock_;
  const bool held_;
};

}  // namespace cabrix
