#include "capture_view.h"

#include <velto/cp1252.h>
#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "capture/capture_page.h"
#include "capture/capture_save.h"
#include "controls.h"
#include "dialogs.h"
#include "velto/protocol.h"

namespace talpex::shell {
namespace {

constexpr int kViewLeft = 8;
constexpr int kViewHeight = 190;
constexpr int kViewWidth = 800;

QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

std::string WatchedCaptureFile::pathOf(const std::string& name) const {
  return disk_.pathOf(name);
}

std::string WatchedCaptureFile::create(const std::string& name, std::string& keptAs,
                                       std::string& createdAs) {
  const std::string error = disk_.create(name, keptAs, createdAs);
  path_ = disk_.pathOf(createdAs);
  whole_ = error.empty();
  return error;
}

std::string WatchedCaptureFile::writeLine(std::string_view line) {
  const std::string error = disk_.writeLine(line);
  if (!error.empty()) whole_ = false;
  return error;
}

bool WatchedCaptureFile::close() {
  return disk_.close();
}

CaptureWindow::CaptureWindow(CaptureHost host) : QObject(host.window), host_(std::move(host)) {
  QWidget* over = host_.pages->parentWidget();
  memo_ = new QPlainTextEdit(over);
  memo_->setObjectName(QStringLiteral("Memosn"));
  memo_->setReadOnly(true);
  memo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setUndoRedoEnabled(false);  // a read-only view has nothing to undo
  memo_->hide();
  shower_ = new QTimer(this);
  shower_->setSingleShot(true);
  shower_->setInterval(kShowEveryMs);
  connect(shower_, &QTimer::timeout, this, &CaptureWindow::showPending);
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
  host_.hold(false);
  return end;
}

void CaptureWindow::cancel() {
  // What came before the Cancel button is shown; the status panel is the
  // button's to clear.
  if (state_.running) showPending();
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
  showPending();  // after the block shown before it
  host_.replyArea->appendPlainText(FromUtf8(line));
}

void CaptureWindow::showReply(std::string_view line) {
  pendingReply_ = FromUtf8(line);
  replyPending_ = true;
  if (!shower_->isActive()) shower_->start();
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
  shower_->stop();
  pendingLines_.clear();
  replyPending_ = false;
  progressPending_ = false;
  blocks_ = 0;
  bytes_ = 0;
  kept_.clear();
  dropped_ = 0;
  removedSinceRenewal_ = 0;
  noteShown_ = false;
  place();
  memo_->clear();
  memo_->show();
  memo_->raise();
  memo_->setFocus(Qt::OtherFocusReason);
  showProgress();
  host_.window->repaint();
}

void CaptureWindow::addCaptureLine(std::string_view line) {
  ++blocks_;
  // As the line stands in the capture file: one byte a character, and CR LF.
  bytes_ += velto::Utf8ToCp1252(line).value_or(std::string(line)).size() + kLineEnd.size();
  pendingLines_.append(FromUtf8(line));
  // Lines that would not stay in the view are not kept for it either.
  while (pendingLines_.size() > kViewLines) {
    pendingLines_.removeFirst();
    ++dropped_;
  }
  progressPending_ = true;
  if (!shower_->isActive()) shower_->start();
}

void CaptureWindow::showPending() {
  shower_->stop();
  if (!pendingLines_.isEmpty()) {
    memo_->appendPlainText(pendingLines_.join(QLatin1Char('\n')));
    pendingLines_.clear();
    trimView();
    memo_->verticalScrollBar()->setValue(memo_->verticalScrollBar()->maximum());
  }
  if (replyPending_) {
    host_.replyArea->setPlainText(pendingReply_);
    replyPending_ = false;
  }
  if (progressPending_) {
    showProgress();
    progressPending_ = false;
  }
}

void CaptureWindow::trimView() {
  QTextDocument* doc = memo_->document();
  const int first = noteShown_ ? 1 : 0;  // the first line of data
  const int excess = doc->blockCount() - first - kViewLines;
  if (excess <= 0 && !(noteShown_ || dropped_ > 0)) return;
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  if (excess > 0) {
    cursor.setPosition(doc->findBlockByNumber(first).position());
    cursor.setPosition(doc->findBlockByNumber(first + excess).position(), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    dropped_ += static_cast<std::size_t>(excess);
  }
  if (!noteShown_) {
    cursor.movePosition(QTextCursor::Start);
    cursor.insertBlock();
    noteShown_ = true;
  }
  // The note, in place of the one before.
  const QTextBlock note = doc->firstBlock();
  cursor.setPosition(note.position());
  cursor.setPosition(note.position() + note.length() - 1, QTextCursor::KeepAnchor);
  cursor.insertText(noteText());
  cursor.endEditBlock();
  // The document keeps the text of lines removed from it; made anew from
  // what it shows now and then, it holds only that.
  removedSinceRenewal_ += static_cast<std::size_t>(std::max(excess, 0));
  if (removedSinceRenewal_ >= kRenewAfterLines) {
    removedSinceRenewal_ = 0;
    memo_->setPlainText(memo_->toPlainText());
  }
}

QString CaptureWindow::noteText() const {
  return QStringLiteral(
             "[... %1 linhas anteriores não são mostradas aqui; a captura inteira, %2 linhas "
             "e %3 bytes, está no arquivo %4]")
      .arg(dropped_)
      .arg(blocks_)
      .arg(bytes_)
      .arg(QString::fromStdString(file_.path().string()));
}

std::vector<std::string> CaptureWindow::viewLines() const {
  std::vector<std::string> lines;
  const QTextDocument* doc = memo_->document();
  if (doc->isEmpty()) return lines;
  for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next()) {
    if (noteShown_ && b == doc->firstBlock()) continue;
    lines.push_back(b.text().toStdString());
  }
  return lines;
}

void CaptureWindow::showProgress() {
  QString text = QStringLiteral("Captura: %1 blocos, %2 bytes").arg(blocks_).arg(bytes_);
  if (!kept_.isEmpty()) text += QStringLiteral(" - ") + kept_;
  host_.statusPanel->setText(text);
}

void CaptureWindow::showEarlierKept(std::string_view keptName) {
  kept_ =
      QStringLiteral("a captura anterior de hoje foi guardada em \"%1\"").arg(FromUtf8(keptName));
  showProgress();
}

void CaptureWindow::showMessage(std::string_view text) {
  showPending();
  host_.dialogs.message(host_.window, FromUtf8(text));
}

void CaptureWindow::clearStatus() {
  showPending();
  host_.statusPanel->clear();
}

void CaptureWindow::finishCapture() {
  showPending();
  place();
  volta_->show();
  volta_->raise();
  // SaveDialog1: the capture is written only to a file the operator chose.
  // The view holds only the last lines of a long capture: what is saved is
  // the whole capture, a copy of its file, unless the file could not take
  // every block; then it is what the view shows.
  const QString path =
      host_.dialogs.saveFileName(host_.window, QStringLiteral("Velto"), QStringLiteral("txt"));
  if (path.isEmpty()) return;
  // The path as the system names files (UTF-16 on Windows), so that any name
  // the operator chose opens.
  const std::filesystem::path to(path.toStdU16String());
  const std::string error =
      file_.whole() ? CopyCaptureFile(file_.path(), to) : SaveCaptureView(to, viewLines());
  if (!error.empty()) showMessage(path.toStdString() + ": " + error);
}

}  // namespace talpex::shell
