#include "binary_lock.h"

namespace cabrix {

BinaryLock& ApiLock() {
  static BinaryLock lock;
  return lock;
}

BinaryLock& BufferLock() {
  static BinaryLock lock;
  return lock;
}

BinaryLock& LogLock() {
  static BinaryLock lock;
  return lock;
}

}  // namespace cabrix
