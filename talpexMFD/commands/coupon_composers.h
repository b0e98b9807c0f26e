// How the coupon and voucher commands are built from their pages' fields:
// ESC.01 to ESC.12, ESC.17 and ESC.19. They validate nothing: whatever the
// fields hold goes into the text, and the printer judges it.
#pragma once

#include "page/page_model.h"

namespace talpex {

Composition Compose01(Fields& fields, ConsoleState& state);  // sell an item
Composition Compose02(Fields& fields, ConsoleState& state);  // discount on the last item
Composition Compose03(Fields& fields, ConsoleState& state);  // discount on the coupon
Composition Compose04(Fields& fields, ConsoleState& state);  // cancel an item
Composition Compose05(Fields& fields, ConsoleState& state);  // cancel the last coupon
Composition Compose06(Fields& fields, ConsoleState& state);  // move between payment methods
Composition Compose07(Fields& fields, ConsoleState& state);  // add to a non-fiscal accumulator
Composition Compose08(Fields& fields, ConsoleState& state);  // non-fiscal text
Composition Compose09(Fields& fields, ConsoleState& state);  // indicators
Composition Compose10(Fields& fields, ConsoleState& state);  // total the coupon
Composition Compose11(Fields& fields, ConsoleState& state);  // surcharge
Composition Compose12(Fields& fields, ConsoleState& state);  // close the coupon
Composition Compose17(Fields& fields, ConsoleState& state);  // open the fiscal coupon
Composition Compose19(Fields& fields, ConsoleState& state);  // open a voucher

}  // namespace talpex
