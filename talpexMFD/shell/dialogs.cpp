/*
 * Implements the window's dialogs with the toolkit's standard message box and save-file dialog.
 */
#include "dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace talpex::shell {

void ToolkitDialogs::message(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QApplication::applicationName(), text);
}

QString ToolkitDialogs::saveFileName(QWidget* parent, const QString& defaultName,
                                     const QString& defaultSuffix) {
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setDefaultSuffix(defaultSuffix);
  dialog.selectFile(defaultName);
  // Cancelling, or choosing nothing, gives an empty string; finishCapture treats that as no file
  // chosen.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first();
}

}  // namespace talpex::shell
