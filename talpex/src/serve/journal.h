// The journal of the service, a SQLite database: every exchange on the
// printer's line, the port's losses and returns, the captures' records, and
// the answers kept for requests with an Idempotency-Key.
//
// An entry has an id that only rises and is never reused. A command's entry
// is written "sent" (no outcome yet) before the command goes to the printer,
// and settled once with the printer's reply and its outcome; every other
// entry is written settled. Nothing settled ever changes. Entries left sent
// by a service that was killed are settled "outcome unknown" when the
// journal is opened again. Each change is one transaction; the "sent" entry
// is on disk (synced) before the command goes out, so neither a killed
// process nor a power cut loses a command the printer may have run.
#pragma once

#include <sqlite3.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace talpex::serve {

// The outcomes of a command's entry.
inline constexpr const char* kAccepted = "accepted";
inline constexpr const char* kRefused = "refused";
inline constexpr const char* kNoAnswer = "no answer";
inline constexpr const char* kOutcomeUnknown = "outcome unknown";

enum class EntryKind {
  Command,  // an exchange: the command and the printer's reply
  Port,     // the port lost ("lost") or back ("returned"); the reply says why or which device
  Capture,  // a capture began ("started") or ended ("done", "interrupted", "failed")
};

const char* NameOf(EntryKind kind);

struct JournalEntry {
  std::int64_t id = 0;  // given by the journal, rising
  EntryKind kind = EntryKind::Command;
  std::string time;     // UTC, "2026-12-13T15:19:36.123Z": when it was written (sent)
  std::string client;   // the client's address; "" for the service itself
  std::string source;   // what asked for it: "POST /v1/commands", "capture 3", "COM1" ...
  std::string command;  // UTF-8, without its ESC, the technician password masked
  std::string reply;    // UTF-8; "" while sent
  std::string outcome;  // "" while sent (not yet settled)
  std::string settled;  // when it was settled; "" while sent
};

// A capture as the journal keeps it.
struct CaptureRecord {
  int id = 0;
  int mode = 0;
  std::string from;  // the range as asked for; "" when none
  std::string to;
  bool simplified = false;
  std::string client;
  std::string started;  // UTC
  std::string state;    // "running", "done", "interrupted" or "failed"
  std::size_t blocks = 0;
  std::size_t bytes = 0;
  double seconds = 0;
  std::string file;   // the file's name in the capture folder; "" when none was made
  std::string error;  // why it failed
};

// What a request with an Idempotency-Key finds.
struct KeyClaim {
  enum class State {
    Claimed,   // the key is new: this request runs
    Answered,  // an earlier request with the key was answered: its answer
    Pending,   // an earlier request with the key has no answer (running, or cut by a crash)
    Other,     // the key was used for another request (another path or body)
  };
  State state = State::Claimed;
  int status = 0;
  std::string answer;
};

class Journal {
 public:
  // Opens the journal, made when missing (an older journal's entries are
  // kept); settles the commands a killed service left sent as "outcome
  // unknown" and marks its running captures "interrupted". Throws
  // std::runtime_error with the path and SQLite's reason when it cannot.
  // synced: the entry of each command is synced to the disk before the
  // command goes out (else a power cut may take the last moments' entries).
  explicit Journal(const std::string& path, bool synced = true);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // What opening the journal settled: the entries it settled "outcome
  // unknown", the captures it marked interrupted.
  const std::vector<JournalEntry>& unknownAtStart() const { return unknownAtStart_; }
  const std::vector<int>& capturesCutAtStart() const { return capturesCut_; }

  // A command about to go out: its entry, written sent and synced to disk.
  // key: the Idempotency-Key of its request ("" for none). Throws
  // std::runtime_error when it could not be written (the command must not
  // go out then).
  JournalEntry Sent(const std::string& client, const std::string& source,
                    const std::string& command, const std::string& key = {});
  // The sent entry's reply and outcome; when it was settled. Throws
  // std::runtime_error when it could not be written.
  std::string Settle(std::int64_t id, const std::string& reply, const std::string& outcome);
  // An entry written settled (a port's or a capture's). Throws
  // std::runtime_error when it could not be written.
  JournalEntry Note(EntryKind kind, const std::string& source, const std::string& command,
                    const std::string& reply, const std::string& outcome);

  // The entries after id, oldest first, at most limit of them.
  std::vector<JournalEntry> Since(std::int64_t id, std::size_t limit) const;
  // The command entries of the request with this Idempotency-Key, in order.
  std::vector<JournalEntry> OfKey(const std::string& key) const;

  // The captures' records, in id order.
  std::vector<CaptureRecord> Captures() const;
  void SaveCapture(const CaptureRecord& record);

  // A request with an Idempotency-Key: claims the key for it, or says what
  // an earlier request with it left. Keys older than keep are forgotten
  // first. fingerprint: the request's method, path and body in short.
  KeyClaim ClaimKey(const std::string& key, const std::string& fingerprint,
                    std::chrono::seconds keep);
  // The answer of the request that claimed the key, for its retries.
  void AnswerKey(const std::string& key, int status, const std::string& answer);
  // The key is let go (its request reached no printer): a retry runs anew.
  void ReleaseKey(const std::string& key);

  // The journal's own id, made once with it: with an entry's id, it names
  // the entry among all journals ever made.
  const std::string& journalId() const { return journalId_; }

 private:
  void Exec(const char* sql);
  void Migrate();
  void SettleLeftOver();
  JournalEntry Insert(EntryKind kind, const std::string& client, const std::string& source,
                      const std::string& command, const std::string* reply,
                      const std::string* outcome, const std::string& key);

  std::string path_;
  bool synced_;
  mutable std::mutex mutex_;  // the writer
  sqlite3* db_ = nullptr;
  // Readers have a connection of their own: in WAL mode they never wait for
  // the writer's commit.
  mutable std::mutex readMutex_;
  sqlite3* reader_ = nullptr;
  std::vector<JournalEntry> unknownAtStart_;
  std::vector<int> capturesCut_;
  std::string journalId_;
};

// The time now as the journal writes it.
std::string UtcNow();

}  // namespace talpex::serve
