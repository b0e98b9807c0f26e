/*
 * Cuts 1-based fixed-position fields from printer replies, either raw or converted from
 * Windows-1252 to UTF-8.
 */
#include "decoding/reply_envelope.h"

#include "velto/cp1252.h"

namespace talpex {

std::string_view ReplyField(std::string_view reply, std::size_t position, std::size_t length) {
  // Position zero, or a position past the end, gives an empty field.
  if (position == 0 || position > reply.size()) return {};
  return reply.substr(position - 1, length);
}

std::string ReplyFieldUtf8(std::string_view reply, std::size_t position, std::size_t length) {
  return velto::Cp1252ToUtf8(ReplyField(reply, position, length));
}

}  // namespace talpex
