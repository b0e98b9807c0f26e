// The ends of a reading's range as a user types them: reduction counters
// (CRZ, 0 to 9999), COOs (0 to 999999) and dates (dd/mm/yy, a day that
// exists). Checked before anything is sent, each refusal saying the form it
// expected.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talpex::cli {

enum class RangeKind {
  Counter,        // a reduction counter: 1 to 4 digits
  Coo,            // a COO: 1 to 6 digits
  Date,           // dd/mm/yy (or ddmmyy), a day of 2000 to 2099 that exists
  CounterOrDate,  // either, both ends of the same kind (ESC.59)
};

// The names a message gives the two ends (on the command line "--from" and
// "--to"); empty: the message names only the value.
struct RangeNames {
  std::string_view from;
  std::string_view to;
};

// Empty when both ends given are of the kind, else why not, one line.
std::string CheckRange(RangeKind kind, const std::optional<std::string>& from,
                       const std::optional<std::string>& to, RangeNames names = {});

}  // namespace talpex::cli
