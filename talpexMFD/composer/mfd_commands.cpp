// Pages and composers of the detail-tape memory and QX-line commands.
#include "registry.h"

namespace talpex {

std::span<const CommandPage> MfdCommands() {
  return {};
}

}  // namespace talpex
