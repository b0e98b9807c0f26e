// The number reading and writing behind the money fields of the replies and
// the entry rules of the console's fields, on any text.
//
// Input: a byte choosing the layout, then the text.
#include <algorithm>

#include "decoding/money_field.h"
#include "fuzz_target.h"
#include "text/number_format.h"

namespace {

constexpr std::string_view kLayouts[] = {"0.00", "0.000",          "00.00",
                                         "000",  "000,000,000.00", "0,000,000,000.00"};

std::string WithoutGroups(std::string text) {
  std::erase(text, '.');
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reader in(data, size);
  const std::string_view layout = kLayouts[in.Byte() % std::size(kLayouts)];
  const auto rest = in.Rest();
  const std::string_view text(reinterpret_cast<const char*>(rest.data()), rest.size());

  if (const auto money = talpex::FormatMoneyField(text)) {
    FUZZ_CHECK(talpex::ParseNumber(WithoutGroups(*money)).has_value());
  }
  const auto value = talpex::ParseNumber(text);
  if (!value) return 0;
  const std::string shown = talpex::FormatNumber(*value, layout);
  FUZZ_CHECK(std::all_of(shown.begin(), shown.end(), [](char c) {
    return (c >= '0' && c <= '9') || c == ',' || c == '.' || c == '-';
  }));
  // Short of the digit limit, what is written reads back as a number, and
  // writing that again changes nothing.
  constexpr talpex::WideInt kShort = 100'000'000'000'000'000;
  if (value->units >= kShort || value->units <= -kShort) return 0;
  const auto again = talpex::ParseNumber(WithoutGroups(shown));
  FUZZ_CHECK(again.has_value());
  FUZZ_CHECK(talpex::FormatNumber(*again, layout) == shown);
  return 0;
}
