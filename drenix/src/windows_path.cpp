/*
 * Maps a Windows host path onto this system's tree, with drive c: standing for $TMPDIR or /tmp,
 * stripped of trailing slashes.
 */
#include "windows_path.h"

#include <algorithm>
#include <cstdlib>

namespace drenix {

std::filesystem::path DriveRoot() {
  const char* tmp = std::getenv("TMPDIR");
  std::string root = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return root;
}

std::optional<std::filesystem::path> HostPath(std::string_view windowsPath) {
  std::string path(windowsPath);
  std::replace(path.begin(), path.end(), '\\', '/');
  const bool hasDrive = path.size() >= 2 && path[1] == ':' &&
                        ((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z'));
  if (!hasDrive) return std::filesystem::path(path);
  if (path[0] != 'c' && path[0] != 'C') return std::nullopt;
  std::string rest = path.substr(2);
  // Leading slashes are dropped so that the rest joins under DriveRoot(); for example "C:\A\B.BIN"
  // gives "A/B.BIN", whereas an absolute right operand would replace the root.
  const std::size_t start = rest.find_first_not_of('/');
  rest = start == std::string::npos ? std::string() : rest.substr(start);
  return DriveRoot() / rest;
}

}  // namespace drenix
