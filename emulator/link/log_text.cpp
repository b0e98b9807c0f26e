/*
 * Renders line text for the log. Secrets are masked first, then each byte outside printable ASCII
 * 0x20 to 0x7E is escaped as two hex digits in angle brackets, so a carriage return, 0x0D, shows
 * as <0D>.
 */
#include "link/log_text.h"

#include <string_view>

#include "velto/secret_mask.h"

namespace velto::emu {

std::string TextForLog(std::span<const std::uint8_t> text) {
  const std::string shown =
      MaskSecrets(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : shown) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b >= 0x20 && b < 0x7F) {
      out.push_back(static_cast<char>(b));
    } else {
      out += '<';
      out += kHex[b >> 4];
      out += kHex[b & 0xF];
      out += '>';
    }
  }
  return out;
}

}  // namespace velto::emu
