// A folder of a test's own, made fresh under the system's temporary folder
// and removed with everything in it at the end. While it lives it is also
// TMPDIR, so that the serial library's log and the drive "c:\" land in it;
// TMPDIR is then put back as it was.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>

namespace velto::test {

class TestFolder {
 public:
  // The folder is named `name` and six random characters.
  explicit TestFolder(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
    path_ = pattern;
    if (const char* tmp = getenv("TMPDIR")) oldTmp_ = tmp;
    setenv("TMPDIR", path_.c_str(), 1);
  }
  ~TestFolder() {
    if (oldTmp_) {
      setenv("TMPDIR", oldTmp_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> oldTmp_;
};

}  // namespace velto::test
