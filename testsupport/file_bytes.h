// A file's whole contents as bytes, read in binary mode, so that a capture's
// CR LF and CP1252 bytes are compared as they were written. A missing file
// reads as empty.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace velto::test {

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace velto::test
