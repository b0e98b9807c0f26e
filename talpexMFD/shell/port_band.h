// The port and speed bands of the main window: the five COM ports, the
// time-out, the line speeds, "&ABRIR" and the port's state. What the
// operator chose is read once, as a PortSettings, where a port is opened or
// closed.
#pragma once

#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "controls.h"
#include "cycle/port_settings.h"
#include "velto/protocol.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace talpex::shell {

class PortBand : public QWidget {
 public:
  // Its time-out field is registered as "Tempo" among the window's controls
  // (a name already taken goes into clashes).
  PortBand(ControlRegistry& controls, WidgetFields& fields, std::vector<std::string>& clashes,
           QWidget* parent = nullptr);

  // The bands as the operator left them.
  PortSettings settings() const;
  // Ticks the port and speed an opening uses.
  void choose(int port, int baud);
  // The port's state beside "&ABRIR": open, or not (the first port unticked).
  void showOpened(int port);
  void showFailed();
  void setTimeoutText(const QString& text);
  void focusFirstPort();

  QPushButton* openButton() const { return button2_; }

 private:
  WidgetFields& fields_;
  std::array<QRadioButton*, 5> com_{};
  QLineEdit* tempo_ = nullptr;
  std::array<QRadioButton*, velto::kLineSpeeds.size()> speed_{};
  QPushButton* button2_ = nullptr;
  QLabel* labelPorta_ = nullptr;
};

}  // namespace talpex::shell
