#include "form_ecf.h"

#include <velto/cp1252.h>
#include <velto/protocol.h>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "capture/capture_page.h"
#include "capture_view.h"
#include "clock_texts.h"
#include "command_link.h"
#include "commands/registry.h"
#include "dialogs.h"
#include "flow_layout.h"
#include "form_sobre.h"
#include "handler_hub.h"
#include "link_runner.h"
#include "page/model_line.h"
#include "page_builder.h"

namespace talpex::shell {
namespace {

QString Shown(const std::string& cp1252) {
  return QString::fromStdString(velto::Cp1252ToUtf8(cp1252));
}

QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

QGroupBox* Band(const QString& name, const QString& title) {
  auto* box = new QGroupBox(title);
  box->setObjectName(name);
  return box;
}

QHBoxLayout* Row(QWidget* parent) {
  auto* row = new QHBoxLayout(parent);
  row->setContentsMargins(6, 0, 6, 0);
  row->setSpacing(10);
  return row;
}

void BlackArea(QPlainTextEdit* area, const char* name, const char* color) {
  area->setObjectName(Utf8(name));
  area->setReadOnly(true);
  area->setFocusPolicy(Qt::ClickFocus);
  area->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  area->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: black; color: %1; }").arg(Utf8(color)));
}

}  // namespace

