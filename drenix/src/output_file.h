// A capture's output file, written under a temporary name beside the final
// one and renamed to it only when the capture is whole: a failed capture
// leaves the final name as it was.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace drenix {

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // a file not committed is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the missing folders of `final` and the temporary file beside
  // it. With append, the temporary file starts with what `final` holds
  // (nothing when it does not exist). False when any of that fails.
  bool Open(const std::filesystem::path& final, bool append);

  // Adds bytes; false when they could not be written.
  bool Write(std::string_view bytes);

  // Puts the file under its final name (replacing what was there). False
  // when it could not; the temporary file is then removed.
  bool Commit();

  // Removes the temporary file; the final name is left as it was.
  void Discard();

 private:
  std::FILE* file_ = nullptr;
  std::filesystem::path final_;
  std::filesystem::path temporary_;
};

}  // namespace drenix
