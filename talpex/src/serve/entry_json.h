// A journal entry as the API and the event streams show it.
#pragma once

#include <nlohmann/json.hpp>

#include "journal.h"

namespace talpex::serve {

// {"id", "kind", "time", "client", "source", "command", "reply", "outcome",
// "settled"}: reply, outcome and settled are null while a command is out.
nlohmann::ordered_json JsonOf(const JournalEntry& entry);

// The event a settled entry is in the streams: "command" or "port" (a
// capture tells its progress in "capture" events of its own); null for
// none.
const char* EventOf(const JournalEntry& entry);

}  // namespace talpex::serve