// The printer as the reply rules reach it: each command within SendBuffer's
// limit.
class TFormECF::LinkExchange : public Exchange {
 public:
  explicit LinkExchange(TFormECF& form) : form_(form) {}
  std::string send(std::string_view command) override {
    if (!form_.fitsSendBuffer(command.size())) return {};
    return form_.runner_->send(std::string(command));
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

// ---------------------------------------------------------------- building

void TFormECF::buildWindow() {
  form_ = new QWidget(this);
  form_->setObjectName(QStringLiteral("Form"));
  auto* column = new QVBoxLayout(form_);
  column->setContentsMargins(4, 0, 4, 0);
  column->setSpacing(2);
  column->addWidget(buildPortBands());
  column->addWidget(buildPages(), 1);
  column->addWidget(buildCommandBand());
  column->addWidget(buildReplyPanel());

  barra_ = new QStatusBar;
  barra_->setObjectName(QStringLiteral("ECFBarra"));
  barra_->setSizeGripEnabled(false);
  const int widths[] = {100, 100, 50};
  for (int i = 0; i < 3; ++i) {
    panels_[i] = new QLabel;
    panels_[i]->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
    panels_[i]->setMinimumWidth(widths[i]);
    panels_[i]->setFrameShape(QFrame::Panel);
    panels_[i]->setFrameShadow(QFrame::Sunken);
    barra_->addWidget(panels_[i], i == 2 ? 1 : 0);
  }
  column->addWidget(barra_);
}

QWidget* TFormECF::buildPortBands() {
  auto* bands = new QWidget;
  auto* column = new QVBoxLayout(bands);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* panelPorta = new QWidget;
  panelPorta->setObjectName(QStringLiteral("PanelPorta"));
  auto* panelRow = new QHBoxLayout(panelPorta);
  panelRow->setContentsMargins(0, 0, 0, 0);
  QGroupBox* porta = Band(QStringLiteral("Porta"), QStringLiteral(" Porta "));
  auto* portRow = Row(porta);
  for (int i = 0; i < 5; ++i) {
    com_[i] = new QRadioButton(QStringLiteral("Com&%1").arg(i + 1));
    com_[i]->setObjectName(QStringLiteral("Com%1").arg(i + 1));
    portRow->addWidget(com_[i]);
  }
  portRow->addSpacing(30);
  auto* timeoutLabel = new QLabel(QStringLiteral("&Timeout"));
  tempo_ = new QLineEdit;
  tempo_->setObjectName(QStringLiteral("Tempo"));
  tempo_->setFocusPolicy(Qt::ClickFocus);
  tempo_->setFixedWidth(tempo_->fontMetrics().averageCharWidth() * 4 + 12);
  timeoutLabel->setBuddy(tempo_);
  portRow->addWidget(timeoutLabel);
  portRow->addWidget(tempo_);
  portRow->addStretch();
  panelRow->addWidget(porta);
  column->addWidget(panelPorta);

  QGroupBox* speed =
      Band(QStringLiteral("GroupBox31"), QStringLiteral(" Velocidade de Comunicação"));
  auto* speedRow = Row(speed);
  for (std::size_t i = 0; i < speed_.size(); ++i) {
    speed_[i] = new QRadioButton(QString::number(velto::kLineSpeeds[i]));
    speed_[i]->setObjectName(QStringLiteral("v%1").arg(i + 1));
    speedRow->addWidget(speed_[i]);
  }
  speedRow->addStretch();
  button2_ = new QPushButton(QStringLiteral("&ABRIR"));
  button2_->setObjectName(QStringLiteral("Button2"));
  button2_->setStyleSheet(QStringLiteral("color: red;"));
  connect(button2_, &QPushButton::clicked, this, &TFormECF::Button2Click);
  speedRow->addWidget(button2_);
  labelPorta_ = new QLabel;
  labelPorta_->setObjectName(QStringLiteral("LabelPorta"));
  labelPorta_->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  labelPorta_->setMinimumWidth(140);
  speedRow->addWidget(labelPorta_);
  column->addWidget(speed);
  return bands;
}

QWidget* TFormECF::buildPages() {
  pageControl_ = new QWidget;
  pageControl_->setObjectName(QStringLiteral("PageControl1"));
  auto* column = new QVBoxLayout(pageControl_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);

  auto* selectorArea = selectorArea_ = new QWidget;
  auto* flow = new FlowLayout(selectorArea, 1);
  flow->setContentsMargins(0, 0, 0, 0);
  selectors_ = new QButtonGroup(this);
  selectors_->setExclusive(true);
  stack_ = new QStackedWidget;

  int index = 0;
  for (const CommandPage* record : records_) {
    const Selector& row = record->selector;
    auto* selector = new QToolButton;
    selector->setObjectName(Utf8(row.caption));
    selector->setText(Utf8(row.caption));
    selector->setToolTip(Utf8(row.hint));
    selector->setCheckable(true);
    selector->setFocusPolicy(Qt::NoFocus);
    selector->setFixedSize(56, 20);
    selector->setStyleSheet(
        QStringLiteral("QToolButton { border: 1px solid #8a8a8a; border-radius: 2px; }"
                       "QToolButton:hover { background: #cfe3ff; color: #00308f; }"
                       "QToolButton:checked { background: #ffffff; font-weight: bold; }"));
    selectors_->addButton(selector, index++);
    flow->addWidget(selector);

    auto* page = new QScrollArea;
    page->setObjectName(Utf8(row.page));
    page->setWidgetResizable(true);
    page->setFrameShape(QFrame::StyledPanel);
    const CommandPage* commands = pages_(record->number);
    if (commands && !commands->fields.empty()) {
      page->setWidget(BuildPage(commands->fields, controls_, clashes_));
    } else {
      auto* empty = new QLabel(commands ? QStringLiteral("COMANDO SEM PARÂMETROS") : QString());
      empty->setAlignment(Qt::AlignCenter);
      QFont font = empty->font();
      font.setBold(true);
      empty->setFont(font);
      page->setWidget(empty);
    }
    stack_->addWidget(page);
  }
  selectors_->button(0)->setChecked(true);
  // Only the operator's choice of another page runs the page set-up.
  connect(selectors_, &QButtonGroup::idClicked, this, [this](int id) {
    if (id != stack_->currentIndex()) {
      stack_->setCurrentIndex(id);
      PageControl1Change();
    }
  });

  column->addWidget(selectorArea);
  column->addWidget(stack_, 1);
  // Hidden, the pages keep their place: the bands above stay as they are.
  QSizePolicy policy = pageControl_->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  pageControl_->setSizePolicy(policy);
  pageControl_->setEnabled(false);
  pageControl_->hide();
  return pageControl_;
}

QWidget* TFormECF::buildCommandBand() {
  auto* band = new QWidget;
  auto* row = new QHBoxLayout(band);
  row->setContentsMargins(0, 0, 0, 0);

  QGroupBox* sintaxe = Band(QStringLiteral("Sintaxe02"), QStringLiteral("Sintaxe:"));
  auto* lines = Row(sintaxe);
  linhaKova_ = new QRadioButton(QStringLiteral("Linha Kova"));
  linhaKova_->setObjectName(QStringLiteral("LinhaKova"));
  linhaPirel_ = new QRadioButton(QStringLiteral("Linha Pirel"));
  linhaPirel_->setObjectName(QStringLiteral("LinhaPirel"));
  linhaPirel_->setChecked(true);
  linhaQX_ = new QCheckBox(QStringLiteral("Linha QX"));
  linhaQX_->setObjectName(QStringLiteral("LinhaQX"));
  linhaQX_->setChecked(true);
  lines->addWidget(linhaKova_);
  lines->addWidget(linhaPirel_);
  lines->addWidget(linhaQX_);
  connect(linhaKova_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) LinhaPirelClick();
  });
  connect(linhaPirel_, &QRadioButton::toggled, this, [this](bool on) {
    if (on) LinhaPirelClick();
  });
  connect(linhaQX_, &QCheckBox::toggled, this, [this] { LinhaPirelClick(); });
  row->addWidget(sintaxe);
  row->addStretch();

