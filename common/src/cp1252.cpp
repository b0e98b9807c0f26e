#include "velto/cp1252.h"

#include <iconv.h>

#include "text_bytes.h"

namespace velto {

namespace {

// Runs one whole conversion through iconv; empty on an invalid or
// unconvertible sequence, with *stop set to how many input bytes were read.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view in,
                                   std::size_t* stop) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string out(in.size() * 4 + 4, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  const std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) {
    if (stop) *stop = in.size() - srcLeft;
    return std::nullopt;
  }
  out.resize(out.size() - dstLeft);
  return out;
}

// The lead byte of the UTF-8 form of U+0080 to U+00BF. iconv's table lacks
// the five undefined bytes both ways: they are handled here, as their C1
// controls after this byte.
constexpr unsigned char kC2 = 0xC2;

}  // namespace

std::optional<std::string> Utf8ToCp1252(std::string_view utf8, std::string* bad) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t start = 0;
  // Converts utf8[start, end) through iconv; false (bad set) when it cannot.
  auto flush = [&](std::size_t end) {
    if (end == start) return true;
    const std::string_view part = utf8.substr(start, end - start);
    std::size_t stop = 0;
    auto converted = Convert("WINDOWS-1252", "UTF-8", part, &stop);
    if (!converted) {
      if (bad && stop < part.size())
        *bad = std::string(part.substr(stop, Utf8Length(static_cast<unsigned char>(part[stop]))));
      return false;
    }
    out += *converted;
    return true;
  };
  for (std::size_t i = 0; i + 1 < utf8.size(); ++i) {
    // C2 is only ever a lead byte, so this is the start of a character.
    const auto second = static_cast<unsigned char>(utf8[i + 1]);
    if (static_cast<unsigned char>(utf8[i]) == kC2 && IsUndefinedCp1252(second)) {
      if (!flush(i)) return std::nullopt;
      out += static_cast<char>(second);
      start = i + 2;
      ++i;
    }
  }
  if (!flush(utf8.size())) return std::nullopt;
  return out;
}

std::string Cp1252ToUtf8(std::string_view cp1252) {
  std::string out;
  out.reserve(cp1252.size() * 2);
  std::size_t start = 0;
  auto flush = [&](std::size_t end) {
    if (end > start) {
      if (auto part = Convert("UTF-8", "WINDOWS-1252", cp1252.substr(start, end - start), nullptr))
        out += *part;
    }
  };
  for (std::size_t i = 0; i < cp1252.size(); ++i) {
    const auto b = static_cast<unsigned char>(cp1252[i]);
    if (IsUndefinedCp1252(b)) {
      flush(i);
      out += static_cast<char>(kC2);
      out += static_cast<char>(b);
      start = i + 1;
    }
  }
  flush(cp1252.size());
  return out;
}

}  // namespace velto
