/*
 * Keeps the emulator's state in an SQLite database. State's single values are name/value rows in
 * "scalar", its day totals are in "day_total", and each of its lists has a table of its own
 * ordered by a seq column. Beside these sit the reduction records (fm_reduction with fm_total) and
 * the stored documents with their lines (mfd_document, mfd_line). Column tables pair each SQL
 * column name with a member pointer, so one generic path binds, reads and compares every member
 * through std::variant. Load starts from the factory state and stores it whole on a first run;
 * Save then writes only the parts that differ between two states and opens no transaction of its
 * own, so callers group writes with Begin, Commit and Rollback. Text is stored as UTF-8 and read
 * back as CP-1252.
 */
#include "printer/state_store.h"

#include <sqlite3.h>

#include <array>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <variant>

#include "printer/civil_time.h"
#include "printer/state_lock.h"
#include "velto/cp1252.h"

namespace velto::emu {
namespace {

// A member of a record and the column that holds it.
template <class T>
using Member =
    std::variant<std::int64_t T::*, std::string T::*, bool T::*, DocKind T::*, Phase T::*>;

// Pairs a column name with the member it holds; for scalars the name is also the row's key in
// "scalar".
template <class T>
struct Column {
  const char* name;
  // Strings are stored as text and every other kind (int64, bool, DocKind, Phase) as an integer,
  // cast on the way in and out.
  Member<T> member;
};

// The state's single values, one row each in the table "scalar".
const std::array kScalars{
    Column<State>{"ecf_number", &State::ecfNumber},
    Column<State>{"cents", &State::cents},
    Column<State>{"print_currency", &State::printCurrency},
    Column<State>{"print_quantity_price", &State::printQuantityPrice},
    Column<State>{"currency", &State::currency},
    Column<State>{"item_interval", &State::itemInterval},
    Column<State>{"iof_surcharge", &State::iofSurcharge},
    Column<State>{"iss_discount", &State::issDiscount},
    Column<State>{"store_number", &State::storeNumber},
    Column<State>{"cnpj_legend", &State::cnpjLegend},
    Column<State>{"ie_legend", &State::ieLegend},
    Column<State>{"im_legend", &State::imLegend},
    Column<State>{"cpf_legend", &State::cpfLegend},
    Column<State>{"lines_between_coupons", &State::linesBetweenCoupons},
    Column<State>{"second_coupon", &State::secondCoupon},
    Column<State>{"cnpj", &State::cnpj},
    Column<State>{"ie", &State::ie},
    Column<State>{"im", &State::im},
    Column<State>{"user_currency", &State::userCurrency},
    Column<State>{"user_number", &State::userNumber},
    Column<State>{"immediate_paper", &State::immediatePaper},
    Column<State>{"abbreviate_messages", &State::abbreviateMessages},
    Column<State>{"bidirectional_cheque", &State::bidirectionalCheque},
    Column<State>{"immediate_change", &State::immediateChange},
    Column<State>{"end_paper", &State::endPaper},
    Column<State>{"exempt_f", &State::exemptF},
    Column<State>{"exempt_i", &State::exemptI},
    Column<State>{"exempt_n", &State::exemptN},
    Column<State>{"exempt_fs", &State::exemptFS},
    Column<State>{"exempt_is", &State::exemptIS},
    Column<State>{"exempt_ns", &State::exemptNS},
    Column<State>{"application", &State::application},
    Column<State>{"operator_name", &State::operatorName},
    Column<State>{"cutter", &State::cutter},
    Column<State>{"payee", &State::payee},
    Column<State>{"city", &State::city},
    Column<State>{"currency_singular", &State::currencySingular},
    Column<State>{"currency_plural", &State::currencyPlural},
    Column<State>{"coo", &State::coo},
    Column<State>{"ccf", &State::ccf},
    Column<State>{"gnf", &State::gnf},
    Column<State>{"grg", &State::grg},
    Column<State>{"cdc", &State::cdc},
    Column<State>{"crz", &State::crz},
    Column<State>{"cro", &State::cro},
    Column<State>{"lx", &State::lx},
    Column<State>{"gt", &State::gt},
    Column<State>{"cancelled_coupons", &State::cancelledCoupons},
    Column<State>{"sequence", &State::sequence},
    Column<State>{"last_command", &State::lastCommand},
    Column<State>{"clock_offset", &State::clockOffset},
    Column<State>{"dst", &State::dst},
    Column<State>{"last_document_time", &State::lastDocumentTime},
    Column<State>{"day_key", &State::dayKey},
    Column<State>{"last_z_day", &State::lastZDay},
    Column<State>{"day_first_coo", &State::dayFirstCoo},
    Column<State>{"day_first_ccf", &State::dayFirstCcf},
    Column<State>{"day_gt_start", &State::dayGtStart},
    Column<State>{"day_cro", &State::dayCro},
    Column<State>{"doc_kind", &State::docKind},
    Column<State>{"doc_coo", &State::docCoo},
    Column<State>{"phase", &State::phase},
    Column<State>{"consumer", &State::consumer},
    Column<State>{"subtotal_discount", &State::subtotalDiscount},
    Column<State>{"subtotal_surcharge", &State::subtotalSurcharge},
    Column<State>{"linked_coo", &State::linkedCoo},
    Column<State>{"linked_method", &State::linkedMethod},
    Column<State>{"linked_amount", &State::linkedAmount},
    Column<State>{"instalments", &State::instalments},
    Column<State>{"last_doc_kind", &State::lastDocKind},
    Column<State>{"last_doc_coo", &State::lastDocCoo},
    Column<State>{"last_coupon_coo", &State::lastCouponCoo},
    Column<State>{"last_coupon_net", &State::lastCouponNet},
    Column<State>{"last_coupon_cancellable", &State::lastCouponCancellable},
    Column<State>{"last_linked_coo", &State::lastLinkedCoo},
    Column<State>{"drawer_open_until", &State::drawerOpenUntil},
    Column<State>{"loose_sheet", &State::looseSheet},
    Column<State>{"last_authentication", &State::lastAuthentication},
    Column<State>{"authentications", &State::authentications},
    Column<State>{"last_cheque_bank", &State::lastChequeBank},
    Column<State>{"cheques", &State::cheques},
};

// The order here is both the SQL column order and the read index order in Load, since both come
// from ColumnList.
const std::array kItemColumns{
    Column<Item>{"number", &Item::number},
    Column<Item>{"code", &Item::code},
    Column<Item>{"quantity", &Item::quantity},
    Column<Item>{"price", &Item::price},
    Column<Item>{"price_decimals", &Item::priceDecimals},
    Column<Item>{"total", &Item::total},
    Column<Item>{"description", &Item::description},
    Column<Item>{"tax", &Item::tax},
    Column<Item>{"discount", &Item::discount},
    Column<Item>{"surcharge", &Item::surcharge},
    Column<Item>{"cancelled", &Item::cancelled},
};
// Shared by doc_posting and last_posting, which therefore have the same columns.
const std::array kPostingColumns{
    Column<Posting>{"tag", &Posting::tag}, Column<Posting>{"code", &Posting::code},
    Column<Posting>{"amount", &Posting::amount}, Column<Posting>{"count", &Posting::count}};
const std::array kPaymentColumns{Column<Payment>{"method", &Payment::method},
                                 Column<Payment>{"amount", &Payment::amount},
                                 Column<Payment>{"text", &Payment::text}};
const std::array kRateColumns{Column<TaxRate>{"code", &TaxRate::code},
                              Column<TaxRate>{"rate", &TaxRate::rate}};
const std::array kMethodColumns{Column<PaymentMethod>{"legend", &PaymentMethod::legend},
                                Column<PaymentMethod>{"linked", &PaymentMethod::linked}};
const std::array kLegendColumns{Column<Legend>{"sign", &Legend::sign},
                                Column<Legend>{"text", &Legend::text}};
// A single column; the table still gets a seq key, so titles keep their order.
const std::array kTitleColumns{Column<Title>{"text", &Title::text}};
const std::array kHeaderColumns{Column<HeaderLine>{"attribute", &HeaderLine::attribute},
                                Column<HeaderLine>{"text", &HeaderLine::text}};
const std::array kLinkedColumns{Column<LinkedPayment>{"coo", &LinkedPayment::coo},
                                Column<LinkedPayment>{"method", &LinkedPayment::method},
                                Column<LinkedPayment>{"coupon_total", &LinkedPayment::couponTotal},
                                Column<LinkedPayment>{"amount", &LinkedPayment::amount},
                                Column<LinkedPayment>{"issued", &LinkedPayment::issued}};
const std::array kChequeColumns{Column<ChequeLayout>{"bank", &ChequeLayout::bank},
                                Column<ChequeLayout>{"layout", &ChequeLayout::layout}};
const std::array kLogoColumns{Column<LogoBlock>{"extension", &LogoBlock::extension},
                              Column<LogoBlock>{"data", &LogoBlock::data}};

// A list of the state and the table that holds it, one row per entry.
template <class Row, std::size_t N>
struct RowTable {
  // The SQL table name, used in CREATE, SELECT, DELETE and INSERT.
  const char* table;
  // Points at the State vector this table mirrors; Load clears and refills it, and Save rewrites
  // the table whenever it differs.
  std::vector<Row> State::*rows;
  // A reference to one of the static column arrays above, which outlive every use.
  const std::array<Column<Row>, N>& columns;
};
// Lets RowTable{...} deduce Row and N from the column array passed to it.
template <class Row, std::size_t N>
RowTable(const char*, std::vector<Row> State::*, const std::array<Column<Row>, N>&)
    -> RowTable<Row, N>;

// A tuple because each RowTable has its own type; std::apply with a fold visits them in this order
// when tables are created, loaded and saved.
const auto kRowTables =
    std::make_tuple(RowTable{"doc_item", &State::items, kItemColumns},
                    RowTable{"doc_payment", &State::payments, kPaymentColumns},
                    RowTable{"doc_posting", &State::postings, kPostingColumns},
                    RowTable{"last_posting", &State::lastPostings, kPostingColumns},
                    RowTable{"tax_rate", &State::rates, kRateColumns},
                    RowTable{"payment_method", &State::methods, kMethodColumns},
                    RowTable{"nonfiscal_legend", &State::legends, kLegendColumns},
                    RowTable{"report_title", &State::reportTitles, kTitleColumns},
                    RowTable{"header_line", &State::header, kHeaderColumns},
                    RowTable{"linked_payment", &State::linkedPayments, kLinkedColumns},
                    RowTable{"cheque_layout", &State::chequeLayouts, kChequeColumns},
                    RowTable{"logo_block", &State::logo, kLogoColumns});

// The reduction's totals are not among these columns; they go to fm_total, keyed by crz.
const std::array kReductionColumns{
    Column<Reduction>{"crz", &Reduction::crz},
    Column<Reduction>{"day_key", &Reduction::dayKey},
    Column<Reduction>{"time", &Reduction::time},
    Column<Reduction>{"coo", &Reduction::coo},
    Column<Reduction>{"first_coo", &Reduction::firstCoo},
    Column<Reduction>{"first_ccf", &Reduction::firstCcf},
    Column<Reduction>{"ccf", &Reduction::ccf},
    Column<Reduction>{"gnf", &Reduction::gnf},
    Column<Reduction>{"cro", &Reduction::cro},
    Column<Reduction>{"gt", &Reduction::gt},
    Column<Reduction>{"gt_start", &Reduction::gtStart},
    Column<Reduction>{"user_number", &Reduction::userNumber},
};

// Every table the schema creates; a fresh start drops exactly these, so a table left out here
// would keep its rows.
const char* const kTables[] = {"scalar",           "day_total",    "doc_item",     "doc_payment",
                               "doc_posting",      "last_posting", "tax_rate",     "payment_method",
                               "nonfiscal_legend", "report_title", "header_line",  "linked_payment",
                               "cheque_layout",    "logo_block",   "fm_reduction", "fm_total",
                               "mfd_document",     "mfd_line"};

// Text in State is CP-1252; converting it keeps what SQLite stores valid UTF-8.
std::string ToDb(const std::string& cp1252) {
  return Cp1252ToUtf8(cp1252);
}
// When the text cannot be converted, its UTF-8 bytes are returned unchanged instead of failing.
std::string FromDb(const std::string& utf8) {
  return Utf8ToCp1252(utf8).value_or(utf8);
}

// Joins the names with ", ", e.g. {"tag", "code"} gives "tag, code"; CREATE, SELECT and INSERT all
// use it, so their column orders agree.
template <class T, std::size_t N>
std::string ColumnList(const std::array<Column<T>, N>& columns) {
  std::string list;
  for (const auto& c : columns) {
    if (!list.empty()) list += ", ";
    list += c.name;
  }
  return list;
}

}  // namespace

// A prepared statement; every failure becomes std::runtime_error.
class StateStore::Statement {
 public:
  // The file name is taken once so that every failure message can name the database.
  Statement(sqlite3* db, const std::string& sql) : db_(db), file_(sqlite3_db_filename(db, "main")) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt_, nullptr) != SQLITE_OK) Fail();
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void Bind(int index, std::int64_t value) {
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) Fail();
  }
  // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because utf8 is destroyed when
  // this returns.
  void Bind(int index, const std::string& text) {
    std::string utf8 = ToDb(text);
    if (sqlite3_bind_text(stmt_, index, utf8.c_str(), static_cast<int>(utf8.size()),
                          SQLITE_TRANSIENT) != SQLITE_OK) {
      Fail();
    }
  }
  // Dispatches on the member's type: strings go through the text Bind, and everything else is
  // widened to int64.
  template <class T>
  void BindMember(int index, const T& record, const Member<T>& member) {
    std::visit(
        [&](auto pointer) {
          using Value = std::decay_t<decltype(record.*pointer)>;
          if constexpr (std::is_same_v<Value, std::string>) {
            Bind(index, record.*pointer);
          } else {
            Bind(index, static_cast<std::int64_t>(record.*pointer));
          }
        },
        member);
  }
  // True while a row is available.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Fail();
    return false;
  }
  // Bindings are cleared as well, so a reused statement never carries over the previous row's
  // values.
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  std::int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
  // A NULL column reads as an empty string.
  std::string Text(int column) {
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    return text ? FromDb(reinterpret_cast<const char*>(text)) : std::string();
  }
  // The integer is cast back to the member's own type, so bool and enum members come back as they
  // were bound.
  template <class T>
  void ReadMember(int column, T& record, const Member<T>& member) {
    std::visit(
        [&](auto pointer) {
          using Value = std::decay_t<decltype(record.*pointer)>;
          if constexpr (std::is_same_v<Value, std::string>) {
            record.*pointer = Text(column);
          } else {
            record.*pointer = static_cast<Value>(Int(column));
          }
        },
        member);
  }

 private:
  // In memory SQLite gives no file name, so the bare reason is thrown; otherwise the state file is
  // named.
  [[noreturn]] void Fail() {
    const std::string reason = sqlite3_errmsg(db_);
    throw std::runtime_error(file_ == nullptr || *file_ == '\0'
                                 ? reason
                                 : "state file " + std::string(file_) + ": " + reason);
  }
  sqlite3* db_;
  const char* file_;  // the database's file, as SQLite names it; empty in memory
  sqlite3_stmt* stmt_ = nullptr;
};

