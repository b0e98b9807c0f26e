// The model-line rule: which printer lines accept a control (FieldSpec::line;
// the window enables it by the rule, a command line refuses the others).
#pragma once

#include "page/page_model.h"

namespace talpex {

// True when a control for `condition` is enabled on this printer line.
bool Holds(LineCondition condition, PrinterLine line, bool qx);

// The state the window builds a control with: the rule for "Linha Pirel"
// with "Linha QX", but off for a control marked kOffUntilLineChosen.
bool EnabledAtStart(const FieldSpec& field);

}  // namespace talpex
