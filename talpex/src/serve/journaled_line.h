// The printer's line as the service uses it: one exchange at a time (the
// caller holds the line's turn), each written to the journal before its
// reply is handed back, and told to the watchers.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "decoding/reply_envelope.h"
#include "events.h"
#include "journal.h"
#include "printer_link.h"

namespace talpex::serve {

using cli::ReplyKind;

struct Exchanged {
  std::string reply;  // Windows-1252, as the printer sent it
  ReplyKind kind = ReplyKind::NoAnswer;
  std::int64_t journalId = 0;  // 0 when the journal could not be written
  std::string journalError;    // why not
};

// "accepted", "refused" or "no answer".
const char* OutcomeOf(ReplyKind kind);

class JournaledLine {
 public:
  JournaledLine(SendFn send, Journal& journal, EventHub& events)
      : send_(std::move(send)), journal_(journal), events_(events) {}

  // One exchange (the command ESC first, Windows-1252). announce: a
  // "command" event for the watchers (a capture tells its progress instead).
  Exchanged Exchange(std::string_view command, const std::string& client, const std::string& source,
                     bool announce = true);

  // When the printer last answered (UTC, as the journal writes it).
  std::optional<std::string> LastReply() const;
  // The last exchange had an answer (true before the first one).
  bool Answering() const;

 private:
  SendFn send_;
  Journal& journal_;
  EventHub& events_;
  mutable std::mutex mutex_;
  std::optional<std::string> lastReply_;
  bool answering_ = true;
};

}  // namespace talpex::serve
