// Captures over a scripted printer: the replies come from a list, the
// commands sent are kept. The library's exported calls against the real
// serial library and the emulator are in drenix_library_test.cpp.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "capture_run.h"
#include "file_bytes.h"

namespace drenix {
namespace {

namespace fs = std::filesystem;

const std::string kEsc = "\x1b";

// Answers each command with the next reply of its list; nullopt (silence)
// when the list is used up.
struct Script {
  std::deque<std::optional<std::string>> replies;
  std::vector<std::string> sent;
  SendFn Fn() {
    return [this](std::string_view command) -> std::optional<std::string> {
      sent.emplace_back(command);
      if (replies.empty()) return std::nullopt;
      auto r = replies.front();
      replies.pop_front();
      return r;
    };
  }
};

class CaptureRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/drenix-run-XXXXXX";
    root_ = mkdtemp(tmpl);
  }
  void TearDown() override {
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(root_);
  }
  static std::string Read(const fs::path& p) { return velto::test::ReadFile(p); }
  // Every file under the folder, as names relative to it.
  std::vector<std::string> Files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), root_).string());
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path root_;
};

TEST_F(CaptureRunTest, BinaryCaptureJoinsTheDataOfEveryBlockOfEveryReading) {
  Script s;
  s.replies = {".+0000AB\x01}", ".+0000}}", ".]}", ".+0000CD}", ".]}"};
  const fs::path out = root_ / "a" / "b" / "MT.BIN";
  EXPECT_EQ(RunCapture({kEsc + ".13#}", kEsc + ".55000001999999#}"}, OutputFormat::Binary, out,
                       false, s.Fn()),
            kCaptured);
  EXPECT_EQ(Read(out), "AB\x01}CD");
  EXPECT_EQ(s.sent, (std::vector<std::string>{kEsc + ".13#}", kEsc + ".++}", kEsc + ".++}",
                                              kEsc + ".55000001999999#}", kEsc + ".++}"}));
  EXPECT_EQ(Files(), std::vector<std::string>{"a/b/MT.BIN"});
}

TEST_F(CaptureRunTest, TextCaptureWritesABlockALineAndAppendsOnlyWhenAsked) {
  const fs::path out = root_ / "LX.TXT";
  { std::ofstream(out) << "old\r\n"; }
  Script s;
  s.replies = {".+0000LEITURA X}", ".+0000}", ".+0000  TOTAL 1,00}", ".]}"};
  EXPECT_EQ(RunCapture({kEsc + ".13#}"}, OutputFormat::Text, out, true, s.Fn()), kCaptured);
  EXPECT_EQ(Read(out), "old\r\nLEITURA X\r\n\r\n  TOTAL 1,00\r\n");

  s.replies = {".+0000NOVA}", ".]}"};
  EXPECT_EQ(RunCapture({kEsc + ".13#}"}, OutputFormat::Text, out, false, s.Fn()), kCaptured);
  EXPECT_EQ(Read(out), "NOVA\r\n");

  // A reading with no data at all still makes its (empty) file.
  s.replies = {".]}"};
  EXPECT_EQ(RunCapture({kEsc + ".13#}"}, OutputFormat::Text, root_ / "E.TXT", true, s.Fn()),
            kCaptured);
  EXPECT_EQ(Read(root_ / "E.TXT"), "");
}

