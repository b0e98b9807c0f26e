// The Windows-1252 conversions of the Windows build (the system's code-page
// calls): every byte to its character and back, the five bytes the code page
// leaves undefined as the C1 controls of the same number, and a text holding
// them left otherwise as it was.
//
// Prints one line per failed check and a summary; the exit code is the
// number of failed checks.
#include <cstdio>
#include <string>

#include "cp1252_table.h"
#include "velto/cp1252.h"

namespace {

int g_failures = 0;

void Check(bool ok, const std::string& what) {
  if (ok) return;
  std::printf("FAIL %s\n", what.c_str());
  ++g_failures;
}

}  // namespace

int main() {
  using velto::testing::Cp1252Character;
  using velto::testing::Utf8Of;
  for (unsigned b = 0; b < 256; ++b) {
    const std::string byte(1, static_cast<char>(b));
    const std::string utf8 = Utf8Of(Cp1252Character(b));
    Check(velto::Cp1252ToUtf8(byte) == utf8, "byte " + std::to_string(b) + " to UTF-8");
    Check(velto::Utf8ToCp1252(utf8) == byte, "byte " + std::to_string(b) + " back");
  }
  std::string all;
  for (unsigned b = 0; b < 256; ++b) all += static_cast<char>(b);
  Check(velto::Utf8ToCp1252(velto::Cp1252ToUtf8(all)) == all, "all 256 bytes in one text");

  const std::string reply = "Marca:VEL\x81O N\xFAmero de s\xE9rie \x8D\x8F\x90\x9D fim";
  const std::string shown = velto::Cp1252ToUtf8(reply);
  Check(shown ==
            "Marca:VEL\xC2\x81O N\xC3\xBAmero de s\xC3\xA9rie \xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D fim",
        "a reply holding the undefined bytes");
  Check(velto::Utf8ToCp1252(shown) == reply, "the same reply back");
  std::string bad;
  Check(!velto::Utf8ToCp1252("\xC2\x80", &bad) && bad == "\xC2\x80", "U+0080 has no byte");

  std::printf("%d check(s) failed\n", g_failures);
  return g_failures;
}
