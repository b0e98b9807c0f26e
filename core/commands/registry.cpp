/*
 * Gathers the seven command families into one table of functions and answers lookups by calling
 * each family in table order and walking its pages, handing out pointers into the spans they
 * return.
 */
#include "commands/registry.h"

#include <algorithm>

namespace talpex {

namespace {

constexpr std::span<const CommandPage> (*kFamilies[])() = {
    CouponCommands, ReportCommands, AuthCommands,   ProgrammingCommands,
    ChequeCommands, MfdCommands,    CaptureCommands};

}  // namespace

const CommandPage* FindCommand(int number) {
  for (auto family : kFamilies) {
    for (const CommandPage& page : family()) {
      // The first match in kFamilies order wins.
      if (page.number == number) return &page;
    }
  }
  return nullptr;
}

std::vector<const CommandPage*> AllCommands() {
  std::vector<const CommandPage*> all;
  for (auto family : kFamilies) {
    for (const CommandPage& page : family()) all.push_back(&page);
  }
  std::sort(all.begin(), all.end(),
            [](const CommandPage* a, const CommandPage* b) { return a->number < b->number; });
  return all;
}

}  // namespace talpex
