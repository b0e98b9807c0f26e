// The API over HTTP/1.1 (and TLS when given a certificate and key): the
// library's server, bounded in body size, header count, time and threads,
// carrying each request to the access checks and the API.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "access.h"
#include "api.h"
#include "listen_address.h"

namespace httplib {
class Server;
}

namespace talpex::serve {

struct HttpOptions {
  ListenAddress listen;
  std::string tlsCert;  // both, or neither
  std::string tlsKey;
  AccessPolicy access;
  std::size_t longestBody = 256 * 1024;
  std::size_t mostHeaders = 64;
  std::chrono::seconds readTimeout{5};  // a silent client is let go after this
  std::chrono::seconds writeTimeout{5};
  int threads = 48;  // requests served at once (event streams included)
};

class HttpServer {
 public:
  HttpServer(const HttpOptions& options, Api& api);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Takes the address; false, and why in error, when it cannot. The port
  // taken (the one asked for, or a free one for 0).
  bool Bind(std::string& error);
  int port() const { return port_; }

  // Serves until Stop (from another thread).
  void Serve();
  void Stop();

 private:
  HttpOptions options_;
  Api& api_;
  std::unique_ptr<httplib::Server> server_;
  std::function<void()> moreWaiting_;
  int port_ = 0;
};

}  // namespace talpex::serve
