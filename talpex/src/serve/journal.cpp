/*
 * Keeps the service's journal in SQLite through two connections: db_, used for every write under
 * mutex_, and reader_, a read-only connection used by Since, OfKey and Captures under readMutex_.
 * The constructor runs Migrate, then SettleLeftOver, then opens the reader. A command's entry
 * takes two steps: Sent inserts it with reply, outcome and settled NULL, and Settle fills them
 * once. Every other entry is inserted already settled. ClaimKey, AnswerKey and ReleaseKey keep the
 * request_keys table that Idempotency-Key retries are answered from.
 */
#include "journal.h"

#include <chrono>
#include <cstdio>
#include <random>
#include <stdexcept>

namespace talpex::serve {

namespace {

// The journal's layout, version 1. A journal of version 0 (one table
// "exchanges" of settled commands) is carried over into it whole.
constexpr int kVersion = 1;
// Every statement uses IF NOT EXISTS, so running this on a journal already at this layout changes
// nothing; Migrate runs it on each open. Rows with settled NULL are the sent entries, and the
// partial index keeps the search for them to those rows only.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS journal (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  time TEXT NOT NULL,
  client TEXT NOT NULL,
  source TEXT NOT NULL,
  command TEXT NOT NULL,
  reply TEXT,
  outcome TEXT,
  settled TEXT,
  request_key TEXT);
CREATE INDEX IF NOT EXISTS journal_request_key ON journal (request_key)
  WHERE request_key IS NOT NULL;
CREATE INDEX IF NOT EXISTS journal_unsettled ON journal (id) WHERE settled IS NULL;
CREATE TABLE IF NOT EXISTS captures (
  id INTEGER PRIMARY KEY,
  mode INTEGER NOT NULL,
  range_from TEXT NOT NULL,
  range_to TEXT NOT NULL,
  simplified INTEGER NOT NULL,
  client TEXT NOT NULL,
  started TEXT NOT NULL,
  state TEXT NOT NULL,
  blocks INTEGER NOT NULL,
  bytes INTEGER NOT NULL,
  seconds REAL NOT NULL,
  file TEXT NOT NULL,
  error TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS request_keys (
  key TEXT PRIMARY KEY,
  fingerprint TEXT NOT NULL,
  time TEXT NOT NULL,
  expires INTEGER NOT NULL,
  status INTEGER,
  answer TEXT);
CREATE INDEX IF NOT EXISTS request_keys_expires ON request_keys (expires);
CREATE TABLE IF NOT EXISTS about (name TEXT PRIMARY KEY, value TEXT NOT NULL);
)sql";

// EntryOf reads these by index, so any SELECT built with them must list them in exactly this
// order.
constexpr const char* kEntryColumns =
    "id, kind, time, client, source, command, reply, outcome, settled";

// A NULL column gives "", so a sent entry's reply, outcome and settled read as empty strings.
std::string Column(sqlite3_stmt* s, int i) {
  const unsigned char* text = sqlite3_column_text(s, i);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// SQLITE_TRANSIENT makes SQLite copy the text, so the string may go away before the statement
// steps.
void Bind(sqlite3_stmt* s, int i, const std::string& text) {
  sqlite3_bind_text(s, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// A statement, reset and its bindings cleared when it goes out of scope.
class Statement {
 public:
  // Throws with the connection's message when the SQL does not prepare, so no Statement object
  // ever exists without a prepared statement.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) != SQLITE_OK)
      throw std::runtime_error(sqlite3_errmsg(db));
  }
  // Finalizing frees the statement when its block ends; the inner blocks in Migrate and
  // SettleLeftOver end their statements before the COMMIT that follows.
  ~Statement() { sqlite3_finalize(s_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return s_; }
  // One step; true while it gives a row. Throws on an error.
  bool Step() {
    // SQLITE_ROW gives true and SQLITE_DONE gives false; any other code throws, including
    // SQLITE_BUSY once the busy timeout has run out.
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    return false;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* s_ = nullptr;
};

// Any other name, including an empty column, reads as Command, which matches NameOf's default.
EntryKind KindNamed(const std::string& name) {
  if (name == "port") return EntryKind::Port;
  if (name == "capture") return EntryKind::Capture;
  return EntryKind::Command;
}

JournalEntry EntryOf(sqlite3_stmt* s) {
  JournalEntry e;
  e.id = sqlite3_column_int64(s, 0);
  e.kind = KindNamed(Column(s, 1));
  e.time = Column(s, 2);
  e.client = Column(s, 3);
  e.source = Column(s, 4);
  e.command = Column(s, 5);
  e.reply = Column(s, 6);
  e.outcome = Column(s, 7);
  e.settled = Column(s, 8);
  return e;
}

std::vector<JournalEntry> Entries(Statement& s) {
  std::vector<JournalEntry> entries;
  while (s.Step()) entries.push_back(EntryOf(s.get()));
  return entries;
}

// 128 random bits in hex.
std::string RandomId() {
  std::random_device random;
  char text[33];
  for (int i = 0; i < 4; ++i) std::snprintf(text + 8 * i, 9, "%08x", random());
  return text;
}

// Whole seconds since the Unix epoch; request_keys.expires is stored and compared in this unit.
std::int64_t UnixNow() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

// These are the names stored in journal.kind; KindNamed turns them back into kinds.
const char* NameOf(EntryKind kind) {
  switch (kind) {
    case EntryKind::Port:
      return "port";
    case EntryKind::Capture:
      return "capture";
    case EntryKind::Command:
      break;
  }
  return "command";
}

// Splits the time, cut to milliseconds, into its day and the time since midnight, with every field
// zero-padded: 7 ms past second 9 prints as "09.007". Strings of this shape sort in the same order
// as their times.
std::string UtcNow() {
  using namespace std::chrono;
  const auto now = time_point_cast<milliseconds>(system_clock::now());
  const auto day = floor<days>(now);
  const year_month_day date(day);
  const hh_mm_ss time(now - day);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ", int(date.year()),
                unsigned(date.month()), unsigned(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()),
                static_cast<int>(time.subseconds().count()));
  return text;
}

Journal::Journal(const std::string& path, bool synced) : path_(path), synced_(synced) {
  auto open = [&](sqlite3** db, int flags) {
    // NOMUTEX drops SQLite's own locking of the connection; mutex_ and readMutex_ serialize the
    // use of each connection instead.
    if (sqlite3_open_v2(path.c_str(), db, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
      // A failed open may still return a handle that carries the reason; with no handle, memory
      // ran out.
      const std::string reason = *db ? sqlite3_errmsg(*db) : "out of memory";
      throw std::runtime_error("the journal " + path + " could not be opened: " + reason);
    }
    // A statement waits up to 5000 ms for a lock held by another connection before it fails with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(*db, 5000);
  };
  try {
    open(&db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // WAL: a committed transaction is in the file when its commit returns,
    // so a killed process loses none, and a reader never waits for the
    // writer. NORMAL: most commits do not wait for the disk; the entry of
    // a command about to go out does (FULL for that one transaction).
    Exec("PRAGMA journal_mode=WAL");
    Exec("PRAGMA synchronous=NORMAL");
    // Migrate makes the tables that SettleLeftOver reads; the reader is opened last because a
    // read-only connection cannot make them.
    Migrate();
    SettleLeftOver();
    open(&reader_, SQLITE_OPEN_READONLY);
  } catch (const std::runtime_error& e) {
    // sqlite3_close accepts a null handle, so this closes whichever connections were opened.
    // Messages that already name the journal keep their wording; others get the path added.
    sqlite3_close(reader_);
    sqlite3_close(db_);
    const std::string what = e.what();
    throw std::runtime_error(what.starts_with("the journal")
                                 ? what
                                 : "the journal " + path + " could not be opened: " + what);
  }
}

Journal::~Journal() {
  sqlite3_close(reader_);
  sqlite3_close(db_);
}

// sqlite3_exec runs every statement in sql in turn and stops at the first error; the message it
// allocates is freed before the throw.
void Journal::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string reason = error ? error : sqlite3_errmsg(db_);
    sqlite3_free(error);
    throw std::runtime_error(reason);
  }
}

void Journal::Migrate() {
  // BEGIN IMMEDIATE takes the write lock at once, so no other connection can change the layout
  // between reading user_version and writing it.
  Exec("BEGIN IMMEDIATE");
  try {
    int found = 0;
    {
      Statement version(db_, "PRAGMA user_version");
      version.Step();
      found = sqlite3_column_int(version.get(), 0);
    }
    // A layout newer than kVersion is refused rather than read.
    if (found > kVersion)
      throw std::runtime_error("it was made by a later talpex (layout " + std::to_string(found) +
                               ")");
    Exec(kSchema);
    // A user_version of 0 means either a new file or a version-0 journal; only the version-0
    // journal has an exchanges table.
    if (found == 0) {
      // A journal of the first layout: its exchanges are settled commands.
      bool first = false;
      {
        Statement old(db_,
                      "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = "
                      "'exchanges'");
        old.Step();
        first = sqlite3_column_int(old.get(), 0) > 0;
      }
      if (first) {
        // Ids are copied, so entries keep their order and AUTOINCREMENT carries on after the
        // highest one. Each copied command counts as settled at its own time.
        Exec(
            "INSERT INTO journal (id, kind, time, client, source, command, reply, outcome, "
            "settled) SELECT id, 'command', time, client, source, command, reply, outcome, time "
            "FROM exchanges ORDER BY id;"
            "DROP TABLE exchanges;");
      }
      // Set only on this path, because a journal found at kVersion already carries it.
      Exec(("PRAGMA user_version=" + std::to_string(kVersion)).c_str());
    }
    // The id is read, or made and stored, inside the same IMMEDIATE transaction, so two opens of a
    // new file cannot both write one.
    Statement about(db_, "SELECT value FROM about WHERE name = 'journal'");
    if (about.Step()) {
      journalId_ = Column(about.get(), 0);
    } else {
      journalId_ = RandomId();
      Statement add(db_, "INSERT INTO about (name, value) VALUES ('journal', ?)");
      Bind(add.get(), 1, journalId_);
      add.Step();
    }
    Exec("COMMIT");
  } catch (...) {
    // Any failure, including a journal with a later layout, rolls the transaction back before the
    // exception goes on.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Every row still unsettled when the journal opens gets reply "", outcome unknown and one shared
// settled time, all in a single transaction.
void Journal::SettleLeftOver() {
  Exec("BEGIN IMMEDIATE");
  try {
    {
      Statement left(db_, (std::string("SELECT ") + kEntryColumns +
                           " FROM journal WHERE settled IS NULL ORDER BY id")
                              .c_str());
      unknownAtStart_ = Entries(left);
    }
    const std::string now = UtcNow();
    for (JournalEntry& e : unknownAtStart_) {
      Statement settle(db_, "UPDATE journal SET reply = '', outcome = ?, settled = ? WHERE id = ?");
      Bind(settle.get(), 1, kOutcomeUnknown);
      Bind(settle.get(), 2, now);
      sqlite3_bind_int64(settle.get(), 3, e.id);
      settle.Step();
      // The in-memory copies are updated too, so unknownAtStart() shows each entry as it is now
      // stored.
      e.outcome = kOutcomeUnknown;
      e.settled = now;
    }
    {
      // Only collects the ids of captures whose stored state is "running"; their rows are left as
      // they are.
      Statement running(db_, "SELECT id FROM captures WHERE state = 'running' ORDER BY id");
      while (running.Step()) capturesCut_.push_back(sqlite3_column_int(running.get(), 0));
    }
    Exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

// Callers hold mutex_, which also ties sqlite3_last_insert_rowid to this insert. Parameters left
// unbound are NULL. With no reply and no outcome the row is a sent entry (settled NULL). An empty
// key stores request_key NULL, so OfKey and its index skip the row. With an outcome, settled gets
// the same time as time. The returned entry is built from the arguments, not read back from the
// row.
JournalEntry Journal::Insert(EntryKind kind, const std::string& client, const std::string& source,
                             const std::string& command, const std::string* reply,
                             const std::string* outcome, const std::string& key) {
  Statement insert(db_,
                   "INSERT INTO journal (kind, time, client, source, command, reply, outcome, "
                   "settled, request_key) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
  const std::string now = UtcNow();
  Bind(insert.get(), 1, NameOf(kind));
  Bind(insert.get(), 2, now);
  Bind(insert.get(), 3, client);
  Bind(insert.get(), 4, source);
  Bind(insert.get(), 5, command);
  if (reply) Bind(insert.get(), 6, *reply);
  if (outcome) {
    Bind(insert.get(), 7, *outcome);
    Bind(insert.get(), 8, now);
  }
  if (!key.empty()) Bind(insert.get(), 9, key);
  insert.Step();
  JournalEntry e;
  e.id = sqlite3_last_insert_rowid(db_);
  e.kind = kind;
  e.time = now;
  e.client = client;
  e.source = source;
  e.command = command;
  if (reply) e.reply = *reply;
  if (outcome) {
    e.outcome = *outcome;
    e.settled = now;
  }
  return e;
}

JournalEntry Journal::Sent(const std::string& client, const std::string& source,
                           const std::string& command, const std::string& key) {
  std::lock_guard lock(mutex_);
  try {
    // This one commit waits for the disk: the printer may run the command
    // the moment it goes out.
    if (!synced_) return Insert(EntryKind::Command, client, source, command, nullptr, nullptr, key);
    // FULL makes this one commit wait for the disk. NORMAL is restored whether the insert succeeds
    // or throws, so later commits do not keep waiting.
    Exec("PRAGMA synchronous=FULL");
    JournalEntry e;
    try {
      e = Insert(EntryKind::Command, client, source, command, nullptr, nullptr, key);
    } catch (...) {
      Exec("PRAGMA synchronous=NORMAL");
      throw;
    }
    Exec("PRAGMA synchronous=NORMAL");
    return e;
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("the journal could not be written: ") + e.what());
  }
}

// The settled IS NULL condition means a second Settle of the same id changes nothing, and neither
// does a Settle of an entry settled outcome unknown at open. The returned time is the time of this
// call either way.
std::string Journal::Settle(std::int64_t id, const std::string& reply, const std::string& outcome) {
  std::lock_guard lock(mutex_);
  try {
    const std::string now = UtcNow();
    Statement settle(db_,
                     "UPDATE journal SET reply = ?, outcome = ?, settled = ? "
                     "WHERE id = ? AND settled IS NULL");
    Bind(settle.get(), 1, reply);
    Bind(settle.get(), 2, outcome);
    Bind(settle.get(), 3, now);
    sqlite3_bind_int64(settle.get(), 4, id);
    settle.Step();
    return now;
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("the journal could not be written: ") + e.what());
  }
}

// Passing reply and outcome writes the entry settled at once, with client "" for the service
// itself and no key.
JournalEntry Journal::Note(EntryKind kind, const std::string& source, const std::string& command,
                           const std::string& reply, const std::string& outcome) {
  std::lock_guard lock(mutex_);
  try {
    return Insert(kind, "", source, command, &reply, &outcome, {});
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("the journal could not be written: ") + e.what());
  }
}

// Reads through the read-only connection under readMutex_, so it never waits for mutex_. Passing
// the highest id already seen gives the entries written after it, at most limit of them.
std::vector<JournalEntry> Journal::Since(std::int64_t id, std::size_t limit) const {
  std::lock_guard lock(readMutex_);
  Statement since(reader_, (std::string("SELECT ") + kEntryColumns +
                            " FROM journal WHERE id > ? ORDER BY id LIMIT ?")
                               .c_str());
  sqlite3_bind_int64(since.get(), 1, id);
  sqlite3_bind_int64(since.get(), 2, static_cast<sqlite3_int64>(limit));
  return Entries(since);
}

// Finds only rows written with a non-empty key, using the partial index on request_key; both sent
// and settled rows are returned.
std::vector<JournalEntry> Journal::OfKey(const std::string& key) const {
  std::lock_guard lock(readMutex_);
  Statement of(reader_, (std::string("SELECT ") + kEntryColumns +
                         " FROM journal WHERE request_key = ? ORDER BY id")
                            .c_str());
  Bind(of.get(), 1, key);
  return Entries(of);
}

// NULL text columns read as ""; blocks and bytes are read as 64-bit values and converted to
// size_t.
std::vector<CaptureRecord> Journal::Captures() const {
  std::lock_guard lock(readMutex_);
  Statement all(reader_,
                "SELECT id, mode, range_from, range_to, simplified, client, started, state, "
                "blocks, bytes, seconds, file, error FROM captures ORDER BY id");
  std::vector<CaptureRecord> records;
  while (all.Step()) {
    sqlite3_stmt* s = all.get();
    CaptureRecord r;
    r.id = sqlite3_column_int(s, 0);
    r.mode = sqlite3_column_int(s, 1);
    r.from = Column(s, 2);
    r.to = Column(s, 3);
    r.simplified = sqlite3_column_int(s, 4) != 0;
    r.client = Column(s, 5);
    r.started = Column(s, 6);
    r.state = Column(s, 7);
    r.blocks = static_cast<std::size_t>(sqlite3_column_int64(s, 8));
    r.bytes = static_cast<std::size_t>(sqlite3_column_int64(s, 9));
    r.seconds = sqlite3_column_double(s, 10);
    r.file = Column(s, 11);
    r.error = Column(s, 12);
    records.push_back(std::move(r));
  }
  return records;
}

// INSERT OR REPLACE keys on id: saving a record whose id is already stored replaces the whole row,
// so each later save of a capture overwrites the earlier one.
void Journal::SaveCapture(const CaptureRecord& r) {
  std::lock_guard lock(mutex_);
  try {
    Statement save(db_,
                   "INSERT OR REPLACE INTO captures (id, mode, range_from, range_to, simplified, "
                   "client, started, state, blocks, bytes, seconds, file, error) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt* s = save.get();
    sqlite3_bind_int(s, 1, r.id);
    sqlite3_bind_int(s, 2, r.mode);
    Bind(s, 3, r.from);
    Bind(s, 4, r.to);
    sqlite3_bind_int(s, 5, r.simplified ? 1 : 0);
    Bind(s, 6, r.client);
    Bind(s, 7, r.started);
    Bind(s, 8, r.state);
    sqlite3_bind_int64(s, 9, static_cast<sqlite3_int64>(r.blocks));
    sqlite3_bind_int64(s, 10, static_cast<sqlite3_int64>(r.bytes));
    sqlite3_bind_double(s, 11, r.seconds);
    Bind(s, 12, r.file);
    Bind(s, 13, r.error);
    save.Step();
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("the journal could not be written: ") + e.what());
  }
}

// Everything runs in one IMMEDIATE transaction under mutex_, so two claims of the same key cannot
// both find it missing. Expired keys are deleted first: with now 1000 and keep 600, a key gets
// expires 1600 and is deleted by any claim from second 1600 on. After that, the key counts as new
// again. A stored key with another fingerprint gives Other, one with status NULL gives Pending,
// and anything else gives Answered. A missing key is inserted with no status, and claim keeps its
// default Claimed.
KeyClaim Journal::ClaimKey(const std::string& key, const std::string& fingerprint,
                           std::chrono::seconds keep) {
  std::lock_guard lock(mutex_);
  KeyClaim claim;
  Exec("BEGIN IMMEDIATE");
  try {
    const std::int64_t now = UnixNow();
    {
      Statement forget(db_, "DELETE FROM request_keys WHERE expires <= ?");
      sqlite3_bind_int64(forget.get(), 1, now);
      forget.Step();
    }
    Statement find(db_, "SELECT fingerprint, status, answer FROM request_keys WHERE key = ?");
    Bind(find.get(), 1, key);
    if (find.Step()) {
      if (Column(find.get(), 0) != fingerprint) {
        claim.state = KeyClaim::State::Other;
      } else if (sqlite3_column_type(find.get(), 1) == SQLITE_NULL) {
        claim.state = KeyClaim::State::Pending;
      } else {
        claim.state = KeyClaim::State::Answered;
        claim.status = sqlite3_column_int(find.get(), 1);
        claim.answer = Column(find.get(), 2);
      }
    } else {
      Statement add(db_,
                    "INSERT INTO request_keys (key, fingerprint, time, expires) "
                    "VALUES (?, ?, ?, ?)");
      Bind(add.get(), 1, key);
      Bind(add.get(), 2, fingerprint);
      Bind(add.get(), 3, UtcNow());
      sqlite3_bind_int64(add.get(), 4, now + keep.count());
      add.Step();
    }
    Exec("COMMIT");
  } catch (const std::runtime_error& e) {
    // The rollback undoes both the deletion of expired keys and any insert before the error is
    // rethrown with the prefix.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw std::runtime_error(std::string("the journal could not be written: ") + e.what());
  }
  return claim;
}

// Changes nothing when the key is not stored, for example once it has expired and a later ClaimKey
// has deleted it.
void Journal::AnswerKey(const std::string& key, int status, const std::string& answer) {
  std::lock_guard lock(mutex_);
  try {
    Statement answered(db_, "UPDATE request_keys SET status = ?, answer = ? WHERE key = ?");
    sqlite3_bind_int(answered.get(), 1, status);
    Bind(answered.get(), 2, answer);
    Bind(answered.get(), 3, key);
    answered.Step();
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("the journal could not be written: ") + e.what());
  }
}

// status IS NULL keeps an answered key: only a claim still without an answer is deleted, after
// which ClaimKey finds the key missing and gives Claimed.
void Journal::ReleaseKey(const std::string& key) {
  std::lock_guard lock(mutex_);
  try {
    Statement release(db_, "DELETE FROM request_keys WHERE key = ? AND status IS NULL");
    Bind(release.get(), 1, key);
    release.Step();
  } catch (const std::runtime_error& e) {
    throw std::runtime_error(std::string("the journal could not be written: ") + e.what());
  }
}

}  // namespace talpex::serve
