// The four text rules the composers build command pieces with. None fails,
// none truncates, none looks at anything but its arguments.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace talpex {

// The text without any "." or ",".
std::string StripSeparators(std::string_view text);

// The text without any space (character 32).
std::string StripSpaces(std::string_view text);

// StripSeparators, then StripSpaces, then "0" in front up to width.
std::string PadDigits(std::string_view text, std::size_t width);

// Spaces appended up to width.
std::string PadText(std::string_view text, std::size_t width);

}  // namespace talpex
