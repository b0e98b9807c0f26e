// The first command of each capture mode, built from the capture page's range
// fields. The "#" marks the readings the printer sends over the link.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "page/page_model.h"

namespace talpex {

// The capture modes: the radio buttons SN1 to SN5 of the capture page.
enum class CaptureMode {
  XReading = 1,           // ".13#}"
  FiscalByReduction = 2,  // ".15" first and last reduction "#" flag "}"
  FiscalByDate = 3,       // ".16" first and last date as ddmmyy "#" flag "}"
  DetailByCoo = 4,        // ".55" first and last COO "#}"
  DetailByDate = 5,       // ".56" first and last date as ddmmyy "#}"
};

// The command text (ESC included) of a mode, 1 to 5, from the range fields
// EdSnIni and EdSnFim. Mode 4 first rewrites both fields with write-back
// PadDigits to 6 digits. flag (modes 2 and 3 only) is one character: "S" or
// "N" from this page, "S" or a space from ESC.15 and ESC.16. Empty for a mode
// outside 1 to 5.
std::optional<std::string> CaptureCommand(int mode, std::string_view flag, Fields& fields);

}  // namespace talpex
