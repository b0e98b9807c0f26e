// The totals reading (ESC.27) shown as labelled lines in Memo27.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/decoded_field.h"

namespace talpex {

// Decodes the reply to ESC.27. The layout is chosen by the type character at
// position 7 of the reply; a character without a layout of its own (or none)
// chooses the type-1 layout. Each line is a label directly followed by the
// field's characters, as UTF-8.
//
// Empty result: the printer refused the command (".-"); Memo27 keeps what it
// showed and its visibility. Otherwise Memo27 is cleared, gets these lines
// and becomes visible.
std::optional<std::vector<std::string>> DecodeTotals(std::string_view replyText);

// The same lines as fields: label and the characters shown.
std::optional<std::vector<DecodedField>> DecodeTotalsFields(std::string_view replyText);

}  // namespace talpex
