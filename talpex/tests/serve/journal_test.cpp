// The service's journal on a real SQLite file: an entry's life (sent, then
// settled once), what a new start settles, a journal of the first layout
// carried over, the keys of retried requests, the captures' records.
#include "journal.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <regex>
#include <thread>

#include "test_folder.h"

namespace talpex::serve {
namespace {

// Each test gets its own folder with a journal file in it; opening a second Journal on path_ after
// the first one goes out of scope plays the part of the service's next start.
class JournalTest : public ::testing::Test {
 protected:
  velto::test::TestFolder folder_{"talpex-journal"};
  std::string path_ = (folder_.path() / "journal.db").string();
};

TEST_F(JournalTest, AnEntrySentAndNeverSettledIsOutcomeUnknownAtTheNextStart) {
  // These ids are kept outside the inner scope so that the journal reopened on the same file can
  // be checked against them.
  std::int64_t settledId = 0, cutId = 0;
  {
    Journal j(path_);
    // Sent records a command before its reply is known, so its outcome is still empty; its time is
    // UTC with milliseconds, as the pattern below requires.
    const JournalEntry sent = j.Sent("127.0.0.1", "POST /v1/commands", ".23}", "k1");
    EXPECT_TRUE(sent.outcome.empty());
    EXPECT_TRUE(
        std::regex_match(sent.time, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)")))
        << sent.time;
    // Since(0, 10) lists entries with ids after 0, at most ten; the fresh entry has no settled
    // time yet.
    EXPECT_TRUE(j.Since(0, 10).at(0).settled.empty());  // out, not yet settled
    j.Settle(sent.id, ".+0001}", kAccepted);
    // Settled once: a second settling changes nothing.
    j.Settle(sent.id, ".-0001}", kRefused);
    settledId = sent.id;
    // A second command under the same key k1 is left unsettled, as if the process died before its
    // reply; after the restart OfKey("k1") finds both entries.
    cutId = j.Sent("127.0.0.1", "POST /v1/commands", ".271}", "k1").id;
    // A port note is settled as soon as it is written, so the restart does not count it as
    // unknown.
    const JournalEntry port = j.Note(EntryKind::Port, "COM1", "/dev/ttyUSB0", "gone", "lost");
    EXPECT_GT(port.id, cutId);
    EXPECT_FALSE(port.settled.empty());
    // The unknown list is built when the journal opens; this one opened on an empty file, so it
    // has none.
    EXPECT_TRUE(j.unknownAtStart().empty());
  }
  Journal j(path_);
  // The reopened journal finds cutId still unsettled, lists it and gives it kOutcomeUnknown with a
  // settled time.
  ASSERT_EQ(j.unknownAtStart().size(), 1u);
  EXPECT_EQ(j.unknownAtStart()[0].id, cutId);
  const std::vector<JournalEntry> all = j.Since(0, 10);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].id, settledId);
  EXPECT_EQ(all[0].reply, ".+0001}");
  EXPECT_EQ(all[0].outcome, kAccepted);
  EXPECT_EQ(all[1].outcome, kOutcomeUnknown);
  EXPECT_FALSE(all[1].settled.empty());
  EXPECT_EQ(all[2].kind, EntryKind::Port);
  EXPECT_EQ(j.OfKey("k1").size(), 2u);
  // Ids only rise, across starts.
  EXPECT_GT(j.Sent("", "probe", ".23}").id, all[2].id);
}

TEST_F(JournalTest, AJournalOfTheFirstLayoutIsCarriedOver) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  // The first layout is built by hand: an exchanges table with no settled time and no key. Row 9
  // has an empty reply and the 'no answer' outcome.
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE exchanges (id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT "
                         "NOT NULL, client TEXT NOT NULL, source TEXT NOT NULL, command TEXT NOT "
                         "NULL, reply TEXT NOT NULL, outcome TEXT NOT NULL);"
                         "INSERT INTO exchanges VALUES (7, 't7', 'c', 's', '.23}', '.+}', "
                         "'accepted');"
                         "INSERT INTO exchanges VALUES (9, 't9', 'c', 's', '.24}', '', 'no "
                         "answer');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  Journal j(path_);
  const std::vector<JournalEntry> all = j.Since(0, 10);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[1].id, 9);
  EXPECT_EQ(all[1].outcome, kNoAnswer);
  // Rows of the old layout have no settled time, so the row's own time t9 is carried over as that
  // time.
  EXPECT_EQ(all[1].settled, "t9");
  // Every old row already has an outcome, so none counts as unknown.
  EXPECT_TRUE(j.unknownAtStart().empty());
  // New ids continue after the highest one carried over: 9, then 10.
  EXPECT_EQ(j.Sent("", "", ".23}").id, 10);
  EXPECT_EQ(j.journalId().size(), 32u);
}

TEST_F(JournalTest, KeysOfRetriedRequests) {
  Journal j(path_);
  using S = KeyClaim::State;
  const std::chrono::seconds day(86400);
  // First claim: Claimed. The same request under the same key before it is answered: Pending.
  // Another request under that key: Other.
  EXPECT_EQ(j.ClaimKey("a", "POST /v1/commands 1", day).state, S::Claimed);
  EXPECT_EQ(j.ClaimKey("a", "POST /v1/commands 1", day).state, S::Pending);
  EXPECT_EQ(j.ClaimKey("a", "POST /v1/commands 2", day).state, S::Other);
  j.AnswerKey("a", 200, "{}");
  const KeyClaim answered = j.ClaimKey("a", "POST /v1/commands 1", day);
  EXPECT_EQ(answered.state, S::Answered);
  EXPECT_EQ(answered.status, 200);
  EXPECT_EQ(answered.answer, "{}");
  // Let go: claimed anew.
  EXPECT_EQ(j.ClaimKey("b", "x", day).state, S::Claimed);
  // Releasing the key drops its claim, so the same request claims it anew.
  j.ReleaseKey("b");
  EXPECT_EQ(j.ClaimKey("b", "x", day).state, S::Claimed);
  // Kept no longer than asked.
  EXPECT_EQ(j.ClaimKey("c", "x", std::chrono::seconds(0)).state, S::Claimed);
  EXPECT_EQ(j.ClaimKey("c", "x", day).state, S::Claimed);
}

TEST_F(JournalTest, ARunningCaptureIsCutAtTheNextStart) {
  {
    Journal j(path_);
    // The same record is saved twice: first as capture 3 running, then renumbered as capture 2
    // done.
    CaptureRecord r;
    r.id = 3;
    r.mode = 4;
    r.from = "1";
    r.state = "running";
    r.blocks = 2;
    r.file = "capture-3.VLT";
    j.SaveCapture(r);
    r.id = 2;
    r.state = "done";
    j.SaveCapture(r);
  }
  Journal j(path_);
  // Only the capture left running is cut at the next start; capture 2 was done.
  EXPECT_EQ(j.capturesCutAtStart(), std::vector<int>{3});
  const std::vector<CaptureRecord> records = j.Captures();
  ASSERT_EQ(records.size(), 2u);
  // records[1] is capture 3, so Captures lists by ascending id, with every field kept.
  EXPECT_EQ(records[1].from, "1");
  EXPECT_EQ(records[1].file, "capture-3.VLT");
}

}  // namespace
}  // namespace talpex::serve
