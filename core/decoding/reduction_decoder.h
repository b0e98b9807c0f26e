// The reduction data of ESC.59 shown as labelled lines in InfoRZ.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <vector>

#include "decoding/decoded_field.h"
#include "decoding/reduction_record.h"

namespace talpex {

// The text of InfoRZ for a record, as UTF-8, lines separated by "\n" (each
// entry the page adds ends with a line break, so some entries leave an empty
// line behind them). The I.M. line is shown unless byte 140 is a space, the
// final-reduction block unless byte 244 is a space, and the totalizer list
// runs from entry 2 to the first entry whose first byte is zero.
std::string DecodeReductionRecord(const ReductionRecord& record);

// The same record as fields: one for each labelled line (the two parts of an
// "Emissão" line in one value), the final-reduction block in the section
// "Redução final", and each entry of the list in the section "Totalizadores"
// with its code (and a space) as the label.
std::vector<DecodedField> ReductionFields(const ReductionRecord& record);

// The reply processing of ESC.59 in the send cycle.
struct ReductionOutcome {
  std::string replyText;  // the last reply: the cycle shows it
  // The new text of InfoRZ (which then gets the focus); empty when the
  // reading did not end with ".]}", and InfoRZ keeps what it showed.
  std::optional<std::string> infoText;
  // What the operator is told in a message box (UTF-8): why a reading that
  // never ended was stopped. Empty otherwise.
  std::optional<std::string> message;
};

// Collects the blocks from the reply to ESC.59 on (CollectReductionData) and
// decodes the record when the reading ended with ".]}". A reading stopped
// for sending blocks without end is not decoded; the operator is told why.
ReductionOutcome ProcessReductionReply(std::string replyText, const SendFn& send);

// The explanation the operator gets for a reading the printer never ended
// (ReductionRetrieval::stopped): how many blocks and bytes came, and that the
// printer was told to drop it.
std::string ReductionStoppedMessage(const ReductionRetrieval& retrieval);

}  // namespace talpex
