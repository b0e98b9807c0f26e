// Output paths on Windows: a host's path is a path of this system already.
#include "windows_path.h"

namespace drenix {

std::filesystem::path DriveRoot() {
  return "c:\\";
}

std::optional<std::filesystem::path> HostPath(std::string_view windowsPath) {
  return std::filesystem::path(std::string(windowsPath));
}

}  // namespace drenix
