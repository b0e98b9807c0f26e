// Where a capture run writes its blocks: one line each, ended by CR LF.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "capture/platform.h"

namespace talpex {

// The capture file as the run sees it. Errors come back as the system's error
// text, in the operator's language where the system has it; an empty text
// means success.
class CaptureFile {
 public:
  virtual ~CaptureFile() = default;
  // Creates the day's capture file for a new run. An earlier capture under
  // `name` moves first to the first free KeptCaptureFileName, given in
  // keptAs (never lost); a file another capture is still writing is never
  // moved, replaced or written: this run then takes the first free kept
  // name itself. createdAs is the name the run's blocks go to.
  virtual std::string create(const std::string& name, std::string& keptAs,
                             std::string& createdAs) = 0;
  // The file's whole path, as messages name it.
  virtual std::string pathOf(const std::string& name) const { return name; }
  // Writes the line (Windows-1252 bytes) and CR LF, and hands them to the
  // system at once, so that a later failure loses nothing already written.
  // A line that does not go in whole leaves nothing of itself: the file
  // ends at the last whole line. A file that is no longer under its name
  // (removed, or its folder was) fails.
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

  std::string create(const std::string& name, std::string& keptAs, std::string& createdAs) override;
  // Creates `name` anew, replacing a file of that name, unless another
  // capture is writing it.
  std::string createReplacing(const std::string& name);
  std::string pathOf(const std::string& name) const override;
  std::string writeLine(std::string_view line) override;
  bool close() override;

  // What the file holds: the whole lines written since it was created.
  std::size_t lines() const { return lines_; }
  std::uint64_t bytes() const { return bytes_; }
  // Why the file is no longer under its name (UTF-8), found when it was
  // closed or last written; empty while it is.
  const std::string& gone() const { return gone_; }

 private:
  // Takes `path`, now open, as the run's file.
  std::string Took(HeldFile file, int error, const std::string& name);
  // The earlier capture under `name` moved aside; its new name, or an error.
  std::string KeepEarlier(const std::string& name, std::string& keptAs);

  std::filesystem::path folder_;  // made absolute when the file is made
  HeldFile file_ = kNoHeldFile;
  std::filesystem::path path_;  // where file_ was made
  std::size_t lines_ = 0;
  std::uint64_t bytes_ = 0;
  std::string gone_;
};

// The capture on a stream that is open already (standard output): the bytes
// the file would hold. The stream stays open.
class StreamCaptureFile : public CaptureFile {
 public:
  explicit StreamCaptureFile(std::FILE* stream) : stream_(stream) {}
  std::string create(const std::string& name, std::string& keptAs, std::string& createdAs) override;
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
