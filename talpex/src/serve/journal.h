// The journal of the service: every exchange on the printer's line, with its
// time, who asked for it and how it ended, in a SQLite database in WAL mode.
// An entry is written before the answer to its request goes out, so an
// answer a client saw is never missing from it, even when the service is
// killed at once; a service started again goes on with the same journal.
#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace talpex::serve {

struct JournalEntry {
  std::int64_t id = 0;  // given by the journal, rising
  std::string time;     // UTC, "2026-12-13T15:19:36.123Z"
  std::string client;   // the client's address; "" for the service itself
  std::string source;   // what asked for it: "POST /v1/commands", "capture 3" ...
  std::string command;  // UTF-8, without its ESC, the technician password masked
  std::string reply;    // UTF-8
  std::string outcome;  // "accepted", "refused" or "no answer"
};

class Journal {
 public:
  // Opens the journal, made when missing; throws std::runtime_error with
  // the path and SQLite's reason when it cannot.
  explicit Journal(const std::string& path);
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Appends an entry (its id and time are the journal's); its id. Throws
  // std::runtime_error when it could not be written.
  std::int64_t Append(JournalEntry entry);

  // The entries after id, oldest first, at most limit of them.
  std::vector<JournalEntry> Since(std::int64_t id, std::size_t limit) const;

 private:
  mutable std::mutex mutex_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* since_ = nullptr;
};

// The time now as the journal writes it.
std::string UtcNow();

}  // namespace talpex::serve
