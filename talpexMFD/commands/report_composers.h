// Composers of the report, reading and status commands: X reading, Z
// reduction, fiscal-memory readings, parameters, status and the three
// queries whose one parameter is a type character.
#pragma once

#include "page/page_model.h"

namespace talpex {

Composition ComposeXReading(Fields& f, ConsoleState& s);           // 13
Composition ComposeZReduction(Fields& f, ConsoleState& s);         // 14
Composition ComposeMemoryByReduction(Fields& f, ConsoleState& s);  // 15
Composition ComposeMemoryByDate(Fields& f, ConsoleState& s);       // 16
Composition ComposeParameters(Fields& f, ConsoleState& s);         // 18
Composition ComposePrinterStatus(Fields& f, ConsoleState& s);      // 23
Composition ComposeTotalsReading(Fields& f, ConsoleState& s);      // 27
Composition ComposeTransactionStatus(Fields& f, ConsoleState& s);  // 28
Composition ComposeTableReading(Fields& f, ConsoleState& s);       // 29

// Exit rules of ESC.15's range fields, run as well from ESC.16's and
// ESC.56's dates: each zero-fills its ESC.15 field to 4 digits.
void EdRedIniExit(Fields& f, ConsoleState& s);
void EdRedFimExit(Fields& f, ConsoleState& s);
// Leaving ESC.14's time field checks ESC.14's date.
void EdHoraExit(Fields& f, ConsoleState& s);

}  // namespace talpex
