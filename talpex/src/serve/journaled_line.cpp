#include "journaled_line.h"

#include <stdexcept>

#include "velto/cp1252.h"

namespace talpex::serve {

const char* OutcomeOf(ReplyKind kind) {
  switch (kind) {
    case ReplyKind::Accepted:
      return "accepted";
    case ReplyKind::Refused:
      return "refused";
    case ReplyKind::NoAnswer:
      break;
  }
  return "no answer";
}

Exchanged JournaledLine::Exchange(std::string_view command, const std::string& client,
                                  const std::string& source, bool announce) {
  Exchanged x;
  x.reply = send_(command);
  x.kind = cli::KindOf(x.reply);
  JournalEntry entry;
  entry.client = client;
  entry.source = source;
  entry.command = cli::ShownCommand(command);
  entry.reply = velto::Cp1252ToUtf8(x.reply);
  entry.outcome = OutcomeOf(x.kind);
  try {
    x.journalId = journal_.Append(entry);
  } catch (const std::runtime_error& e) {
    x.journalError = e.what();
  }
  {
    std::lock_guard lock(mutex_);
    answering_ = x.kind != ReplyKind::NoAnswer;
    if (answering_) lastReply_ = UtcNow();
  }
  if (announce) {
    nlohmann::ordered_json data;
    data["id"] = x.journalId;
    data["client"] = entry.client;
    data["source"] = entry.source;
    data["command"] = entry.command;
    data["reply"] = entry.reply;
    data["outcome"] = entry.outcome;
    events_.Publish("command", data, x.journalId);
  }
  return x;
}

std::optional<std::string> JournaledLine::LastReply() const {
  std::lock_guard lock(mutex_);
  return lastReply_;
}

bool JournaledLine::Answering() const {
  std::lock_guard lock(mutex_);
  return answering_;
}

}  // namespace talpex::serve
