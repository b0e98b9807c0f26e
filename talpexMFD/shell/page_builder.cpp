/*
 * Turns a page's field table into widgets inside a new page widget laid out by a flow layout.
 * build first makes a frame for each Group entry, so fields naming that group fill it wherever the
 * entry stands; then it creates each field, joining a short unlabelled entry and the next longer
 * one into one row, and places each item in the flow or in its frame's grid. create makes the
 * widget by field kind, applies the shared flags and registers it under the field's name,
 * recording taken names as clashes.
 */
#include "page_builder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <map>
#include <string_view>

#include "controls.h"
#include "flow_layout.h"

namespace talpex::shell {
namespace {

// Frames fill column by column: the tenth control of a frame (count 9) goes to row 1 of column 1.
constexpr int kRowsPerColumn = 8;

QString Utf8(const char* text) {
  return QString::fromUtf8(text);
}

// A frame and how many controls it holds so far.
struct Frame {
  QGroupBox* box = nullptr;
  QGridLayout* grid = nullptr;
  // Also the index of the next grid cell.
  int count = 0;
  bool declared = false;  // a Group of the table: placed where its own entry stands
  // Set once the frame's box has an item of its own in a layout, so it is never added twice.
  bool placed = false;
};

class Builder {
 public:
  Builder(ControlRegistry& controls, std::vector<std::string>& clashes)
      : controls_(controls), clashes_(clashes) {
    page_ = new QWidget;
    flow_ = new FlowLayout(page_);
  }

  QWidget* build(std::span<const FieldSpec> fields) {
    for (const FieldSpec& f : fields) {
      // Marking Group frames before any field is placed keeps place() from putting them in the
      // flow early; they go where create reaches their own entry.
      if (f.kind == FieldKind::Group) frameOf(f.name, Utf8(f.label)).declared = true;
    }
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const FieldSpec& f = fields[i];
      // The pair is placed by the first field's group, which LinePrefix makes equal to the
      // second's; ++i below consumes the second field so it is not created again.
      if (i + 1 < fields.size() && LinePrefix(f, fields[i + 1])) {
        // An attribute and its text line: one row, so each pair reads together.
        auto* row = new QWidget;
        auto* box = new QHBoxLayout(row);
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(2);
        box->addWidget(create(f));
        box->addWidget(create(fields[++i]));
        place(row, f.group);
      } else {
        place(create(f), f.group);
      }
    }
    return page_;
  }

 private:
  Frame& frameOf(const std::string& key, const QString& title) {
    // operator[] makes an empty frame on first use; Group names and fields' group names share
    // these keys, so a field naming a Group lands in that Group's frame.
    Frame& frame = frames_[key];
    // The title counts only when the frame is first made; later calls keep it.
    if (!frame.box) {
      frame.box = new QGroupBox(title);
      frame.grid = new QGridLayout(frame.box);
      frame.grid->setContentsMargins(6, 4, 6, 4);
      frame.grid->setVerticalSpacing(2);
    }
    return frame;
  }

  void place(QWidget* item, const char* group) {
    // An empty group means the item goes straight into the page's flow.
    if (!*group) {
      flow_->addWidget(item);
      return;
    }
    Frame& frame = frameOf(group, Utf8(group));
    if (!frame.placed && !frame.declared) {  // a radio group with no Group: a frame of its own
      frame.placed = true;
      flow_->addWidget(frame.box);
    }
    // Row is count % 8 and column count / 8.
    frame.grid->addWidget(item, frame.count % kRowsPerColumn, frame.count / kRowsPerColumn);
    ++frame.count;
  }

  // The label above a control, both in one item.
  QWidget* labelled(QWidget* control, const char* label, Control& c) {
    // With no label the control itself is the item and c.label stays null.
    if (!*label) return control;
    auto* item = new QWidget;
    auto* box = new QVBoxLayout(item);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(1);
    c.label = new QLabel(Utf8(label));
    // The buddy lets the label's mnemonic move the focus to the control.
    c.label->setBuddy(control);
    box->addWidget(c.label);
    box->addWidget(control);
    return item;
  }

  // A short unlabelled entry followed by an unlabelled entry of the same frame.
  static bool LinePrefix(const FieldSpec& a, const FieldSpec& b) {
    auto entry = [](const FieldSpec& f) {
      return (f.kind == FieldKind::Edit || f.kind == FieldKind::MaskEdit) && !*f.label;
    };
    // For example maxLength 2 followed by 40, both unlabelled in one group, make a pair; a first
    // field with maxLength 0 never pairs.
    return entry(a) && entry(b) && a.maxLength > 0 && a.maxLength <= 2 && b.maxLength > 2 &&
           std::string_view(a.group) == b.group;
  }

