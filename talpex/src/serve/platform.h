// What the service asks of the operating system besides its sockets (which
// Asio carries on every system) and its stop signals (stop_signal.h): one
// platform file per system implements it (platform_posix.cpp).
#pragma once

#include <cstddef>
#include <string>

namespace talpex::serve {

// Raises the number of files the process may hold open (every connection
// is one) towards wanted, as far as the system lets it; the number in force.
std::size_t RaiseOpenFileLimit(std::size_t wanted);

// The device of COM port `port` as the serial library maps it: its path,
// or the URL of a port on the network (rfc2217://, socket://).
std::string DeviceOfPort(int port);

// Who the device at a path is now: a text that changes when the device is
// replaced (unplugged and plugged in again, a new pseudo-terminal behind the
// same link); empty when the path names no device now.
std::string DeviceIdentity(const std::string& path);

}  // namespace talpex::serve
