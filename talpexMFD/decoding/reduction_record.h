// The reduction data of ESC.59: the blocks of the reply collected into one
// record of fixed layout.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "reply_envelope.h"

namespace talpex {

struct ReductionRecord {
  static constexpr std::size_t kSize = 2132;
  std::array<char, kSize> bytes{};  // zero where nothing was received
};

// What one retrieval gathered.
struct ReductionRetrieval {
  ReductionRecord record;
  std::size_t received = 0;  // data bytes received, those dropped included
  std::string lastReply;     // the reply that ended the collection
  // True when the collection ended with the end-of-data reply ".]}".
  bool complete() const { return lastReply == kEndOfDataReply; }
};

// Collects the blocks of a reduction-data reading, starting from the reply to
// the ESC.59 command. While a reply begins with ".+", its data part (after its
// six-character head, before its final character) goes into the record after
// what came before, and the continuation request asks for the next block. A
// ".+" reply shorter than seven characters carries no data. Data beyond the
// record's 2132 bytes is dropped; the collection goes on to the end of the
// reading all the same, so the printer is left with no reading half done.
ReductionRetrieval CollectReductionData(std::string firstReply, const SendFn& send);

// The same, sending the ESC.59 command first.
ReductionRetrieval RetrieveReductionData(std::string_view command, const SendFn& send);

}  // namespace talpex
