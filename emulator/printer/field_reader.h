// Reads the parameters of one command, piece by piece and width by width,
// as the console lays them out. Every failure is a refusal: a piece that
// runs past the end or a text left over is a length error, a piece of the
// wrong kind (letters in a number, a flag other than "S" or "N") is a
// parameter error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velto::emu {

class FieldReader {
 public:
  explicit FieldReader(std::string_view params) : text_(params) {}

  std::size_t Remaining() const { return text_.size() - pos_; }
  bool AtEnd() const { return pos_ == text_.size(); }

  // The next n characters as they stand.
  std::string Text(std::size_t n);
  // The next n characters, all digits, as a number.
  std::int64_t Digits(std::size_t n);
  // The next n characters, digits with leading or trailing spaces allowed
  // (fields filled with spaces); empty of digits gives fallback.
  std::int64_t SpacedDigits(std::size_t n, std::int64_t fallback);
  // "S" gives true, "N" false.
  bool Flag();
  // One character that must be one of allowed.
  char OneOf(std::string_view allowed);
  // Whatever is left.
  std::string Rest();
  // Nothing may be left.
  void End() const;

 private:
  std::string_view Take(std::size_t n);

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace velto::emu
