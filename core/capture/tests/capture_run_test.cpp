/*
 * Drives CaptureToFile against a scripted printer, a view that records every call and a real
 * capture file in a fresh temporary folder. Send plays the replies in order, processEvents counts
 * its calls and runs an optional hook, so tests can look at the disk, set the Cancel flag or start
 * a second run between blocks. The tests cover a normal reading, an end reply to the first
 * command, the mode's command, cancellation timing, printer refusals, files that cannot be created
 * or written, a run asked for during a run, an unknown mode and saving the view.
 */
#include "capture/capture_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "capture/capture_file_name.h"
#include "file_bytes.h"
#include "page/tests/map_fields.h"
#include "velto/system_error.h"

namespace talpex {
namespace {

namespace fs = std::filesystem;

// The commands the run must send: mode 1's first command (it reads no fields), the continuation
// request and the interruption.
const std::string kFirstCommand = "\x1b.13#}";
const std::string kContinue = "\x1b.++}";
const std::string kInterrupt = "\x1b.41N}";

// An accepted reply, whose block is three spaces and `data`.
std::string Block(std::string_view data) {
  return ".+0000" + std::string(data) + "}";
}

// A new folder of the test's own in the system's temporary folder; empty
// when none could be made.
fs::path NewTempFolder() {
  std::random_device random;
  // create_directory returns false when the name already exists, so a clash just tries another
  // random name.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path folder = fs::temp_directory_path() / ("capture-run-" + std::to_string(random()));
    std::error_code error;
    if (fs::create_directory(folder, error)) return folder;
  }
  return {};
}

// The system's error for opening a folder as a file: Windows refuses access.
#ifdef _WIN32
constexpr int kFolderOpenError = EACCES;
#else
constexpr int kFolderOpenError = EISDIR;
#endif

// The window as the run drives it.
struct RecordingView : CaptureView {
  // Every setBusyCursor value in call order, so a test sees whether the pointer was restored after
  // the hourglass.
  std::vector<int> busy;
  std::string commandText;
  std::vector<std::string> replyArea;
  std::vector<std::string> captureView;
  std::vector<std::string> messages;
  int opened = 0;
  int finished = 0;
  int statusCleared = 0;

  void setBusyCursor(int on) override { busy.push_back(on); }
  void setCommandText(std::string_view command) override { commandText = command; }
  void addReplyLine(std::string_view line) override { replyArea.emplace_back(line); }
  void showReply(std::string_view line) override { replyArea = {std::string(line)}; }
  // Clearing here leaves captureView holding only the lines of the run that opened it.
  void openCaptureView() override {
    ++opened;
    captureView.clear();
  }
  void addCaptureLine(std::string_view line) override { captureView.emplace_back(line); }
  void showMessage(std::string_view text) override { messages.emplace_back(text); }
  void clearStatus() override { ++statusCleared; }
  void finishCapture() override { ++finished; }
};

class CaptureRun : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = NewTempFolder();
    ASSERT_FALSE(folder_.empty());
    // The run names its file by today's date, so CapturePath is where it writes.
    name_ = TodayCaptureFileName();
    file_ = std::make_unique<DiskCaptureFile>(folder_);
  }
  void TearDown() override {
    // The capture file goes first so that nothing holds a file open in the folder while it is
    // removed.
    file_.reset();
    fs::remove_all(folder_);
  }

  // The printer: the scripted replies in order, then the end of the reading.
  // A run that keeps asking far beyond its script is refused, so that a
  // faulty loop ends.
  std::string Send(std::string_view command) {
    sent_.emplace_back(command);
    if (sent_.size() > 100) return ".-9999}";
    if (replies_.empty()) return ".]}";
    std::string reply = std::move(replies_.front());
    replies_.pop_front();
    return reply;
  }

  CaptureEnd Run(int mode = 1, std::string_view flag = "") {
    // Built per call; io_ lets a hook start a nested run with the same window, file and state.
    CaptureIo io{[this](std::string_view c) { return Send(c); },
                 [this] {
                   // One call follows each block that is written, so events_ equals the number of
                   // blocks handled so far.
                   ++events_;
                   if (onEvents_) onEvents_();
                 },
                 view_, *file_, state_};
    io_ = &io;
    const CaptureEnd end = CaptureToFile(mode, flag, fields_, io);
    io_ = nullptr;
    return end;
  }

  fs::path CapturePath() const { return folder_ / name_; }

  std::string FileText() const { return velto::test::ReadFile(CapturePath()); }

  fs::path folder_;
  std::string name_;
  std::deque<std::string> replies_;
  std::vector<std::string> sent_;
  int events_ = 0;
  std::function<void()> onEvents_;
  RecordingView view_;
  std::unique_ptr<DiskCaptureFile> file_;
  CaptureState state_;
  testing::MapFields fields_;
  CaptureIo* io_ = nullptr;
};

