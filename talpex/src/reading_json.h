// A decoded reading as one JSON object, for scripts.
//
//   {"command": ".27G}", "reply": ".+...}",
//    "fields": {"No. do ECF": "001", ...},       the values exactly as sent
//    "amounts": {"Total Líquido": 123.45, ...}}  where the console shows an amount
//
// A key is the console's label without its surrounding spaces and closing
// colon; a label that comes again in the same block gets " (2)", " (3)" ...
// A line of another block of the page (the final reduction, the totalizer
// list of the reduction data) goes into an object of that block's name.
#pragma once

#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

#include "decoding/decoded_field.h"

namespace talpex::cli {

// command and reply are Windows-1252 (the command with its ESC).
nlohmann::ordered_json ReadingJson(std::string_view command, std::string_view reply,
                                   const std::vector<DecodedField>& fields);

// The key of a label.
std::string KeyOf(std::string_view label);

}  // namespace talpex::cli
