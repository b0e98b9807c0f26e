#include "binary_lock.h"

namespace cabrix {

BinaryLock& ApiLock() {
  static BinaryLock& lock = *new BinaryLock;  // outlives a worker still running at exit
  return lock;
}

BinaryLock& BufferLock() {
  static BinaryLock& lock = *new BinaryLock;  // outlives a worker still running at exit
  return lock;
}

BinaryLock& LogLock() {
  static BinaryLock& lock = *new BinaryLock;  // outlives a worker still running at exit
  return lock;
}

}  // namespace cabrix
