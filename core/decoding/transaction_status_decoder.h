// The transaction status (ESC.28) shown as labelled lines in Memo28.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/decoded_field.h"
#include "decoding/money_field.h"

namespace talpex {

// Decodes the reply to ESC.28. The layout is chosen by the character at
// position 3: "B", "C", "D", "E", "F", or one of "W", "X", "Y", "Z" (which
// share a layout); any other character, or none, chooses the general layout.
// Each line is a label directly followed by the field, as UTF-8. Money fields
// come in pairs: when either of a pair is not a number, both are shown raw
// under their fallback labels (after the first one formatted, when only the
// second failed). Nothing here fails.
//
// Empty result: the printer refused the command (".-"); Memo28 keeps what it
// showed and its visibility. Otherwise Memo28 is cleared, gets these lines
// and becomes visible.
std::optional<std::vector<std::string>> DecodeTransactionStatus(std::string_view replyText,
                                                                NumberMarks marks = {});

// The same lines as fields; a formatted amount keeps the characters sent and
// the amount beside what is shown. The line of one space between the
// documents of layouts W to Z is a field with the label " ".
std::optional<std::vector<DecodedField>> DecodeTransactionStatusFields(std::string_view replyText,
                                                                       NumberMarks marks = {});

}  // namespace talpex
