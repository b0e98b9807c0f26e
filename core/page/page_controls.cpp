/*
 * Keeps the controls of loaded command pages as name-keyed maps of texts, checks, captions and
 * visibility, filled from each FieldSpec's start state when a page is loaded. Operator actions
 * such as click, enter and leave dispatch to the pages' handlers by control name and event.
 * compose hands the chosen page's composer this object as its Fields. Reads and writes through the
 * Fields interface record the control name in touched, except setVisible and showMessage. Pages
 * are held by pointer, so the loaded CommandPage objects must outlive this object, and a control
 * name shared by two pages maps to one entry.
 */
#include "page/page_controls.h"

#include <cstdio>

#include "velto/cp1252.h"

namespace talpex {
namespace {

// Texts of the page tables are UTF-8; the controls hold Windows-1252.
std::string ControlText(std::string_view utf8) {
  // When the conversion yields no value, the UTF-8 bytes are kept as they are.
  return velto::Utf8ToCp1252(utf8).value_or(std::string(utf8));
}

// Item n of a "\n"-separated list; empty when the list is shorter.
std::string_view Item(std::string_view items, int n) {
  // Skips n items, dropping each one up to and past its newline: for "um\nDOIS\ntrês" with n 1,
  // this leaves "DOIS\ntrês", and the item then ends at the next newline, giving "DOIS". A
  // negative n skips nothing.
  for (; n > 0; --n) {
    const std::size_t end = items.find('\n');
    if (end == std::string_view::npos) return {};
    items.remove_prefix(end + 1);
  }
  return items.substr(0, items.find('\n'));
}

std::string TwoDigits(int value) {
  char text[16];
  // Keeps only the last two digits, so 2024 gives "24" and 9 gives "09".
  std::snprintf(text, sizeof text, "%02d", value % 100);
  return text;
}

bool HoldsNoText(FieldKind kind) {
  return kind == FieldKind::Check || kind == FieldKind::Radio || kind == FieldKind::Button ||
         kind == FieldKind::Group;
}

}  // namespace

std::optional<std::string> ActivationText(const FieldSpec& field, const ClockReading& now) {
  // The flags are tested in order, so a field with several start flags takes the first that
  // applies: full date, short date, time, then initial text.
  const std::string dayMonth = TwoDigits(now.day) + "/" + TwoDigits(now.month) + "/";
  if (field.flags & kDateAtStart) return dayMonth + std::to_string(now.year);
  if (field.flags & kShortDateAtStart) return dayMonth + TwoDigits(now.year);
  if (field.flags & kTimeAtStart)
    return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
  if (field.flags & kInitialAtStart) return ControlText(field.initial);
  return std::nullopt;
}

std::optional<std::string> SelectionText(const FieldSpec& field, const ClockReading& now) {
  // Clearing is tested before the time, so a field with both flags is emptied.
  if (field.flags & kClearedOnSelect) return std::string();
  if (field.flags & kTimeOnSelect)
    return TwoDigits(now.hour) + ":" + TwoDigits(now.minute) + ":" + TwoDigits(now.second);
  return std::nullopt;
}

std::string StartText(const FieldSpec& field) {
  if (HoldsNoText(field.kind)) return {};
  // A combo starts with only its shown item, which is empty when shownItem lies past the end of
  // the list.
  if (field.kind == FieldKind::Combo) return ControlText(Item(field.initial, field.shownItem));
  return ControlText(field.initial);
}

PageControls::PageControls(const CommandPage& page) {
  load(page);
}

PageControls::PageControls(std::span<const CommandPage> pages) {
  for (const CommandPage& page : pages) load(page);
}

PageControls::PageControls(std::span<const CommandPage* const> pages) {
  // Each pointer is dereferenced, so none may be null.
  for (const CommandPage* page : pages) load(*page);
}

void PageControls::load(const CommandPage& page) {
  // Only the page's address is kept.
  pages_.push_back(&page);
  for (const FieldSpec& f : page.fields) {
    if (f.kind == FieldKind::Check || f.kind == FieldKind::Radio) {
      // A control is checked only when its initial text is exactly "1". A later page with the same
      // control name overwrites the earlier entry.
      checks[f.name] = std::string_view(f.initial) == "1";
    } else if (!HoldsNoText(f.kind)) {
      texts[f.name] = StartText(f);
    }
  }
}

const CommandPage* PageControls::page(int number) const {
  // With a single page, number 0 picks that page whatever its own number. Otherwise the first page
  // with that number is returned.
  if (number == 0 && pages_.size() == 1) return pages_.front();
  for (const CommandPage* page : pages_)
    if (page->number == number) return page;
  return nullptr;
}

const FieldSpec* PageControls::spec(std::string_view name) const {
  for (const CommandPage* page : pages_)
    for (const FieldSpec& f : page->fields)
      if (name == f.name) return &f;
  return nullptr;
}

void PageControls::activate(const ClockReading& now) {
  for (const CommandPage* page : pages_)
    for (const FieldSpec& f : page->fields)
      if (std::optional<std::string> text = ActivationText(f, now)) texts[f.name] = *text;
}

void PageControls::select(int number, const ClockReading& now) {
  const CommandPage* chosen = page(number);
  // An unknown page number does nothing.
  if (chosen == nullptr) return;
  for (const FieldSpec& f : chosen->fields) {
    if (std::optional<std::string> text = SelectionText(f, now)) texts[f.name] = *text;
    // The field is hidden as well as emptied by SelectionText, and the hiding is recorded in
    // visible.
    if (f.flags & kClearedOnSelect) visible[f.name] = false;
  }
}

void PageControls::choose(std::string_view radio) {
  for (const CommandPage* page : pages_) {
    for (const FieldSpec& chosen : page->fields) {
      // For the radio of that name, every radio on the same page with the same group text goes
      // off. Radios of an equally named group on other pages are left alone.
      if (chosen.kind != FieldKind::Radio || radio != chosen.name) continue;
      for (const FieldSpec& f : page->fields)
        if (f.kind == FieldKind::Radio && std::string_view(f.group) == chosen.group)
          checks[f.name] = false;
    }
  }
  // This is set after the group is cleared, so the chosen radio ends up on. A name that matches no
  // radio is still stored as true.
  checks[std::string(radio)] = true;
}

void PageControls::click(std::string_view name) {
  if (const FieldSpec* f = spec(name)) {
    if (f->kind == FieldKind::Radio) choose(name);
    if (f->kind == FieldKind::Check) checks[std::string(name)] = !checks[std::string(name)];
  }
  // Handlers run even for a name with no spec, and they run after the radio or check change, so
  // the rules see the new choice.
  run(name, Event::Click);
}

void PageControls::enter(std::string_view name) {
  run(name, Event::Enter);
}

void PageControls::type(std::string_view name, std::string_view cp1252) {
  // The text is written directly: the name is not recorded in touched and no rule runs until
  // leave.
  texts[std::string(name)] = std::string(cp1252);
}

void PageControls::leave(std::string_view name) {
  run(name, Event::Exit);
}

int PageControls::run(std::string_view control, Event event) {
  return run(control, event, state);
}

int PageControls::run(std::string_view control, Event event, ConsoleState& with) {
  // Every matching handler of every loaded page runs, in load order. The count is zero when none
  // matches.
  int ran = 0;
  for (const CommandPage* page : pages_) {
    for (const Handler& h : page->handlers) {
      if (h.event == event && control == h.control) {
        h.run(*this, with);
        ++ran;
      }
    }
  }
  return ran;
}

Composition PageControls::compose(int number) {
  return compose(number, state);
}

Composition PageControls::compose(int number, ConsoleState& with) {
  const CommandPage* p = page(number);
  // A page that is not loaded, or one with no composer, yields a Composition with send false and
  // empty text.
  if (p == nullptr || p->compose == nullptr) {
    Composition nothing;
    nothing.send = false;
    return nothing;
  }
  return p->compose(*this, with);
}

std::string PageControls::text(std::string_view name) const {
  // Reads record the name too, since touched is mutable. An absent name reads as empty and is not
  // added to texts.
  touched.insert(std::string(name));
  const auto it = texts.find(name);
  return it == texts.end() ? std::string() : it->second;
}

bool PageControls::checked(std::string_view name) const {
  touched.insert(std::string(name));
  const auto it = checks.find(name);
  // An absent name reads as unchecked.
  return it != checks.end() && it->second;
}

void PageControls::setText(std::string_view name, std::string_view text) {
  touched.insert(std::string(name));
  texts[std::string(name)] = std::string(text);
}

void PageControls::setChecked(std::string_view name, bool on) {
  touched.insert(std::string(name));
  checks[std::string(name)] = on;
}

void PageControls::setCaption(std::string_view name, std::string_view utf8,
                              std::string_view color) {
  touched.insert(std::string(name));
  captions[std::string(name)] = {std::string(utf8), std::string(color)};
}

void PageControls::focus(std::string_view name) {
  touched.insert(std::string(name));
  focused = std::string(name);
}

void PageControls::setVisible(std::string_view name, bool on) {
  // Unlike the other setters, this does not record the name in touched.
  visible[std::string(name)] = on;
}

}  // namespace talpex
