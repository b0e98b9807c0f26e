/*
 * Runs the date check on the cheque page's EdData24 field.
 */
#include "commands/auth_rules.h"

#include "text/entry_rules.h"

namespace talpex {

void EdData24Exit(Fields& fields, ConsoleState&) {
  CheckDate(fields, "EdData24");
}

}  // namespace talpex
