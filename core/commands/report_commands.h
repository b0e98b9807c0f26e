// The report, reading and status commands (13-16, 18, 23, 27-29), whose
// records are in report_commands.cpp: the composers and rules other pages
// and tests reach. X reading, Z reduction, fiscal-memory readings,
// parameters, status and the three queries whose one parameter is a type
// character.
#pragma once

#include "page/page_model.h"

namespace talpex {

Composition Compose13(Fields& f, ConsoleState& s);  // 13
Composition Compose14(Fields& f, ConsoleState& s);  // 14
Composition Compose15(Fields& f, ConsoleState& s);  // 15
Composition Compose16(Fields& f, ConsoleState& s);  // 16
Composition Compose18(Fields& f, ConsoleState& s);  // 18
Composition Compose23(Fields& f, ConsoleState& s);  // 23
Composition Compose27(Fields& f, ConsoleState& s);  // 27
Composition Compose28(Fields& f, ConsoleState& s);  // 28
Composition Compose29(Fields& f, ConsoleState& s);  // 29

// Leaving ESC.14's time field checks ESC.14's date.
void EdHoraExit(Fields& f, ConsoleState& s);

}  // namespace talpex
