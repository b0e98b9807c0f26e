/*
 * Gives the POSIX forms of the operating-system calls the capture library needs: its own folder
 * through dladdr, loading the serial library with dlopen, sleeping, creating a file only if it is
 * new, the local date, and the notification pipe. The pipe is made on the first WriteEnd with both
 * ends non-blocking, and it is kept for the rest of the process. The serial library writes to the
 * write end, while Wait polls the read end and then drains it.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform.h"

namespace drenix {

std::string OwnFolder() {
  Dl_info info{};
  // dladdr on the address of one of this library's own functions yields the path of the file it
  // was loaded from. A path with no slash gives ".".
  if (dladdr(reinterpret_cast<void*>(&OwnFolder), &info) == 0 || info.dli_fname == nullptr) {
    return {};
  }
  std::string file = info.dli_fname;
  const std::size_t slash = file.rfind('/');
  return slash == std::string::npos ? std::string(".") : file.substr(0, slash);
}

const char kFolderSeparator[] = "/";
const char kSerialLibraryFile[] = DRENIX_SERIAL_LIBRARY_FILE;

std::string SerialCallName(const char* call, int /*argumentBytes*/) {
  return call;
}

void* LoadLibraryFile(const std::string& path, std::string* error) {
  // RTLD_NOW resolves every symbol at load, so an incomplete library fails here rather than at its
  // first call. RTLD_NODELETE keeps it mapped for the rest of the process.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (handle == nullptr && error != nullptr) {
    const char* why = dlerror();
    *error = why != nullptr ? why : "unknown error";
  }
  return handle;
}

void* Symbol(void* library, const char* name) {
  return dlsym(library, name);
}

void SleepMilliseconds(int ms) {
  // The milliseconds are split into seconds and nanoseconds, e.g. 1500 gives 1 s and 500000000 ns.
  // After an interruption nanosleep stores the time left in ts, so the loop sleeps only the
  // remainder.
  timespec ts{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

std::FILE* CreateNewFile(const std::filesystem::path& path) {
  return std::fopen(path.c_str(), "wbx");
}

bool Notifications::Open() {
  if (read_ >= 0) return true;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  // Above the standard descriptors: the serial library reads 0 as "none".
  for (int& fd : ends) {
    // pipe2 can hand out 0, 1 or 2 when the process has closed its standard descriptors.
    // F_DUPFD_CLOEXEC moves such an end to the lowest free descriptor from 3 up.
    if (fd <= 2) {
      const int moved = fcntl(fd, F_DUPFD_CLOEXEC, 3);
      close(fd);
      fd = moved;
    }
  }
  if (ends[0] < 0 || ends[1] < 0) {
    for (int fd : ends) {
      if (fd >= 0) close(fd);
    }
    return false;
  }
  for (int fd : ends) fcntl(fd, F_SETFL, O_NONBLOCK);
  read_ = ends[0];
  write_ = ends[1];
  return true;
}

int Notifications::WriteEnd() {
  return Open() ? write_ : 0;
}

void Notifications::Drain() {
  char records[384];
  // The read end is non-blocking, so read returns -1 once the pipe is empty and the loop ends
  // instead of blocking.
  while (read_ >= 0 && read(read_, records, sizeof records) > 0) {
  }
}

bool Notifications::Wait(std::chrono::milliseconds timeout) {
  if (read_ < 0) {
    SleepMilliseconds(static_cast<int>(timeout.count()));
    return false;
  }
  pollfd p{read_, POLLIN, 0};
  int ready;
  do {
    ready = poll(&p, 1, static_cast<int>(timeout.count()));
  } while (ready < 0 && errno == EINTR);
  // A timeout gives 0 and a poll error gives a negative value; both count as no notification.
  // Draining afterwards makes the next Wait wait for a new notification.
  if (ready <= 0) return false;
  Drain();
  return true;
}

Notifications& TheNotifications() {
  static Notifications n;  // never closed (see the header): nothing to do at exit
  return n;
}

std::chrono::year_month_day LocalToday() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts years from 1900 and tm_mon counts months from 0, hence the +1900 and +1.
  return std::chrono::year_month_day{std::chrono::year{local.tm_year + 1900},
                                     std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)},
                                     std::chrono::day{static_cast<unsigned>(local.tm_mday)}};
}

}  // namespace drenix
