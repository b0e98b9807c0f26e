// Pages and composers of the programming and control commands.
#include "registry.h"

namespace talpex {

std::span<const CommandPage> ProgrammingCommands() {
  return {};
}

}  // namespace talpex
