// Byte facts both Windows-1252 conversions (iconv's and the system's
// code-page calls) share.
#pragma once

#include <cstddef>

namespace velto {

// The five bytes Windows-1252 leaves undefined. They cross the conversions
// as the C1 controls of the same number (U+0081 ...), so that every byte a
// printer sends comes back unchanged.
constexpr bool IsUndefinedCp1252(unsigned c) {
  return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// How many bytes the UTF-8 sequence that starts with `lead` holds; 1 for a
// byte that starts none.
constexpr std::size_t Utf8Length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  return 1;
}

}  // namespace velto
