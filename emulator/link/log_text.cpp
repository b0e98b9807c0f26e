#include "link/log_text.h"

#include <algorithm>
#include <vector>

#include "velto/frame_codec.h"

namespace velto::emu {

namespace {

// Command 34: ESC ".34", the CNPJ (22), state (21) and municipal (16)
// registrations, then on the QX line the currency (4) and a 40-byte
// password, on the others a 30-byte password; "}" last.
constexpr std::size_t kRegistrationsEnd = 4 + 22 + 21 + 16;
constexpr std::size_t kQxLength = kRegistrationsEnd + 4 + 40 + 1;

bool CarriesPassword(std::span<const std::uint8_t> text) {
  return text.size() > kRegistrationsEnd && text[0] == kESC && text[1] == '.' && text[2] == '3' &&
         text[3] == '4';
}

}  // namespace

std::string TextForLog(std::span<const std::uint8_t> text) {
  std::vector<std::uint8_t> shown(text.begin(), text.end());
  if (CarriesPassword(text)) {
    // A text of an unexpected length is masked whole after the registrations.
    const std::size_t from = text.size() == kQxLength ? kRegistrationsEnd + 4 : kRegistrationsEnd;
    const std::size_t to = text.back() == '}' ? text.size() - 1 : text.size();
    std::fill(shown.begin() + static_cast<std::ptrdiff_t>(from),
              shown.begin() + static_cast<std::ptrdiff_t>(std::max(from, to)), '*');
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const std::uint8_t b : shown) {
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
