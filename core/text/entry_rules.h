// The rules that run when the operator leaves a field: they rewrite the
// field's text into the shape its composer expects, or report why they can't.
// Each reports through Fields::showMessage and returns false on failure; the
// field then keeps the text it had at that moment.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

#include "page/page_model.h"

namespace talpex {

// A typed "." becomes the decimal comma (shown at once), then the field is
// rewritten in the layout.
bool NormalizeDecimal(Fields& fields, std::string_view field, std::string_view layout);

// The field is rewritten in the layout; a "." is not accepted.
bool FormatDecimal(Fields& fields, std::string_view field, std::string_view layout);

// The field is read as a number and rewritten in a whole-number layout
// ("000"); decimals are rounded away.
bool FormatWholeNumber(Fields& fields, std::string_view field, std::string_view layout);

// The field must hold a valid day/month/year date ("Data Inválida !" and the
// focus back otherwise). The text is not changed.
bool CheckDate(Fields& fields, std::string_view field);

// The field must hold a valid hours:minutes:seconds time ("Horário Inválido !"
// and the focus back otherwise). The text is not changed.
bool CheckTime(Fields& fields, std::string_view field);

// field := PadDigits(field, width) and field := PadText(field, width).
void WriteBackPadDigits(Fields& fields, std::string_view field, std::size_t width);
void WriteBackPadText(Fields& fields, std::string_view field, std::size_t width);

// A text given as a template argument: the field or the layout of a rule.
template <std::size_t N>
struct RuleText {
  char text[N];
  constexpr RuleText(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr operator std::string_view() const { return {text, N - 1}; }
};

// A rule that is only "write this field this way", as a handler's run: Rule
// applied to Field with Layout (a number layout such as "0.00") or Width
// (the padding rules). Field need not be the control whose event runs it.
template <auto Rule, RuleText Field, RuleText Layout>
void Writes(Fields& fields, ConsoleState&) {
  Rule(fields, Field, Layout);
}
template <auto Rule, RuleText Field, std::size_t Width>
void Pads(Fields& fields, ConsoleState&) {
  Rule(fields, Field, Width);
}

// A "&Limpar" button of a page that gathers a list: the list field List is
// emptied and the focus goes to the entry field Entry.
template <RuleText List, RuleText Entry>
void Clears(Fields& fields, ConsoleState&) {
  fields.setText(List, "");
  fields.focus(Entry);
}

// The date and time checks on plain texts.
bool IsValidDate(std::string_view text);
bool IsValidTime(std::string_view text);

}  // namespace talpex
