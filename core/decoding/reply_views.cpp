#include "decoding/reply_views.h"

#include <optional>
#include <string_view>
#include <vector>

#include "decoding/reduction_decoder.h"
#include "decoding/totals_decoder.h"
#include "decoding/transaction_status_decoder.h"
#include "velto/cp1252.h"

namespace talpex {

namespace {

// The decoders give UTF-8 lines; the page's texts are Windows-1252, into
// which every character of a reply (the undefined bytes included, as their
// C1 controls) and of a label goes back.
std::string PageText(std::string_view utf8) {
  return velto::Utf8ToCp1252(utf8).value_or(std::string(utf8));
}

void ShowLines(Fields& f, std::string_view memo, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  f.setText(memo, PageText(text));
  f.setVisible(memo, true);
}

}  // namespace

void ShowTotalsReply(Fields& f, ConsoleState&, Exchange&, std::string& reply) {
  if (const auto lines = DecodeTotals(reply)) ShowLines(f, "Memo27", *lines);
}

void ShowTransactionStatusReply(Fields& f, ConsoleState& s, Exchange&, std::string& reply) {
  const NumberMarks marks{s.decimalMark, s.groupMark};
  if (const auto lines = DecodeTransactionStatus(reply, marks)) ShowLines(f, "Memo28", *lines);
}

void ShowReductionReply(Fields& f, ConsoleState&, Exchange& printer, std::string& reply) {
  ReductionOutcome outcome =
      ProcessReductionReply(std::move(reply), [&](std::string_view c) { return printer.send(c); });
  reply = std::move(outcome.replyText);
  if (outcome.message) f.showMessage(*outcome.message);
  if (!outcome.infoText) return;
  f.setText("InfoRZ", PageText(*outcome.infoText));
  f.focus("InfoRZ");
}

}  // namespace talpex
