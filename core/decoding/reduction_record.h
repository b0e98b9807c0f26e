// The reduction data of ESC.59: the blocks of the reply collected into one
// record of fixed layout.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "decoding/reply_envelope.h"
#include "velto/protocol.h"

namespace talpex {

struct ReductionRecord {
  static constexpr std::size_t kSize = 2132;
  std::array<char, kSize> bytes{};  // zero where nothing was received
};

// How many blocks that bring nothing to the record (no data, or data past
// its end) a reading may send before the console stops it. A real reading
// of the record is a few dozen blocks, every one of them adding to it.
inline constexpr std::size_t kIdleBlockLimit = 64;

// What one retrieval gathered.
struct ReductionRetrieval {
  ReductionRecord record;
  std::size_t received = 0;    // data bytes received, those dropped included
  std::size_t blocks = 0;      // ".+" replies received
  std::size_t idleBlocks = 0;  // of those, blocks that added nothing to the record
  std::string lastReply;       // the reply that ended the collection
  // The printer kept sending blocks that added nothing to the record: the
  // collection stopped after kIdleBlockLimit of them and told the printer
  // to drop the reading (velto::kInterruptCommand). lastReply is the last block.
  bool stopped = false;
  // True when the collection ended with the end-of-data reply ".]}".
  bool complete() const { return lastReply == velto::kEndOfDataReply; }
};

// Collects the blocks of a reduction-data reading, starting from the reply to
// the ESC.59 command. While a reply begins with ".+", its data part (after its
// six-character head, before its final character) goes into the record after
// what came before, and the continuation request asks for the next block. A
// ".+" reply shorter than seven characters carries no data. Data beyond the
// record's 2132 bytes is dropped; the collection goes on to the end of the
// reading all the same, so the printer is left with no reading half done -
// unless the printer never ends it: after kIdleBlockLimit blocks that added
// nothing to the record (empty, or past its end) the collection stops,
// sends the interruption ESC ".41N}" (its reply not looked at) and reports
// it (ReductionRetrieval::stopped).
ReductionRetrieval CollectReductionData(std::string firstReply, const SendFn& send);

// The same, sending the ESC.59 command first.
ReductionRetrieval RetrieveReductionData(std::string_view command, const SendFn& send);

}  // namespace talpex
