// A folder of a test's own, made fresh under the system's temporary folder
// and removed with everything in it at the end. While it lives it is also
// TMPDIR, so that the serial library's log and the drive "c:\" land in it;
// TMPDIR is then put back as it was. (On Windows, where "c:\" is the real
// drive, TMPDIR is only carried along.)
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace velto::test {

#ifdef _WIN32
// What the POSIX calls below do, on Windows.
inline char* mkdtemp(char* pattern) {
  std::string path(pattern);
  const std::size_t x = path.rfind("XXXXXX");
  if (x == std::string::npos) return nullptr;
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    for (std::size_t i = 0; i < 6; ++i)
      path[x + i] = "abcdefghijklmnopqrstuvwxyz0123456789"[random() % 36];
    std::error_code error;
    if (std::filesystem::create_directory(path, error)) {
      path.copy(pattern, path.size());
      return pattern;
    }
  }
  return nullptr;
}
inline int setenv(const char* name, const char* value, int) {
  return _putenv_s(name, value);
}
inline int unsetenv(const char* name) {
  return _putenv_s(name, "");
}
#endif

class TestFolder {
 public:
  // The folder is named `name` and six random characters.
  explicit TestFolder(const std::string& name) {
    std::string pattern = (std::filesystem::temp_directory_path() / (name + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp " + pattern);
    path_ = pattern;
    if (const char* tmp = getenv("TMPDIR")) oldTmp_ = tmp;
    setenv("TMPDIR", path_.string().c_str(), 1);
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