  QWidget* create(const FieldSpec& f) {
    Control c;
    c.kind = f.kind;
    c.maxLength = f.maxLength;
    QWidget* item = nullptr;
    switch (f.kind) {
      case FieldKind::Edit:
      case FieldKind::MaskEdit: {
        auto* edit = new QLineEdit;
        c.widget = edit;
        ApplyMask(c, f.mask, f.maxLength);
        SetEntryText(*edit, Utf8(f.initial));
        // The width in characters is the mask's length when a mask is set, else maxLength, else
        // 12, capped at 56; maxLength 10 gives 13 average characters plus 8 px.
        const int chars = c.mask ? static_cast<int>(c.mask->inputMask().size())
                                 : (f.maxLength > 0 ? f.maxLength : 12);
        edit->setFixedWidth(edit->fontMetrics().averageCharWidth() * (qMin(chars, 56) + 3) + 8);
        if (f.readOnly) edit->setReadOnly(true);
        if (f.password) edit->setEchoMode(QLineEdit::Password);
        item = labelled(edit, f.label, c);
        break;
      }
      case FieldKind::Memo: {
        auto* memo = new QPlainTextEdit;
        c.widget = memo;
        // The initial text's CR LF line ends become LF.
        memo->setPlainText(Utf8(f.initial).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        if (f.readOnly) {
          memo->setReadOnly(true);
          memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
          memo->setLineWrapMode(QPlainTextEdit::NoWrap);
          memo->setFixedSize(520, 170);
        } else {
          memo->setFixedSize(420, 70);
        }
        if (f.maxLength > 0) {
          const int limit = f.maxLength;
          // Truncating fires textChanged again, which then returns at once because the text fits;
          // the cursor is put back at the end since setPlainText moves it.
          QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, limit] {
            const QString text = memo->toPlainText();
            if (text.size() <= limit) return;
            memo->setPlainText(text.left(limit));
            memo->moveCursor(QTextCursor::End);
          });
        }
        item = labelled(memo, f.label, c);
        break;
      }
      case FieldKind::Combo: {
        auto* combo = new QComboBox;
        c.widget = combo;
        combo->setEditable(true);
        combo->setInsertPolicy(QComboBox::NoInsert);
        // The initial text holds the items one per line, and shownItem picks the current one.
        combo->addItems(Utf8(f.initial).split(u'\n'));
        combo->setCurrentIndex(f.shownItem);
        if (f.maxLength > 0) combo->lineEdit()->setMaxLength(f.maxLength);
        combo->setMinimumContentsLength(16);
        item = labelled(combo, f.label, c);
        break;
      }
      case FieldKind::Spin: {
        auto* spin = new QSpinBox;
        c.widget = spin;
        // A maximum not above the minimum falls back to 0–999999; a non-numeric initial text
        // converts to 0.
        if (f.maximum > f.minimum) {
          spin->setRange(f.minimum, f.maximum);
        } else {
          spin->setRange(0, 999999);
        }
        spin->setValue(Utf8(f.initial).toInt());
        item = labelled(spin, f.label, c);
        break;
      }
      case FieldKind::Check: {
        auto* check = new QCheckBox(Utf8(f.label));
        // Checked only when the initial text is exactly "1".
        check->setChecked(QByteArrayView(f.initial) == "1");
        item = c.widget = check;
        break;
      }
      case FieldKind::Radio: {
        auto* radio = new QRadioButton(Utf8(f.label));
        // Exclusion comes from the QButtonGroup, exclusive by default, so radios group by their
        // field's group name rather than by parent widget.
        radio->setAutoExclusive(false);
        QButtonGroup*& group = radioGroups_[f.group];
        // Parented to the page, so it lives as long as the page does.
        if (!group) group = new QButtonGroup(page_);
        group->addButton(radio);
        radio->setChecked(QByteArrayView(f.initial) == "1");
        item = c.widget = radio;
        break;
      }
      case FieldKind::Button:
        item = c.widget = new QPushButton(Utf8(f.label));
        break;
      case FieldKind::Group: {
        Frame& frame = frameOf(f.name, Utf8(f.label));
        // Marked placed here so place() never adds it to the flow again.
        frame.placed = true;
        item = c.widget = frame.box;
        break;
      }
    }
    c.widget->setObjectName(Utf8(f.name));
    SetCaptionColor(c, f.color);
    // The control takes the focus only by click and is skipped by Tab.
    if (f.flags & kNoTabStop) c.widget->setFocusPolicy(Qt::ClickFocus);
    if (f.flags & kHidden) {
      c.widget->hide();
      // The label is hidden too, so it never shows without its control.
      if (c.label) c.label->hide();
    }
    // A taken name only records the clash; the widget is still built and returned into the page.
    if (!controls_.add(f.name, c)) clashes_.emplace_back(f.name);
    return item;
  }

  ControlRegistry& controls_;
  std::vector<std::string>& clashes_;
  QWidget* page_;
  FlowLayout* flow_;
  std::map<std::string, Frame> frames_;
  std::map<std::string, QButtonGroup*> radioGroups_;
};

}  // namespace

QWidget* BuildPage(std::span<const FieldSpec> fields, ControlRegistry& controls,
                   std::vector<std::string>& clashes) {
  // The Builder is a temporary; the returned page holds every widget made.
  return Builder(controls, clashes).build(fields);
}

}  // namespace talpex::shell
