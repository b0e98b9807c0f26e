#include "capture_view.h"

#include <velto/cp1252.h>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <filesystem>

#include "capture/capture_page.h"
#include "controls.h"
#include "dialogs.h"

namespace talpex::shell {
namespace {

constexpr int kViewLeft = 8;
constexpr int kViewHeight = 190;
constexpr int kViewWidth = 800;

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CaptureWindow::CaptureWindow(CaptureHost host) : QObject(host.window), host_(std::move(host)) {
  QWidget* over = host_.pages->parentWidget();
  memo_ = new QPlainTextEdit(over);
  memo_->setObjectName(QStringLiteral("Memosn"));
  memo_->setReadOnly(true);
  memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->hide();
  volta_ = new QPushButton(QStringLiteral("Selecionar outro tipo de Leitura"), over);
  volta_->setObjectName(QStringLiteral("BtVolta"));
  volta_->hide();
  Control memo;
  memo.widget = memo_;
  memo.kind = FieldKind::Memo;
  host_.controls.add("Memosn", memo);
  Control volta;
  volta.widget = volta_;
  volta.kind = FieldKind::Button;
  host_.controls.add("BtVolta", volta);

  // TabSheetsExit: the focus leaves the capture page for another control of
  // the window (a dialog taking it is no leaving).
  page_ = host_.window->findChild<QWidget*>(QStringLiteral("TabSheets"));
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
    if (page_ && old && now && page_->isAncestorOf(old) && !page_->isAncestorOf(now) &&
        now->window() == host_.window) {
      host_.runRule(TabSheetsExit);
    }
  });
}

CaptureWindow::~CaptureWindow() = default;

CaptureEnd CaptureWindow::run(int mode, std::string_view flag, Fields& fields) {
  if (state_.running) return CaptureEnd::Busy;
  host_.hold(true);
  volta_->hide();  // back to the selection only once the run has ended
  CaptureIo io{host_.send, [] { QCoreApplication::processEvents(); }, *this, file_, state_};
  CaptureEnd end = CaptureEnd::NoSuchMode;
  try {
    end = CaptureToFile(mode, flag, fields, io);
  } catch (const std::exception& e) {  // a range field the printer cannot read
    file_.close();
    setBusyCursor(0);
    showMessage(e.what());
  }
  // A capture file that failed leaves the printer in the middle of its
  // reading: stop it as a refusal does.
  if (end == CaptureEnd::FileError) host_.send(kInterruptCommand);
  host_.hold(false);
  return end;
}

void CaptureWindow::cancel() {
  state_.cancelled = true;
  file_.close();  // not open: nothing to close, and nothing is said
}

void CaptureWindow::setBusyCursor(int on) {
  host_.setBusyCursor(on);
}

void CaptureWindow::setCommandText(std::string_view command) {
  host_.setCommand(command);
}

void CaptureWindow::addReplyLine(std::string_view line) {
  host_.replyArea->appendPlainText(FromUtf8(line));
}

void CaptureWindow::showReply(std::string_view line) {
  host_.replyArea->clear();
  host_.replyArea->appendPlainText(FromUtf8(line));
}

void CaptureWindow::place() {
  // Over the top of the page area, as wide as the window lets it be.
  const QRect area = host_.pages->geometry();
  const int width = std::min(kViewWidth, area.width() - 2 * kViewLeft);
  const int buttonHeight = volta_->sizeHint().height();
  const int height = std::min(kViewHeight, area.height() - buttonHeight - 8);
  memo_->setGeometry(area.left() + kViewLeft, area.top() + 2, width, height);
  volta_->setGeometry(area.left() + kViewLeft, memo_->geometry().bottom() + 4,
                      volta_->sizeHint().width(), buttonHeight);
}

void CaptureWindow::openCaptureView() {
  lines_.clear();
  bytes_ = 0;
  place();
  memo_->clear();
  memo_->show();
  memo_->raise();
  memo_->setFocus(Qt::OtherFocusReason);
  showProgress();
  host_.window->repaint();
}

void CaptureWindow::addCaptureLine(std::string_view line) {
  lines_.emplace_back(line);
  // As the line stands in the capture file: one byte a character, and CR LF.
  bytes_ += velto::Utf8ToCp1252(line).value_or(std::string(line)).size() + kLineEnd.size();
  memo_->appendPlainText(FromUtf8(line));
  memo_->verticalScrollBar()->setValue(memo_->verticalScrollBar()->maximum());
  showProgress();
  host_.window->update();
}

void CaptureWindow::showProgress() {
  host_.statusPanel->setText(
      QStringLiteral("Captura: %1 blocos, %2 bytes").arg(lines_.size()).arg(bytes_));
}

void CaptureWindow::showMessage(std::string_view text) {
  host_.dialogs.message(host_.window, FromUtf8(text));
}

void CaptureWindow::clearStatus() {
  host_.statusPanel->clear();
}

void CaptureWindow::finishCapture() {
  place();
  volta_->show();
  volta_->raise();
  // SaveDialog1: the view is written only to a file the operator chose.
  const QString path =
      host_.dialogs.saveFileName(host_.window, QStringLiteral("Velto"), QStringLiteral("txt"));
  if (path.isEmpty()) return;
  // The path as the system names files (UTF-16 on Windows), so that any name
  // the operator chose opens.
  const std::string error = SaveCaptureView(std::filesystem::path(path.toStdU16String()), lines_);
  if (!error.empty()) showMessage(path.toStdString() + ": " + error);
}

}  // namespace talpex::shell
