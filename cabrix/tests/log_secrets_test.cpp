/*
 * Passes frames through FrameForLog and checks which part of an ESC ".34" text is hidden behind
 * asterisks. The check byte stays as it was sent, and other texts come back unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "log_secrets.h"
#include "velto/frame_codec.h"

namespace cabrix {
namespace {

std::string Logged(const std::string& text) {
  const auto frame =
      velto::BuildFrame({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  const auto logged = FrameForLog(frame);
  EXPECT_EQ(logged.back(), frame.back());  // the check byte as it went out
  const auto back = velto::DecodeText(logged);
  return std::string(back.begin(), back.end());
}

TEST(LogSecrets, TheTechnicianPasswordNeverReachesTheLog) {
  // 22 + 21 + 16 = 59 characters come before the masked field.
  const std::string regs = std::string(22, 'C') + std::string(21, 'E') + std::string(16, 'M');
  const std::string plain = "\x1b.34" + regs + "segredo" + std::string(23, ' ') + "}";
  // The 30-character field, 7 letters plus 23 spaces, becomes 30 asterisks.
  EXPECT_EQ(Logged(plain), "\x1b.34" + regs + std::string(30, '*') + "}");

  const std::string qx = "\x1b.34" + regs + "R$  " + "segredo" + std::string(33, ' ') + "}";
  // With the "R$  " prefix the masked field grows to 40 characters.
  EXPECT_EQ(Logged(qx), "\x1b.34" + regs + "R$  " + std::string(40, '*') + "}");

  // An odd length is masked from the registrations on.
  const std::string odd = "\x1b.34" + regs + "segredo-longo-demais}";
  // The 20 characters that follow the 59 stay hidden, one asterisk each.
  EXPECT_EQ(Logged(odd), "\x1b.34" + regs + std::string(20, '*') + "}");

  for (const std::string& other :
       {std::string("\x1b.33abc}"), std::string("\x1b.34short}"), std::string("*34")}) {
    EXPECT_EQ(Logged(other), other);
  }
}

}  // namespace
}  // namespace cabrix
