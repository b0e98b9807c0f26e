// The rules of the cheque page ESC.24 that do more than write one field one
// way (those are data in the page's handlers: text/entry_rules.h, Writes and
// Pads).
#pragma once

#include "page/page_model.h"

namespace talpex {

void EdData24Exit(Fields& fields, ConsoleState& state);  // EdData24 must be a date

}  // namespace talpex
