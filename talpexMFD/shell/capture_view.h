// The media capture as the main window shows it: the capture view (Memosn)
// over the pages, its way back (BtVolta), the progress in the status bar,
// the save dialog, and the capture file of the run in progress.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture_file.h"
#include "capture/capture_run.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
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

class CaptureWindow : public QObject, public CaptureView {
 public:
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

  // The capture view's lines, as shown.
  const std::vector<std::string>& lines() const { return lines_; }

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

  CaptureHost host_;
  DiskCaptureFile file_;
  CaptureState state_;
  QPlainTextEdit* memo_ = nullptr;
  QPushButton* volta_ = nullptr;
  QPointer<QWidget> page_;  // the capture page, for its exit rule
  std::vector<std::string> lines_;
  std::size_t bytes_ = 0;
  QString kept_;  // where the day's earlier capture went, when this run moved it
};

}  // namespace talpex::shell
