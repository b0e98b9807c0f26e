// The API over HTTP/1.1 (and TLS when given a certificate and key), on
// Boost.Beast over Asio: a few network threads serve every connection
// without a thread of its own, so a thousand idle or trickling connections
// cost little and hold no one up. Each request has a deadline for its
// whole head and body besides the silence allowed between its bytes;
// idle keep-alive connections are closed first when connections run short,
// and one address holds at most so many. Requests on one connection are
// answered in order (pipelined ones too). Those that may wait for the
// printer's line are answered on threads of their own.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "access.h"
#include "api.h"
#include "connection_table.h"
#include "listen_address.h"

namespace talpex::serve {

struct HttpOptions {
  ListenAddress listen;
  std::string tlsCert;  // both, or neither
  std::string tlsKey;
  AccessPolicy access;
  std::size_t longestBody = 256 * 1024;
  std::size_t mostHeaders = 64;
  std::size_t longestHead = 16 * 1024;      // the request line and the header fields, in bytes
  std::chrono::milliseconds silence{5000};  // between two bytes of a request
  std::chrono::milliseconds wholeRequest{10000};  // a request's head and body, from its first byte
  std::chrono::milliseconds keepAlive{60000};     // a connection idle between two requests
  std::chrono::milliseconds writeTimeout{10000};  // an answer (or an event) on its way out
  std::chrono::milliseconds quietStream{5000};    // a comment on an event stream this quiet
  ConnectionLimits connections;
  int networkThreads = 2;
  std::size_t requestThreads = 64;  // requests waiting for the line at once
};

class HttpServer {
 public:
  HttpServer(const HttpOptions& options, Api& api);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Takes the address (and loads the TLS certificate); false, and why in
  // error, when it cannot.
  bool Bind(std::string& error);
  // The port taken (the one asked for, or a free one for 0).
  int port() const;
  // The connections open now.
  ConnectionCount Connections() const;

  // Serves until Stop (from another thread).
  void Serve();
  // Takes no more connections, lets the requests under way end and answer,
  // and closes every connection.
  void Stop();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace talpex::serve
