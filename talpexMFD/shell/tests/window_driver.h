// Drives the real window as an operator does: a field is entered, typed
// into and left (its exit rule runs), buttons and boxes are clicked, and
// "&Enviar" is pressed with the mouse, which takes the focus from the field
// being edited before the send.
#pragma once

#include <gtest/gtest.h>
#include <velto/cp1252.h>
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <string>

#include "form_ecf.h"

namespace talpex::shell::testing {

class WindowDriver {
 public:
  explicit WindowDriver(TFormECF& form) : form_(form) {}

  // A control of the pages or of the window, by name.
  QWidget* widget(const char* name) const {
    if (const Control* c = form_.controls().find(name)) return c->widget;
    return form_.findChild<QWidget*>(QString::fromUtf8(name));
  }
  template <class T>
  T* get(const char* name) const {
    auto* w = qobject_cast<T*>(widget(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  // Clicks a page selector ("ESC.01").
  void select(const char* selector) {
    auto* button = form_.findChild<QToolButton*>(QString::fromUtf8(selector));
    ASSERT_NE(button, nullptr) << selector;
    button->click();
  }

  // Enters the field and types `text` over what it held; the focus stays.
  // Characters the test library cannot type (beyond ASCII) are put in as a
  // paste would put them.
  void type(const char* name, const QString& text) {
    QWidget* w = widget(name);
    ASSERT_NE(w, nullptr) << name;
    w->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), w) << name << " did not take the focus";
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      edit->selectAll();
      if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
      for (QChar c : text) {
        if (c.unicode() < 0x80) {
          QTest::keyClicks(edit, QString(c));
        } else {
          edit->insert(QString(c));
        }
      }
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
      memo->selectAll();
      memo->insertPlainText(text);
    } else {
      ADD_FAILURE() << name << " is not a text entry";
    }
  }

  // Types into the field and leaves it for a control that has no rule.
  void fill(const char* name, const QString& text) {
    type(name, text);
    leave();
  }

  // Enters a field and leaves it without typing.
  void pass(const char* name) {
    widget(name)->setFocus(Qt::TabFocusReason);
    leave();
  }

  // Moves the focus to the model-line box, which no rule watches.
  void leave() { widget("LinhaQX")->setFocus(Qt::TabFocusReason); }

  // Clicks a button, radio button or check box: a click takes the focus
  // first where the control takes it.
  void click(const char* name) {
    auto* button = get<QAbstractButton>(name);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled()) << name << " is disabled";
    if (button->focusPolicy() & Qt::ClickFocus) button->setFocus(Qt::MouseFocusReason);
    button->click();
  }

  // Picks the combo box item whose text is `item`.
  void choose(const char* combo, const QString& item) {
    auto* box = get<QComboBox>(combo);
    const int index = box->findText(item);
    ASSERT_GE(index, 0) << item.toStdString();
    box->setFocus(Qt::TabFocusReason);
    box->setCurrentIndex(index);
  }

  void spin(const char* name, int value) { get<QSpinBox>(name)->setValue(value); }

  // Presses "&Enviar" with the mouse.
  void send() { QTest::mouseClick(get<QPushButton>("BtEnvia"), Qt::LeftButton); }

  // The field's text as the composers read it (Windows-1252 bytes) and as
  // the window shows it.
  std::string bytes(const char* name) const { return form_.fields().text(name); }
  QString shown(const char* name) const { return form_.fields().shownText(name); }
  bool checked(const char* name) const { return form_.fields().checked(name); }
  bool focusIs(const char* name) const { return QApplication::focusWidget() == widget(name); }
  QString sentArea() const { return get<QPlainTextEdit>("MemoComando")->toPlainText(); }
  QString replyArea() const { return get<QPlainTextEdit>("MemoResposta")->toPlainText(); }

 private:
  TFormECF& form_;
};

// A text of Windows-1252 bytes from UTF-8 source text, for expected values.
inline std::string Cp(const char* utf8) {
  return velto::Utf8ToCp1252(utf8).value();
}

}  // namespace talpex::shell::testing
