#include "form_ecf.h"

#include <velto/cp1252.h>
#include <velto/protocol.h>
#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "capture_view.h"
#include "clock_texts.h"
#include "commands/registry.h"
#include "dialogs.h"
#include "form_sobre.h"
#include "handler_hub.h"
#include "link/command_link.h"
#include "link_runner.h"
#include "port_band.h"

namespace talpex::shell {
namespace {

QString Shown(std::string_view cp1252) {
  return QString::fromStdString(velto::Cp1252ToUtf8(cp1252));
}

}  // namespace

// The printer as the send cycle reaches it: through the link's runner.
class TFormECF::RunnerExchange : public Exchange {
 public:
  explicit RunnerExchange(LinkRunner& runner) : runner_(runner) {}
  std::string send(std::string_view command) override { return runner_.send(std::string(command)); }

 private:
  LinkRunner& runner_;
};

// The window as the send cycle shows itself in it.
class TFormECF::CycleWindow : public CycleView {
 public:
  explicit CycleWindow(TFormECF& form) : form_(form) {}
  void clearReply() override {
    form_.memoResposta_->clear();
    form_.memoResposta_->repaint();
  }
  void showMessage(std::string_view utf8) override {
    form_.showMessage(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
  }
  void setBusyCursor(int on) override { form_.SetBusyCursor(on); }
  void startCapture(int mode, std::string_view flag) override {
    form_.capture_->run(mode, std::string(flag), form_.fields_);
  }
  void showSending(std::string_view text, std::string_view tail) override {
    form_.btEnvia_->setEnabled(false);
    form_.repaint();
    form_.memoComando_->clear();
    form_.memoComando_->appendPlainText(Shown(text));
    form_.SetBusyCursor(1);
    if (!tail.empty()) form_.memoComando_->appendPlainText(Shown(tail));
  }
  void showReply(std::string_view reply) override {
    form_.memoResposta_->clear();
    form_.memoResposta_->appendPlainText(Shown(reply));
    form_.SetBusyCursor(0);
    form_.btEnvia_->setEnabled(true);
  }

 private:
  TFormECF& form_;
};

TFormECF::TFormECF(CommandLink& link, Dialogs& dialogs, PageSource pages, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      runner_(std::make_unique<LinkRunner>(link)),
      dialogs_(dialogs),
      pages_(std::move(pages)),
      records_(AllCommands()),
      fields_(controls_, dialogs, this) {
  setObjectName(QStringLiteral("FormECF"));
  setWindowTitle(
      QStringLiteral("Talpex MFD - Aplicativo de teste do ECF Velto ( Matriciais e Térmicas)"));
  hub_ = new HandlerHub([this](void (*run)(Fields&, ConsoleState&)) { runHandler(run); }, this);
  buildWindow();
  registerWindowControls();
  capture_ = new CaptureWindow(
      CaptureHost{this, stack_, controls_, dialogs_, memoResposta_, panels_[2],
                  [this](int on) { SetBusyCursor(on); },
                  [this](std::string_view command) { showCommand(command); },
                  [this](std::string_view command) { return sendDuringCapture(command); },
                  [this](bool on) { holdForCapture(on); },
                  [this](void (*run)(Fields&, ConsoleState&)) { runHandler(run); }});
  wireHandlers();
  applyModelLine(true);

  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("Timer1"));
  connect(timer_, &QTimer::timeout, this, &TFormECF::Timer1Timer);
  timer_->start(1000);

  // FormCreate: only the port and speed bands in view.
  setOuterHeight(kCompactHeight);
  sobre_ = new TFormSobre(this);
}

TFormECF::~TFormECF() {
  // The capture follows the focus; it goes before the controls it watches.
  delete capture_;
  // An exchange the window stopped waiting for ends before the link goes.
  runner_.reset();
}

// ------------------------------------------------------------- window state

void TFormECF::setOuterHeight(int height) {
  outerHeight_ = height;
  // The frame is known once the window is shown; until then the client area
  // takes the whole height.
  const int frame = isVisible() ? frameGeometry().height() - geometry().height() : 0;
  setFixedSize(kClientWidth, height - frame);
  form_->setGeometry(0, 0, kClientWidth, kOpenHeight - frame);
}

void TFormECF::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) {
    setOuterHeight(outerHeight_);
    if (!activated_) {  // centred when first shown
      if (QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - QPoint(kClientWidth / 2, kOpenHeight / 2));
      }
    }
  }
}

void TFormECF::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && !activated_) {
    activated_ = true;
    setOuterHeight(outerHeight_);  // the frame is known by now
    FormActivate();
  }
}

void TFormECF::closeEvent(QCloseEvent* event) {
  if (capture_->running()) {
    // The capture file is open and the printer is in the middle of a
    // reading: the operator stops the run first.
    event->ignore();
    showMessage(
        QStringLiteral("Há uma captura em andamento. Pressione \"Cancelar\" e aguarde o "
                       "fim da leitura antes de sair."));
    return;
  }
  // FormClose: close the chosen port.
  if (const int port = portBand_->settings().port) runner_->close(port);
  event->accept();
}

