// Small pieces the coupon, voucher and cheque composers share: the head of
// the command frame and the one-letter answers of radio groups and boxes.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "page/page_model.h"

namespace talpex {

// ESC, "." and the two-digit command number: the start of every command.
inline std::string CommandHead(std::string_view number) {
  return "\x1b." + std::string(number);
}

// "S" when the control is checked, else "N".
inline std::string YesNo(const Fields& fields, std::string_view control) {
  return fields.checked(control) ? "S" : "N";
}

// The piece of the first checked button of a radio group; nothing when
// none of them is checked.
struct RadioPiece {
  std::string_view control;
  std::string_view piece;
};
inline std::string ChosenPiece(const Fields& fields, std::initializer_list<RadioPiece> group) {
  for (const RadioPiece& button : group) {
    if (fields.checked(button.control)) return std::string(button.piece);
  }
  return "";
}

}  // namespace talpex
