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

std::string DiskCaptureFile::keepEarlier(const std::string& name, std::string& keptAs) {
  keptAs.clear();
  std::error_code error;
  const std::filesystem::path path = folder_ / name;
  // Only an earlier capture moves aside; anything else there fails to be
  // created over, as it always did.
  if (!std::filesystem::is_regular_file(path, error)) return {};
  for (int number = 1; number < 10000; ++number) {
    const std::string candidate = KeptCaptureFileName(name, number);
    if (std::filesystem::exists(folder_ / candidate, error)) continue;
    std::filesystem::rename(path, folder_ / candidate, error);
    if (error) return SystemError(error.value());
    keptAs = candidate;
    return {};
  }
  return SystemError(EEXIST);
}

std::string DiskCaptureFile::pathOf(const std::string& name) const {
  return (folder_ / name).string();
}

DiskCaptureFile::~DiskCaptureFile() {
  close();
}

std::string DiskCaptureFile::create(const std::string& name) {
  close();
  // Binary: the lines carry their own CR LF.
  file_ = OpenForWriting(folder_ / name);
  if (file_ == nullptr) return SystemError(errno);
  return {};
}

std::string DiskCaptureFile::writeLine(std::string_view line) {
  if (file_ == nullptr) return SystemError(EBADF);
  std::string text(line);
  text += kLineEnd;
  return WriteAll(file_, text);
}

bool DiskCaptureFile::close() {
  if (file_ == nullptr) return false;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return closed;
}

std::string StreamCaptureFile::create(const std::string&) {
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
