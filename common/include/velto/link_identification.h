// The identification text every call of the serial library and of the
// capture library takes: "SERIAL" in its first six characters, in any case.
#pragma once

namespace velto {

constexpr bool IsLinkIdentification(const char* id) {
  if (id == nullptr) return false;
  constexpr char kExpected[] = "SERIAL";
  for (int i = 0; i < 6; ++i) {
    const char c = id[i];
    if (c == '\0') return false;
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper != kExpected[i]) return false;
  }
  return true;
}

}  // namespace velto
