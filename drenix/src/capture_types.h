// What each capture type reads from the printer, and the file it goes to by
// default. The tables are the ones written out in drenix.h.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace drenix {

// How the blocks of a capture are written.
enum class OutputFormat {
  Binary,  // the data bytes of every block, one after the other
  Text,    // each block's data as one line ended by CR LF
};

// The readings of one capture: the first command of each (ESC included), run
// one after the other, and the default file name's stem and extension.
struct CapturePlan {
  std::vector<std::string> commands;
  std::string stem;
  std::string extension;
};

// The plan of a binary capture type, 0 to 4; empty for any other type,
// `why` (when given) then saying so.
std::optional<CapturePlan> BinaryPlan(int type, std::string* why = nullptr);

// The plan of a text capture type, 0 to 7, over the range first..last
// (empty limits take the type's defaults; dates default to `today`). Empty
// for another type or a limit that is not a number or date of its type;
// `why`, when given, then says which argument and why (UTF-8).
std::optional<CapturePlan> TextPlan(int type, std::string_view first, std::string_view last,
                                    std::chrono::year_month_day today, std::string* why = nullptr);

// The default file name of a plan: stem, "-", the date as yyyymmdd, extension.
std::string DefaultFileName(const CapturePlan& plan, std::chrono::year_month_day today);

}  // namespace drenix
