#include "capture/capture_file_name.h"

#include <cstdio>
#include <string>

namespace talpex {

std::string CaptureFileName(int day, int month, int year) {
  // A C printf would read the "0" of "%02d" and "%04d" as zero fill; the
  // capture files have always been named with space fill.
  char name[64];
  std::snprintf(name, sizeof name, "%2d%d2%4d.VLT", day, month, year);
  return name;
}

std::string KeptCaptureFileName(const std::string& dayName, int number) {
  const std::size_t dot = dayName.rfind('.');
  const std::size_t stem = dot == std::string::npos ? dayName.size() : dot;
  return dayName.substr(0, stem) + "-" + std::to_string(number) + dayName.substr(stem);
}

}  // namespace talpex
