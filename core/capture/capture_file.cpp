// The capture's file and clock calls.
#include "capture/capture_file.h"

#include <cerrno>
#include <system_error>

#include "capture/capture_file_name.h"
#include "capture/platform.h"
#include "velto/cp1252.h"
#include "velto/system_error.h"

namespace talpex {

namespace {

std::string SystemError(int error) {
  return velto::SystemErrorText(error);
}

// Writes all of text; the system's error text on failure.
std::string WriteAll(std::FILE* file, std::string_view text) {
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0)
    return SystemError(errno != 0 ? errno : EIO);
  return {};
}

}  // namespace

std::string TodayCaptureFileName() {
  const std::tm local = LocalTimeNow();
  return CaptureFileName(local.tm_mday, local.tm_mon + 1, local.tm_year + 1900);
}

DiskCaptureFile::DiskCaptureFile(std::filesystem::path folder) : folder_(std::move(folder)) {
  // Messages name the whole path, even once the folder has gone.
  std::error_code error;
  if (auto absolute = std::filesystem::absolute(folder_, error); !error) {
    folder_ = absolute.lexically_normal();
  }
}

DiskCaptureFile::~DiskCaptureFile() {
  close();
}

std::string DiskCaptureFile::KeepEarlier(const std::string& name, std::string& keptAs) {
  keptAs.clear();
  std::error_code error;
  const std::filesystem::path path = folder_ / name;
  // Only an earlier capture moves aside; anything else there fails to be
  // created over, as it always did.
  if (!std::filesystem::is_regular_file(path, error)) return {};
  for (int number = 1; number < 10000; ++number) {
    const std::string candidate = KeptCaptureFileName(name, number);
    if (std::filesystem::exists(folder_ / candidate, error)) continue;
    switch (const int moved = MoveUnlessHeld(path, folder_ / candidate)) {
      case 0:
        keptAs = candidate;
        return {};
      case EEXIST:
        continue;  // taken meanwhile
      case EBUSY:
        return {};  // another capture is writing it: it stays
      default:
        return SystemError(moved);
    }
  }
  return SystemError(EEXIST);
}

std::string DiskCaptureFile::create(const std::string& name, std::string& keptAs,
                                    std::string& createdAs) {
  close();
  FailWritesPastSizeLimit();
  createdAs = name;
  if (std::string error = KeepEarlier(name, keptAs); !error.empty()) return error;
  for (int number = 0; number < 10000; ++number) {
    const std::string candidate = number == 0 ? name : KeptCaptureFileName(name, number);
    int error = 0;
    const HeldFile file = CreateHeld(folder_ / candidate, error);
    if (file != kNoHeldFile) {
      createdAs = candidate;
      return Took(file, 0, candidate);
    }
    if (error != EEXIST) return SystemError(error);
    // Something is under that name: another capture's file (or one made
    // since) is passed by; anything else is written over as it always was,
    // or fails with the system's reason.
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(folder_ / candidate, ec);
    if (number == 0 && !regular) {
      const HeldFile over = OpenUnheld(folder_ / candidate, error);
      return Took(over, error, candidate);
    }
  }
  return SystemError(EEXIST);
}

std::string DiskCaptureFile::createReplacing(const std::string& name) {
  close();
  FailWritesPastSizeLimit();
  int error = 0;
  std::error_code ec;
  const std::filesystem::path path = folder_ / name;
  // A device or a special file is written as it is; a file, held.
  const bool special =
      std::filesystem::exists(path, ec) && !std::filesystem::is_regular_file(path, ec);
  const HeldFile file = special ? OpenUnheld(path, error) : ReplaceHeld(path, error);
  return Took(file, error, name);
}

std::string DiskCaptureFile::Took(HeldFile file, int error, const std::string& name) {
  if (file == kNoHeldFile) return SystemError(error);
  file_ = file;
  path_ = folder_ / name;
  lines_ = 0;
  bytes_ = 0;
  gone_.clear();
  return {};
}

std::string DiskCaptureFile::pathOf(const std::string& name) const {
  return (folder_ / name).string();
}

std::string DiskCaptureFile::writeLine(std::string_view line) {
  if (file_ == kNoHeldFile) return SystemError(EBADF);
  if (const int gone = StillAt(file_, path_); gone != 0) {
    gone_ = SystemError(gone);
    return gone_;
  }
  std::string text(line);
  text += kLineEnd;
  std::size_t written = 0;
  if (const int error = WriteBytes(file_, text, written); error != 0) {
    // No torn line: what went in of this one is taken back.
    if (written > 0) CutBack(file_, bytes_);
    return SystemError(error);
  }
  lines_ += 1;
  bytes_ += text.size();
  return {};
}

bool DiskCaptureFile::close() {
  if (file_ == kNoHeldFile) return false;
  if (const int gone = StillAt(file_, path_); gone != 0 && gone_.empty()) gone_ = SystemError(gone);
  const bool closed = CloseHeld(file_);
  file_ = kNoHeldFile;
  return closed;
}

std::string StreamCaptureFile::create(const std::string& name, std::string& keptAs,
                                      std::string& createdAs) {
  keptAs.clear();
  createdAs = name;
  WriteBytesAsTheyAre(stream_);
  return {};
}

std::string StreamCaptureFile::writeLine(std::string_view line) {
  std::string text(line);
  text += kLineEnd;
  return WriteAll(stream_, text);
}

bool StreamCaptureFile::close() {
  return std::fflush(stream_) == 0;
}

std::string SaveCaptureView(const std::filesystem::path& path, std::span<const std::string> lines) {
  std::string text;
  for (const std::string& line : lines) {
    // The view holds what the printer sent, so every character has its
    // Windows-1252 byte; anything else is kept as it is.
    text += velto::Utf8ToCp1252(line).value_or(line);
    text += kLineEnd;
  }
  std::FILE* file = OpenForWriting(path);
  if (file == nullptr) return SystemError(errno);
  std::string error = WriteAll(file, text);
  if (std::fclose(file) != 0 && error.empty()) error = SystemError(errno);
  return error;
}

}  // namespace talpex
