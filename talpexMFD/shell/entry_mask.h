// Entry masks as the pages write them ("99/99/9999;1;_") and what the window
// toolkit makes of them.
//
// A page's mask has up to three parts separated by ";": the mask characters,
// then "1" when the field's text keeps the mask's separators and its blank
// character (a date with blanks reads "05/__/2024") or "0" when it keeps only
// what was typed, then the character shown in an empty position. Mask
// characters: "0" a digit that must be typed, "9" a digit that may be left
// blank, "#" a digit or sign, "L"/"l" a letter, "A"/"a" a letter or digit,
// "C"/"c" any character (capitals: must be typed), ">" and "<" turn letters
// upper or lower case, "<>" stops that, "!" keeps optional blanks at the
// front, "\" makes the next character a separator, "_" is a separator blank;
// every other character is a separator.
#pragma once

#include <QString>
#include <optional>
#include <string_view>
#include <vector>

namespace talpex::shell {

class EntryMask {
 public:
  // Null for an empty notation (the field has no mask).
  static std::optional<EntryMask> Parse(std::string_view notation);

  // The toolkit's input mask (QLineEdit::setInputMask), blank included.
  const QString& inputMask() const { return inputMask_; }
  bool keepsSeparators() const { return keepsSeparators_; }
  QChar blank() const { return blank_; }

  // The field's text, as rules and composers read it, from the text the
  // entry shows (one character per mask position, blanks shown as blank()).
  QString fieldText(const QString& shown) const;

 private:
  QString inputMask_;
  bool keepsSeparators_ = true;
  QChar blank_ = u'_';
  std::vector<bool> separator_;  // per shown position
};

}  // namespace talpex::shell
