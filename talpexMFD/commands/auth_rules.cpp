#include "commands/auth_rules.h"

#include "text/entry_rules.h"

namespace talpex {

void EdBancoExit(Fields& fields, ConsoleState&) {
  WriteBackPadDigits(fields, "EdBanco", 3);
}

void EdValor24Exit(Fields& fields, ConsoleState&) {
  FormatDecimal(fields, "EdValor24", "0.00");
}

void EdData24Exit(Fields& fields, ConsoleState&) {
  CheckDate(fields, "EdData24");
}

}  // namespace talpex
