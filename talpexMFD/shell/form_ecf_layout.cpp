// The main window's layout: the bands top to bottom, the pages built from
// the command records, the command band, the reply panel and the status bar,
// and the pages' rules wired to their controls.
#include <QButtonGroup>
#include <QCheckBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "flow_layout.h"
#include "form_ecf.h"
#include "form_sobre.h"
#include "handler_hub.h"
#include "page_builder.h"
#include "port_band.h"
#include "window_parts.h"

namespace talpex::shell {
namespace {

QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

// Styles a read-only pane with the system's fixed-width font, a black background and the given
// text colour; ClickFocus keeps it out of the tab order.
void BlackArea(QPlainTextEdit* area, const char* name, const char* color) {
  area->setObjectName(Utf8(name));
  area->setReadOnly(true);
  area->setFocusPolicy(Qt::ClickFocus);
  area->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  area->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: black; color: %1; }").arg(Utf8(color)));
}

}  // namespace

// Stacks in one column inside form_ the port band, the pages (the only part with stretch), the
// command band, the reply panel and the status bar. setOuterHeight keeps form_ at the open height,
// so while the window is compact everything below the port band is cut off rather than rearranged.
void TFormECF::buildWindow() {
  form_ = new QWidget(this);
  form_->setObjectName(QStringLiteral("Form"));
  auto* column = new QVBoxLayout(form_);
  column->setContentsMargins(4, 0, 4, 0);
  column->setSpacing(2);
  portBand_ = new PortBand(controls_, fields_, clashes_);
  // Opening the port is what reveals the pages and enables the send and cancel buttons.
  connect(portBand_->openButton(), &QPushButton::clicked, this, &TFormECF::Button2Click);
  column->addWidget(portBand_);
  column->addWidget(buildPages(), 1);
  column->addWidget(buildCommandBand());
  column->addWidget(buildReplyPanel());

  barra_ = new QStatusBar;
  barra_->setObjectName(QStringLiteral("ECFBarra"));
  barra_->setSizeGripEnabled(false);
  // Minimum widths of the date, time and message panels; the message panel alone gets stretch 1
  // and takes the rest of the bar. Timer1Timer writes panels 0 and 1, and port failures go to
  // panel 2.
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

// Builds one checkable selector and one scrolling page per record, in records_ order; each
// button's id equals its page's index in stack_, so a click maps straight onto setCurrentIndex.
QWidget* TFormECF::buildPages() {
  pageControl_ = new QWidget;
  pageControl_->setObjectName(QStringLiteral("PageControl1"));
  auto* column = new QVBoxLayout(pageControl_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(2);

  auto* selectorArea = selectorArea_ = new QWidget;
  // Spacing 1 between selectors; the flow layout wraps them into further rows when they don't fit
  // the width.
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
    // The page's content is looked up through pages_ by the record's number: null gives an empty
    // label, and a page without fields gets the bold no-parameters label.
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
  // Needs at least one record. The first selector is checked to match stack_ starting at index 0.
  selectors_->button(0)->setChecked(true);
  // Only the operator's choice of another page runs the page set-up.
  connect(selectors_, &QButtonGroup::idClicked, this, [this](int id) {
    // A click on the page already shown does nothing, so PageControl1Change runs only on a real
    // change; setChecked above emits no idClicked, so start-up does not run it either.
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
  // Pirel and QX start checked, before the toggled signals are connected, so the initial choice
  // fires no handler; the constructor applies it through applyModelLine.
  linhaPirel_->setChecked(true);
  linhaQX_ = new QCheckBox(QStringLiteral("Linha QX"));
  linhaQX_->setObjectName(QStringLiteral("LinhaQX"));
  linhaQX_->setChecked(true);
  lines->addWidget(linhaKova_);
  lines->addWidget(linhaPirel_);
  lines->addWidget(linhaQX_);
  // Only the radio that turns on calls LinhaPirelClick, so switching lines runs it once rather
  // than twice; the QX box runs it on every toggle, on or off.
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
    // Both stay disabled until the port opens.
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

// A fixed 108-pixel panel: labels in column 0, panes in column 1 under "Formato". The reply pane
// does not wrap, so each line of a reply stays one line.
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

// Registers the window's own controls by object name in the same registry as the pages' controls,
// so handlers can name them too. It has to run after buildWindow creates them; a name already
// taken goes to clashes_.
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
}

// Attaches each page's handlers to the controls they name; it runs after registerWindowControls so
// window controls resolve too. The hub runs attached handlers through runHandler, which syncs
// state first and shows any exception as a message.
void TFormECF::wireHandlers() {
  for (const CommandPage* record : records_) {
    const CommandPage* page = pages_(record->number);
    // A record whose page pages_ cannot supply has no handlers to attach.
    if (!page) continue;
    for (const Handler& handler : page->handlers) {
      if (Control* c = controls_.find(handler.control)) {
        hub_->attach(c->widget, handler);
      } else {
        // Names that no registered control carries are collected for unresolvedHandlers instead of
        // being attached.
        unresolved_.emplace_back(handler.control);
      }
    }
  }
}

}  // namespace talpex::shell
