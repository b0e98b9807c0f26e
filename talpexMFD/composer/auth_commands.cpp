// Pages and composers of the authentication, drawer and cheque commands 20 to 26.
#include "registry.h"

namespace talpex {

std::span<const CommandPage> AuthCommands() {
  return {};
}

}  // namespace talpex
