/*
 * Builds the compositions every composer returns: Command puts ESC before a body, NotSent turns
 * sending off, and YesNo and ChosenPiece turn the state of buttons into the letters and pieces
 * that composers join together.
 */
#include "commands/command_text.h"

#include <utility>

namespace talpex {

Composition Command(std::string_view body) {
  std::string text = "\x1b";
  text += body;
  Composition composition;
  composition.text = std::move(text);
  return composition;
}

Composition NotSent() {
  Composition composition;
  composition.send = false;
  return composition;
}

std::string YesNo(const Fields& fields, std::string_view control) {
  return fields.checked(control) ? "S" : "N";
}

std::string ChosenPiece(const Fields& fields, std::initializer_list<RadioPiece> group) {
  // Buttons are tried in list order, so if two were checked, the earlier one in the list would
  // supply the piece.
  for (const RadioPiece& button : group) {
    if (fields.checked(button.control)) return std::string(button.piece);
  }
  return "";
}

}  // namespace talpex
