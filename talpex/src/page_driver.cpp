/*
 * Stands in for a console page's controls: the constructor finds the page of a command number and
 * seeds each control from its initial value, Click, Enter and Leave run the page's handlers for
 * that event, and Compose hands the stored values to the page's composer. Handlers and composer
 * read and write the controls back through the Fields methods, and the messages they show pile up
 * in order.
 */
#include "page_driver.h"

#include <stdexcept>

#include "commands/registry.h"
#include "velto/cp1252.h"

namespace talpex::cli {

namespace {

// Initial texts are UTF-8 in the page tables; the controls hold Windows-1252.
std::string ControlText(const char* utf8) {
  // A text with no Windows-1252 form is kept as its UTF-8 bytes rather than left empty.
  return velto::Utf8ToCp1252(utf8).value_or(utf8);
}

const FieldSpec* Spec(const CommandPage& page, std::string_view name) {
  for (const FieldSpec& f : page.fields)
    if (name == f.name) return &f;
  return nullptr;
}

}  // namespace

PageDriver::PageDriver(int number, ConsoleState& state)
    : page_(FindCommand(number)), state_(state) {
  if (page_ == nullptr)
    throw std::invalid_argument("no page for command " + std::to_string(number));
  for (const FieldSpec& f : page_->fields) {
    if (f.kind == FieldKind::Check || f.kind == FieldKind::Radio) {
      // Only the exact initial "1" starts a check or radio as chosen; anything else starts it off.
      checked_[f.name] = std::string_view(f.initial) == "1";
    } else {
      texts_[f.name] = ControlText(f.initial);
    }
  }
}

std::string PageDriver::RadioWithCaption(std::string_view caption) const {
  for (const FieldSpec& f : page_->fields)
    if (f.kind == FieldKind::Radio && caption == f.label) return f.name;
  return {};
}

LineCondition PageDriver::LineOf(std::string_view name) const {
  const FieldSpec* spec = Spec(*page_, name);
  return spec ? spec->line : LineCondition::Any;
}

void PageDriver::Click(std::string_view name) {
  // Unknown names and non-radio controls skip the group step but still run their click handlers.
  if (const FieldSpec* spec = Spec(*page_, name); spec && spec->kind == FieldKind::Radio) {
    for (const FieldSpec& f : page_->fields)
      if (f.kind == FieldKind::Radio && std::string_view(f.group) == spec->group)
        checked_[f.name] = false;
    // Set after the whole group, itself included, is cleared, so it is the one radio of its group
    // left on.
    checked_[spec->name] = true;
  }
  Run(name, Event::Click);
}

void PageDriver::Enter(std::string_view name) {
  Run(name, Event::Enter);
}

// Typing replaces the whole text and runs no handler; a field's rule runs only on Leave.
void PageDriver::Type(std::string_view name, std::string_view cp1252) {
  setText(name, cp1252);
}

void PageDriver::Leave(std::string_view name) {
  Run(name, Event::Exit);
}

Composition PageDriver::Compose() {
  if (page_->compose == nullptr) return {};
  return page_->compose(*this, state_);
}

void PageDriver::Run(std::string_view name, Event event) {
  for (const Handler& h : page_->handlers)
    if (h.event == event && name == h.control) h.run(*this, state_);
}

std::string PageDriver::text(std::string_view name) const {
  const auto it = texts_.find(name);
  return it == texts_.end() ? std::string() : it->second;
}

bool PageDriver::checked(std::string_view name) const {
  const auto it = checked_.find(name);
  return it != checked_.end() && it->second;
}

void PageDriver::setText(std::string_view name, std::string_view text) {
  texts_[std::string(name)] = std::string(text);
}

void PageDriver::setChecked(std::string_view name, bool on) {
  checked_[std::string(name)] = on;
}

}  // namespace talpex::cli
