// Command texts as a user types them: what follows the ESC byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace talpex::cli {

// The command (ESC first, Windows-1252) of a typed text: ".23}" as it is,
// and "23" the same (the leading "." and the closing "}" are added where they
// are missing). The text is UTF-8, or with raw already Windows-1252. Empty
// when the text is not UTF-8 (without raw), holds a character Windows-1252
// lacks, or nothing at all, or when the command would be longer than
// velto::kMaxCommandLength; why goes into error.
std::optional<std::string> CommandOfTyped(std::string_view typed, bool raw, std::string& error);

// A text as typed, in double quotes for a message: each byte that is no part
// of well-formed UTF-8 written as \xNN, so the message stays UTF-8.
std::string Quoted(std::string_view typed);

}  // namespace talpex::cli
