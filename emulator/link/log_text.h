// How the emulator's log shows a text from the line: printable bytes as
// they are, the others as <HH>, and the technician password of command 34
// (program the owner's data) as "*", so that the log never holds it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace velto::emu {

std::string TextForLog(std::span<const std::uint8_t> text);

}  // namespace velto::emu
