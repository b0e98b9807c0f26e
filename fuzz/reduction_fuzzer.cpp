// The reduction data reading (ESC.59): the collection of its blocks and the
// decoder of the record, on any sequence of replies.
//
// Input: the printer's replies one after the other, each ended by "}"; when
// they run out the printer answers ".]}".
#include <algorithm>

#include "decoding/reduction_decoder.h"
#include "fuzz_target.h"
#include "velto/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> replies = fuzz::SplitAfterBrace(fuzz::AsText(data, size), 256);
  std::size_t next = 1;
  std::size_t sent = 0;
  std::size_t interruptions = 0;
  const talpex::SendFn send = [&](std::string_view command) {
    FUZZ_CHECK(interruptions == 0);  // nothing follows the interruption
    if (command == velto::kInterruptCommand) {
      ++interruptions;
      return std::string(".+0000}");
    }
    FUZZ_CHECK(command == velto::kContinueCommand);
    ++sent;
    return next < replies.size() ? replies[next++] : std::string(velto::kEndOfDataReply);
  };
  const std::string first = replies.empty() ? std::string() : replies[0];
  const talpex::ReductionOutcome outcome = talpex::ProcessReductionReply(first, send);

  std::size_t blocks = 0;
  while (blocks < replies.size() && replies[blocks].starts_with(".+")) ++blocks;
  if (outcome.message) {
    // Stopped for blocks that added nothing: the last block shown, the
    // printer interrupted once, nothing decoded.
    FUZZ_CHECK(interruptions == 1);
    FUZZ_CHECK(outcome.replyText.starts_with(".+"));
    FUZZ_CHECK(!outcome.infoText.has_value());
    FUZZ_CHECK(sent + 1 <= blocks && sent + 1 >= talpex::kIdleBlockLimit);
    FUZZ_CHECK(fuzz::IsUtf8(*outcome.message));
    return 0;
  }
  // One continuation request for every ".+" block, and the reading shown
  // only when it ended with the end-of-data reply.
  FUZZ_CHECK(interruptions == 0);
  FUZZ_CHECK(!outcome.replyText.starts_with(".+"));
  FUZZ_CHECK(outcome.infoText.has_value() == (outcome.replyText == velto::kEndOfDataReply));
  FUZZ_CHECK(sent == blocks);
  if (outcome.infoText) FUZZ_CHECK(fuzz::IsUtf8(*outcome.infoText));

  // The decoder alone, on a record of any bytes.
  talpex::ReductionRecord record;
  std::copy_n(data, std::min(size, record.bytes.size()), record.bytes.begin());
  FUZZ_CHECK(fuzz::IsUtf8(talpex::DecodeReductionRecord(record)));
  return 0;
}