  auto* panel1 = new QWidget;
  panel1->setObjectName(QStringLiteral("Panel1"));
  auto* buttons = new QHBoxLayout(panel1);
  buttons->setContentsMargins(0, 0, 0, 0);
  btEnvia_ = new QPushButton(QStringLiteral("&Enviar"));
  btEnvia_->setObjectName(QStringLiteral("BtEnvia"));
  btCancela_ = new QPushButton(QStringLiteral("&Cancelar"));
  btCancela_->setObjectName(QStringLiteral("BtCancela"));
  for (QPushButton* b : {btEnvia_, btCancela_}) {
    b->setFocusPolicy(Qt::ClickFocus);
    b->setEnabled(false);
    b->setMinimumWidth(90);
    buttons->addWidget(b);
  }
  connect(btEnvia_, &QPushButton::clicked, this, &TFormECF::BtEnviaClick);
  connect(btCancela_, &QPushButton::clicked, this, &TFormECF::BtCancelaClick);

  btVelto_ = new QToolButton;
  btVelto_->setObjectName(QStringLiteral("BtVelto"));
  btVelto_->setIcon(QIcon(MakerLogo(24)));
  btVelto_->setIconSize(QSize(24, 24));
  btVelto_->setToolTip(QStringLiteral("Sobre"));
  connect(btVelto_, &QToolButton::clicked, this, &TFormECF::BtVeltoClick);
  btSair_ = new QToolButton;
  btSair_->setObjectName(QStringLiteral("BtSair"));
  btSair_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  btSair_->setIconSize(QSize(24, 24));
  btSair_->setToolTip(QStringLiteral("Sair do Programa"));
  connect(btSair_, &QToolButton::clicked, this, &TFormECF::BtSairClick);
  buttons->addWidget(btVelto_);
  buttons->addWidget(btSair_);
  row->addWidget(panel1);
  return band;
}

QWidget* TFormECF::buildReplyPanel() {
  auto* panel = new QWidget;
  panel->setObjectName(QStringLiteral("ECFResposta"));
  panel->setFixedHeight(108);
  auto* grid = new QGridLayout(panel);
  grid->setContentsMargins(2, 0, 2, 2);
  grid->setVerticalSpacing(2);
  grid->addWidget(new QLabel(QStringLiteral("Formato")), 0, 1);
  memoComando_ = new QPlainTextEdit;
  BlackArea(memoComando_, "MemoComando", "lime");
  memoResposta_ = new QPlainTextEdit;
  BlackArea(memoResposta_, "MemoResposta", "yellow");
  memoResposta_->setLineWrapMode(QPlainTextEdit::NoWrap);
  grid->addWidget(new QLabel(QStringLiteral("Enviado:")), 1, 0);
  grid->addWidget(memoComando_, 1, 1);
  grid->addWidget(new QLabel(QStringLiteral("Resposta:")), 2, 0);
  grid->addWidget(memoResposta_, 2, 1);
  return panel;
}

