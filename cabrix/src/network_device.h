// Serial ports served over the network, behind the same device interface as
// a local port: RFC 2217 (Telnet with the COM-PORT option) and raw TCP.
#pragma once

#include <memory>
#include <string>

#include "platform.h"
#include "port_url.h"

namespace cabrix {

// Time-outs of a port on the network, in milliseconds.
inline constexpr int kConnectMs = 3000;      // the connection, per address tried
inline constexpr int kNegotiationMs = 2000;  // the COM-PORT option and the open's purge
inline constexpr int kAnswerMs = 1000;       // each setting of the line
inline constexpr int kSendMs = 1000;         // room to send, as for a local line

// Opens the port the URL names: connects and, for RFC 2217, negotiates the
// COM-PORT option, asks for the modem lines and purges both directions.
// Null on failure, with the log line in *failure.
std::unique_ptr<SerialDevice> OpenNetworkDevice(const PortUrl& url, std::string* failure);

class NetSocket;

// The device over a connection already made, without the open's
// negotiation: what a fuzz target drives with a connection that replays a
// stream.
std::unique_ptr<SerialDevice> MakeNetworkDevice(const PortUrl& url,
                                                std::unique_ptr<NetSocket> socket);

// Opens a device named by a URL: a malformed one fails with its log line in
// *failure.
std::unique_ptr<SerialDevice> OpenUrlDevice(const std::string& name, std::string* failure);

}  // namespace cabrix
