/*
 * Decodes the frame's text and masks its secrets. Only when masking changed the text is a new
 * frame built; otherwise a copy of the frame is returned.
 */
#include "log_secrets.h"

#include <string>

#include "velto/frame_codec.h"
#include "velto/secret_mask.h"

namespace cabrix {

std::vector<std::uint8_t> FrameForLog(std::span<const std::uint8_t> frame) {
  const std::vector<std::uint8_t> text = velto::DecodeText(frame);
  const std::string plain(text.begin(), text.end());
  const std::string logged = velto::MaskSecrets(plain);
  if (logged == plain) return {frame.begin(), frame.end()};
  std::vector<std::uint8_t> masked =
      velto::BuildFrame({reinterpret_cast<const std::uint8_t*>(logged.data()), logged.size()});
  // The logged frame keeps the check byte as sent.
  masked.back() = frame.back();
  return masked;
}

}  // namespace cabrix
