// A capture file is what talpex says it is: never a file that is not
// there, never one with bytes the printer did not send, never one another
// run moved under it; and a stop, by any signal in any phase of the run,
// ends it at once. talpex as a process of its own against the printer
// emulator on a real pseudo-terminal, on real file systems.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture_file_name.h"
#include "talpex_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using talpex::testing::Lines;
using talpex::testing::Outcome;
using talpex::testing::Talpex;
using velto::test::ChildProcess;
using velto::test::ReadFile;
using Clock = std::chrono::steady_clock;

// The most a stop may take, from the signal to the program's end.
constexpr auto kStopWithin = 500ms;

class CaptureFiles : public Talpex {
 protected:
  // The whole tape a capture of mode 4 gives, from a twin of the printer.
  std::string WholeTape(int coupons) {
    Serve(velto::test::SequencePrinter(coupons));
    const fs::path whole = root_ / "whole.txt";
    const Outcome r = Run({"capture", "4", "-o", whole.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    return ReadFile(whole);
  }

  // Lines of standard error.
  static std::size_t ErrorLines(const Outcome& r) { return Lines(r.err).size(); }
};

// The folder removed in the middle of a capture: the run ends with the
// system's reason and names no file that is not there.
TEST_F(CaptureFiles, AFolderRemovedDuringTheCaptureFailsTheRun) {
  Serve(Twin(), /*pace=*/true);
  const fs::path folder = root_ / "day";
  fs::create_directories(folder);
  ChildProcess child(Program({"capture", "4"}, folder));
  ASSERT_TRUE(printer_->WaitBlocks(3));
  fs::remove_all(folder);
  const Outcome r = Finish(child);
  EXPECT_EQ(r.status, 5) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(ErrorLines(r), 1u) << r.err;
  EXPECT_NE(r.err.find((folder / talpex::TodayCaptureFileName()).string() +
                       " is no longer there (Arquivo ou diretório inexistente)"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(printer_->last(), "\x1b.41N}");  // the printer is not left in its reading
}

// Two captures into one folder on the same day (two printers): the one
// that comes second never moves the file the first is writing; it takes
// the next free name itself, and each names the file its own blocks are in.
// A third, once both are done, keeps the day's file as it always did.
TEST_F(CaptureFiles, TwoCapturesInOneFolderEachNameTheirOwnFile) {
  Serve(Twin(), /*pace=*/true);
  velto::emu::EmulatorOptions options;
  options.linkPath = (root_ / "COM2").string();
  auto second = std::make_unique<velto::emu::Emulator>(velto::test::SequencePrinter(1), options);
  second->Start();
  setenv("CABRIX_COM2", options.linkPath.c_str(), 1);
  const fs::path folder = root_ / "day";
  fs::create_directories(folder);
  const std::string day = talpex::TodayCaptureFileName();

  ChildProcess first(Program({"capture", "4"}, folder));
  ASSERT_TRUE(printer_->WaitBlocks(3));
  const Outcome other = Run({"--port", "2", "capture", "1"}, folder);
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_EQ(other.out, talpex::KeptCaptureFileName(day, 1) + "\n");
  EXPECT_NE(ReadFile(folder / talpex::KeptCaptureFileName(day, 1)).find("LEITURA X"),
            std::string::npos);
  first.Signal(SIGINT);
  const Outcome one = Finish(first);
  EXPECT_EQ(one.status, 130) << one.err;
  EXPECT_EQ(one.out, day + "\n");
  const std::string firstFile = ReadFile(folder / day);
  EXPECT_EQ(static_cast<int>(Lines(firstFile).size()), printer_->blocks());
  EXPECT_EQ(firstFile.find("LEITURA X"), std::string::npos);

  // Both done: the day's file moves to the next free name, and is told once.
  const Outcome third = Run({"--port", "2", "capture", "1"}, folder);
  ASSERT_EQ(third.status, 0) << third.err;
  EXPECT_EQ(third.out, day + "\n");
  EXPECT_EQ(ReadFile(folder / talpex::KeptCaptureFileName(day, 2)), firstFile);
  EXPECT_EQ(third.err, "talpex: the day's earlier capture was kept as " +
                           talpex::KeptCaptureFileName(day, 2) + "\n");
  second->Stop();
  unsetenv("CABRIX_COM2");
}

// A stop before the first block keeps nothing, so it makes no file and
// moves no earlier one; and in every phase of a run a stop, by each signal
// that asks for it, ends the run within half a second with that signal's
// code, every block received kept. A printer that holds its reply still
// takes the interruption.
TEST_F(CaptureFiles, AStopEndsTheRunAtOnceInEveryPhase) {
  const fs::path folder = root_ / "day";
  fs::create_directories(folder);
  const std::string day = talpex::TodayCaptureFileName();
  const std::string earlier = "an earlier capture\r\n";
  std::ofstream(folder / day, std::ios::binary) << earlier;
  enum class Phase { kFirstBlockHeld, kLaterBlockHeld, kBetweenBlocks };
  const struct {
    int number;
    int code;
  } signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  for (const Phase phase :
       {Phase::kFirstBlockHeld, Phase::kLaterBlockHeld, Phase::kBetweenBlocks}) {
    for (const auto& signal : signals) {
      SCOPED_TRACE("phase " + std::to_string(static_cast<int>(phase)) + ", signal " +
                   std::to_string(signal.number));
      Serve(Twin(), /*pace=*/true);
      // Replies held for seconds; the program waits longer than that.
      const velto::emu::Faults slow{.replyDelayMs = 3000};
      if (phase == Phase::kFirstBlockHeld) emulator_->SetFaults(slow);
      ChildProcess child(Program({"--timeout", "30", "capture", "4"}, folder));
      int received = 0;  // blocks the program has had when it is stopped
      switch (phase) {
        case Phase::kFirstBlockHeld:
          ASSERT_TRUE(printer_->WaitCommand("\x1b.55000001999999#}"));
          break;
        case Phase::kLaterBlockHeld:
          ASSERT_TRUE(printer_->WaitBlocks(2));
          emulator_->SetFaults(slow);
          received = printer_->blocks();
          // The next block is made once the delay is in force: it is held
          // (the one counted may be held too; it comes in its time).
          ASSERT_TRUE(printer_->WaitBlocks(received + 1));
          break;
        case Phase::kBetweenBlocks:
          ASSERT_TRUE(printer_->WaitBlocks(4));
          break;
      }
      const auto asked = Clock::now();
      child.Signal(signal.number);
      const ChildProcess::End end = child.Wait(60s);
      const auto took = Clock::now() - asked;
      EXPECT_EQ(end.status, signal.code) << ReadFile(root_ / "stderr.txt");
      EXPECT_LT(took, kStopWithin)
          << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
      if (phase == Phase::kFirstBlockHeld) {
        // Nothing came: no file, and the earlier one where it was.
        EXPECT_EQ(ReadFile(folder / day), earlier);
        EXPECT_FALSE(fs::exists(folder / talpex::KeptCaptureFileName(day, 1)));
        EXPECT_EQ(ReadFile(root_ / "stderr.txt"),
                  "talpex: stopped before the first block: no file was made\n");
        continue;
      }
      const std::vector<std::string> kept = Lines(ReadFile(folder / day));
      EXPECT_EQ(static_cast<int>(kept.size()),
                phase == Phase::kBetweenBlocks ? printer_->blocks() : received);
      EXPECT_EQ(ReadFile(folder / talpex::KeptCaptureFileName(day, 1)), earlier);
      // The earlier file back under the day's name, for the next run.
      fs::remove(folder / day);
      fs::rename(folder / talpex::KeptCaptureFileName(day, 1), folder / day);
    }
  }
}

// The file ends at the last whole block when the disk fills up (a small
// real file system of its own) or the file-size limit is reached (ulimit
// -f, whose signal would otherwise end the program with no word); the one
// line on standard error says how many blocks and bytes are kept and where.
TEST_F(CaptureFiles, AFullDiskOrASizeLimitKeepsTheWholeBlocks) {
  const std::string whole = WholeTape(40);
  ASSERT_GT(whole.size(), 20000u);
  Serve(velto::test::SequencePrinter(40));
  const fs::path small = root_ / "small";
  fs::create_directories(small);
  const fs::path copy = root_ / "copy.txt";
  const std::string talpex = TALPEX_PROGRAM;
  const std::string file = (small / "tape.txt").string();
  const std::string capture = "'" + talpex + "' capture 4 -o '" + file + "'";
  // The file is copied out before a file system of its own goes away.
  const std::string keep =
      "; status=$?; cat '" + file + "' > '" + copy.string() + "'; exit $status";
  const struct Way {
    const char* name;
    std::vector<std::string> args;
    const char* reason;
  } ways[] = {
      {"a file-size limit of 8 KiB",
       {"/bin/sh", "-c", "ulimit -f 16; " + capture + keep},
       "Arquivo muito grande"},
      {"a file system of 16 KiB that fills up",
       {"/usr/bin/unshare", "-Urm", "/bin/sh", "-c",
        "mount -t tmpfs -o size=16k tmpfs '" + small.string() + "' || exit 99; " + capture + keep},
       "Não há espaço disponível no dispositivo"},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    if (!fs::exists(way.args.front())) {
      GTEST_SKIP() << way.args.front() << " is missing: " << way.name << " is not proven here";
    }
    Serve(velto::test::SequencePrinter(40));
    fs::remove(copy);
    ChildProcess::Options o = Program({}, root_);
    o.args = way.args;
    ChildProcess child(o);
    const Outcome r = Finish(child);
    if (r.status == 99) {
      GTEST_SKIP() << "this machine lets no user mount a file system of its own (unshare -Urm "
                      "with a tmpfs): the full disk is not proven here; "
                   << r.err;
    }
    EXPECT_EQ(r.status, 5) << r.err;
    const std::string kept = ReadFile(copy);
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(kept.ends_with("\r\n"));
    EXPECT_EQ(whole.substr(0, kept.size()), kept);  // whole blocks, as the printer sent them
    EXPECT_EQ(ErrorLines(r), 1u) << r.err;
    EXPECT_EQ(r.err, "talpex: " + file + " could not take every block (" + way.reason + "); " +
                         std::to_string(Lines(kept).size()) + " blocks (" +
                         std::to_string(kept.size()) + " bytes) kept in it\n");
  }
}

}  // namespace
