#include "entry_mask.h"

#include <QStringView>

namespace talpex::shell {
namespace {

// Characters that the toolkit's masks read as mask characters; as separators
// they need a backslash.
bool ToolkitSpecial(QChar c) {
  return QStringView(u"AaNnXx90DdHhBb#><!\\[]{}").contains(c);
}

// The toolkit's mask character for one of the page notation's, or null for a
// separator.
QChar ToolkitSlot(QChar c) {
  switch (c.unicode()) {
    case u'0':
      return u'9';  // digit required
    case u'9':
      return u'0';  // digit allowed
    case u'#':
      return u'#';  // digit or sign allowed
    case u'L':
      return u'A';  // letter required
    case u'l':
      return u'a';
    case u'A':
      return u'N';  // letter or digit required
    case u'a':
      return u'n';
    case u'C':
      return u'X';  // any character required
    case u'c':
      return u'x';
    default:
      return QChar();
  }
}

}  // namespace

std::optional<EntryMask> EntryMask::Parse(std::string_view notation) {
  if (notation.empty()) return std::nullopt;
  const QString text = QString::fromUtf8(notation.data(), static_cast<qsizetype>(notation.size()));

  // Split off the two trailing parts; a ";" after a backslash belongs to the mask.
  QString chars = text;
  QString save;
  QString blank;
  std::vector<qsizetype> cuts;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\') {
      ++i;
    } else if (text[i] == u';') {
      cuts.push_back(i);
    }
  }
  if (!cuts.empty()) {
    chars = text.left(cuts[0]);
    const qsizetype saveEnd = cuts.size() > 1 ? cuts[1] : text.size();
    save = text.mid(cuts[0] + 1, saveEnd - cuts[0] - 1);
    if (cuts.size() > 1) blank = text.mid(cuts[1] + 1, 1);
  }

  EntryMask mask;
  mask.keepsSeparators_ = save != u"0";
  if (!blank.isEmpty()) mask.blank_ = blank[0];

  QString out;
  for (qsizetype i = 0; i < chars.size(); ++i) {
    const QChar c = chars[i];
    if (c == u'!') continue;  // where optional blanks go: the entry shows them in place
    if (c == u'<' && i + 1 < chars.size() && chars[i + 1] == u'>') {
      out += u'!';
      ++i;
      continue;
    }
    if (c == u'>' || c == u'<') {
      out += c;
      continue;
    }
    QChar separator = c;
    if (c == u'\\') {
      if (i + 1 >= chars.size()) break;
      separator = chars[++i];
    } else if (const QChar slot = ToolkitSlot(c); !slot.isNull()) {
      out += slot;
      mask.separator_.push_back(false);
      continue;
    } else if (c == u'_') {
      separator = u' ';
    }
    if (ToolkitSpecial(separator)) out += u'\\';
    out += separator;
    mask.separator_.push_back(true);
  }
  out += u';';
  out += mask.blank_;
  mask.inputMask_ = out;
  return mask;
}

QString EntryMask::fieldText(const QString& shown) const {
  if (keepsSeparators_) return shown;
  QString text;
  for (qsizetype i = 0; i < shown.size(); ++i) {
    const bool separator = i < static_cast<qsizetype>(separator_.size()) && separator_[i];
    if (!separator && shown[i] != blank_) text += shown[i];
  }
  return text;
}

}  // namespace talpex::shell
