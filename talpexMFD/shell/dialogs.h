// The modal dialogs the console shows, behind an interface so that tests can
// answer them.
#pragma once

#include <QString>

class QWidget;

namespace talpex::shell {

class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // A message box with the application's title and an OK button.
  virtual void message(QWidget* parent, const QString& text) = 0;
  // Asks where to save a file; empty when the operator cancels.
  virtual QString saveFileName(QWidget* parent, const QString& defaultName,
                               const QString& defaultSuffix) = 0;
};

// The toolkit's own message box and file dialog.
class ToolkitDialogs : public Dialogs {
 public:
  void message(QWidget* parent, const QString& text) override;
  QString saveFileName(QWidget* parent, const QString& defaultName,
                       const QString& defaultSuffix) override;
};

}  // namespace talpex::shell