void TFormECF::registerWindowControls() {
  auto add = [this](QWidget* w, FieldKind kind) {
    Control c;
    c.widget = w;
    c.kind = kind;
    if (!controls_.add(w->objectName().toStdString(), c)) {
      clashes_.push_back(w->objectName().toStdString());
    }
  };
  add(btEnvia_, FieldKind::Button);
  add(btCancela_, FieldKind::Button);
  add(linhaKova_, FieldKind::Radio);
  add(linhaPirel_, FieldKind::Radio);
  add(linhaQX_, FieldKind::Check);
  add(memoComando_, FieldKind::Memo);
  add(memoResposta_, FieldKind::Memo);
  add(tempo_, FieldKind::MaskEdit);
  ApplyMask(controls_.at("Tempo"), "99;0;_", 2);
}

void TFormECF::wireHandlers() {
  for (const CommandPage* record : records_) {
    const CommandPage* page = pages_(record->number);
    if (!page) continue;
    for (const Handler& handler : page->handlers) {
      if (Control* c = controls_.find(handler.control)) {
        hub_->attach(c->widget, handler);
      } else {
        unresolved_.emplace_back(handler.control);
      }
    }
  }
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
  if (const int port = firstCheckedPort()) runner_->close(port);
  event->accept();
}

int TFormECF::firstCheckedPort() const {
  for (int i = 0; i < 5; ++i) {
    if (com_[i]->isChecked()) return i + 1;
  }
  return 0;
}

void TFormECF::showMessage(const QString& text) {
  dialogs_.message(this, text);
}

QString TFormECF::statusText(int panel) const {
  return panels_[panel]->text();
}

// --------------------------------------------------------------- operations

void TFormECF::FormActivate() {
  const QDateTime now = QDateTime::currentDateTime();
  tempo_->setText(QStringLiteral("05"));
  commandNumber_ = QStringLiteral("01");
  state_.unitPriceDecimals = 2;
  Timer1Timer();
  // The fields that start with the date or time, or with their initial
  // text once more.
  forEachField([&](const FieldSpec& spec) {
    if (!controls_.find(spec.name)) return;
    if (spec.flags & kDateAtStart) fields_.setShownText(spec.name, DateText4(now.date()));
    if (spec.flags & kShortDateAtStart) fields_.setShownText(spec.name, DateText2(now.date()));
    if (spec.flags & kTimeAtStart) fields_.setShownText(spec.name, TimeText(now.time()));
    if (spec.flags & kInitialAtStart) fields_.setShownText(spec.name, Utf8(spec.initial));
  });
  // The first page, shown without the page set-up.
  stack_->setCurrentIndex(0);
  selectors_->button(0)->setChecked(true);
  com_[0]->setFocus(Qt::OtherFocusReason);
  repaint();
  state_.exemptOptionDigits = "111111";
}

void TFormECF::Timer1Timer() {
  const QDateTime now = QDateTime::currentDateTime();
  panels_[0]->setText(QStringLiteral("Data: ") + ShortDateText(now.date()));
  panels_[1]->setText(QStringLiteral("Hora: ") + LongTimeText(now.time()));
}

