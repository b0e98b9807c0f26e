/*
 * Decides whether a control's printer-line condition holds for a given line and QX setting, and
 * whether a control starts enabled.
 */
#include "page/model_line.h"

namespace talpex {
namespace {

using C = LineCondition;

}  // namespace

bool Holds(LineCondition condition, PrinterLine line, bool qx) {
  switch (condition) {
    case C::QX:
      return qx;
    case C::NotQX:
      return !qx;
    case C::Kova:
      return line == PrinterLine::Kova;
    case C::Pirel:
      return line == PrinterLine::Pirel;
    case C::Any:
      return true;
  }
  return false;
}

bool EnabledAtStart(const FieldSpec& field) {
  // The start state assumes the Pirel line with QX on, the ConsoleState defaults.
  return (field.flags & kOffUntilLineChosen) == 0 && Holds(field.line, PrinterLine::Pirel, true);
}

}  // namespace talpex
