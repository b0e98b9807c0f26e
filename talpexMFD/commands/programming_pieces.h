// The pieces the programming, cheque and detail-tape commands are built
// from: the command frame around them, yes/no flags, fixed-width slots and
// characters picked from masked dates and times.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "page/page_model.h"

namespace talpex {

// ESC followed by the command's text (".NN", parameters, "}").
std::string Framed(std::string_view body);

// A composition that sends Framed(body).
Composition Command(std::string_view body);

// A composition that ends the send cycle without sending anything.
Composition NotSent();

// "S" when the radio button or check box is selected, "N" otherwise.
std::string_view Flag(const Fields& fields, std::string_view name);

// The text left-aligned in exactly width characters: cut when longer,
// followed by spaces when shorter.
std::string Slot(std::string_view text, std::size_t width);

// The characters at the given (first position, count) ranges, positions
// counted from 1; a range past the end of the text gives what there is.
std::string CharsAt(std::string_view text,
                    std::initializer_list<std::pair<std::size_t, std::size_t>> ranges);

// dd/mm/yy or hh:mm:ss without its separators (characters 1-2, 4-5, 7-8).
std::string SixDigits(std::string_view text);

}  // namespace talpex
