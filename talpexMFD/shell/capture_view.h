// The media capture as the main window shows it: the capture view (Memosn)
// over the pages, its way back (BtVolta), the progress in the status bar,
// the save dialog, and the capture file of the run in progress.
//
// A capture can hold hundreds of megabytes: the file gets every block, the
// view only the last kViewLines lines (under a first line that says how much
// the file holds and where). Blocks reach the view, the reply area and the
// status bar together a few times a second, never one repaint a block.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture_file.h"
#include "capture/capture_run.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;

namespace talpex::shell {

class ControlRegistry;
class Dialogs;

// What the capture needs of the main window.
struct CaptureHost {
  QWidget* window;
  QWidget* pages;  // the page area the capture view covers
  ControlRegistry& controls;
  Dialogs& dialogs;
  QPlainTextEdit* replyArea;
  QLabel* statusPanel;                               // the third panel of the status bar
  std::function<void(int)> setBusyCursor;            // SetBusyCursor
  std::function<void(std::string_view)> setCommand;  // CommandText := ..., shown
  SendFn send;                                       // through SendBuffer
  // On while a run goes on: the window refuses what would disturb it.
  std::function<void(bool)> hold;
  std::function<void(void (*)(Fields&, ConsoleState&))> runRule;  // a page rule, as events run it
};

// The day's capture file of the window's runs: remembers where the file is
// and whether it holds every block the view was given.
class WatchedCaptureFile : public CaptureFile {
 public:
  std::string create(const std::string& name, std::string& keptAs, std::string& createdAs) override;
  std::string pathOf(const std::string& name) const override;
  std::string writeLine(std::string_view line) override;
  bool close() override;

  const std::filesystem::path& path() const { return path_; }
  bool whole() const { return whole_; }

 private:
  DiskCaptureFile disk_;
  std::filesystem::path path_;
  bool whole_ = false;
};

class CaptureWindow : public QObject, public CaptureView {
 public:
  // Lines of data the capture view keeps; older ones are only in the file.
  static constexpr int kViewLines = 3000;
  // How often blocks that came are shown while a run goes on.
  static constexpr int kShowEveryMs = 200;
  // Lines removed from the view's document before it is made anew.
  static constexpr std::size_t kRenewAfterLines = kViewLines;

  // Creates the capture view and BtVolta (hidden) and registers them.
  explicit CaptureWindow(CaptureHost host);
  ~CaptureWindow() override;

  // One capture run (CaptureToFile) of a mode, 1 to 5, with the flag of the
  // fiscal-memory readings; the window holds still meanwhile.
  CaptureEnd run(int mode, std::string_view flag, Fields& fields);
  bool running() const { return state_.running; }
  // The Cancel button: the run stops after its next block; its file is
  // closed now.
  void cancel();

  // Shows at once what came since the view was last brought up to date.
  void showPending();

  // CaptureView
  void setBusyCursor(int on) override;
  void setCommandText(std::string_view command) override;
  void addReplyLine(std::string_view line) override;
  void showReply(std::string_view line) override;
  void openCaptureView() override;
  void addCaptureLine(std::string_view line) override;
  void showMessage(std::string_view text) override;
  void clearStatus() override;
  void showEarlierKept(std::string_view keptName) override;
  void finishCapture() override;

 private:
  void place();
  void showProgress();
  void trimView();
  QString noteText() const;
  std::vector<std::string> viewLines() const;

  CaptureHost host_;
  WatchedCaptureFile file_;
  CaptureState state_;
  QPlainTextEdit* memo_ = nullptr;
  QPushButton* volta_ = nullptr;
  QTimer* shower_ = nullptr;  // brings the view up to date while a run goes on
  QPointer<QWidget> page_;    // the capture page, for its exit rule
  QString kept_;              // where the day's earlier capture went, when this run moved it

  // What came and is not shown yet.
  QStringList pendingLines_;
  QString pendingReply_;
  bool replyPending_ = false;
  bool progressPending_ = false;

  std::size_t blocks_ = 0;   // lines of the run
  std::size_t bytes_ = 0;    // as they stand in the capture file
  std::size_t dropped_ = 0;  // lines no longer in the view
  bool noteShown_ = false;   // the view's first line is the note on the file
  std::size_t removedSinceRenewal_ = 0;
};

}  // namespace talpex::shell
