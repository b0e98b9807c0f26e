// Well-formed UTF-8: what a terminal, a JSON text and the window's text
// widgets take. No overlong forms, no surrogates, nothing past U+10FFFF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace velto {

// The bytes of the well-formed UTF-8 character at text[at]; 0 when the bytes
// there are not one (or at is past the end).
inline std::size_t Utf8CharLength(std::string_view text, std::size_t at) {
  if (at >= text.size()) return 0;
  const auto b = static_cast<unsigned char>(text[at]);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  if (b < 0x80) {
    return 1;
  } else if ((b & 0xE0) == 0xC0) {
    n = 1, cp = b & 0x1Fu;
  } else if ((b & 0xF0) == 0xE0) {
    n = 2, cp = b & 0x0Fu;
  } else if ((b & 0xF8) == 0xF0) {
    n = 3, cp = b & 0x07u;
  } else {
    return 0;
  }
  if (at + n >= text.size()) return 0;  // the sequence is cut short
  for (std::size_t k = 1; k <= n; ++k) {
    const auto c = static_cast<unsigned char>(text[at + k]);
    if ((c & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (c & 0x3Fu);
  }
  static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n + 1;
}

// True when all of text is well-formed UTF-8.
inline bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = Utf8CharLength(text, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

}  // namespace velto
