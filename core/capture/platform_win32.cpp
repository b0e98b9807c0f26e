// The capture code's operating-system layer on Windows. A capture holds its
// file by keeping it open without sharing its deletion: while it is open,
// no one moves, replaces or removes it (nor its folder), and others may
// only read it.
#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <windows.h>

#include "capture/platform.h"

namespace talpex {

namespace {

int Descriptor(HeldFile file) {
  return static_cast<int>(file);
}

// The C runtime's error for a file it could not open or move: a sharing
// violation is its EACCES; told apart here as a file another capture holds.
int Held(int error) {
  if (error == EACCES && GetLastError() == ERROR_SHARING_VIOLATION) return EBUSY;
  return error;
}

HeldFile Open(const std::filesystem::path& path, int flags, int share, int& error) {
  int fd = -1;
  const errno_t rc =
      _wsopen_s(&fd, path.c_str(), flags | _O_BINARY | _O_NOINHERIT, share, _S_IREAD | _S_IWRITE);
  if (rc != 0) {
    error = Held(rc);
    return kNoHeldFile;
  }
  return fd;
}

}  // namespace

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

HeldFile CreateHeld(const std::filesystem::path& path, int& error) {
  return Open(path, _O_WRONLY | _O_CREAT | _O_EXCL, _SH_DENYWR, error);
}

HeldFile ReplaceHeld(const std::filesystem::path& path, int& error) {
  return Open(path, _O_WRONLY | _O_CREAT | _O_TRUNC, _SH_DENYWR, error);
}

HeldFile OpenUnheld(const std::filesystem::path& path, int& error) {
  return Open(path, _O_WRONLY | _O_CREAT | _O_TRUNC, _SH_DENYNO, error);
}

bool IsHeld(const std::filesystem::path& path) {
  // Opened for writing, changing nothing: the holder lets others read only.
  int error = 0;
  const HeldFile file = Open(path, _O_WRONLY, _SH_DENYNO, error);
  if (file == kNoHeldFile) return error == EBUSY;
  _close(Descriptor(file));
  return false;
}

int MoveUnlessHeld(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A file another capture has open cannot be moved: the system refuses.
  if (_wrename(from.c_str(), to.c_str()) == 0) return 0;
  return Held(errno);
}

int WriteBytes(HeldFile file, std::string_view bytes, std::size_t& written) {
  written = 0;
  while (written < bytes.size()) {
    const std::size_t left = bytes.size() - written;
    const unsigned part = left > 0x40000000u ? 0x40000000u : static_cast<unsigned>(left);
    const int n = _write(Descriptor(file), bytes.data() + written, part);
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    written += static_cast<std::size_t>(n);
  }
  return 0;
}

bool CutBack(HeldFile file, std::uint64_t size) {
  return _chsize_s(Descriptor(file), static_cast<__int64>(size)) == 0;
}

int StillAt(HeldFile, const std::filesystem::path&) {
  // Held open, the file cannot be removed or moved, nor its folder.
  return 0;
}

bool CloseHeld(HeldFile file) {
  return _close(Descriptor(file)) == 0;
}

void FailWritesPastSizeLimit() {
  // Windows has no such signal: a write past a limit fails as a write.
}

void WriteBytesAsTheyAre(std::FILE* stream) {
  _setmode(_fileno(stream), _O_BINARY);
}

}  // namespace talpex
