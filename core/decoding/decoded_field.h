// One labelled line of a decoded reading, kept apart so that other hosts than
// the window (a command line, a script) can show the same reading their way.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace talpex {

struct DecodedField {
  std::string label;  // as the page shows it, its colon and spaces included (UTF-8)
  std::string value;  // as the page shows it (UTF-8)
  std::string sent;   // the characters the printer sent for it (UTF-8); value unless formatted
  // Set where the decoder shows the field as an amount: the amount itself.
  std::optional<double> amount;
  // The block of the page the line belongs to ("Redução final",
  // "Totalizadores"); empty for the main block.
  std::string section;
};

// The lines of a decoded view: each label directly followed by its value.
inline std::vector<std::string> LinesOf(const std::vector<DecodedField>& fields) {
  std::vector<std::string> lines;
  lines.reserve(fields.size());
  for (const DecodedField& field : fields) lines.push_back(field.label + field.value);
  return lines;
}

}  // namespace talpex
