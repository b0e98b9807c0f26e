// Windows-1252, the printer's character set: every text that crosses the
// serial line or lands in a log is one byte per character in it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velto {

// The five bytes that Windows-1252 leaves undefined (81h, 8Dh, 8Fh, 90h, 9Dh)
// stand for the C1 controls of the same number (U+0081 ...) both ways, so
// that every byte round-trips: Cp1252ToUtf8 followed by Utf8ToCp1252 gives
// back any text of bytes unchanged.

// UTF-8 to Windows-1252. Empty when a character has no Windows-1252 byte or
// the input is not valid UTF-8; bad, when given, receives the first such
// character (as UTF-8).
std::optional<std::string> Utf8ToCp1252(std::string_view utf8, std::string* bad = nullptr);

// Windows-1252 to UTF-8. The five bytes that Windows-1252 leaves undefined
// (81h, 8Dh, 8Fh, 90h, 9Dh) become the C1 control of the same number.
std::string Cp1252ToUtf8(std::string_view cp1252);

}  // namespace velto
