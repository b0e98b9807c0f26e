// The system's own reason for a failed call, in the operator's language.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace velto {

// The C library's text for an errno value, in Brazilian Portuguese (the
// operator's language) where the pt_BR.UTF-8 locale is installed, else the
// C library's own text; UTF-8.
std::string SystemErrorText(int error);

// The same in the locale of that name ("" the environment's); the C
// library's own text when that locale is not installed.
std::string SystemErrorTextIn(int error, const char* localeName);

// "<what>: <reason>", the one form in which a failure names what it touched
// (a file, a device path or an address) and why. One line, whole: control
// characters in either are shown escaped ("\n", "\x1B"), and a name longer
// than kLongestShownName is shortened in its middle (ShownName), so that the
// reason is never cut off behind it.
std::string FailureText(std::string_view what, std::string_view reason);

// The longest name a message shows whole.
inline constexpr std::size_t kLongestShownName = 100;

// A name (UTF-8) as a one-line message shows it: control characters
// escaped, and beyond kLongestShownName its start and its end with "..."
// between them (never inside a character).
std::string ShownName(std::string_view name);

// Text (UTF-8) on one line: control characters escaped.
std::string OneLine(std::string_view text);

}  // namespace velto