TEST_F(CaptureRun, WritesEveryBlockAsItArrivesUntilTheEnd) {
  replies_ = {Block("LINHA 1"), Block("LINHA \xC7"), Block(std::string(249, 'L')), ".]}"};
  // The run still reads to the end, so it clears a flag left set.
  state_.cancelled = true;  // left over from an earlier run
  std::vector<std::string> onDisk;
  // A snapshot of the file at each event shows how much is on disk between exchanges.
  onEvents_ = [&] { onDisk.push_back(FileText()); };

  EXPECT_EQ(Run(), CaptureEnd::EndOfData);

  const std::string line3 = "   " + std::string(249, 'L');
  // One first command and three continuations: three blocks, then the end reply.
  EXPECT_EQ(sent_, (std::vector<std::string>{kFirstCommand, kContinue, kContinue, kContinue}));
  EXPECT_EQ(FileText(), "   LINHA 1\r\n   LINHA \xC7\r\n" + line3 + "\r\n");
  // Each line is on disk before the next block is asked for.
  EXPECT_EQ(onDisk, (std::vector<std::string>{"   LINHA 1\r\n", "   LINHA 1\r\n   LINHA \xC7\r\n",
                                              "   LINHA 1\r\n   LINHA \xC7\r\n" + line3 + "\r\n"}));
  // The file gets the block's Windows-1252 bytes and CRLF endings; the view gets the same text in
  // UTF-8.
  EXPECT_EQ(view_.captureView, (std::vector<std::string>{"   LINHA 1", "   LINHA Ç", line3}));
  // Each block replaces the reply area; the end reply is not shown there.
  EXPECT_EQ(view_.replyArea, std::vector<std::string>{line3});
  EXPECT_EQ(view_.commandText, kFirstCommand);
  EXPECT_EQ(view_.busy, std::vector<int>{1});  // the send cycle restores the pointer
  EXPECT_EQ(view_.opened, 1);
  EXPECT_EQ(view_.finished, 1);
  EXPECT_EQ(view_.statusCleared, 0);
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_FALSE(state_.running);
}

TEST_F(CaptureRun, EndReplyToTheFirstCommandIsWrittenAndTheReadingGoesOn) {
  // The end reply to the first command becomes a line; only the end after a continuation stops the
  // reading.
  replies_ = {".]}", Block("X"), ".]}"};
  EXPECT_EQ(Run(), CaptureEnd::EndOfData);
  EXPECT_EQ(FileText(), ".]}\r\n   X\r\n");
  EXPECT_EQ(sent_.size(), 3u);
}

TEST_F(CaptureRun, SendsTheModeCommandFromThePageFields) {
  fields_.texts = {{"EdSnIni", "0001"}, {"EdSnFim", "0010"}};
  replies_ = {Block("A"), ".]}"};
  EXPECT_EQ(Run(2, "S"), CaptureEnd::EndOfData);
  ASSERT_FALSE(sent_.empty());
  EXPECT_EQ(sent_[0], "\x1b.1500010010#S}");
}

TEST_F(CaptureRun, CancelIsSeenAfterTheNextExchange) {
  replies_ = {Block("A"), Block("B"), Block("C"), Block("D")};
  onEvents_ = [&] {
    // Set after the second block, B; the exchange that brings C then sees it.
    if (events_ == 2) state_.cancelled = true;
  };
  EXPECT_EQ(Run(), CaptureEnd::Cancelled);
  // C came back after the cancel: neither written nor shown. Nothing is sent
  // to interrupt the printer.
  EXPECT_EQ(sent_, (std::vector<std::string>{kFirstCommand, kContinue, kContinue}));
  EXPECT_EQ(FileText(), "   A\r\n   B\r\n");
  EXPECT_EQ(view_.captureView, (std::vector<std::string>{"   A", "   B"}));
  EXPECT_EQ(view_.finished, 1);
  EXPECT_TRUE(view_.messages.empty());
  EXPECT_FALSE(state_.running);
}

TEST_F(CaptureRun, RefusedFirstCommandInterruptsAndCreatesNoFile) {
  // The error text after three spaces goes to the reply area, the pointer is restored, and no view
  // or file is made.
  replies_ = {".-0001ERRO 01}"};
  EXPECT_EQ(Run(), CaptureEnd::FirstBlockFailed);
  EXPECT_EQ(sent_, (std::vector<std::string>{kFirstCommand, kInterrupt}));
  EXPECT_EQ(view_.messages, std::vector<std::string>{"Erro na Impressora"});
  EXPECT_EQ(view_.replyArea, std::vector<std::string>{"   ERRO 01"});
  EXPECT_EQ(view_.busy, (std::vector<int>{1, 0}));
  EXPECT_EQ(view_.opened, 0);
  EXPECT_EQ(view_.finished, 0);
  EXPECT_TRUE(fs::is_empty(folder_));
}

