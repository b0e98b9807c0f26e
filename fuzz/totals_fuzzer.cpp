// The totals reading decoder (ESC.27) on any reply text.
#include "decoding/totals_decoder.h"
#include "fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view reply = fuzz::AsText(data, size);
  const auto lines = talpex::DecodeTotals(reply);
  // A reply decodes exactly when it does not start with ".-", so an empty reply must decode as
  // well.
  FUZZ_CHECK(lines.has_value() == !reply.starts_with(".-"));
  if (!lines) return 0;
  // A decoded reply has at least one line, and each line must be valid UTF-8.
  FUZZ_CHECK(!lines->empty());
  for (const std::string& line : *lines) FUZZ_CHECK(fuzz::IsUtf8(line));
  return 0;
}
