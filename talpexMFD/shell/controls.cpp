/*
 * Keeps the window's controls by object name and serves the page fields over them. Reads take the
 * text a widget shows, chosen by widget type, and turn it into Windows-1252 bytes; writes decode
 * those bytes and set the widget. Line edits get a mask or a typing limit that only limits typing,
 * so a rule can still set a longer text. Every lookup by name goes through ControlRegistry::at, so
 * an unknown name throws std::out_of_range.
 */
#include "controls.h"

#include <velto/cp1252.h>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <algorithm>
#include <stdexcept>

#include "dialogs.h"

namespace talpex::shell {
namespace {

// The size is passed with the pointer because a string_view need not end in a null byte.
QString FromUtf8(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString FromCp1252(std::string_view text) {
  return FromUtf8(velto::Cp1252ToUtf8(text));
}

// The name serves only the error message. A text with any character that has no Windows-1252 byte
// throws ComposeError instead of being sent altered.
std::string ToCp1252(const QString& text, std::string_view name) {
  std::string bad;
  const QByteArray utf8 = text.toUtf8();
  auto bytes = velto::Utf8ToCp1252(std::string_view(utf8.constData(), utf8.size()), &bad);
  if (!bytes) {
    // The conversion gives no value on failure, and bad then holds the character to name to the
    // operator.
    throw ComposeError("O caractere \"" + bad + "\" do campo " + std::string(name) +
                       " não existe no conjunto de caracteres da impressora (Windows-1252). "
                       "Troque-o antes de enviar.");
  }
  return *bytes;
}

// The typing limit of an entry without a mask limits typing only, as the
// pages mean it: a rule may write a longer text (a list built by "Aplicar",
// a number in its layout), which is kept whole; the operator can then only
// shorten it, until it is back within the limit.
constexpr char kTypingLimit[] = "typingLimit";

// A limit of 0 or an unset property means no limit, and masked entries keep their own length.
// Example: with limit 10, a 14-character text sets maxLength to 14. Once an edit shortens it to 8,
// maxLength goes back to max(10, 8) = 10.
void FitTypingLimit(QLineEdit& edit, qsizetype length) {
  const int limit = edit.property(kTypingLimit).toInt();
  if (limit <= 0 || !edit.inputMask().isEmpty()) return;
  edit.setMaxLength(std::max(limit, static_cast<int>(length)));
}

// "clRed" becomes "color: red;". A name without the "cl" prefix passes as it is. An empty name, or
// "cl" alone, gives an empty style sheet.
QString ColorStyle(std::string_view color) {
  QString name = FromUtf8(color);
  if (name.startsWith(u"cl")) name = name.mid(2).toLower();  // clRed, clBlue
  return name.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(name);
}

}  // namespace

void SetCaptionColor(Control& control, std::string_view color) {
  if (color.empty()) return;
  // A button or frame carries its caption; other controls, their label.
  const bool own = qobject_cast<QAbstractButton*>(control.widget) ||
                   qobject_cast<QGroupBox*>(control.widget) || !control.label;
  (own ? control.widget : control.label)->setStyleSheet(ColorStyle(color));
}

void SetChecked(QAbstractButton& button, bool on) {
  // An exclusive group keeps one button checked; unchecking it needs the
  // exclusivity lifted for a moment.
  QButtonGroup* group = button.group();
  const bool groupExclusive = group && group->exclusive();
  const bool autoExclusive = button.autoExclusive();
  // Exclusivity is lifted only to uncheck. Checking a button in an exclusive group is allowed and
  // unchecks its sibling on its own.
  if (!on) {
    if (groupExclusive) group->setExclusive(false);
    if (autoExclusive) button.setAutoExclusive(false);
  }
  button.setChecked(on);
  // Exclusivity is restored just as it was, so a group that was not exclusive stays non-exclusive.
  if (!on) {
    if (groupExclusive) group->setExclusive(true);
    if (autoExclusive) button.setAutoExclusive(true);
  }
}

bool ControlRegistry::add(std::string name, Control control) {
  // emplace never overwrites, so a duplicate name leaves the first control registered and returns
  // false.
  return controls_.emplace(std::move(name), control).second;
}

Control* ControlRegistry::find(std::string_view name) {
  // The returned pointer stays valid across later adds, because std::map nodes do not move on
  // insertion.
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : &it->second;
}

const Control* ControlRegistry::find(std::string_view name) const {
  auto it = controls_.find(name);
  return it == controls_.end() ? nullptr : &it->second;
}

Control& ControlRegistry::at(std::string_view name) {
  if (Control* c = find(name)) return *c;
  throw std::out_of_range("no control named " + std::string(name));
}

const Control& ControlRegistry::at(std::string_view name) const {
  if (const Control* c = find(name)) return *c;
  throw std::out_of_range("no control named " + std::string(name));
}

void ApplyMask(Control& control, std::string_view mask, int maxLength) {
  // Controls other than line edits are left untouched, and no mask or length is stored for them.
  auto* edit = qobject_cast<QLineEdit*>(control.widget);
  if (!edit) return;
  control.mask = EntryMask::Parse(mask);
  control.maxLength = maxLength;
  edit->setInputMask(control.mask ? control.mask->inputMask() : QString());
  // Clearing a mask resets the typing limit, so it is set after the mask.
  if (!control.mask) edit->setMaxLength(maxLength > 0 ? maxLength : 32767);
  // Masked entries store 0, so FitTypingLimit never widens them.
  edit->setProperty(kTypingLimit, control.mask ? 0 : maxLength);
  // The property guards the connection, so repeated ApplyMask calls do not stack handlers. The
  // edit is the connection's context, so the connection ends with the widget.
  if (!edit->property("typingLimitWatched").toBool()) {
    edit->setProperty("typingLimitWatched", true);
    QObject::connect(edit, &QLineEdit::textEdited, edit,
                     [edit](const QString& text) { FitTypingLimit(*edit, text.size()); });
  }
}

void SetEntryText(QLineEdit& edit, const QString& text) {
  // The limit is widened first, because setText cuts a text to the current maxLength.
  FitTypingLimit(edit, text.size());
  edit.setText(text);
}

QString WidgetFields::shownText(std::string_view name) const {
  const Control& c = controls_.at(name);
  QWidget* w = c.widget;
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    // A masked entry's display text is put into field form by the mask. The memo's line ends
    // become CR LF, as the fields carry them.
    return c.mask ? c.mask->fieldText(edit->displayText()) : edit->text();
  }
  if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
    return memo->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
  }
  if (auto* combo = qobject_cast<QComboBox*>(w)) return combo->currentText();
  if (auto* spin = qobject_cast<QSpinBox*>(w)) return QString::number(spin->value());
  if (auto* button = qobject_cast<QAbstractButton*>(w)) return button->text();
  if (auto* group = qobject_cast<QGroupBox*>(w)) return group->title();
  if (auto* label = qobject_cast<QLabel*>(w)) return label->text();
  // Widgets of other types read as empty text.
  return {};
}