// The lock is taken before the database is opened, so a second emulator fails before touching the
// file; an empty path gives an unlocked in-memory database.
StateStore::StateStore(const std::string& path, bool fresh) : path_(path) {
  if (!path.empty()) lock_ = std::make_unique<StateLock>(path);
  const std::string name = path.empty() ? ":memory:" : path;
  if (sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    // A failed open may still leave a handle that must be closed; when there is none, the message
    // names the call instead.
    std::string message = Failure(db_ ? sqlite3_errmsg(db_) : "sqlite3_open_v2");
    sqlite3_close(db_);
    throw std::runtime_error(message);
  }
  // A constructor that throws runs no destructor, so the handle is closed here; the lock is
  // released as lock_ is destroyed.
  try {
    // Waits up to 2000 ms on a locked database before a statement fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    if (!path.empty()) {
      // WAL with full sync applies only to a file; the in-memory database skips both.
      Exec("PRAGMA journal_mode=WAL");
      Exec("PRAGMA synchronous=FULL");
    }
    // Dropping every table, followed by CreateSchema, leaves an empty database, which Load then
    // treats as a first run.
    if (fresh) {
      for (const char* table : kTables)
        Exec(("DROP TABLE IF EXISTS " + std::string(table)).c_str());
    }
    CreateSchema();
  } catch (...) {
    sqlite3_close(db_);
    throw;
  }
}

