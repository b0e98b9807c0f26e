#include "capture/capture_save.h"

#include <system_error>

namespace talpex {

std::string CopyCaptureFile(const std::filesystem::path& from, const std::filesystem::path& to) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Copying a file onto itself would empty it first.
  if (fs::exists(to, error) && fs::equivalent(from, to, error)) return {};
  if (error) return error.message();
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  return error ? error.message() : std::string();
}

}  // namespace talpex
