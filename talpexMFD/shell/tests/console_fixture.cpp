/*
 * Builds and drives the test console's window. start creates the form over link and dialogs with a
 * page lookup that prefers an overrides_ entry over FindCommand, shows it and waits until it is
 * active. open, select and focused then act on that live form.
 */
#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include "scripted_link.h"

namespace talpex::shell::testing {

TFormECF& Console::start() {
  form = std::make_unique<TFormECF>(link, dialogs, [this](int number) -> const CommandPage* {
    auto it = overrides_.find(number);
    return it != overrides_.end() ? &it->second : FindCommand(number);
  });
  form->show();
  QApplication::setActiveWindow(form.get());
  EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
  return *form;
}

void Console::open() {
  find<QAbstractButton>("Button2")->click();
}

void Console::select(const char* selector) {
  auto* button = find<QToolButton>(selector);
  ASSERT_NE(button, nullptr) << selector;
  button->click();
}

QWidget* Console::focused() const {
  return QApplication::focusWidget();
}

}  // namespace talpex::shell::testing
