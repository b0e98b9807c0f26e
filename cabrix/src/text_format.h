// printf-style formatting of the library's messages into a std::string.
#pragma once

#include <cstdio>
#include <string>

namespace cabrix {

template <class... Args>
std::string Format(const char* fmt, Args... args) {
  char buf[512];
  std::snprintf(buf, sizeof buf, fmt, args...);
  return buf;
}

}  // namespace cabrix
