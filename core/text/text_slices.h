// Pieces cut out of a text by position: fixed-width slots and the
// characters of masked dates and times.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace talpex {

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
