// Where a capture run writes its blocks: one line each, ended by CR LF.
#pragma once

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace talpex {

// The capture file as the run sees it. Errors come back as the system's error
// text, in the operator's language where the system has it; an empty text
// means success.
class CaptureFile {
 public:
  virtual ~CaptureFile() = default;
  // When a file of this name is there already (an earlier capture of the
  // day), moves it to the first free KeptCaptureFileName and gives that name
  // in keptAs; nothing when there is none. Never loses the earlier file.
  virtual std::string keepEarlier(const std::string& /*name*/, std::string& keptAs) {
    keptAs.clear();
    return {};
  }
  // Creates the file anew; a file of the same name is replaced.
  virtual std::string create(const std::string& name) = 0;
  // The file's whole path, as messages name it.
  virtual std::string pathOf(const std::string& name) const { return name; }
  // Writes the line (Windows-1252 bytes) and CR LF, and hands them to the
  // system at once, so that a later failure loses nothing already written.
  virtual std::string writeLine(std::string_view line) = 0;
  // Closes the file; false when it was not open or closing failed.
  virtual bool close() = 0;
};

// The capture file in a folder of the disk (the current directory by default).
class DiskCaptureFile : public CaptureFile {
 public:
  explicit DiskCaptureFile(std::filesystem::path folder = ".");
  ~DiskCaptureFile() override;
  DiskCaptureFile(const DiskCaptureFile&) = delete;
  DiskCaptureFile& operator=(const DiskCaptureFile&) = delete;

  std::string keepEarlier(const std::string& name, std::string& keptAs) override;
  std::string create(const std::string& name) override;
  std::string pathOf(const std::string& name) const override;
  std::string writeLine(std::string_view line) override;
  bool close() override;

 private:
  std::filesystem::path folder_;  // made absolute when the file is made
  std::FILE* file_ = nullptr;
};

// The capture on a stream that is open already (standard output): the bytes
// the file would hold. The stream stays open.
class StreamCaptureFile : public CaptureFile {
 public:
  explicit StreamCaptureFile(std::FILE* stream) : stream_(stream) {}
  std::string create(const std::string& name) override;
  std::string writeLine(std::string_view line) override;
  bool close() override;

 private:
  std::FILE* stream_;
};

// The line ending of the capture files and the saved view.
inline constexpr std::string_view kLineEnd = "\r\n";

// Saves the lines of the capture view (UTF-8, as shown) to a file of the
// operator's choice as Windows-1252 text, each line ended by CR LF. Returns
// the system's error text, empty on success.
std::string SaveCaptureView(const std::filesystem::path& path, std::span<const std::string> lines);

}  // namespace talpex
