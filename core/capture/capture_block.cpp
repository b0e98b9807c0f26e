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
  const std::size_t dot = reply.find('.');
  const std::size_t begin =
      dot == std::string_view::npos ? reply.size() : dot + velto::kBlockHeadLength;
  std::string block(kIndent);
  if (begin < reply.size()) {
    const std::size_t end = reply.find('}', begin);
    block +=
        reply.substr(begin, end == std::string_view::npos ? std::string_view::npos : end - begin);
  }
  return block;
}

bool IsRefusedBlockReply(std::string_view reply) {
  return SecondIs(reply, '-');
}

bool IsEndBlock(std::string_view block) {
  return SecondIs(block, ']');
}

}  // namespace talpex
