#include <algorithm>

#include "decoding/reduction_record.h"
#include "velto/protocol.h"

namespace talpex {

ReductionRetrieval CollectReductionData(std::string firstReply, const SendFn& send) {
  ReductionRetrieval result;
  std::string reply = std::move(firstReply);
  while (velto::HeadOf(reply) == velto::ReplyHead::kAccepted) {
    ++result.blocks;
    const std::string_view data = velto::BlockData(reply);
    // Where this block goes; past the end of the record it is dropped.
    const std::size_t at = std::min(result.received, ReductionRecord::kSize);
    const std::size_t stored = std::min(data.size(), ReductionRecord::kSize - at);
    std::copy_n(data.begin(), stored,
                result.record.bytes.begin() + static_cast<std::ptrdiff_t>(at));
    result.received += data.size();
    if (stored == 0 && ++result.idleBlocks >= kIdleBlockLimit) {
      // A reading that never ends: the printer is told to drop it.
      send(velto::kInterruptCommand);
      result.stopped = true;
      break;
    }
    reply = send(velto::kContinueCommand);
  }
  result.lastReply = std::move(reply);
  return result;
}

ReductionRetrieval RetrieveReductionData(std::string_view command, const SendFn& send) {
  return CollectReductionData(send(command), send);
}

}  // namespace talpex
