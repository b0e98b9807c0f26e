// The capture code's operating-system layer on POSIX systems.
#include "capture/platform.h"

namespace talpex {

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::FILE* OpenForWriting(const std::filesystem::path& path) {
  return std::fopen(path.c_str(), "wb");
}

void WriteBytesAsTheyAre(std::FILE*) {}

}  // namespace talpex
