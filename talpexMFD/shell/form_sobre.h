// The about window: the program's name and the printer lines it serves.
#pragma once

#include <QDialog>

namespace talpex::shell {

class TFormSobre : public QDialog {
 public:
  explicit TFormSobre(QWidget* parent = nullptr);
};

// The maker's logo, drawn at the given size.
QPixmap MakerLogo(int size);

}  // namespace talpex::shell
