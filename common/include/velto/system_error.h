// The system's own reason for a failed call, in the operator's language.
#pragma once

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
// (a file, a device path or an address) and why.
std::string FailureText(std::string_view what, std::string_view reason);

}  // namespace velto