void WidgetFields::setShownText(std::string_view name, const QString& text) {
  Control& c = controls_.at(name);
  QWidget* w = c.widget;
  if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    SetEntryText(*edit, text);
  } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
    QString plain = text;
    memo->setPlainText(plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    // A combo picks the matching item; if none matches, only an editable combo takes the text, and
    // otherwise the combo stays as it was.
    const int index = combo->findText(text);
    if (index >= 0) {
      combo->setCurrentIndex(index);
    } else if (combo->isEditable()) {
      combo->setEditText(text);
    }
  } else if (auto* spin = qobject_cast<QSpinBox*>(w)) {
    // A text that is not a number sets the spin box to 0.
    spin->setValue(text.trimmed().toInt());
  } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
    button->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    group->setTitle(text);
  } else if (auto* label = qobject_cast<QLabel*>(w)) {
    label->setText(text);
  }
}

std::string WidgetFields::text(std::string_view name) const {
  return ToCp1252(shownText(name), name);
}

bool WidgetFields::checked(std::string_view name) const {
  if (auto* button = qobject_cast<QAbstractButton*>(controls_.at(name).widget)) {
    return button->isChecked();
  }
  // A group box counts as checked only when it is checkable.
  if (auto* group = qobject_cast<QGroupBox*>(controls_.at(name).widget)) {
    return group->isCheckable() && group->isChecked();
  }
  return false;
}

void WidgetFields::setText(std::string_view name, std::string_view text) {
  setShownText(name, FromCp1252(text));
}

void WidgetFields::setChecked(std::string_view name, bool on) {
  // Calls on controls that are not buttons do nothing, including checkable group boxes.
  if (auto* button = qobject_cast<QAbstractButton*>(controls_.at(name).widget)) {
    SetChecked(*button, on);
  }
}

void WidgetFields::setCaption(std::string_view name, std::string_view utf8,
                              std::string_view color) {
  Control& c = controls_.at(name);
  // The caption arrives as UTF-8, not Windows-1252. A control with a label beside it gets the
  // caption on that label; a button or group box keeps its own.
  const QString caption = FromUtf8(utf8);
  if (auto* button = qobject_cast<QAbstractButton*>(c.widget)) {
    button->setText(caption);
  } else if (auto* group = qobject_cast<QGroupBox*>(c.widget)) {
    group->setTitle(caption);
  } else if (c.label) {
    c.label->setText(caption);
  } else if (auto* label = qobject_cast<QLabel*>(c.widget)) {
    label->setText(caption);
  }
  SetCaptionColor(c, color);
}

void WidgetFields::focus(std::string_view name) {
  controls_.at(name).widget->setFocus(Qt::OtherFocusReason);
}

void WidgetFields::showMessage(std::string_view utf8) {
  dialogs_.message(window_, FromUtf8(utf8));
}

void WidgetFields::setVisible(std::string_view name, bool on) {
  Control& c = controls_.at(name);
  c.widget->setVisible(on);
  // The label beside a control is shown or hidden with it.
  if (c.label) c.label->setVisible(on);
}

void WidgetFields::setMask(std::string_view name, std::string_view mask, int maxLength) {
  ApplyMask(controls_.at(name), mask, maxLength);
}

}  // namespace talpex::shell
