// The printer's non-volatile memory: a SQLite file holding the state of
// fiscal_state.h (rewritten section by section when a command changes it),
// the fiscal memory (one record per Z reduction) and the detail-tape memory
// (every line of every document). One transaction per command; WAL with
// full synchronisation, so an abrupt stop loses no committed command.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "printer/fiscal_state.h"

struct sqlite3;

namespace velto::emu {

class StateLock;

// One record of the fiscal memory.
struct Reduction {
  std::int64_t crz = 0;
  std::int64_t dayKey = 0;  // the day of the movement (yyyymmdd)
  std::int64_t time = 0;    // when the Z was issued (civil seconds)
  std::int64_t coo = 0;     // COO of the Z itself
  std::int64_t firstCoo = 0;
  std::int64_t firstCcf = 0;
  std::int64_t ccf = 0;
  std::int64_t gnf = 0;
  std::int64_t cro = 0;
  std::int64_t gt = 0;  // grand total after the day
  std::int64_t gtStart = 0;
  std::int64_t userNumber = 0;
  std::map<std::string, Amount> totals;  // the day's totalizers
};

// The totalizers of a period of reductions: each day's counts and totals
// added up; the tax rates (codes starting "%") as the period's last day
// holds them.
std::map<std::string, Amount> PeriodTotals(const std::vector<Reduction>& reductions);

// One document of the detail-tape memory.
struct MfdDocument {
  std::int64_t coo = 0;
  std::string kind;
  std::int64_t time = 0;
};

class StateStore {
 public:
  // path empty: a fresh state in memory. fresh: wipe what the file holds.
  // Throws std::runtime_error, naming the file and the reason, when the file
  // cannot be opened or read, or when another emulator holds it (StateLock).
  // Failures after that come back as std::runtime_error texts that name the
  // file too.
  StateStore(const std::string& path, bool fresh);
  ~StateStore();
  StateStore(const StateStore&) = delete;
  StateStore& operator=(const StateStore&) = delete;

  // The stored state, or the factory state (written at once) when empty.
  State Load();

  // Each returns false when SQLite fails; LastError then says why.
  bool Begin();
  bool Commit();
  std::string LastError() const;
  void Rollback();

  // Writes the sections of after that differ from before.
  void Save(const State& before, const State& after);

  void AddReduction(const Reduction& r);
  std::vector<Reduction> ReductionsByCrz(std::int64_t first, std::int64_t last);
  std::vector<Reduction> ReductionsByDay(std::int64_t firstKey, std::int64_t lastKey);
  std::int64_t ReductionCount();

  void AddDocument(const MfdDocument& d);
  void AddLine(std::int64_t coo, const std::string& text);
  std::vector<MfdDocument> DocumentsByCoo(std::int64_t first, std::int64_t last);
  std::vector<MfdDocument> DocumentsByDay(std::int64_t firstKey, std::int64_t lastKey);
  // The COO of the first document after `afterCoo` in a COO range (byDay
  // false) or a range of days; none when there is no other.
  std::optional<std::int64_t> NextDocument(bool byDay, std::int64_t first, std::int64_t last,
                                           std::int64_t afterCoo);
  std::vector<std::string> Lines(std::int64_t coo);
  std::int64_t LineCount();

 private:
  class Statement;
  void Exec(const char* sql);
  void CreateSchema();
  void SaveAll(const State& s);
  std::vector<Reduction> Reductions(const char* where, std::int64_t a, std::int64_t b);
  std::vector<MfdDocument> Documents(const char* where, std::int64_t a, std::int64_t b);

  // The reason SQLite gives for its last failure, with the file's name.
  std::string Failure(const std::string& reason) const;

  std::string path_;
  std::unique_ptr<StateLock> lock_;  // held while the file is open
  sqlite3* db_ = nullptr;
};

}  // namespace velto::emu
