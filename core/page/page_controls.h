// The console's pages held in memory, with no window: every control holds
// its start text or choice as the window builds it, a radio chosen unchooses
// the others of its group, the pages' own rules run when a control is
// entered, left or clicked, and the page's own composer builds the command.
// The command line drives pages through it, and tests read what the rules
// and composers touched, showed and where they put the focus.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "page/page_model.h"

namespace talpex {

// The date and time a page's start texts are taken from.
struct ClockReading {
  int day = 1, month = 1, year = 2000;
  int hour = 0, minute = 0, second = 0;
};

// The text a control takes when the main window is activated: today's date
// or the time now in the control's layout, or its initial text once more;
// none for a control that keeps what it holds (Windows-1252).
std::optional<std::string> ActivationText(const FieldSpec& field, const ClockReading& now);

// The text choosing its page writes into a control: the time now, or
// nothing (a control kClearedOnSelect, which is hidden too); none for a
// control that keeps what it holds.
std::optional<std::string> SelectionText(const FieldSpec& field, const ClockReading& now);

// The text a control holds when its page is built (Windows-1252): a combo
// shows its item FieldSpec::shownItem; check boxes, radio buttons, buttons
// and frames hold none.
std::string StartText(const FieldSpec& field);

class PageControls : public Fields {
 public:
  // No page: every control reads as empty and unchecked until written.
  PageControls() = default;
  // The controls of one page, or of every page given.
  explicit PageControls(const CommandPage& page);
  explicit PageControls(std::span<const CommandPage> pages);
  explicit PageControls(std::span<const CommandPage* const> pages);

  // Adds a page: its controls take their start texts and choices.
  void load(const CommandPage& page);

  // A loaded page by command number, and a control of a loaded page; null
  // when there is none.
  const CommandPage* page(int number) const;
  const FieldSpec* spec(std::string_view name) const;

  // The activation of the main window: the controls that then take the date,
  // the time or their initial text once more.
  void activate(const ClockReading& now);
  // The operator chooses a loaded page: the controls it empties and hides,
  // or gives the time now.
  void select(int number, const ClockReading& now);

  // The operator: chooses a radio button (the others of its group go off);
  // clicks a control (a radio is chosen, a check box flips, then its click
  // rules run); enters, types into, leaves a field.
  void choose(std::string_view radio);
  void click(std::string_view name);
  void enter(std::string_view name);
  void type(std::string_view name, std::string_view cp1252);
  void leave(std::string_view name);

  // Runs the loaded pages' rules for a control and event with `state` (the
  // model's own when none is given); how many ran.
  int run(std::string_view control, Event event);
  int run(std::string_view control, Event event, ConsoleState& state);

  // "&Enviar": the composer of a loaded page (the only one when number is
  // 0); nothing to send when the page has none.
  Composition compose(int number = 0);
  Composition compose(int number, ConsoleState& state);

  // Fields
  std::string text(std::string_view name) const override;
  bool checked(std::string_view name) const override;
  void setText(std::string_view name, std::string_view text) override;
  void setChecked(std::string_view name, bool on) override;
  void setCaption(std::string_view name, std::string_view utf8, std::string_view color) override;
  void focus(std::string_view name) override;
  void showMessage(std::string_view utf8) override { messages.emplace_back(utf8); }
  void setVisible(std::string_view name, bool on) override;

  ConsoleState state;  // the console's settings the rules and composers see
  std::map<std::string, std::string, std::less<>> texts;  // Windows-1252
  std::map<std::string, bool, std::less<>> checks;
  std::map<std::string, std::pair<std::string, std::string>, std::less<>> captions;  // text, colour
  std::map<std::string, bool, std::less<>> visible;  // as the rules last set it
  std::vector<std::string> messages;                 // message boxes, in order (UTF-8)
  std::string focused;                               // where a rule last put the focus
  // Every control name a rule or composer read or wrote.
  mutable std::set<std::string, std::less<>> touched;

 private:
  std::vector<const CommandPage*> pages_;
};

}  // namespace talpex
