// Every command page the console knows, gathered from the command families.
#pragma once

#include <span>
#include <vector>

#include "page/page_model.h"

namespace talpex {

// One family per group of commands; each lives in its own source.
std::span<const CommandPage> CouponCommands();       // 01-12, 17, 19
std::span<const CommandPage> ReportCommands();       // 13-16, 18, 23, 27-29
std::span<const CommandPage> AuthCommands();         // 20-22, 24-26
std::span<const CommandPage> ProgrammingCommands();  // 30-36, 38-41, 47, 50
std::span<const CommandPage> ChequeCommands();       // 42-46, 48, 49, 51
std::span<const CommandPage> MfdCommands();          // 53-64
std::span<const CommandPage> CaptureCommands();      // 65

// The page of a command number, or null when no family defines it.
const CommandPage* FindCommand(int number);

// Every command's record, by command number: the order of the window's
// selectors.
std::vector<const CommandPage*> AllCommands();

}  // namespace talpex