StateStore::~StateStore() {
  sqlite3_close(db_);
}

std::string StateStore::Failure(const std::string& reason) const {
  return path_.empty() ? reason : "state file " + path_ + ": " + reason;
}

void StateStore::Exec(const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = Failure(error ? error : "sqlite3_exec");
    sqlite3_free(error);
    throw std::runtime_error(message);
  }
}

// IF NOT EXISTS keeps any existing data. The scalar value column has no type, so it holds integers
// and text alike.
void StateStore::CreateSchema() {
  Exec("CREATE TABLE IF NOT EXISTS scalar (name TEXT PRIMARY KEY, value)");
  Exec(
      "CREATE TABLE IF NOT EXISTS day_total (code TEXT PRIMARY KEY, count INTEGER, total INTEGER)");
  std::apply(
      [&](const auto&... t) {
        (Exec(("CREATE TABLE IF NOT EXISTS " + std::string(t.table) +
               " (seq INTEGER PRIMARY KEY, " + ColumnList(t.columns) + ")")
                  .c_str()),
         ...);
      },
      kRowTables);
  // crz is the key, so adding a second reduction with the same crz fails and throws.
  Exec(("CREATE TABLE IF NOT EXISTS fm_reduction (" + ColumnList(kReductionColumns) +
        ", PRIMARY KEY (crz))")
           .c_str());
  // One row per totalizer code of each reduction.
  Exec(
      "CREATE TABLE IF NOT EXISTS fm_total (crz INTEGER, code TEXT, count INTEGER, total INTEGER, "
      "PRIMARY KEY (crz, code))");
  // Keyed by coo; AddDocument replaces a document with the same coo.
  Exec(
      "CREATE TABLE IF NOT EXISTS mfd_document (coo INTEGER PRIMARY KEY, kind TEXT, time INTEGER, "
      "day_key INTEGER)");
  // AUTOINCREMENT ids rise with each insert, and Lines orders by them to return a document's lines
  // in the order they were added.
  Exec(
      "CREATE TABLE IF NOT EXISTS mfd_line (id INTEGER PRIMARY KEY AUTOINCREMENT, coo INTEGER, "
      "text TEXT)");
  // Serves the per-document lookup in Lines.
  Exec("CREATE INDEX IF NOT EXISTS mfd_line_coo ON mfd_line (coo)");
}