TEST_F(CaptureRun, RefusalDuringTheReadingKeepsWhatCameBefore) {
  // B stays in the reply area and the refusal's text is added below it.
  replies_ = {Block("A"), Block("B"), ".-0002FALHA}"};
  EXPECT_EQ(Run(), CaptureEnd::PrinterError);
  EXPECT_EQ(sent_, (std::vector<std::string>{kFirstCommand, kContinue, kContinue, kInterrupt}));
  EXPECT_EQ(FileText(), "   A\r\n   B\r\n");
  EXPECT_EQ(view_.messages, std::vector<std::string>{"Erro na Impressora"});
  EXPECT_EQ(view_.replyArea, (std::vector<std::string>{"   B", "   FALHA"}));
  EXPECT_EQ(view_.busy, (std::vector<int>{1, 0}));
  EXPECT_EQ(view_.finished, 1);
}

TEST_F(CaptureRun, FileThatCannotBeCreatedEndsTheRunWithTheSystemError) {
  // A folder under the capture file's name makes creating the file fail with the system's error
  // for opening a folder.
  fs::create_directory(CapturePath());
  replies_ = {Block("A"), Block("B")};
  EXPECT_EQ(Run(), CaptureEnd::FileError);
  // The printer is left in no reading.
  EXPECT_EQ(sent_, (std::vector<std::string>{kFirstCommand, kInterrupt}));
  EXPECT_EQ(view_.messages, std::vector<std::string>{CapturePath().string() + ": " +
                                                     velto::SystemErrorText(kFolderOpenError)});
  // Block A came back before the file failed and stays in the view; no continuation is sent.
  EXPECT_EQ(view_.captureView, std::vector<std::string>{"   A"});  // nothing received is lost
  EXPECT_EQ(view_.busy, (std::vector<int>{1, 0}));
  EXPECT_EQ(view_.finished, 1);
  EXPECT_FALSE(state_.running);
}

TEST_F(CaptureRun, FileThatCannotBeWrittenEndsTheRunWithTheSystemError) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no device that refuses every write, as /dev/full does";
#endif
  // Every write to this device fails with ENOSPC, so the file opens but the first line cannot be
  // written.
  fs::create_symlink("/dev/full", CapturePath());
  replies_ = {Block("A"), Block("B")};
  EXPECT_EQ(Run(), CaptureEnd::FileError);
  EXPECT_EQ(sent_, (std::vector<std::string>{kFirstCommand, kInterrupt}));
  EXPECT_EQ(view_.messages, std::vector<std::string>{CapturePath().string() + ": " +
                                                     velto::SystemErrorText(ENOSPC)});
  EXPECT_EQ(view_.busy, (std::vector<int>{1, 0}));
  EXPECT_EQ(view_.finished, 1);
}

TEST_F(CaptureRun, SecondRunDuringARunDoesNothing) {
  replies_ = {Block("A"), Block("B"), ".]}"};
  std::vector<CaptureEnd> nested;
  // Runs once after A and once after B; each nested call returns Busy and sends nothing.
  onEvents_ = [&] { nested.push_back(CaptureToFile(1, "", fields_, *io_)); };
  EXPECT_EQ(Run(), CaptureEnd::EndOfData);
  EXPECT_EQ(nested, (std::vector<CaptureEnd>{CaptureEnd::Busy, CaptureEnd::Busy}));
  EXPECT_EQ(sent_, (std::vector<std::string>{kFirstCommand, kContinue, kContinue}));
  EXPECT_EQ(FileText(), "   A\r\n   B\r\n");
  EXPECT_EQ(view_.busy, std::vector<int>{1});
}

TEST_F(CaptureRun, UnknownModeDoesNothing) {
  // Nothing is sent and the cursor is never touched.
  EXPECT_EQ(Run(7), CaptureEnd::NoSuchMode);
  EXPECT_TRUE(sent_.empty());
  EXPECT_TRUE(view_.busy.empty());
}

TEST_F(CaptureRun, SavedViewIsWindows1252WithCrLf) {
  const fs::path saved = folder_ / "Velto.txt";
  const std::vector<std::string> lines = {"   AÇÃO", ".]}"};
  // The UTF-8 lines are saved as single Windows-1252 bytes, each line ending in CRLF; an empty
  // result means success.
  EXPECT_EQ(SaveCaptureView(saved, lines), "");
  EXPECT_EQ(velto::test::ReadFile(saved), "   A\xC7\xC3O\r\n.]}\r\n");

  // A folder as the target returns the system's error text for opening it.
  EXPECT_EQ(SaveCaptureView(folder_, lines), velto::SystemErrorText(kFolderOpenError));
}

}  // namespace
}  // namespace talpex
