// The authentication, drawer and cheque commands 20 to 26, whose records are
// in auth_commands.cpp: the composers and rules other pages and tests reach.
// No composer depends on the printer line, none validates.
#pragma once

#include "page/page_model.h"

namespace talpex {

Composition Compose20(Fields& fields, ConsoleState& state);  // authentication
Composition Compose21(Fields& fields, ConsoleState& state);  // open the drawer
Composition Compose22(Fields& fields, ConsoleState& state);  // drawer status
Composition Compose24(Fields& fields, ConsoleState& state);  // print a cheque
Composition Compose25(Fields& fields, ConsoleState& state);  // end loose-sheet printing
Composition Compose26(Fields& fields, ConsoleState& state);  // repeat the authentication

void EdData24Exit(Fields& fields, ConsoleState& state);  // EdData24 must be a date

}  // namespace talpex
