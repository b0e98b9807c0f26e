// The decoded readings shown on their pages: what the send cycle runs after
// the reply to ESC.27, ESC.28 and ESC.59 has come back.
#pragma once

#include <string>

#include "page/page_model.h"

namespace talpex {

// ESC.27: the totals reading as labelled lines in Memo27, which becomes
// visible; a refused reply (".-") leaves Memo27 as it was.
void ShowTotalsReply(Fields& f, ConsoleState& s, Exchange& printer, std::string& reply);

// ESC.28: the transaction status as labelled lines in Memo28 (amounts with
// the console's number marks), which becomes visible; a refused reply leaves
// Memo28 as it was.
void ShowTransactionStatusReply(Fields& f, ConsoleState& s, Exchange& printer, std::string& reply);

// ESC.59: asks for the further blocks of the reduction data; when the reading
// ends with ".]}", InfoRZ shows the decoded record and gets the focus. The
// last reply is left in `reply`.
void ShowReductionReply(Fields& f, ConsoleState& s, Exchange& printer, std::string& reply);

}  // namespace talpex
