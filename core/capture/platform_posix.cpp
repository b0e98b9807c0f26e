// The capture code's operating-system layer on POSIX systems. A capture
// holds its file with flock(2): every capture program honours it, and a
// file appears under its name already held (made under a private name,
// held, then linked into place).
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "capture/platform.h"

namespace talpex {

namespace {

int Descriptor(HeldFile file) {
  return static_cast<int>(file);
}

// Takes the hold without waiting; EBUSY when another has it.
int Hold(int fd) {
  if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
  return errno == EWOULDBLOCK ? EBUSY : errno;
}

HeldFile Fail(int fd, int code, int& error) {
  if (fd >= 0) close(fd);
  error = code;
  return kNoHeldFile;
}

// A name beside `path` that no other process or call picks.
std::filesystem::path PrivateName(const std::filesystem::path& path) {
  static std::atomic<unsigned> counter{0};
  return path.parent_path() / ("." + path.filename().string() + "." + std::to_string(getpid()) +
                               "." + std::to_string(counter++));
}

}  // namespace

std::tm LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

std::FILE* OpenForWriting(const std::filesystem::path& path) {
  return std::fopen(path.c_str(), "wb");
}

HeldFile CreateHeld(const std::filesystem::path& path, int& error) {
  const std::filesystem::path made = PrivateName(path);
  const int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(-1, errno, error);
  if (const int held = Hold(fd); held != 0) {
    unlink(made.c_str());
    return Fail(fd, held, error);
  }
  const int linked = link(made.c_str(), path.c_str()) == 0 ? 0 : errno;
  unlink(made.c_str());
  if (linked == 0) return fd;
  close(fd);
  if (linked == EEXIST) return Fail(-1, EEXIST, error);
  // A file system without hard links: created in place, held at once.
  const int direct = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (direct < 0) return Fail(-1, errno, error);
  if (const int held = Hold(direct); held != 0) return Fail(direct, held, error);
  return direct;
}

HeldFile ReplaceHeld(const std::filesystem::path& path, int& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(-1, errno, error);
  if (const int held = Hold(fd); held != 0) return Fail(fd, held, error);
  if (ftruncate(fd, 0) != 0) return Fail(fd, errno, error);
  return fd;
}

HeldFile OpenUnheld(const std::filesystem::path& path, int& error) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Fail(-1, errno, error);
  return fd;
}

bool IsHeld(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  const bool held = Hold(fd) == EBUSY;
  close(fd);
  return held;
}

int MoveUnlessHeld(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int fd = open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  // Held while it moves: no capture can take it up meanwhile.
  int result = Hold(fd);
  if (result == 0) {
    if (link(from.c_str(), to.c_str()) == 0) {
      result = unlink(from.c_str()) == 0 ? 0 : errno;
    } else if (errno == EEXIST) {
      result = EEXIST;
    } else if (access(to.c_str(), F_OK) == 0) {
      result = EEXIST;
    } else {
      // A file system without hard links.
      result = rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
    }
  }
  close(fd);
  return result;
}

int WriteBytes(HeldFile file, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(Descriptor(file), bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return n < 0 ? errno : EIO;
    }
  }
  return 0;
}

bool CutBack(HeldFile file, std::uint64_t size) {
  return ftruncate(Descriptor(file), static_cast<off_t>(size)) == 0;
}

int StillAt(HeldFile file, const std::filesystem::path& path) {
  struct stat held {};
  struct stat named {};
  if (fstat(Descriptor(file), &held) != 0) return errno;
  if (held.st_nlink == 0) return ENOENT;  // removed, with its folder or alone
  if (stat(path.c_str(), &named) != 0) return errno;
  if (named.st_dev != held.st_dev || named.st_ino != held.st_ino) return ENOENT;
  return 0;
}

bool CloseHeld(HeldFile file) {
  return close(Descriptor(file)) == 0;
}

void FailWritesPastSizeLimit() {
  signal(SIGXFSZ, SIG_IGN);
}

void WriteBytesAsTheyAre(std::FILE*) {}

}  // namespace talpex