// Values absent from the database keep their factory values, and stored names that match no entry
// in kScalars are ignored.
State StateStore::Load() {
  State s = FactoryState();
  bool stored = false;
  {
    Statement q(db_, "SELECT name, value FROM scalar");
    while (q.Step()) {
      stored = true;
      std::string name = q.Text(0);
      for (const auto& c : kScalars) {
        if (name == c.name) q.ReadMember(1, s, c.member);
      }
    }
  }
  // An empty scalar table means a new database: the factory state is written whole and returned
  // without reading the other tables.
  if (!stored) {
    SaveAll(s);
    return s;
  }
  {
    Statement q(db_, "SELECT code, count, total FROM day_total");
    while (q.Step()) s.day[q.Text(0)] = Amount{q.Int(1), q.Int(2)};
  }
  // Each list is cleared first, so its stored rows replace the factory rows; each row starts
  // value-initialised and is filled column by column in ColumnList order.
  std::apply(
      [&](const auto&... t) {
        auto load = [&](const auto& table) {
          auto& rows = s.*(table.rows);
          rows.clear();
          Statement q(db_, "SELECT " + ColumnList(table.columns) + " FROM " + table.table +
                               " ORDER BY seq");
          while (q.Step()) {
            typename std::decay_t<decltype(rows)>::value_type row{};
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
              q.ReadMember(static_cast<int>(i), row, table.columns[i].member);
            }
            rows.push_back(std::move(row));
          }
        };
        (load(t), ...);
      },
      kRowTables);
  return s;
}

