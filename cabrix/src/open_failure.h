// Why a port could not be opened: the device's path (or address) and the
// system's reason, kept from the failed open for the log and the host.
#pragma once

#include <string>
#include <string_view>

namespace cabrix {

// The one form of an opening failure, for every kind of device: "<device>:
// <reason>" (UTF-8). With an errno value the reason is the system's text in
// the operator's language.
std::string OpenFailureText(std::string_view device, std::string_view reason);
std::string OpenFailureText(std::string_view device, int error);

// The last failed open's text; empty after an open that succeeded or before
// any. The device opener sets it on each failure; SioOpenPort clears it
// before it opens.
void SetOpenFailure(std::string text);
std::string OpenFailure();

}  // namespace cabrix
