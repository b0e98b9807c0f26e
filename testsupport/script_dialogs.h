// Message boxes and the save dialog of the console's window answered at once,
// for the programs that drive the window without an operator (the console
// probe, the benchmark's window capture): a
// message is written to standard error and counted, the save dialog is
// cancelled.
#pragma once

#include <QString>
#include <cstdio>

#include "dialogs.h"

namespace velto::test {

class ScriptDialogs : public talpex::shell::Dialogs {
 public:
  void message(QWidget*, const QString& text) override {
    std::fprintf(stderr, "message: %s\n", text.toUtf8().constData());
    ++messages;
  }
  QString saveFileName(QWidget*, const QString&, const QString&) override { return {}; }
  int messages = 0;
};

}  // namespace velto::test
