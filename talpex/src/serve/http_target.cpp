/*
 * Splits a request target at the first '?' into a path and query parameters split on '&' and then
 * on the first '='. Each part is percent-decoded, with '+' read as a space only in the query. Any
 * broken escape rejects the whole target.
 */
#include "http_target.h"

namespace talpex::serve {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent escapes decoded (and, in a query, "+" as a space).
std::optional<std::string> Decoded(std::string_view text, bool query) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // A '%' needs two characters after it; "%4" at the end is rejected, while "%41" becomes 'A'.
      if (i + 2 >= text.size()) return std::nullopt;
      const int high = HexDigit(text[i + 1]);
      const int low = HexDigit(text[i + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      // A decoded byte may be any value, NUL included.
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += query && c == '+' ? ' ' : c;
    }
  }
  return out;
}

}  // namespace

std::optional<Target> ParseTarget(std::string_view target) {
  if (!target.starts_with('/')) return std::nullopt;
  const std::size_t question = target.find('?');
  Target t;
  std::optional<std::string> path = Decoded(target.substr(0, question), false);
  if (!path) return std::nullopt;
  t.path = std::move(*path);
  if (question == std::string_view::npos) return t;
  std::string_view query = target.substr(question + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    // Empty pairs, such as from "&&" or a trailing '&', are skipped.
    if (pair.empty()) continue;
    const std::size_t eq = pair.find('=');
    std::optional<std::string> name = Decoded(pair.substr(0, eq), true);
    std::optional<std::string> value =
        Decoded(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1), true);
    if (!name || !value) return std::nullopt;
    t.query[*name] = std::move(*value);
  }
  return t;
}

}  // namespace talpex::serve
