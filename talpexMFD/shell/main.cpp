// talpexMFD: the test console for Velto fiscal printers.
#include <QApplication>

#include "capture/platform.h"
#include "commands/registry.h"
#include "dialogs.h"
#include "form_ecf.h"
#include "link/prnlink_link.h"
#include "qt_translations.h"

int main(int argc, char** argv) {
  // A file-size limit fails a capture's write with its reason instead of
  // ending the console: the capture file keeps its whole lines.
  talpex::FailWritesPastSizeLimit();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Talpex MFD"));
  talpex::shell::LoadQtTranslations(app);
  talpex::PrnLink link;
  talpex::shell::ToolkitDialogs dialogs;
  talpex::shell::TFormECF form(link, dialogs, talpex::FindCommand);
  form.show();
  return QApplication::exec();
}
