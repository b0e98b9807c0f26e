// The rules that run when the operator leaves a field: they rewrite the
// field's text into the shape its composer expects, or report why they can't.
// Each reports through Fields::showMessage and returns false on failure; the
// field then keeps the text it had at that moment.
#pragma once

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

// The date and time checks on plain texts.
bool IsValidDate(std::string_view text);
bool IsValidTime(std::string_view text);

}  // namespace talpex
