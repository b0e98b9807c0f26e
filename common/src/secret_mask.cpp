#include "velto/secret_mask.h"

#include <algorithm>

#include "velto/frame_codec.h"

namespace velto {

namespace {

// Command 34: ESC ".34", CNPJ (22), state (21) and municipal (16)
// registrations, then (on the QX line) the currency (4) and a 40-byte
// password, or (other lines) a 30-byte password; "}" last.
constexpr std::size_t kRegistrationsEnd = 4 + 22 + 21 + 16;
constexpr std::size_t kQxLength = kRegistrationsEnd + 4 + 40 + 1;

bool IsProgramOwnerData(std::string_view text) {
  return text.size() > kRegistrationsEnd && text[0] == static_cast<char>(kESC) &&
         text.substr(1, 3) == ".34";
}

}  // namespace

std::string MaskSecrets(std::string_view command) {
  std::string text(command);
  if (!IsProgramOwnerData(text)) return text;
  // Everything after the registrations but the currency of the QX layout and
  // the closing "}" is masked: a text of an unexpected length is masked whole
  // from there on.
  const std::size_t from = text.size() == kQxLength ? kRegistrationsEnd + 4 : kRegistrationsEnd;
  const std::size_t to = text.back() == '}' ? text.size() - 1 : text.size();
  std::fill(text.begin() + static_cast<std::ptrdiff_t>(from),
            text.begin() + static_cast<std::ptrdiff_t>(std::max(from, to)), '*');
  return text;
}

}  // namespace velto
