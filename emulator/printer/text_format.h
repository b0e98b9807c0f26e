// Fixed-width pieces of the printer's replies and of its printed tape.
// Every text here is Windows-1252, one byte per character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velto::emu {

inline constexpr int kTapeWidth = 48;

// The literal, written in UTF-8 in the sources, as the printer's bytes.
std::string Cp(std::string_view utf8);

// Zero-filled decimal in exactly width digits; a larger value keeps its
// lowest digits (the counters of the replies roll over like the printer's).
std::string Digits(std::int64_t value, int width);

// Zero-filled decimal when the value fits in width digits, otherwise width
// asterisks: for the narrow amount fields where a cut value would mislead.
std::string DigitsOrStars(std::int64_t value, int width);

// Left-aligned in exactly width characters: cut or filled with spaces.
std::string Fit(std::string_view text, int width);

// Right-aligned in width characters (never cut).
std::string RightAlign(std::string_view text, int width);

std::string TrimRight(std::string_view text);
std::string Trim(std::string_view text);

// Amounts in hundredths as the tape shows them: "1.234,56".
std::string Money(std::int64_t hundredths);

// A fixed-point value with the given decimals, without grouping: "1,500".
std::string Decimal(std::int64_t value, int decimals);

// A tape line of kTapeWidth characters: text centred; or left and right
// texts at the two edges.
std::string Center(std::string_view text);
std::string Columns(std::string_view left, std::string_view right);
std::string Rule(char c = '-');
// A title inside a rule: "------ TITLE ------".
std::string Banner(std::string_view title);
// The text broken into lines of at most width, between words where it can.
std::vector<std::string> WrapWords(std::string_view text, std::size_t width);

// The text with every "}" replaced, so that it can travel inside a reply.
std::string ReplySafe(std::string_view text);

bool AllDigits(std::string_view text);

}  // namespace velto::emu
