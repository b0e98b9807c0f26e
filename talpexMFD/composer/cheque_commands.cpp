// Pages and composers of the cheque and coupled-drawer commands.
#include "registry.h"

namespace talpex {

std::span<const CommandPage> ChequeCommands() {
  return {};
}

}  // namespace talpex
