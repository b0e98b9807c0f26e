#include "http_server.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace talpex::serve {

namespace {

// A comment on a quiet event stream: a watcher gone is noticed by then.
constexpr auto kKeepAliveEvery = std::chrono::seconds(5);
constexpr int kBacklog = 128;  // connections waiting to be taken: every client of a busy shop

// The library's server with its listening socket in reach: the library
// listens with a backlog of 5, too few for twenty clients that connect at
// once (the others wait a second for the kernel to take their connection
// again, and some are lost).
template <class Base>
class Listening : public Base {
 public:
  using Base::Base;
  void TakeMoreWaiting() {
    const auto sock = this->svr_sock_.load();
    if (sock != INVALID_SOCKET) ::listen(sock, kBacklog);
  }
};

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

ApiRequest ApiRequestOf(const httplib::Request& req) {
  ApiRequest r;
  r.method = req.method;
  r.path = req.path;
  for (const auto& [name, value] : req.params) r.query[name] = value;
  r.body = req.body;
  for (const auto& [name, value] : req.headers) {
    const std::string key = Lower(name);
    if (key == "host" || key == "origin" || key == "authorization" || key == "content-type")
      r.headers[key] = value;
  }
  r.client = req.remote_addr;
  return r;
}

void Answer(ApiResponse response, httplib::Response& res) {
  res.status = response.status;
  for (const auto& [name, value] : response.headers) res.set_header(name, value);
  if (response.watcher) {
    std::shared_ptr<Watcher> watcher = response.watcher;
    res.set_header("Cache-Control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [watcher, first = true](std::size_t, httplib::DataSink& sink) mutable {
          if (first) {
            // The stream is open: a watcher knows from here on it misses nothing.
            first = false;
            const std::string hello = ": talpex events\n\n";
            return sink.write(hello.data(), hello.size());
          }
          const std::optional<std::string> next = watcher->Next(kKeepAliveEvery);
          if (!next) {
            sink.done();
            return true;
          }
          const std::string text = next->empty() ? std::string(": still here\n\n") : *next;
          return sink.write(text.data(), text.size());
        },
        [closed = std::move(response.closed)](bool) {
          if (closed) closed();
        });
    return;
  }
  if (!response.file.empty()) {
    auto in = std::make_shared<std::ifstream>(response.file, std::ios::binary);
    std::error_code ec;
    const auto size = std::filesystem::file_size(response.file, ec);
    if (!*in || ec) {
      res.status = 500;
      res.set_content("{\"error\": \"the capture file could not be read\"}\n", "application/json");
      return;
    }
    res.set_content_provider(
        static_cast<std::size_t>(size), response.contentType,
        [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          char buffer[64 * 1024];
          in->seekg(static_cast<std::streamoff>(offset));
          in->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer)));
          const std::streamsize got = in->gcount();
          return got > 0 && sink.write(buffer, static_cast<std::size_t>(got));
        });
    return;
  }
  if (!response.contentType.empty()) res.set_content(response.body, response.contentType);
}

}  // namespace

HttpServer::HttpServer(const HttpOptions& options, Api& api) : options_(options), api_(api) {
  if (!options.tlsCert.empty()) {
    auto tls = std::make_unique<Listening<httplib::SSLServer>>(options.tlsCert.c_str(),
                                                               options.tlsKey.c_str());
    moreWaiting_ = [s = tls.get()] { s->TakeMoreWaiting(); };
    server_ = std::move(tls);
  } else {
    auto plain = std::make_unique<Listening<httplib::Server>>();
    moreWaiting_ = [s = plain.get()] { s->TakeMoreWaiting(); };
    server_ = std::move(plain);
  }
}

HttpServer::~HttpServer() = default;

bool HttpServer::Bind(std::string& error) {
  if (!server_->is_valid()) {
    error = "the TLS certificate " + options_.tlsCert + " or its key " + options_.tlsKey +
            " could not be loaded";
    return false;
  }
  httplib::Server& s = *server_;
  const int threads = options_.threads;
  s.new_task_queue = [threads] {
    return new httplib::ThreadPool(static_cast<std::size_t>(threads));
  };
  s.set_payload_max_length(options_.longestBody);
  s.set_read_timeout(options_.readTimeout);
  s.set_write_timeout(options_.writeTimeout);
  s.set_keep_alive_timeout(options_.readTimeout.count());
  s.set_keep_alive_max_count(1000);
  s.set_tcp_nodelay(true);

  const std::size_t mostHeaders = options_.mostHeaders;
  const AccessPolicy access = options_.access;
  s.set_pre_routing_handler([mostHeaders](const httplib::Request& req, httplib::Response& res) {
    if (req.headers.size() <= mostHeaders) return httplib::Server::HandlerResponse::Unhandled;
    Answer(ErrorResponse(431, "more than " + std::to_string(mostHeaders) + " header fields"), res);
    return httplib::Server::HandlerResponse::Handled;
  });
  const auto handle = [this, access](const httplib::Request& req, httplib::Response& res) {
    const ApiRequest request = ApiRequestOf(req);
    std::optional<ApiResponse> response = TurnedAway(access, request);
    if (!response) response = api_.Handle(request);
    AddOriginHeaders(access, request, *response);
    Answer(std::move(*response), res);
  };
  s.Get(".*", handle);
  s.Options(".*", handle);
  s.Post(".*", httplib::Server::Handler(handle));
  s.Put(".*", httplib::Server::Handler(handle));
  s.Patch(".*", httplib::Server::Handler(handle));
  s.Delete(".*", httplib::Server::Handler(handle));
  s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    Answer(ErrorResponse(500, "the service failed to answer this request"), res);
  });
  s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
    // The library's own refusals (a body too large, a request it could not
    // read) get a reason in the same form as the others.
    if (!res.body.empty()) return;
    const char* reason = res.status == 413   ? "the body is too large"
                         : res.status == 414 ? "the path is too long"
                                             : "the request could not be read";
    Answer(ErrorResponse(res.status, reason), res);
  });

  if (options_.listen.port == 0) {
    port_ = s.bind_to_any_port(options_.listen.host);
  } else {
    port_ = s.bind_to_port(options_.listen.host, options_.listen.port) ? options_.listen.port : -1;
  }
  if (port_ <= 0) {
    error = "cannot listen on " + options_.listen.host + " port " +
            std::to_string(options_.listen.port) + ": " + std::strerror(errno);
    return false;
  }
  moreWaiting_();
  return true;
}

void HttpServer::Serve() {
  server_->listen_after_bind();
}

void HttpServer::Stop() {
  server_->stop();
}

}  // namespace talpex::serve
