#include "capture/capture_block.h"

#include "velto/protocol.h"

namespace talpex {

namespace {

constexpr std::string_view kIndent = "   ";

// The capture reads a reply's head by its second character alone, whatever
// comes first: a garbled first character still ends the reading or stops it
// as a refusal (velto::HeadOf would see no reply there).
bool SecondIs(std::string_view text, char c) {
  return text.size() >= 2 && text[1] == c;
}

}  // namespace

std::string CaptureBlockOf(std::string_view reply) {
  if (SecondIs(reply, ']')) return std::string(reply);
  std::string block(kIndent);
  const std::size_t dot = reply.find('.');
  if (dot == std::string_view::npos) return block;
  // The capture's block starts at the first "." and ends at the first "}"
  // after the block's head.
  std::string_view from = reply.substr(dot);
  const std::size_t close = from.find('}', velto::kBlockHeadLength);
  if (close != std::string_view::npos) from = from.substr(0, close + 1);
  block += velto::BlockData(from);
  return block;
}

bool IsRefusedBlockReply(std::string_view reply) {
  return SecondIs(reply, '-');
}

bool IsEndBlock(std::string_view block) {
  return SecondIs(block, ']');
}

}  // namespace talpex
