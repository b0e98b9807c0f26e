// The pages' life in the main window: the activation's start texts, the
// choice of a page, the model line. What a control then holds comes from
// the core's page model (page/page_controls.h); this only writes it into the
// widgets.
#include <velto/cp1252.h>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTime>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>

#include "capture/capture_page.h"
#include "form_ecf.h"
#include "page/model_line.h"
#include "page/page_controls.h"
#include "port_band.h"

namespace talpex::shell {
namespace {

ClockReading Now() {
  const QDateTime now = QDateTime::currentDateTime();
  return {.day = now.date().day(),
          .month = now.date().month(),
          .year = now.date().year(),
          .hour = now.time().hour(),
          .minute = now.time().minute(),
          .second = now.time().second()};
}

QString Shown(const std::string& cp1252) {
  return QString::fromStdString(velto::Cp1252ToUtf8(cp1252));
}

}  // namespace

void TFormECF::FormActivate() {
  const ClockReading now = Now();
  portBand_->setTimeoutText(QStringLiteral("05"));
  commandNumber_ = QStringLiteral("01");
  state_.resetAtActivation();
  Timer1Timer();
  // The fields that start with the date or time, or with their initial
  // text once more.
  forEachField([&](const FieldSpec& spec) {
    if (!controls_.find(spec.name)) return;
    if (std::optional<std::string> text = ActivationText(spec, now))
      fields_.setShownText(spec.name, Shown(*text));
  });
  // The first page, shown without the page set-up.
  stack_->setCurrentIndex(0);
  selectors_->button(0)->setChecked(true);
  portBand_->focusFirstPort();
  repaint();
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
  panels_[2]->setText(QString::fromUtf8(row.hint));
  barra_->repaint();
  const ClockReading now = Now();
  for (const FieldSpec& spec : fields) {
    if ((spec.flags & kTimeOnSelect) && controls_.find(spec.name)) {
      fields_.setShownText(spec.name, Shown(SelectionText(spec, now).value_or(std::string())));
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

}  // namespace talpex::shell