// Whatever stops a capture, the final name keeps what it held before and no
// temporary file is left; the printer is told to drop a reading it answered.
// A printer that falls silent after sending blocks is the exception: the
// blocks it sent before stay (after what the file held, when appending).
TEST_F(CaptureRunTest, AFailedCaptureLeavesTheFinalNameAsItWas) {
  struct Case {
    const char* what;
    std::deque<std::optional<std::string>> replies;
    int result;
    bool interrupted;
    const char* kept;  // the blocks kept in the file, or null
  };
  const std::vector<Case> cases = {
      {"refused at once", {".-0001ERRO}"}, kRefused, true, nullptr},
      {"refused mid-reading", {".+0000AB}", ".+0000CD}", ".-0001ERRO}"}, kRefused, true, nullptr},
      {"refused in the second reading", {".+0000AB}", ".]}", ".-0002X}"}, kRefused, true, nullptr},
      {"silent at once", {std::nullopt}, kNoAnswer, false, nullptr},
      {"silent mid-reading", {".+0000AB}", ".+0000CD}", std::nullopt}, kNoAnswer, false, "ABCD"},
      {"silent in the second reading", {".+0000AB}", ".]}", std::nullopt}, kNoAnswer, false, "AB"},
      {"not a reply", {".+0000AB}", "garbage"}, kNoAnswer, true, nullptr},
      {"unknown status", {".?0000AB}"}, kNoAnswer, true, nullptr},
      {"block without its end", {".+0000AB"}, kNoAnswer, true, nullptr},
  };
  for (const Case& c : cases) {
    for (const bool existed : {false, true}) {
      const fs::path out = root_ / "SUB" / "MT.BIN";
      fs::remove_all(root_ / "SUB");
      if (existed) {
        fs::create_directories(out.parent_path());
        std::ofstream(out) << "before";
      }
      Script s;
      s.replies = c.replies;
      CaptureReport report;
      EXPECT_EQ(RunCapture({kEsc + ".13#}", kEsc + ".1500019999#N}"}, OutputFormat::Binary, out,
                           true, s.Fn(), &report),
                c.result)
          << c.what;
      EXPECT_EQ(report.keptPartial, c.kept != nullptr) << c.what;
      const std::string kept = c.kept ? c.kept : "";
      if (existed) {
        EXPECT_EQ(Read(out), "before" + kept) << c.what;
        EXPECT_EQ(Files(), std::vector<std::string>{"SUB/MT.BIN"}) << c.what;
      } else if (c.kept) {
        EXPECT_EQ(Read(out), kept) << c.what;
        EXPECT_EQ(Files(), std::vector<std::string>{"SUB/MT.BIN"}) << c.what;
      } else {
        EXPECT_FALSE(fs::exists(out)) << c.what;
        EXPECT_EQ(Files(), std::vector<std::string>{}) << c.what;
      }
      EXPECT_EQ(s.sent.back() == kEsc + ".41N}", c.interrupted) << c.what;
    }
  }
}

TEST_F(CaptureRunTest, AnUnwritablePlaceIsFoundBeforeThePrinterIsAsked) {
  { std::ofstream(root_ / "file") << "x"; }
  std::vector<fs::path> outputs = {root_ / "file" / "MT.BIN", root_ / "file" / "new" / "MT.BIN",
                                   fs::path(root_ / ""), "/proc/MT.BIN"};
  // Folder permissions hold back everyone but root.
  const fs::path locked = root_ / "locked";
  fs::create_directories(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  if (geteuid() != 0) {
    outputs.push_back(locked / "MT.BIN");
    outputs.push_back(locked / "new" / "MT.BIN");
  }
  for (const fs::path& out : outputs) {
    Script s;
    s.replies = {".+0000AB}", ".]}"};
    EXPECT_EQ(RunCapture({kEsc + ".13#}"}, OutputFormat::Binary, out, false, s.Fn()), kFileError)
        << out;
    EXPECT_TRUE(s.sent.empty()) << out;
  }
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(Files(), std::vector<std::string>{"file"});
}

TEST_F(CaptureRunTest, AFolderInTheWayOfTheFinalNameFailsTheCapture) {
  // The file cannot take its name at the end: the reading was whole, the
  // capture still fails, and nothing is left behind.
  const fs::path out = root_ / "MT.BIN";
  fs::create_directories(out / "inside");
  Script s;
  s.replies = {".+0000AB}", ".]}"};
  EXPECT_EQ(RunCapture({kEsc + ".13#}"}, OutputFormat::Binary, out, false, s.Fn()), kFileError);
  EXPECT_TRUE(fs::is_directory(out));
  EXPECT_EQ(Files(), std::vector<std::string>{});
}

}  // namespace
}  // namespace drenix
