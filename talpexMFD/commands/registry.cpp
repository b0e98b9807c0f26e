/*
 * Looks in the seven command families in a fixed order and returns the first page whose number
 * matches, or nullptr when none does.
 */
#include "commands/registry.h"

namespace talpex {

const CommandPage* FindCommand(int number) {
  for (auto family : {CouponCommands, ReportCommands, AuthCommands, ProgrammingCommands,
                      ChequeCommands, MfdCommands, CaptureCommands}) {
    for (const CommandPage& page : family()) {
      if (page.number == number) return &page;
    }
  }
  return nullptr;
}

}  // namespace talpex
