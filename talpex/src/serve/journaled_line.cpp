/*
 * Runs one command over the port, with its journal entry written by the send callback before the
 * command goes out. It then settles that entry with the reply's outcome, tells the port keeper
 * whether the printer answered, and publishes the settled entry as a "command" event.
 */
#include "journaled_line.h"

#include <stdexcept>

#include "entry_json.h"
#include "velto/cp1252.h"
#include "velto/protocol.h"

namespace talpex::serve {

const char* OutcomeOf(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::Accepted:
      return kAccepted;
    case ReplyKind::Refused:
      return kRefused;
    case ReplyKind::NoAnswer:
      break;
  }
  return kNoAnswer;
}

// When the reply parses as a refusal, its code and any text, converted from Windows-1252, are
// added to the reason.
std::string NoAnswerReason(std::string_view reply) {
  const std::optional<velto::Refusal> words = velto::RefusalOf(reply);
  if (!words) return "no answer from the printer";
  return "no answer from the printer: " +
         velto::Cp1252ToUtf8(words->code + (words->text.empty() ? "" : " " + words->text));
}

Exchanged JournaledLine::Exchange(std::string_view command, const std::string& client,
                                  const std::string& source, bool announce,
                                  const std::string& key) {
  Exchanged x;
  JournalEntry entry;
  PortKeeper::Sent sent;
  try {
    // The entry is on disk before the command goes out: whatever happens
    // next, the journal holds what the printer may have run.
    sent = port_.Send(
        command, [&] { entry = journal_.Sent(client, source, cli::ShownCommand(command), key); });
  } catch (const std::runtime_error& e) {
    x.journalError = e.what();
    x.notSent = std::string(e.what()) + "; the command was not sent";
    return x;
  }
  if (!sent.sent) {
    x.notSent = sent.why;
    return x;
  }
  x.sent = true;
  x.reply = sent.reply;
  x.kind = cli::KindOf(x.reply);
  x.journalId = entry.id;
  entry.reply = velto::Cp1252ToUtf8(x.reply);
  entry.outcome = OutcomeOf(x.kind);
  // A failed settle leaves entry.settled empty, so the reply is still returned with journalError
  // set, but no event is published.
  try {
    entry.settled = journal_.Settle(entry.id, entry.reply, entry.outcome);
  } catch (const std::runtime_error& e) {
    x.journalError = e.what();
  }
  port_.Exchanged(x.kind != ReplyKind::NoAnswer,
                  x.kind == ReplyKind::NoAnswer ? NoAnswerReason(x.reply) : std::string());
  if (announce && !entry.settled.empty()) events_.Publish("command", JsonOf(entry), entry.id);
  return x;
}

}  // namespace talpex::serve
