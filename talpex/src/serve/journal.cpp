#include "journal.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>

namespace talpex::serve {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS exchanges ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " time TEXT NOT NULL,"
    " client TEXT NOT NULL,"
    " source TEXT NOT NULL,"
    " command TEXT NOT NULL,"
    " reply TEXT NOT NULL,"
    " outcome TEXT NOT NULL)";

void Check(sqlite3* db, int rc, const std::string& what) {
  if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
    throw std::runtime_error(what + ": " + sqlite3_errmsg(db));
}

std::string Column(sqlite3_stmt* s, int i) {
  const unsigned char* text = sqlite3_column_text(s, i);
  return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

std::string UtcNow() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto millis =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                static_cast<int>(millis));
  return text;
}

Journal::Journal(const std::string& path) {
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("the journal " + path + " could not be opened: " + reason);
  }
  try {
    sqlite3_busy_timeout(db_, 5000);
    // WAL: a committed entry is in the file the moment its transaction
    // ends, and a reader never waits for the writer. NORMAL: a commit does
    // not wait for the disk, and a killed process loses nothing that was
    // committed; only a power cut can take the last commits.
    Check(db_, sqlite3_exec(db_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr), path);
    Check(db_, sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr), path);
    Check(db_, sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr), path);
    Check(db_,
          sqlite3_prepare_v2(db_,
                             "INSERT INTO exchanges (time, client, source, command, reply, outcome)"
                             " VALUES (?, ?, ?, ?, ?, ?)",
                             -1, &insert_, nullptr),
          path);
    Check(db_,
          sqlite3_prepare_v2(db_,
                             "SELECT id, time, client, source, command, reply, outcome"
                             " FROM exchanges WHERE id > ? ORDER BY id LIMIT ?",
                             -1, &since_, nullptr),
          path);
  } catch (const std::runtime_error& e) {
    sqlite3_finalize(insert_);
    sqlite3_close(db_);
    throw std::runtime_error(std::string("the journal could not be opened: ") + e.what());
  }
}

Journal::~Journal() {
  sqlite3_finalize(insert_);
  sqlite3_finalize(since_);
  sqlite3_close(db_);
}

std::int64_t Journal::Append(JournalEntry entry) {
  std::lock_guard lock(mutex_);
  entry.time = UtcNow();
  const std::string* texts[] = {&entry.time,    &entry.client, &entry.source,
                                &entry.command, &entry.reply,  &entry.outcome};
  sqlite3_reset(insert_);
  for (int i = 0; i < 6; ++i)
    sqlite3_bind_text(insert_, i + 1, texts[i]->data(), static_cast<int>(texts[i]->size()),
                      SQLITE_TRANSIENT);
  if (sqlite3_step(insert_) != SQLITE_DONE) {
    const std::string reason = sqlite3_errmsg(db_);
    sqlite3_reset(insert_);
    throw std::runtime_error("the journal could not be written: " + reason);
  }
  return sqlite3_last_insert_rowid(db_);
}

std::vector<JournalEntry> Journal::Since(std::int64_t id, std::size_t limit) const {
  std::lock_guard lock(mutex_);
  std::vector<JournalEntry> entries;
  sqlite3_reset(since_);
  sqlite3_bind_int64(since_, 1, id);
  sqlite3_bind_int64(since_, 2, static_cast<sqlite3_int64>(limit));
  while (sqlite3_step(since_) == SQLITE_ROW) {
    JournalEntry e;
    e.id = sqlite3_column_int64(since_, 0);
    e.time = Column(since_, 1);
    e.client = Column(since_, 2);
    e.source = Column(since_, 3);
    e.command = Column(since_, 4);
    e.reply = Column(since_, 5);
    e.outcome = Column(since_, 6);
    entries.push_back(std::move(e));
  }
  sqlite3_reset(since_);
  return entries;
}

}  // namespace talpex::serve
