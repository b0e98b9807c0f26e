// Windows-1252 conversions on Windows: the system's own code-page calls.
#include <windows.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "text_bytes.h"
#include "velto/cp1252.h"

namespace velto {

namespace {

// Code page 1252 is Windows-1252, the code page of the texts on the byte side of both conversions.
constexpr UINT kCp1252 = 1252;

// Two passes of MultiByteToWideChar: the first, with no buffer, returns the length needed, and the
// second fills a string of that length. A failed length query gives nullopt, so with
// MB_ERR_INVALID_CHARS a malformed sequence is refused rather than replaced. Empty input returns
// an empty string without calling the system.
std::optional<std::wstring> Wide(UINT codePage, DWORD flags, std::string_view in) {
  if (in.empty()) return std::wstring();
  const int size = static_cast<int>(in.size());
  const int n = MultiByteToWideChar(codePage, flags, in.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, flags, in.data(), size, out.data(), n);
  return out;
}

// The same two passes the other way, but a failure here gives an empty string, not nullopt.
std::string Narrow(UINT codePage, std::wstring_view in) {
  if (in.empty()) return {};
  const int size = static_cast<int>(in.size());
  const int n = WideCharToMultiByte(codePage, 0, in.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(codePage, 0, in.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

// One character (as UTF-16) to its Windows-1252 byte; empty when it has none.
// The C1 controls of the undefined bytes go back to those bytes.
std::optional<char> ByteOf(std::wstring_view ch) {
  // U+0081, U+008D, U+008F, U+0090 and U+009D become bytes 81h, 8Dh, 8Fh, 90h and 9Dh, the reverse
  // of what Cp1252ToUtf8 does with those bytes.
  if (ch.size() == 1 && IsUndefinedCp1252(ch[0])) return static_cast<char>(ch[0]);
  char byte = 0;
  BOOL usedDefault = FALSE;
  // WC_NO_BEST_FIT_CHARS with usedDefault refuses a character that the code page would only
  // approximate or replace, such as "₽".
  const int n = WideCharToMultiByte(kCp1252, WC_NO_BEST_FIT_CHARS, ch.data(),
                                    static_cast<int>(ch.size()), &byte, 1, nullptr, &usedDefault);
  if (n != 1 || usedDefault) return std::nullopt;
  return byte;
}

}  // namespace

std::optional<std::string> Utf8ToCp1252(std::string_view utf8, std::string* bad) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // The length is clamped to what is left. A lone C3h at the end (length 2, one byte left) is
    // passed as one byte, and Wide refuses it.
    const std::size_t len =
        std::min(Utf8Length(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    const std::string_view one = utf8.substr(i, len);
    const auto wide = Wide(CP_UTF8, MB_ERR_INVALID_CHARS, one);
    const auto byte = wide ? ByteOf(*wide) : std::nullopt;
    if (!byte) {
      if (bad) *bad = std::string(one);
      return std::nullopt;
    }
    out += *byte;
    i += len;
  }
  return out;
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
  // Works through UTF-16: defined bytes are converted in runs, each undefined byte is put in as
  // the UTF-16 unit of the same number, and then the whole is narrowed to UTF-8.
  std::wstring wide;
  wide.reserve(cp1252.size());
  std::size_t start = 0;
  auto flush = [&](std::size_t end) {
    if (end > start) wide += Wide(kCp1252, 0, cp1252.substr(start, end - start)).value_or(L"");
  };
  for (std::size_t i = 0; i < cp1252.size(); ++i) {
    const auto b = static_cast<unsigned char>(cp1252[i]);
    // For "A\x81B", "A" is flushed, U+0081 is appended, start moves to 2, and the last flush
    // converts "B".
    if (IsUndefinedCp1252(b)) {
      flush(i);
      wide += static_cast<wchar_t>(b);
      start = i + 1;
    }
  }
  flush(cp1252.size());
  return Narrow(CP_UTF8, wide);
}

}  // namespace velto
