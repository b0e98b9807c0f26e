// The service's needs of POSIX systems: the limit of open files, the
// devices behind the COM ports (CABRIX_COM<n>, else /dev/ttyS<n-1>, as the
// serial library maps them), and a device's identity from stat.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "platform.h"

namespace talpex::serve {

std::size_t RaiseOpenFileLimit(std::size_t wanted) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    rlimit raised = limit;
    raised.rlim_cur =
        limit.rlim_max == RLIM_INFINITY ? wanted : std::min<rlim_t>(wanted, limit.rlim_max);
    if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur == RLIM_INFINITY ? wanted : static_cast<std::size_t>(limit.rlim_cur);
}

std::string DeviceOfPort(int port) {
  const std::string name = "CABRIX_COM" + std::to_string(port);
  if (const char* mapped = std::getenv(name.c_str()); mapped != nullptr && *mapped != '\0')
    return mapped;
  return "/dev/ttyS" + std::to_string(port - 1);
}

std::string DeviceIdentity(const std::string& path) {
  struct stat s {};
  if (stat(path.c_str(), &s) != 0) return {};
  // A device made again (a new pseudo-terminal, a USB adapter plugged in
  // again) has a new change time even where its numbers are the old ones.
  return std::to_string(s.st_dev) + ":" + std::to_string(s.st_ino) + ":" +
         std::to_string(s.st_rdev) + ":" + std::to_string(s.st_ctim.tv_sec) + "." +
         std::to_string(s.st_ctim.tv_nsec);
}

}  // namespace talpex::serve
