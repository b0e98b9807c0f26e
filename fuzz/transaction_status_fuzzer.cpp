// The transaction status decoder (ESC.28) on any reply text, with the
// Brazilian number marks and with the other ones.
#include "decoding/transaction_status_decoder.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply = fuzz::AsText(data, size);
  const auto lines = talpex::DecodeTransactionStatus(reply);
  FUZZ_CHECK(lines.has_value() == !reply.starts_with(".-"));
  if (!lines) return 0;
  FUZZ_CHECK(!lines->empty());
  for (const std::string& line : *lines) FUZZ_CHECK(fuzz::IsUtf8(line));
  // The marks change how numbers look, never which lines there are.
  const auto other = talpex::DecodeTransactionStatus(reply, talpex::NumberMarks{'.', ','});
  FUZZ_CHECK(other && other->size() == lines->size());
  return 0;
}
