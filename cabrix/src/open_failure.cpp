/*
 * Builds the opening-failure text from a reason, or from an errno value turned into the system's
 * text.
 */
#include "open_failure.h"

#include "velto/system_error.h"

namespace cabrix {

std::string OpenFailureText(std::string_view device, std::string_view reason) {
  return velto::FailureText(device, reason);
}

std::string OpenFailureText(std::string_view device, int error) {
  return OpenFailureText(device, velto::SystemErrorText(error));
}

}  // namespace cabrix
