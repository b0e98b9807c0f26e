// Hands a text to a caller's buffer across the C boundary of the libraries.
#pragma once

#include <algorithm>
#include <cstring>
#include <string_view>

namespace velto {

// Copies as much of `text` as fits into `buffer` (`size` bytes, the zero
// that ends it included); nothing when there is no buffer. Returns the
// text's whole length, so a caller can tell that it was cut.
inline int CopyToCaller(std::string_view text, char* buffer, int size) {
  if (buffer != nullptr && size > 0) {
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
  }
  return static_cast<int>(text.size());
}

}  // namespace velto
