// talpex-console-probe: the console's window, as the program builds it, over
// the command-link library, driven by a short script instead of an
// operator: open COM1 at 9600 baud, send a few commands, close the window.
// The network tests run it (offscreen) to see the window work over ser2net,
// the benchmark to read the console's peak memory; the console itself reads
// no command line and has no scripted mode.
#include <QAbstractButton>
#include <QApplication>
#include <QPlainTextEdit>
#include <QWidget>
#include <cstdio>

#include "commands/registry.h"
#include "dialogs.h"
#include "form_ecf.h"
#include "link/prnlink_link.h"
#include "scripted_window.h"

namespace {

using velto::test::Find;

bool Click(QWidget& form, const char* name) {
  auto* button = Find<QAbstractButton>(form, name);
  if (button == nullptr) return false;
  button->click();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Talpex MFD"));
  talpex::PrnLink link;
  velto::test::ScriptDialogs dialogs;
  int failures = 0;
  {
    talpex::shell::TFormECF form(link, dialogs, talpex::FindCommand);
    velto::test::ShowActive(form);

    Find<QAbstractButton>(form, "Com1")->setChecked(true);
    Find<QAbstractButton>(form, "v1")->setChecked(true);  // 9600
    if (!Click(form, "Button2") || dialogs.messages != 0) ++failures;
    for (const char* page : {"ESC.22", "ESC.28", "ESC.21", "ESC.22", "ESC.28", "ESC.22"}) {
      if (!Click(form, page) || !Click(form, "BtEnvia")) {
        ++failures;
        continue;
      }
      QApplication::processEvents();
      const auto* reply = Find<QPlainTextEdit>(form, "MemoResposta");
      if (reply == nullptr || !reply->toPlainText().startsWith(QStringLiteral(".+"))) {
        const auto* sent = Find<QPlainTextEdit>(form, "MemoComando");
        std::fprintf(stderr, "%s: no reply to \"%s\"\n", page,
                     sent ? sent->toPlainText().toUtf8().constData() : "");
        ++failures;
      }
    }
    form.close();  // closes the port
    QApplication::processEvents();
  }
  return failures == 0 ? 0 : 1;
}
