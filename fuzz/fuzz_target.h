// What every fuzz target shares: the entry point the fuzzing engine (or the
// replay program) calls, a check that turns a broken promise into a crash the
// engine keeps, and the ways a target cuts its input into pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "velto/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzz {

// A promise of the code under test that the input broke: report and abort,
// so the engine saves the input as a crash.
[[noreturn]] inline void Broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
  std::abort();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzz::Broken(#condition, __FILE__, __LINE__))

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The input cut after every "}": a sequence of commands or replies, each with
// its closing brace (the last piece may have none).
inline std::vector<std::string> SplitAfterBrace(std::string_view text, std::size_t limit) {
  std::vector<std::string> pieces;
  while (!text.empty() && pieces.size() < limit) {
    const std::size_t end = text.find('}');
    const std::size_t n = end == std::string_view::npos ? text.size() : end + 1;
    pieces.emplace_back(text.substr(0, n));
    text.remove_prefix(n);
  }
  return pieces;
}

// Reads an input front to back: control bytes and runs of data.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : rest_(data, size) {}
  bool Empty() const { return rest_.empty(); }
  std::uint8_t Byte() {
    if (rest_.empty()) return 0;
    const std::uint8_t b = rest_.front();
    rest_ = rest_.subspan(1);
    return b;
  }
  std::span<const std::uint8_t> Bytes(std::size_t n) {
    if (n > rest_.size()) n = rest_.size();
    const auto out = rest_.first(n);
    rest_ = rest_.subspan(n);
    return out;
  }
  std::span<const std::uint8_t> Rest() { return Bytes(rest_.size()); }

 private:
  std::span<const std::uint8_t> rest_;
};

// True when text is well-formed UTF-8 (what the window's text widgets take).
using velto::IsUtf8;

}  // namespace fuzz
