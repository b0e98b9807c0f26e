// The printer's line as the service uses it: one exchange at a time (the
// caller holds the line's turn), each written to the journal as sent before
// the command goes out and settled with its reply, then told to the
// watchers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "decoding/reply_envelope.h"
#include "events.h"
#include "journal.h"
#include "port_keeper.h"
#include "printer_link.h"

namespace talpex::serve {

using cli::ReplyKind;

struct Exchanged {
  bool sent = false;    // false: nothing went to the printer, and notSent says why
  std::string notSent;  // the port is lost, or the journal could not be written
  std::string reply;    // Windows-1252, as the printer sent it
  ReplyKind kind = ReplyKind::NoAnswer;
  std::int64_t journalId = 0;  // 0 when the journal could not be written
  std::string journalError;    // why not
};

// "accepted", "refused" or "no answer".
const char* OutcomeOf(ReplyKind kind);

// Why the printer gave no answer, in the link's words: "no answer from the
// printer: COM1 sem resposta do ECF em 5 s".
std::string NoAnswerReason(std::string_view reply);

class JournaledLine {
 public:
  JournaledLine(PortKeeper& port, Journal& journal, EventHub& events)
      : port_(port), journal_(journal), events_(events) {}

  // One exchange (the command ESC first, Windows-1252). announce: a
  // "command" event for the watchers (a capture tells its progress
  // instead). key: the Idempotency-Key of the request it belongs to.
  Exchanged Exchange(std::string_view command, const std::string& client, const std::string& source,
                     bool announce = true, const std::string& key = {});

 private:
  PortKeeper& port_;
  Journal& journal_;
  EventHub& events_;
};

}  // namespace talpex::serve
