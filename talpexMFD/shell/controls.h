// The window's named controls and the page fields served over them.
#pragma once

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "entry_mask.h"
#include "page/page_model.h"

class QAbstractButton;
class QLabel;
class QLineEdit;
class QWidget;

namespace talpex::shell {

class Dialogs;

struct Control {
  QWidget* widget = nullptr;
  FieldKind kind = FieldKind::Edit;
  QLabel* label = nullptr;  // the label beside it, if any
  std::optional<EntryMask> mask;
  int maxLength = 0;
};

// Every control that rules may read or change, by object name.
class ControlRegistry {
 public:
  // False when the name is already taken (the first control keeps it).
  bool add(std::string name, Control control);
  Control* find(std::string_view name);
  const Control* find(std::string_view name) const;
  // Throws std::out_of_range naming the control when there is none.
  Control& at(std::string_view name);
  const Control& at(std::string_view name) const;

 private:
  std::map<std::string, Control, std::less<>> controls_;
};

// The page fields as rules and composers see them, over the widgets.
// Texts cross as Windows-1252 bytes; reading a character that has no
// Windows-1252 byte throws ComposeError naming it.
class WidgetFields : public Fields {
 public:
  WidgetFields(ControlRegistry& controls, Dialogs& dialogs, QWidget* window)
      : controls_(controls), dialogs_(dialogs), window_(window) {}

  std::string text(std::string_view name) const override;
  bool checked(std::string_view name) const override;
  void setText(std::string_view name, std::string_view text) override;
  void setChecked(std::string_view name, bool on) override;
  void setCaption(std::string_view name, std::string_view utf8, std::string_view color) override;
  void focus(std::string_view name) override;
  void showMessage(std::string_view utf8) override;
  void setVisible(std::string_view name, bool on) override;
  void setMask(std::string_view name, std::string_view mask, int maxLength) override;

  // The text as the control shows it (UTF-8 side).
  QString shownText(std::string_view name) const;
  void setShownText(std::string_view name, const QString& text);

 private:
  ControlRegistry& controls_;
  Dialogs& dialogs_;
  QWidget* window_;
};

// Colours a control's caption (a colour named as Fields::setCaption names
// it); "" leaves it as it is.
void SetCaptionColor(Control& control, std::string_view color);

// Checks or unchecks a button, also the checked one of an exclusive group.
void SetChecked(QAbstractButton& button, bool on);

// Sets a masked entry's mask (notation of FieldSpec::mask, "" for none) and
// typing limit.
void ApplyMask(Control& control, std::string_view mask, int maxLength);

// Sets an entry's text whole: the typing limit limits typing only.
void SetEntryText(QLineEdit& edit, const QString& text);

}  // namespace talpex::shell