// Save against a default-built State writes every part that differs from it, and the loop then
// writes every scalar, including those equal to their defaults; all of it commits together or is
// rolled back.
void StateStore::SaveAll(const State& s) {
  Exec("BEGIN");
  try {
    Save(State{}, s);
    // Every single value, also those equal to a default-built state.
    Statement put(db_, "INSERT OR REPLACE INTO scalar (name, value) VALUES (?, ?)");
    for (const auto& c : kScalars) {
      put.Reset();
      put.Bind(1, std::string(c.name));
      put.BindMember(2, s, c.member);
      put.Step();
    }
    Exec("COMMIT");
  } catch (...) {
    Rollback();
    throw;
  }
}

// Gives the connection's latest SQLite error, prefixed with the state file when there is one.
std::string StateStore::LastError() const {
  return Failure(sqlite3_errmsg(db_));
}

// Begin and Commit report failure as false instead of throwing.
bool StateStore::Begin() {
  return sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool StateStore::Commit() {
  return sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Rolls back only when a transaction is open, so calling it outside one is harmless.
void StateStore::Rollback() {
  if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

// A scalar is written only when it differs from before. The day totals and each list are rewritten
// whole when any entry differs: every row is deleted, then each entry is inserted again.
void StateStore::Save(const State& before, const State& after) {
  {
    Statement put(db_, "INSERT OR REPLACE INTO scalar (name, value) VALUES (?, ?)");
    for (const auto& c : kScalars) {
      bool same = std::visit([&](auto p) { return before.*p == after.*p; }, c.member);
      if (same) continue;
      put.Reset();
      put.Bind(1, std::string(c.name));
      put.BindMember(2, after, c.member);
      put.Step();
    }
  }
  if (before.day != after.day) {
    Exec("DELETE FROM day_total");
    Statement put(db_, "INSERT INTO day_total (code, count, total) VALUES (?, ?, ?)");
    for (const auto& [code, amount] : after.day) {
      put.Reset();
      put.Bind(1, code);
      put.Bind(2, amount.count);
      put.Bind(3, amount.total);
      put.Step();
    }
  }
  std::apply(
      [&](const auto&... t) {
        auto save = [&](const auto& table) {
          const auto& rows = after.*(table.rows);
          if (before.*(table.rows) == rows) return;
          Exec(("DELETE FROM " + std::string(table.table)).c_str());
          std::string marks;
          // One extra placeholder per column after seq's; with the four posting columns the insert
          // ends "VALUES (?, ?, ?, ?, ?)".
          for (std::size_t i = 0; i < table.columns.size(); ++i) marks += ", ?";
          Statement put(db_, "INSERT INTO " + std::string(table.table) + " (seq, " +
                                 ColumnList(table.columns) + ") VALUES (?" + marks + ")");
          for (std::size_t r = 0; r < rows.size(); ++r) {
            put.Reset();
            // seq is the row's index in the vector, which is the order Load restores with ORDER BY
            // seq.
            put.Bind(1, static_cast<std::int64_t>(r));
            for (std::size_t i = 0; i < table.columns.size(); ++i) {
              put.BindMember(static_cast<int>(i + 2), rows[r], table.columns[i].member);
            }
            put.Step();
          }
        };
        (save(t), ...);
      },
      kRowTables);
}

// Writes the reduction row, then one fm_total row per totalizer with the same crz. It opens no
// transaction, and a duplicate crz throws before any totals are written.
void StateStore::AddReduction(const Reduction& r) {
  std::string marks = "?";
  // One placeholder per column; twelve reduction columns give twelve marks.
  for (std::size_t i = 1; i < kReductionColumns.size(); ++i) marks += ", ?";
  Statement put(db_, "INSERT INTO fm_reduction (" + ColumnList(kReductionColumns) + ") VALUES (" +
                         marks + ")");
  for (std::size_t i = 0; i < kReductionColumns.size(); ++i) {
    put.BindMember(static_cast<int>(i + 1), r, kReductionColumns[i].member);
  }
  put.Step();
  Statement total(db_, "INSERT INTO fm_total (crz, code, count, total) VALUES (?, ?, ?, ?)");
  for (const auto& [code, amount] : r.totals) {
    total.Reset();
    total.Bind(1, r.crz);
    total.Bind(2, code);
    total.Bind(3, amount.count);
    total.Bind(4, amount.total);
    total.Step();
  }
}

// where must hold exactly two placeholders, bound to a and b. BETWEEN includes both ends, and
// results come in crz order.
std::vector<Reduction> StateStore::Reductions(const char* where, std::int64_t a, std::int64_t b) {
  std::vector<Reduction> out;
  Statement q(db_, "SELECT " + ColumnList(kReductionColumns) + " FROM fm_reduction WHERE " + where +
                       " ORDER BY crz");
  q.Bind(1, a);
  q.Bind(2, b);
  while (q.Step()) {
    Reduction r;
    for (std::size_t i = 0; i < kReductionColumns.size(); ++i) {
      q.ReadMember(static_cast<int>(i), r, kReductionColumns[i].member);
    }
    out.push_back(std::move(r));
  }
  // One statement, reset and rebound for each reduction, fills that reduction's totals.
  Statement totals(db_, "SELECT code, count, total FROM fm_total WHERE crz = ?");
  for (auto& r : out) {
    totals.Reset();
    totals.Bind(1, r.crz);
    while (totals.Step()) r.totals[totals.Text(0)] = Amount{totals.Int(1), totals.Int(2)};
  }
  return out;
}

std::vector<Reduction> StateStore::ReductionsByCrz(std::int64_t first, std::int64_t last) {
  return Reductions("crz BETWEEN ? AND ?", first, last);
}

std::vector<Reduction> StateStore::ReductionsByDay(std::int64_t firstKey, std::int64_t lastKey) {
  return Reductions("day_key BETWEEN ? AND ?", firstKey, lastKey);
}

// A query with COUNT always yields a row; the 0 covers a step that yields none.
std::int64_t StateStore::ReductionCount() {
  Statement q(db_, "SELECT COUNT(*) FROM fm_reduction");
  return q.Step() ? q.Int(0) : 0;
}

// The day key is derived from the document's time here, so DocumentsByDay can select on it.
void StateStore::AddDocument(const MfdDocument& d) {
  Statement put(
      db_, "INSERT OR REPLACE INTO mfd_document (coo, kind, time, day_key) VALUES (?, ?, ?, ?)");
  put.Bind(1, d.coo);
  put.Bind(2, d.kind);
  put.Bind(3, d.time);
  put.Bind(4, DayKey(d.time));
  put.Step();
}

void StateStore::AddLine(std::int64_t coo, const std::string& text) {
  Statement put(db_, "INSERT INTO mfd_line (coo, text) VALUES (?, ?)");
  put.Bind(1, coo);
  put.Bind(2, text);
  put.Step();
}

// day_key is used only to select; each MfdDocument is built from coo, kind and time.
std::vector<MfdDocument> StateStore::Documents(const char* where, std::int64_t a, std::int64_t b) {
  std::vector<MfdDocument> out;
  Statement q(db_, std::string("SELECT coo, kind, time FROM mfd_document WHERE ") + where +
                       " ORDER BY coo");
  q.Bind(1, a);
  q.Bind(2, b);
  while (q.Step()) out.push_back({q.Int(0), q.Text(1), q.Int(2)});
  return out;
}

std::vector<MfdDocument> StateStore::DocumentsByCoo(std::int64_t first, std::int64_t last) {
  return Documents("coo BETWEEN ? AND ?", first, last);
}

std::vector<MfdDocument> StateStore::DocumentsByDay(std::int64_t firstKey, std::int64_t lastKey) {
  return Documents("day_key BETWEEN ? AND ?", firstKey, lastKey);
}

// Gives the lowest coo above afterCoo within the range, or nullopt when there is none. Passing
// each result back as afterCoo steps through a range one document at a time.
std::optional<std::int64_t> StateStore::NextDocument(bool byDay, std::int64_t first,
                                                     std::int64_t last, std::int64_t afterCoo) {
  Statement q(db_, byDay ? "SELECT coo FROM mfd_document WHERE day_key BETWEEN ? AND ? AND coo > ? "
                           "ORDER BY coo LIMIT 1"
                         : "SELECT coo FROM mfd_document WHERE coo BETWEEN ? AND ? AND coo > ? "
                           "ORDER BY coo LIMIT 1");
  q.Bind(1, first);
  q.Bind(2, last);
  q.Bind(3, afterCoo);
  if (!q.Step()) return std::nullopt;
  return q.Int(0);
}

// Lines come in the order they were added, because the autoincrement id rises with each insert.
std::vector<std::string> StateStore::Lines(std::int64_t coo) {
  std::vector<std::string> out;
  Statement q(db_, "SELECT text FROM mfd_line WHERE coo = ? ORDER BY id");
  q.Bind(1, coo);
  while (q.Step()) out.push_back(q.Text(0));
  return out;
}

std::int64_t StateStore::LineCount() {
  Statement q(db_, "SELECT COUNT(*) FROM mfd_line");
  return q.Step() ? q.Int(0) : 0;
}

// Sums count and total for each code across the reductions. Codes starting with '%' are not
// summed: each later reduction overwrites the value. E.g. "VB" totals of 100 then 250 give 350,
// while a '%' code holding 5 then 7 gives 7.
std::map<std::string, Amount> PeriodTotals(const std::vector<Reduction>& reductions) {
  std::map<std::string, Amount> sum;
  for (const auto& r : reductions) {
    for (const auto& [code, amount] : r.totals) {
      if (code[0] == '%') {
        sum[code] = amount;
        continue;
      }
      sum[code].total += amount.total;
      sum[code].count += amount.count;
    }
  }
  return sum;
}

}  // namespace velto::emu
