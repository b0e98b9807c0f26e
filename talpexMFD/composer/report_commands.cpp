// Pages and composers of the report, reading and status commands.
#include "registry.h"

namespace talpex {

std::span<const CommandPage> ReportCommands() {
  return {};
}

}  // namespace talpex
