// The rules that run when the operator leaves a field of the coupon and
// voucher pages (ESC.01 to ESC.19), and the decimals toggle of ESC.01.
//
// Each rule acts on the field it is named after, whichever control's event
// ran it: EdItemExit is also the exit rule of Item02 (ESC.02) and Item60
// (ESC.60), EdMod19Exit also that of EdCGC19.
#pragma once

#include "page/page_model.h"

namespace talpex {

// ESC.01
void EdQtdeExit(Fields& fields, ConsoleState& state);       // EdQtde in "0.000"
void EdUnitarioExit(Fields& fields, ConsoleState& state);   // the unit-price rule
void SbDecimaisClick(Fields& fields, ConsoleState& state);  // 2 <-> 3 price decimals
void EdTotalExit(Fields& fields, ConsoleState& state);      // EdTotal in "0.00"
void EdTamcodExit(Fields& fields, ConsoleState& state);     // EdTamcod zero-filled to 2

// ESC.02 and ESC.03
void Valor02Exit(Fields& fields, ConsoleState& state);
void Taxa02Exit(Fields& fields, ConsoleState& state);
void Valor03Exit(Fields& fields, ConsoleState& state);
void Taxa03Exit(Fields& fields, ConsoleState& state);

// ESC.04: EdItem as a whole number of three digits.
void EdItemExit(Fields& fields, ConsoleState& state);

// ESC.06, ESC.07, ESC.10, ESC.11
void EdValorDExit(Fields& fields, ConsoleState& state);
void EdValorCExit(Fields& fields, ConsoleState& state);
void EdCodigo07Exit(Fields& fields, ConsoleState& state);
void EdValor07Exit(Fields& fields, ConsoleState& state);
void EdCodigo10Exit(Fields& fields, ConsoleState& state);
void EdValor10Exit(Fields& fields, ConsoleState& state);
void EdCodigo11Exit(Fields& fields, ConsoleState& state);
void EdPerc11Exit(Fields& fields, ConsoleState& state);
void EdValor11Exit(Fields& fields, ConsoleState& state);

// ESC.19: texts right-filled with spaces.
void EdTituloExit(Fields& fields, ConsoleState& state);
void EdCOOExit(Fields& fields, ConsoleState& state);
void EdMod19Exit(Fields& fields, ConsoleState& state);
void NparcelasExit(Fields& fields, ConsoleState& state);

}  // namespace talpex