void TFormECF::Button2Click() {
  int port = firstCheckedPort();
  if (port == 0) {
    port = 1;
    com_[0]->setChecked(true);
  }
  int baud = 0;
  for (std::size_t i = 0; i < speed_.size() && baud == 0; ++i) {
    if (speed_[i]->isChecked()) baud = velto::kLineSpeeds[i];
  }
  if (baud == 0) {
    baud = velto::kLineSpeeds[0];
    speed_[0]->setChecked(true);
  }
  runner_->close(port);
  const QString text = fields_.shownText("Tempo");
  bool ok = false;
  const int timeout = text.trimmed().toInt(&ok);
  if (!ok) {
    showMessage(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return;
  }
  if (!runner_->open(port, timeout, baud)) {
    // The box keeps its fixed text; the cause (device and the system's
    // reason) stays beside it in the status bar.
    panels_[2]->setText(QString::fromStdString(runner_->lastFailure()));
    showMessage(QStringLiteral("Erro na Abertura da Porta!"));
    labelPorta_->setText(QStringLiteral(" "));
    SetChecked(*com_[0], false);
    return;
  }
  panels_[2]->clear();
  setOuterHeight(kOpenHeight);
  pageControl_->setEnabled(true);
  pageControl_->show();
  btEnvia_->setEnabled(true);
  btCancela_->setEnabled(true);
  labelPorta_->setText(QStringLiteral("Porta ABERTA ==%1").arg(port));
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

bool TFormECF::fitsSendBuffer(std::size_t length) {
  if (length <= kMaxCommand) return true;
  showMessage(QStringLiteral("O comando tem %1 caracteres, mais do que os %2 que podem ser "
                             "enviados de uma vez. Nada foi enviado.")
                  .arg(length)
                  .arg(kMaxCommand));
  return false;
}

void TFormECF::BtEnviaClick() {
  if (capture_->running()) return;  // one exchange with the printer at a time
  memoResposta_->clear();
  memoResposta_->repaint();

  const int number = commandNumber_.toInt();
  commandTail_.clear();
  const CommandPage* page = pages_(number);
  if (page && page->compose) {
    syncState();
    Composition composed;
    try {
      composed = page->compose(fields_, state_);
    } catch (const std::exception& e) {
      showMessage(QString::fromUtf8(e.what()));
      return;
    }
    // A reading handed to the media capture ends the cycle early as well.
    if (!composed.send || composed.captureMode != 0) {
      if (composed.captureMode != 0) runCapture(composed.captureMode, composed.captureFlag);
      SetBusyCursor(0);
      return;
    }
    commandText_ = std::move(composed.text);
    commandTail_ = std::move(composed.tail);
  }
  // SendBuffer holds 1200 characters; a longer command is not sent at all.
  if (!fitsSendBuffer(commandText_.size() + commandTail_.size())) return;

  btEnvia_->setEnabled(false);
  repaint();
  memoComando_->clear();
  memoComando_->appendPlainText(Shown(commandText_));
  SetBusyCursor(1);
  if (!commandTail_.empty()) memoComando_->appendPlainText(Shown(commandTail_));
  replyText_ = runner_->send(commandText_ + commandTail_);

  if (page && page->onReply) {
    LinkExchange exchange(*this);
    try {
      page->onReply(fields_, state_, exchange, replyText_);
    } catch (const std::exception& e) {
      showMessage(QString::fromUtf8(e.what()));
    }
  }
  memoResposta_->clear();
  memoResposta_->appendPlainText(Shown(replyText_));
  SetBusyCursor(0);
  btEnvia_->setEnabled(true);
}

// The capture's exchanges: the window keeps handling its events while a
// block is awaited, and "&Cancelar" ends the wait at once (the reply of that
// exchange, when it comes, is dropped). Once the run is cancelled nothing
// more is waited for: what it still sends goes out behind the exchange
// under way.
std::string TFormECF::sendDuringCapture(std::string_view command) {
  if (!fitsSendBuffer(command.size())) return {};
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

void TFormECF::runCapture(int mode, char flag) {
  // Only the fiscal-memory readings take the simplified-reading flag.
  const std::string flagText = mode == 2 || mode == 3 ? std::string(1, flag) : std::string();
  state_.captureCancelled = false;
  capture_->run(mode, flagText, fields_);
}

// While a capture runs the window handles its events between blocks: only
// "&Cancelar" may act on the run. Sending, changing the page, reopening the
// port and the modal about window wait for its end; so does closing the
// window (closeEvent).
void TFormECF::holdForCapture(bool on) {
  if (on) sendWasEnabled_ = btEnvia_->isEnabled();
  btEnvia_->setEnabled(on ? false : sendWasEnabled_);
  for (QWidget* w : {selectorArea_, static_cast<QWidget*>(button2_),
                     static_cast<QWidget*>(btVelto_), static_cast<QWidget*>(btSair_)}) {
    w->setEnabled(!on);
  }
}

void TFormECF::showCommand(std::string_view command) {
  commandText_ = std::string(command);
  memoComando_->clear();
  memoComando_->appendPlainText(Shown(commandText_));
}

void TFormECF::PageControl1Change() {
  resetCaptureView();
  btCancela_->setEnabled(false);
  const CommandPage* record = records_[static_cast<std::size_t>(stack_->currentIndex())];
  const Selector& row = record->selector;
  const CommandPage* page = pages_(record->number);
  const std::span<const FieldSpec> fields = page ? page->fields : std::span<const FieldSpec>();
  for (const FieldSpec& spec : fields) {
    if ((spec.flags & kClearedOnSelect) && controls_.find(spec.name)) {
      fields_.setShownText(spec.name, {});
      fields_.setVisible(spec.name, false);
    }
  }
  commandNumber_ = QStringLiteral("%1").arg(record->number, 2, 10, QLatin1Char('0'));
  panels_[2]->setText(Utf8(row.hint));
  barra_->repaint();
  for (const FieldSpec& spec : fields) {
    if ((spec.flags & kTimeOnSelect) && controls_.find(spec.name)) {
      fields_.setShownText(spec.name, TimeText(QTime::currentTime()));
    }
  }
  if (row.flags & kCancelOnSelect) btCancela_->setEnabled(true);
  if (row.flags & kSendOnSelect) btEnvia_->setEnabled(true);
  if (*row.focus && controls_.find(row.focus)) fields_.focus(row.focus);
  for (const char* name : row.firstChecked) {
    if (!name) break;
    if (controls_.find(name) && fields_.checked(name)) {
      fields_.focus(name);
      break;
    }
  }
}

void TFormECF::resetCaptureView() {
  if (!controls_.find(kCapturePanel)) return;
  ResetCapturePage(fields_, state_);
  repaint();
}

void TFormECF::LinhaPirelClick() {
  applyModelLine(false);
}

const CommandPage* TFormECF::recordOf(int number) const {
  for (const CommandPage* record : records_) {
    if (record->number == number) return record;
  }
  return nullptr;
}

void TFormECF::forEachField(const std::function<void(const FieldSpec&)>& visit) const {
  for (const CommandPage* record : records_) {
    if (const CommandPage* page = pages_(record->number)) {
      for (const FieldSpec& spec : page->fields) visit(spec);
    }
  }
}

void TFormECF::applyModelLine(bool atStart) {
  syncState();
  forEachField([&](const FieldSpec& spec) {
    if (spec.line == LineCondition::Any) return;
    if (Control* c = controls_.find(spec.name)) {
      c->widget->setEnabled(atStart ? EnabledAtStart(spec)
                                    : Holds(spec.line, state_.line, state_.qx));
    }
  });
}

void TFormECF::syncState() {
  state_.line = linhaKova_->isChecked() ? PrinterLine::Kova : PrinterLine::Pirel;
  state_.qx = linhaQX_->isChecked();
  // Amounts are shown with the marks of the system's regional settings; a
  // mark without a single byte of its own keeps the Brazilian one.
  const QLocale locale = QLocale::system();
  auto mark = [](const QString& text, char fallback) {
    const char c = text.size() == 1 ? text[0].toLatin1() : '\0';
    return c != '\0' ? c : fallback;
  };
  state_.decimalMark = mark(locale.decimalPoint(), ',');
  state_.groupMark = mark(locale.groupSeparator(), '.');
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
