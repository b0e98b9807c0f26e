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
  // An event of its kind's name: a capture tells its progress in events of
  // its own.
  return e.kind == EntryKind::Capture ? nullptr : NameOf(e.kind);
}

}  // namespace talpex::serve