void TFormECF::showMessage(const QString& text) {
  dialogs_.message(this, text);
}

QString TFormECF::statusText(int panel) const {
  return panels_[panel]->text();
}

// --------------------------------------------------------------- operations

void TFormECF::Timer1Timer() {
  const QDateTime now = QDateTime::currentDateTime();
  panels_[0]->setText(QStringLiteral("Data: ") + ShortDateText(now.date()));
  panels_[1]->setText(QStringLiteral("Hora: ") + LongTimeText(now.time()));
}

void TFormECF::Button2Click() {
  const PortOpening opening = OpeningOf(portBand_->settings());
  portBand_->choose(opening.port, opening.baud);
  runner_->close(opening.port);
  if (!opening.error.empty()) {
    showMessage(QString::fromStdString(opening.error));
    return;
  }
  if (!runner_->open(opening.port, opening.timeout, opening.baud)) {
    // The box keeps its fixed text; the cause (device and the system's
    // reason) stays beside it in the status bar.
    panels_[2]->setText(QString::fromStdString(runner_->lastFailure()));
    showMessage(QStringLiteral("Erro na Abertura da Porta!"));
    portBand_->showFailed();
    return;
  }
  panels_[2]->clear();
  setOuterHeight(kOpenHeight);
  pageControl_->setEnabled(true);
  pageControl_->show();
  btEnvia_->setEnabled(true);
  btCancela_->setEnabled(true);
  portBand_->showOpened(opening.port);
}

void TFormECF::BtSairClick() {
  close();
}

void TFormECF::BtVeltoClick() {
  sobre_->exec();
}

void TFormECF::SetBusyCursor(int on) {
  if (on == 1) {
    setCursor(Qt::WaitCursor);
    barra_->setCursor(Qt::WaitCursor);
  } else if (on == 0) {
    setCursor(Qt::ArrowCursor);
    barra_->setCursor(Qt::ArrowCursor);
  } else {
    return;
  }
  repaint();
}

void TFormECF::BtEnviaClick() {
  if (capture_->running()) return;  // one exchange with the printer at a time
  const CommandPage* page = pages_(commandNumber_.toInt());
  if (page && page->compose) syncState();
  RunnerExchange link(*runner_);
  CycleWindow view(*this);
  RunSendCycle(page, fields_, state_, link, view, texts_);
}

// The capture's exchanges: the window keeps handling its events while a
// block is awaited, and "&Cancelar" ends the wait at once (the reply of that
// exchange, when it comes, is dropped). Once the run is cancelled nothing
// more is waited for: what it still sends goes out behind the exchange
// under way.
std::string TFormECF::sendDuringCapture(std::string_view command) {
  CycleWindow view(*this);
  if (!FitsSendBuffer(command.size(), view)) return {};
  std::string text(command);
  if (state_.captureCancelled) {
    runner_->sendLater(std::move(text));
    return {};
  }
  return runner_->sendAwaiting(std::move(text)).value_or(std::string());
}

void TFormECF::BtCancelaClick() {
  panels_[2]->clear();
  const CommandPage* record = recordOf(commandNumber_.toInt());
  if (record && (record->selector.flags & kCancelInterrupts)) {
    // The printer's reply is not looked at. During a capture the window
    // does not wait for it: it goes out on the link's thread, after the
    // capture's exchange under way.
    if (capture_->running()) {
      runner_->sendLater(std::string(velto::kInterruptCommand));
    } else {
      runner_->sendAndForget(std::string(velto::kInterruptCommand));
    }
    SetBusyCursor(0);
    showMessage(QStringLiteral("Operação Cancelada"));
  }
  state_.captureCancelled = true;
  // No capture file is open outside a capture run: closing it fails quietly.
  capture_->cancel();
  runner_->stopWaiting();
  panels_[2]->clear();
}

// While a capture runs the window handles its events between blocks: only
// "&Cancelar" may act on the run. Sending, changing the page, reopening the
// port and the modal about window wait for its end; so does closing the
// window (closeEvent).
void TFormECF::holdForCapture(bool on) {
  if (on) sendWasEnabled_ = btEnvia_->isEnabled();
  btEnvia_->setEnabled(on ? false : sendWasEnabled_);
  for (QWidget* w : {selectorArea_, static_cast<QWidget*>(portBand_->openButton()),
                     static_cast<QWidget*>(btVelto_), static_cast<QWidget*>(btSair_)}) {
    w->setEnabled(!on);
  }
}

void TFormECF::showCommand(std::string_view command) {
  texts_.commandText = std::string(command);
  memoComando_->clear();
  memoComando_->appendPlainText(Shown(texts_.commandText));
}

void TFormECF::runHandler(void (*run)(Fields&, ConsoleState&)) {
  syncState();
  try {
    run(fields_, state_);
  } catch (const std::exception& e) {
    showMessage(QString::fromUtf8(e.what()));
  }
}

}  // namespace talpex::shell
