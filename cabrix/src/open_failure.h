// Why a port could not be opened: the device's path (or address) and the
// system's reason, for the log and the host.
#pragma once

#include <string>
#include <string_view>

namespace cabrix {

// The one form of an opening failure, for every kind of device: "<device>:
// <reason>" (UTF-8). With an errno value the reason is the system's text in
// the operator's language.
std::string OpenFailureText(std::string_view device, std::string_view reason);
std::string OpenFailureText(std::string_view device, int error);

}  // namespace cabrix
