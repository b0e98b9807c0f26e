// Some commands carry a secret (the technician password of command 34):
// wherever a command text is logged or shown, the secret's bytes become "*".
#pragma once

#include <string>
#include <string_view>

namespace velto {

// The command text (ESC first, Windows-1252) as it may be logged: the same
// text, or a copy with the secret masked.
std::string MaskSecrets(std::string_view command);

}  // namespace velto
