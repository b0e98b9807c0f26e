// The rules that run when the operator leaves a field of the cheque page
// ESC.24. Each acts on its ESC.24 field whichever control's event ran it:
// EdBancoExit is also the exit rule of ESC.51's EdBanco51, EdValor24Exit that
// of ESC.51's EdValor51.
#pragma once

#include "page/page_model.h"

namespace talpex {

void EdBancoExit(Fields& fields, ConsoleState& state);    // EdBanco zero-filled to 3
void EdValor24Exit(Fields& fields, ConsoleState& state);  // EdValor24 in "0.00"
void EdData24Exit(Fields& fields, ConsoleState& state);   // EdData24 must be a date

}  // namespace talpex
