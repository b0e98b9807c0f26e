// What every command's composer builds its text from: the frame around the
// command, the composition that sends nothing, and the answers of check
// boxes and radio groups.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "page/page_model.h"

namespace talpex {

// A composition that sends ESC followed by body, the command's text
// (".NN", parameters, "}").
Composition Command(std::string_view body);

// A composition that ends the send cycle without sending anything.
Composition NotSent();

// "S" when the radio button or check box is selected, "N" otherwise.
std::string YesNo(const Fields& fields, std::string_view control);

// The piece of the first checked button of a radio group; nothing when
// none of them is checked.
struct RadioPiece {
  std::string_view control;
  std::string_view piece;
};
std::string ChosenPiece(const Fields& fields, std::initializer_list<RadioPiece> group);

}  // namespace talpex
