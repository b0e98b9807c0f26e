// The capture code's operating-system layer on Windows.
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <time.h>

#include "capture/platform.h"

namespace talpex {

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &now);
  return local;
}

std::FILE* OpenForWriting(const std::filesystem::path& path) {
  // The path's own (UTF-16) name, so that any folder or file name opens.
  return _wfopen(path.c_str(), L"wb");
}

void WriteBytesAsTheyAre(std::FILE* stream) {
  _setmode(_fileno(stream), _O_BINARY);
}

}  // namespace talpex
