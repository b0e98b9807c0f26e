#include "entry_json.h"

namespace talpex::serve {

nlohmann::ordered_json JsonOf(const JournalEntry& e) {
  using Json = nlohmann::ordered_json;
  const bool settled = !e.settled.empty();
  Json j;
  j["id"] = e.id;
  j["kind"] = NameOf(e.kind);
  j["time"] = e.time;
  j["client"] = e.client;
  j["source"] = e.source;
  j["command"] = e.command;
  j["reply"] = settled ? Json(e.reply) : Json();
  j["outcome"] = settled ? Json(e.outcome) : Json();
  j["settled"] = settled ? Json(e.settled) : Json();
  return j;
}

const char* EventOf(const JournalEntry& e) {
  switch (e.kind) {
    case EntryKind::Command:
      return "command";
    case EntryKind::Port:
      return "port";
    case EntryKind::Capture:
      break;
  }
  return nullptr;
}

}  // namespace talpex::serve
