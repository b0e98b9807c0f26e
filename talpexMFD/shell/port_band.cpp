/*
 * Builds the main window's port and speed bands in one column: five COM radio buttons and the
 * time-out field, then one radio button per entry of velto::kLineSpeeds with the open button and a
 * port-state label. The time-out field is registered as "Tempo" with a mask, and settings() reads
 * it back through the shared WidgetFields, while the radio arrays are read directly. choose,
 * showOpened and showFailed write the outcome of an opening back into the bands.
 */
#include "port_band.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "window_parts.h"

namespace talpex::shell {

PortBand::PortBand(ControlRegistry& controls, WidgetFields& fields,
                   std::vector<std::string>& clashes, QWidget* parent)
    : QWidget(parent), fields_(fields) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* panelPorta = new QWidget;
  panelPorta->setObjectName(QStringLiteral("PanelPorta"));
  auto* panelRow = new QHBoxLayout(panelPorta);
  panelRow->setContentsMargins(0, 0, 0, 0);
  QGroupBox* porta = Band(QStringLiteral("Porta"), QStringLiteral(" Porta "));
  auto* portRow = Row(porta);
  for (int i = 0; i < 5; ++i) {
    // The & makes the digit the mnemonic, so Alt+1 ticks "Com1".
    com_[i] = new QRadioButton(QStringLiteral("Com&%1").arg(i + 1));
    com_[i]->setObjectName(QStringLiteral("Com%1").arg(i + 1));
    portRow->addWidget(com_[i]);
  }
  portRow->addSpacing(30);
  auto* timeoutLabel = new QLabel(QStringLiteral("&Timeout"));
  tempo_ = new QLineEdit;
  tempo_->setObjectName(QStringLiteral("Tempo"));
  // Click focus only, so Tab passes over the time-out field.
  tempo_->setFocusPolicy(Qt::ClickFocus);
  // Wide enough for four average characters plus 12 px.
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
    // Object names v1, v2… follow the order of kLineSpeeds.
    speed_[i] = new QRadioButton(QString::number(velto::kLineSpeeds[i]));
    speed_[i]->setObjectName(QStringLiteral("v%1").arg(i + 1));
    speedRow->addWidget(speed_[i]);
  }
  speedRow->addStretch();
  button2_ = new QPushButton(QStringLiteral("&ABRIR"));
  button2_->setObjectName(QStringLiteral("Button2"));
  button2_->setStyleSheet(QStringLiteral("color: red;"));
  speedRow->addWidget(button2_);
  labelPorta_ = new QLabel;
  labelPorta_->setObjectName(QStringLiteral("LabelPorta"));
  labelPorta_->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
  labelPorta_->setMinimumWidth(140);
  speedRow->addWidget(labelPorta_);
  column->addWidget(speed);

  Control timeout;
  timeout.widget = tempo_;
  timeout.kind = FieldKind::MaskEdit;
  // A taken name only records the clash; the field is still shown in the band.
  if (!controls.add("Tempo", timeout)) clashes.emplace_back("Tempo");
  ApplyMask(controls.at("Tempo"), "99;0;_", 2);
}

PortSettings PortBand::settings() const {
  PortSettings s;
  // The first ticked port wins, numbered 1 to 5; with none ticked port stays 0.
  for (int i = 0; i < 5 && s.port == 0; ++i) {
    if (com_[i]->isChecked()) s.port = i + 1;
  }
  for (std::size_t i = 0; i < speed_.size() && s.baud == 0; ++i) {
    // baud is the ticked speed's kLineSpeeds value, or 0 when none is ticked.
    if (speed_[i]->isChecked()) s.baud = velto::kLineSpeeds[i];
  }
  // The time-out is passed on as the text shown, unconverted.
  s.timeout = fields_.shownText("Tempo").toStdString();
  return s;
}

void PortBand::choose(int port, int baud) {
  // Ports outside 1–5 are ignored; a port already ticked is left alone.
  if (port >= 1 && port <= 5 && !com_[port - 1]->isChecked()) com_[port - 1]->setChecked(true);
  for (std::size_t i = 0; i < speed_.size(); ++i) {
    // A baud that is not in kLineSpeeds leaves the speed buttons as they are.
    if (velto::kLineSpeeds[i] == baud && !speed_[i]->isChecked()) speed_[i]->setChecked(true);
  }
}

void PortBand::showOpened(int port) {
  // Port 2, for example, reads "Porta ABERTA ==2".
  labelPorta_->setText(QStringLiteral("Porta ABERTA ==%1").arg(port));
}

void PortBand::showFailed() {
  // The state text is cleared to a single space.
  labelPorta_->setText(QStringLiteral(" "));
  SetChecked(*com_[0], false);
}

void PortBand::setTimeoutText(const QString& text) {
  tempo_->setText(text);
}

void PortBand::focusFirstPort() {
  com_[0]->setFocus(Qt::OtherFocusReason);
}

}  // namespace talpex::shell
