// The rules of the coupon pages (ESC.01 to ESC.19) that do more than write
// one field one way (those are data in the pages' handlers: Writes and Pads
// of text/entry_rules.h): the unit-price rule and the decimals toggle of
// ESC.01.
#pragma once

#include "page/page_model.h"

namespace talpex {

void EdUnitarioExit(Fields& fields, ConsoleState& state);   // the unit-price rule
void SbDecimaisClick(Fields& fields, ConsoleState& state);  // 2 <-> 3 price decimals

}  // namespace talpex
