// The console's window driven by a program instead of an operator (the
// console probe, the benchmark's window capture): its message boxes and save
// dialog answered at once (a message is written to standard error and
// counted, the save dialog is cancelled), its controls found by name, and
// the window shown and made active.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QWidget>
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

// The window's control of that name; null, and standard error says so, when
// there is none.
template <class T>
T* Find(QWidget& window, const char* name) {
  T* w = window.findChild<T*>(QString::fromUtf8(name));
  if (w == nullptr) std::fprintf(stderr, "no control %s\n", name);
  return w;
}

// Shows the window and waits (up to 3 s) until it is the active one, as an
// operator's window is.
inline void ShowActive(QWidget& window) {
  window.show();
  QApplication::setActiveWindow(&window);
  QElapsedTimer waited;
  waited.start();
  while (!window.isActiveWindow() && waited.elapsed() < 3000) QApplication::processEvents();
}

}  // namespace velto::test
