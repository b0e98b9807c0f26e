// The console's pages as data: which controls a command page holds, how the
// command text is built from them, and what runs when a control is left or
// clicked. Plain C++ so that tests can drive every page without a window.
//
// Texts of controls are Windows-1252 bytes, one byte per character, exactly
// as they will cross the serial line. Captions, labels and messages are
// UTF-8: they are only shown.
#pragma once

#include <array>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

namespace talpex {

enum class PrinterLine { Kova, Pirel };

// The printer lines a control is for; the window enables it only on them.
enum class LineCondition { Any, QX, NotQX, Kova, Pirel };

// Console settings that outlive one send cycle.
struct ConsoleState {
  PrinterLine line = PrinterLine::Pirel;      // LinhaKova / LinhaPirel
  bool qx = true;                             // LinhaQX
  int unitPriceDecimals = 2;                  // UnitPriceDecimals
  std::string exemptOptionDigits = "111111";  // ExemptOptionDigits of ESC.54
  bool captureCancelled = false;              // CaptureCancelled, set by "&Cancelar"
  char decimalMark = ',';                     // the number marks of the system's
  char groupMark = '.';                       // regional settings (shown amounts)

  // The activation of the main window: the settings it resets go back to
  // their defaults above.
  void resetAtActivation() {
    const ConsoleState defaults;
    unitPriceDecimals = defaults.unitPriceDecimals;
    exemptOptionDigits = defaults.exemptOptionDigits;
  }
};

enum class FieldKind {
  Edit,      // one-line text
  MaskEdit,  // one-line text with an optional entry mask
  Memo,      // multi-line text; lines joined by "\r\n"
  Combo,     // drop-down list; text() is the current text
  Check,     // check box
  Radio,     // radio button, exclusive within its group on the page
  Spin,      // whole number; text() gives its digits
  Button,    // push button (handlers only)
  Group,     // a titled frame; label is its title
};

// Further traits of a control, ORed into FieldSpec::flags.
enum FieldFlag : unsigned {
  kHidden = 1,                // not shown until a rule shows it (setVisible)
  kNoTabStop = 2,             // skipped by the Tab key
  kDateAtStart = 4,           // the window starts it with today's date, "dd/mm/yyyy"
  kShortDateAtStart = 8,      // ... with today's date, "dd/mm/yy"
  kTimeAtStart = 16,          // ... with the time now, "hh:mm:ss"
  kInitialAtStart = 32,       // ... with its initial text once more
  kTimeOnSelect = 64,         // each choice of its page writes the time now into it
  kClearedOnSelect = 128,     // each choice of its page empties and hides it
  kOffUntilLineChosen = 256,  // disabled at start whatever its line; the model line
                              // rule holds from the first model-line click on
};

// One control of a page. The object name is the name the pages use.
struct FieldSpec {
  const char* name;
  FieldKind kind;
  const char* label = "";    // caption or the label beside the control (UTF-8)
  const char* initial = "";  // initial text (UTF-8); "1" for a check box or radio checked at start;
                             // combo items separated by "\n", shownItem the one shown
  int maxLength = 0;         // typing limit, 0 = none
  const char* mask = "";     // entry mask as the pages write it ("999;0; ", "99/99/9999;1;_"),
                             // "" = none; the window adapts it to its own mask syntax: the
                             // mask's characters, then ";" and 1 when the text keeps the
                             // mask's separators and blanks (0: only what was typed), then
                             // ";" and the character shown in empty positions
  const char* group = "";    // radio group, or the Group frame a control sits in; a radio
                             // group that names no Group of the page gets a frame titled
                             // with the group's text
  bool password = false;     // Edit holding a secret: what is typed is shown masked
  bool readOnly = false;     // shown only: the operator cannot change the text
  int minimum = 0;           // Spin: lowest value
  int maximum = 0;           // Spin: highest value
  int shownItem = 0;         // Combo: the item shown at start, counted from 0
  unsigned flags = 0;        // FieldFlag values
  LineCondition line = LineCondition::Any;  // the printer lines it is for
  const char* color = "";  // colour of its caption at start, named as Fields::setCaption
                           // names it ("blue", "red"); "" for the window's own
};

// Thrown by a rule or composer to report an error to the operator; it ends
// the operation in progress (a send cycle is then not sent).
struct ComposeError : std::runtime_error {
  using std::runtime_error::runtime_error;  // the message is UTF-8
};

// The window as the composers see it: read and write controls by name, show
// messages, move the focus.
class Fields {
 public:
  virtual ~Fields() = default;
  virtual std::string text(std::string_view name) const = 0;
  virtual bool checked(std::string_view name) const = 0;
  virtual void setText(std::string_view name, std::string_view text) = 0;
  virtual void setChecked(std::string_view name, bool on) = 0;
  virtual void setCaption(std::string_view name, std::string_view utf8, std::string_view color) = 0;
  virtual void focus(std::string_view name) = 0;
  virtual void showMessage(std::string_view utf8) = 0;  // modal message box
  // Shows or hides a control (a decoded view, the capture's panels).
  virtual void setVisible(std::string_view /*name*/, bool /*on*/) {}
  // Gives a masked entry another mask (notation of FieldSpec::mask) and typing limit.
  virtual void setMask(std::string_view /*name*/, std::string_view /*mask*/, int /*maxLength*/) {}
};

// The printer link as the reply rules see it: one command out, its reply
// back. Both texts are Windows-1252 bytes; the command begins with ESC.
class Exchange {
 public:
  virtual ~Exchange() = default;
  virtual std::string send(std::string_view command) = 0;
};

// What a composer hands to the send cycle.
struct Composition {
  bool send = true;  // false: the cycle ends early, nothing is sent
  std::string text;  // CommandText, ESC included
  std::string tail;  // CommandTail (only ESC.12)
  // Not 0: instead of sending, the cycle hands the reading to the media
  // capture in this mode (with the capture page's range already filled in)
  // and the simplified-reading letter, then ends early.
  int captureMode = 0;
  char captureFlag = ' ';
};

using ComposeFn = Composition (*)(Fields&, ConsoleState&);

enum class Event { Exit, Enter, Click };

// A rule that runs when a control is left, entered or clicked.
struct Handler {
  const char* control;
  Event event;
  void (*run)(Fields&, ConsoleState&);
};

// Runs after the send cycle's exchange with the reply in `reply`: decodes it
// into the page, and may ask for further blocks, leaving the last reply in
// `reply` (it is what the reply area then shows).
using ReplyFn = void (*)(Fields&, ConsoleState&, Exchange&, std::string& reply);

// The send button's object name, as a page's focus may name it.
inline constexpr const char* kSendButton = "BtEnvia";

// What choosing a page does with the window's buttons, ORed into
// Selector::flags.
enum PageFlag : unsigned {
  kCancelOnSelect = 1,    // "&Cancelar" enabled
  kSendOnSelect = 2,      // "&Enviar" enabled
  kCancelInterrupts = 4,  // "&Cancelar" sends the interruption on this page
};

// How the window offers a page: its selector and where the focus goes.
struct Selector {
  const char* page = "";     // the page's object name
  const char* caption = "";  // caption of its selector
  const char* hint = "";     // tooltip and third status panel (UTF-8); "" for none
  const char* focus = "";    // control that gets the focus first, "" for none
  std::array<const char*, 5> firstChecked = {};  // then the first of these that is checked
  unsigned flags = 0;                            // PageFlag values
};

// A command's whole record: its page, its composer, its handlers, the
// processing of its reply and its selector.
struct CommandPage {
  int number;  // the command number, 1 to 65 (65 is the capture page)
  std::span<const FieldSpec> fields = {};
  ComposeFn compose = nullptr;  // null: CommandText is left as it was
  std::span<const Handler> handlers = {};
  ReplyFn onReply = nullptr;  // null: the reply is only shown
  Selector selector = {};
};

}  // namespace talpex
