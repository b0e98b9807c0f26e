// Saving a finished capture under a name of the operator's choice.
#pragma once

#include <filesystem>
#include <string>

namespace talpex {

// Copies the capture file `from` (every line the run wrote, as written) to
// `to`, replacing what `to` held. Choosing the capture file itself leaves it
// as it is. Returns the system's error text, empty on success.
std::string CopyCaptureFile(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace talpex
