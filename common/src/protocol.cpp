/*
 * Small readers and writers of protocol texts: the line speeds listed in words, the kind of a
 * reply from its first two characters, and the code and text of a refusal.
 */
#include "velto/protocol.h"

namespace velto {

std::string LineSpeedsInWords(std::string_view last) {
  std::string words;
  for (std::size_t i = 0; i < kLineSpeeds.size(); ++i) {
    if (i > 0) words += i + 1 < kLineSpeeds.size() ? std::string_view(", ") : last;
    words += std::to_string(kLineSpeeds[i]);
  }
  return words;
}

ReplyHead HeadOf(std::string_view reply) {
  if (reply.size() < 2 || reply[0] != '.') return ReplyHead::kNone;
  switch (reply[1]) {
    case '+':
      return ReplyHead::kAccepted;
    case '-':
      return ReplyHead::kRefused;
    case ']':
      return ReplyHead::kEndOfData;
    default:
      return ReplyHead::kNone;
  }
}

// ".-0001 Papel}" gives code "0001" and text "Papel"; a rest shorter than four characters gives a
// shorter code.
std::optional<Refusal> RefusalOf(std::string_view reply) {
  if (HeadOf(reply) != ReplyHead::kRefused) return std::nullopt;
  std::string_view rest = reply.substr(2);
  if (rest.ends_with('}')) rest.remove_suffix(1);
  Refusal refusal;
  refusal.code = std::string(rest.substr(0, 4));
  rest.remove_prefix(refusal.code.size());
  if (rest.starts_with(' ')) rest.remove_prefix(1);
  refusal.text = std::string(rest);
  return refusal;
}

}  // namespace velto
