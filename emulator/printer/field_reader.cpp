/*
 * Consumes a command's parameter text from left to right through a single position that every
 * reader method advances through Take. Fields must therefore be read in the order the command lays
 * them out, and End is called last to reject anything left over.
 */
#include "printer/field_reader.h"

#include "printer/errors.h"
#include "printer/text_format.h"

namespace velto::emu {

std::string_view FieldReader::Take(std::size_t n) {
  // Refuses before pos_ moves, so a read that would run past the end consumes nothing.
  if (Remaining() < n) Refuse(ErrorCode::kBadLength);
  std::string_view piece = text_.substr(pos_, n);
  pos_ += n;
  return piece;
}

std::string FieldReader::Text(std::size_t n) {
  return std::string(Take(n));
}

std::int64_t FieldReader::Digits(std::size_t n) {
  std::string_view piece = Take(n);
  // The 18-digit cap keeps value * 10 + digit within int64. A zero-width field is refused rather
  // than read as 0.
  if (piece.empty() || piece.size() > 18 || !AllDigits(piece)) Refuse(ErrorCode::kBadParameter);
  std::int64_t value = 0;
  // Builds the value digit by digit: "0042" gives 42, because leading zeros add nothing.
  for (char c : piece) value = value * 10 + (c - '0');
  return value;
}

std::int64_t FieldReader::SpacedDigits(std::size_t n, std::int64_t fallback) {
  std::string trimmed = Trim(Take(n));
  // A field made only of spaces gives the caller's fallback. Trimming means "  12" and "12  " both
  // read as 12.
  if (trimmed.empty()) return fallback;
  if (trimmed.size() > 18 || !AllDigits(trimmed)) Refuse(ErrorCode::kBadParameter);
  return std::stoll(trimmed);
}

bool FieldReader::Flag() {
  return OneOf("SN") == 'S';
}

char FieldReader::OneOf(std::string_view allowed) {
  char c = Take(1)[0];
  if (allowed.find(c) == std::string_view::npos) Refuse(ErrorCode::kBadParameter);
  return c;
}

std::string FieldReader::Rest() {
  return std::string(Take(Remaining()));
}

void FieldReader::End() const {
  if (!AtEnd()) Refuse(ErrorCode::kBadLength);
}

}  // namespace velto::emu
