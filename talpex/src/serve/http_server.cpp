/*
 * Serves the API over HTTP with Beast on Asio. Accept takes sockets and Admit registers each one
 * with the connection table and with the Impl's map of weak pointers. A Session per connection
 * then runs a chain of asynchronous steps (Open, Next, Begin, Pump, Dispatch, Answer, Write), each
 * handler holding the session alive through shared_from_this. One timer per session enforces the
 * current phase's deadline, and a generation count discards stale expiries. Requests that may wait
 * for the line run on worker threads, and their answer is posted back to the session's strand.
 */
#include "http_server.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "http_target.h"
#include "request_workers.h"

namespace talpex::serve {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kBacklog = 1024;            // connections waiting to be taken
constexpr std::size_t kReadChunk = 8192;  // what one read asks for
// Bounds Linger: the connection is shut this long after its last answer, even if the client keeps
// sending.
constexpr auto kLingerMost = 1s;          // reading what a closed connection still sends

// The headers a request carries to the API.
constexpr std::array kCarried = {http::field::host, http::field::origin, http::field::authorization,
                                 http::field::content_type};
// These are looked up by name and stored under exactly these lower-case keys.
constexpr std::array<const char*, 2> kCarriedByName = {"idempotency-key", "last-event-id"};

// The cast to unsigned char keeps tolower defined for bytes above 127; the API then finds carried
// header names in one case.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The answer to a request the server could not read: why, by the parser.
ApiResponse ReadFailure(const beast::error_code& ec, const HttpOptions& o) {
  if (ec == http::error::body_limit)
    return ErrorResponse(
        413, "the body is too large (at most " + std::to_string(o.longestBody) + " bytes)");
  if (ec == http::error::header_limit)
    return ErrorResponse(431, "the request's head is too large (at most " +
                                  std::to_string(o.longestHead) + " bytes)");
  if (ec == http::error::bad_content_length)
    return ErrorResponse(400, "the Content-Length is not a number of bytes");
  if (ec == http::error::bad_transfer_encoding)
    return ErrorResponse(400, "the Transfer-Encoding is not one the service reads");
  // Any other parser error, such as a malformed request line, is a 400 carrying the parser's own
  // message.
  return ErrorResponse(400, "the request could not be read (" + ec.message() + ")");
}

// Lets Impl hold plain and TLS sessions in one map. Both calls only post to the session's
// executor, so they may be made from any thread.
class Connection {
 public:
  virtual ~Connection() = default;
  // Closes the connection if it is waiting for its next request.
  virtual void CloseIfIdle() = 0;
  // Closes the connection, whatever it is doing.
  virtual void Close() = 0;
};

}  // namespace

// Shared by every session and by Stop. The mutex guards the connections map, and allGone is
// signalled through it.
struct HttpServer::Impl {
  Impl(const HttpOptions& o, Api& a)
      : options(o),
        api(a),
        table(o.connections),
        workers(o.requestThreads),
        io(o.networkThreads),
        acceptor(io),
        acceptPause(io) {}

  // The answer to a request: the access rules, then the API.
  ApiResponse Respond(const ApiRequest& request) {
    // An exception from the access check or from the API becomes a 500, so the session still has
    // an answer to write.
    try {
      std::optional<ApiResponse> response = TurnedAway(options.access, request);
      if (!response) response = api.Handle(request);
      // Origin headers go on every answer, refusals by the access rules included.
      AddOriginHeaders(options.access, request, *response);
      return std::move(*response);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "talpex: a request failed: %s\n", e.what());
      return ErrorResponse(500, "the service failed to answer this request");
    }
  }

  void Accept();
  void Admit(tcp::socket socket);
  void Forget(std::uint64_t id) {
    std::lock_guard lock(mutex);
    connections.erase(id);
    // Stop waits on allGone, which is notified only when the last connection leaves the map.
    if (connections.empty()) allGone.notify_all();
  }
  // Copies the live sessions under the lock so the caller can call them without holding it. A
  // session already being destroyed is skipped, because its weak pointer no longer locks.
  std::vector<std::shared_ptr<Connection>> Every() {
    std::vector<std::shared_ptr<Connection>> all;
    std::lock_guard lock(mutex);
    for (auto& [id, weak] : connections)
      if (auto c = weak.lock()) all.push_back(std::move(c));
    return all;
  }

  // Declared so that the network (and every connection with it) goes
  // first, while what the connections use is still there.
  HttpOptions options;
  Api& api;
  ConnectionTable table;
  RequestWorkers workers;
  std::mutex mutex;
  std::condition_variable allGone;
  // The map never keeps a session alive; each session's destructor removes its own entry through
  // Forget.
  std::map<std::uint64_t, std::weak_ptr<Connection>> connections;
  // Pre-incremented in Admit, so the first id is 1.
  std::uint64_t nextId = 0;
  // Atomic because network and worker threads read it without the mutex.
  std::atomic<bool> stopping{false};
  // Set by Bind from the bound socket, so asking for port 0 yields the port actually taken.
  int port = 0;
  // Engaged by Bind only when a certificate is given; Admit chooses the session type by it.
  std::optional<ssl::context> tls;
  asio::io_context io;
  tcp::acceptor acceptor;
  // Delays the next accept after an accept error.
  asio::steady_timer acceptPause;
};

namespace {

// One connection, plain (tcp::socket) or TLS (ssl::stream).
template <class Stream>
class Session : public Connection, public std::enable_shared_from_this<Session<Stream>> {
 public:
  static constexpr bool kTls = !std::is_same_v<Stream, tcp::socket>;

  // The buffer's maximum size fits the largest allowed head and body plus two read chunks, leaving
  // room for the start of a pipelined request.
  Session(HttpServer::Impl& server, Stream stream, std::uint64_t id, std::string address)
      : server_(server),
        o_(server.options),
        stream_(std::move(stream)),
        buffer_(o_.longestHead + o_.longestBody + 2 * kReadChunk),
        timer_(stream_.get_executor()),
        quiet_(stream_.get_executor()),
        id_(id),
        address_(std::move(address)) {}

  // Runs once no handler holds the session any more. It frees the table slot, leaves the map
  // (possibly waking Stop) and, for an event stream, calls the stream's closed callback.
  ~Session() override {
    server_.table.Gone(id_);
    server_.Forget(id_);
    if (streamClosed_) streamClosed_();
  }

  // Dispatched onto the session's own strand, so this and every later step run there one at a
  // time.
  void Start() {
    asio::dispatch(stream_.get_executor(), [self = Self()] { self->Open(); });
  }

  // Idle means between requests with nothing buffered and nothing unread on the socket. A
  // connection whose next request has already arrived is left to answer it.
  void CloseIfIdle() override {
    asio::post(stream_.get_executor(), [self = Self()] {
      beast::error_code ec;
      const bool idle = self->phase_ == Phase::Idle && self->buffer_.size() == 0 &&
                        self->Socket().available(ec) == 0;
      // A service that stops waits only for the answers under way.
      if (idle || (self->server_.stopping && self->phase_ != Phase::Answering)) self->Shut();
    });
  }

  void Close() override {
    asio::post(stream_.get_executor(), [self = Self()] { self->Shut(); });
  }

 private:
  // Shut sets Closing; Answer drops its answer on Closing, and Quiet and Flow stop outside
  // Streaming.
  enum class Phase { Starting, Idle, Reading, Answering, Streaming, Closing };

  void Open() {
    // The TLS handshake comes first and is bounded by the whole-request deadline.
    if constexpr (kTls) {
      Arm(Clock::now() + o_.wholeRequest);
      stream_.async_handshake(ssl::stream_base::server,
                              [self = Self()](const beast::error_code& ec) {
                                if (ec) return self->Shut();
                                self->Next();
                              });
    } else {
      Next();
    }
  }

  std::shared_ptr<Session> Self() { return this->shared_from_this(); }
  tcp::socket& Socket() { return beast::get_lowest_layer(stream_); }

  // The connection is closed when the deadline passes first.
  void Arm(Clock::time_point deadline) {
    const std::uint64_t generation = ++generation_;
    timer_.expires_at(deadline);
    timer_.async_wait([self = Self(), generation](const beast::error_code& ec) {
      if (!ec && generation == self->generation_) self->Shut();
    });
  }
  void Disarm() {
    ++generation_;
    timer_.cancel();
  }

  // May be called more than once. Closing the socket aborts pending reads and writes, whose
  // handlers then release their references so the session can be destroyed.
  void Shut() {
    // A second call returns once the socket is already closed.
    if (phase_ == Phase::Closing && !Socket().is_open()) return;
    phase_ = Phase::Closing;
    beast::error_code ec;
    Socket().close(ec);
    Disarm();
    quiet_.cancel();
  }

  // Waits for the next request on the connection.
  void Next() {
    parser_.reset();
    phase_ = Phase::Idle;
    server_.table.SetIdle(id_, address_, true);
    // A stopping service takes no new request on a kept-alive connection.
    if (server_.stopping) return Shut();
    // Bytes left over from the last request are a pipelined request, so they are parsed without
    // waiting for a read.
    if (buffer_.size() > 0) return Begin();  // pipelined: it is here already
    Arm(Clock::now() + o_.keepAlive);
    ReadSome([](Session& s) { s.Begin(); });
  }

  template <class Then>
  void ReadSome(Then then) {
    stream_.async_read_some(buffer_.prepare(kReadChunk),
                            [self = Self(), then](const beast::error_code& ec, std::size_t n) {
                              if (ec) return self->Shut();
                              self->buffer_.commit(n);
                              then(*self);
                            });
  }

  // A fresh parser is built for each request. With these limits set, put fails with header_limit
  // or body_limit, which ReadFailure turns into 431 or 413.
  void Begin() {
    phase_ = Phase::Reading;
    server_.table.SetIdle(id_, address_, false);
    started_ = Clock::now();
    headChecked_ = false;
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(o_.longestHead));
    parser_->body_limit(o_.longestBody);
    Pump();
  }

  // Feeds the parser what has come, and reads more while the request is
  // not whole: the deadline is the request's whole one or the silence
  // allowed from now, whichever comes first.
  void Pump() {
    // put may consume only part of the buffer; the rest stays for the next pass or the next
    // request.
    while (buffer_.size() > 0 && !parser_->is_done()) {
      beast::error_code ec;
      const std::size_t used = parser_->put(buffer_.data(), ec);
      buffer_.consume(used);
      // need_more means the buffer holds only part of the next element, so more must be read.
      if (ec == http::error::need_more) break;
      if (ec) return Refuse(ReadFailure(ec, o_));
      if (parser_->is_header_done() && !headChecked_) {
        headChecked_ = true;
        if (std::optional<ApiResponse> bad = CheckHead()) return Refuse(std::move(*bad));
        // Only a request with a body still to come gets 100 Continue; a request already whole goes
        // straight on.
        if (!parser_->is_done() &&
            beast::iequals(parser_->get()[http::field::expect], "100-continue"))
          return Continue();
      }
    }
    if (parser_->is_done()) return Dispatch();
    // Example: with wholeRequest 10 s, silence 5 s and a request begun 8 s ago, the deadline is 2
    // s away, not 5.
    Arm(std::min(started_ + o_.wholeRequest, Clock::now() + o_.silence));
    ReadSome([](Session& s) { s.Pump(); });
  }

  // What the head alone makes unanswerable.
  std::optional<ApiResponse> CheckHead() {
    const auto& request = parser_->get();
    const auto fields = static_cast<std::size_t>(std::distance(request.begin(), request.end()));
    if (fields > o_.mostHeaders)
      return ErrorResponse(431, "more than " + std::to_string(o_.mostHeaders) + " header fields");
    const std::size_t hosts = request.count(http::field::host);
    if (hosts > 1) return ErrorResponse(400, "more than one Host header");
    // An HTTP/1.0 request may omit Host; version() reports 1.1 as 11.
    if (hosts == 0 && request.version() >= 11)
      return ErrorResponse(400, "an HTTP/1.1 request needs a Host header");
    return std::nullopt;
  }

  // A client that waits for "100 Continue" before it sends its body.
  void Continue() {
    // Static, so the buffer outlives the asynchronous write.
    static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    Arm(std::min(started_ + o_.wholeRequest, Clock::now() + o_.writeTimeout));
    asio::async_write(stream_, asio::buffer(kContinue),
                      [self = Self()](const beast::error_code& ec, std::size_t) {
                        if (ec) return self->Shut();
                        self->Pump();
                      });
  }

  // A refused request ends the connection, since parsing stopped partway and the bytes that follow
  // need not start a request. version_ and head_ are reset because the parser may not have read
  // them.
  void Refuse(ApiResponse response) {
    keepAlive_ = false;
    version_ = 11;
    head_ = false;
    Answer(std::move(response));
  }

  // Disarm lifts the read deadline while the request is answered. The fields the API needs are
  // copied into an ApiRequest and the body is moved out of the parser.
  void Dispatch() {
    phase_ = Phase::Answering;
    Disarm();
    auto& message = parser_->get();
    keepAlive_ = message.keep_alive();
    version_ = message.version();
    head_ = message.method() == http::verb::head;
    const std::optional<Target> target = ParseTarget(message.target());
    if (!target) return Refuse(ErrorResponse(400, "the request's target is not a path"));
    ApiRequest request;
    request.method = std::string(message.method_string());
    request.path = target->path;
    request.query = target->query;
    for (http::field f : kCarried) {
      const auto it = message.find(f);
      // Stored under the lower-cased header name, so the API looks them up one way.
      if (it != message.end()) request.headers[Lower(std::string(it->name_string()))] = it->value();
    }
    for (const char* name : kCarriedByName) {
      const auto it = message.find(name);
      if (it != message.end()) request.headers[name] = std::string(it->value());
    }
    request.body = std::move(message.body());
    request.client = address_;
    request.arrived = Clock::now();
    // Requests that may wait for the line run on a worker so the network threads never block. The
    // answer is posted back to the session's strand, where all session state is touched, and the
    // captured self keeps the session alive until then.
    if (Api::WaitsForTheLine(request)) {
      server_.workers.Post([self = Self(), request = std::move(request)] {
        ApiResponse response = self->server_.Respond(request);
        asio::post(self->stream_.get_executor(), [self, response = std::move(response)]() mutable {
          self->Answer(std::move(response));
        });
      });
    } else {
      Answer(server_.Respond(request));
    }
  }

  void Answer(ApiResponse response) {
    // Reached again from the worker's post, so an answer for a session closed meanwhile is
    // dropped.
    if (phase_ == Phase::Closing) return;
    if (response.watcher && !head_) return StartStream(std::move(response));
    // For HEAD an event stream sends only its head, so the watcher is released and its closed
    // callback called at once.
    if (response.watcher) {
      response.closed();
      response.watcher.reset();
    }
    // A file answer is read from disk as it is written out; if the file cannot be opened, the
    // answer becomes a 500 through Answer again.
    if (!response.file.empty()) {
      http::response<http::file_body> res;
      beast::error_code ec;
      res.body().open(response.file.string().c_str(), beast::file_mode::scan, ec);
      if (ec) return Answer(ErrorResponse(500, "the capture file could not be read"));
      return Send(std::move(res), response);
    }
    http::response<http::string_body> res;
    res.body() = std::move(response.body);
    Send(std::move(res), response);
  }

  template <class Body>
  void Send(http::response<Body> res, const ApiResponse& response) {
    // Answers in the request's version, capped at 1.1; a 1.0 request gets a 1.0 answer.
    res.version(version_ >= 11 ? 11 : 10);
    res.result(static_cast<unsigned>(response.status));
    if (!response.contentType.empty()) res.set(http::field::content_type, response.contentType);
    for (const auto& [name, value] : response.headers) res.set(name, value);
    // Once the service is stopping, every answer says Connection: close.
    keepAlive_ = keepAlive_ && !server_.stopping;
    res.keep_alive(keepAlive_);
    // Run before the body is dropped for HEAD, so the head carries the length the GET body would
    // have had.
    res.prepare_payload();
    if (head_) {
      // The head of the answer a GET would have had, without its body.
      auto message = std::make_shared<http::response<http::empty_body>>(std::move(res.base()));
      return Write(message);
    }
    // The message lives on the heap and is captured by the handler, because async_write needs it
    // until the write completes.
    Write(std::make_shared<http::response<Body>>(std::move(res)));
  }

  template <class Message>
  void Write(std::shared_ptr<Message> message) {
    phase_ = Phase::Answering;
    Arm(Clock::now() + o_.writeTimeout);
    http::async_write(stream_, *message,
                      [self = Self(), message](const beast::error_code& ec, std::size_t) {
                        if (ec) return self->Shut();
                        // Keep-alive goes on to the next request, otherwise the connection winds
                        // down.
                        if (self->keepAlive_ && !self->server_.stopping) return self->Next();
                        self->Linger();
                      });
  }

  // The last answer is out: the connection is shut for sending, and what
  // the client still sends is read and dropped for a moment, so that the
  // answer is not lost to a reset.
  void Linger() {
    phase_ = Phase::Closing;
    Arm(Clock::now() + kLingerMost);
    if constexpr (kTls) {
      // TLS sends its close notification and then shuts, without draining.
      stream_.async_shutdown([self = Self()](const beast::error_code&) { self->Shut(); });
    } else {
      beast::error_code ec;
      Socket().shutdown(tcp::socket::shutdown_send, ec);
      Drop();
    }
  }
  // Reads and discards until the client closes or an error occurs; otherwise the Linger deadline
  // ends it.
  void Drop() {
    Socket().async_read_some(asio::buffer(scratch_),
                             [self = Self()](const beast::error_code& ec, std::size_t) {
                               if (ec) return self->Shut();
                               self->Drop();
                             });
  }

  // An event stream: the head, then each event as it comes, a comment on a
  // quiet stream, until the client goes (noticed at once: a read waits on
  // the connection all along) or the watcher is let go.
  void StartStream(ApiResponse response) {
    phase_ = Phase::Streaming;
    // Chunked framing needs HTTP/1.1; a 1.0 stream is ended by closing the connection.
    chunked_ = version_ >= 11;
    streamClosed_ = std::move(response.closed);
    watcher_ = std::move(response.watcher);
    std::string head = std::string(chunked_ ? "HTTP/1.1" : "HTTP/1.0") +
                       " 200 OK\r\nContent-Type: text/event-stream\r\n"
                       "Cache-Control: no-store\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    head += chunked_ ? "Transfer-Encoding: chunked\r\n\r\n" : "Connection: close\r\n\r\n";
    out_ = std::move(head);
    // A first comment goes out with the head, so the client receives bytes at once.
    pending_ = ": talpex events\n\n";
    // The watcher's callback holds only a weak pointer, so it never keeps a closed session alive;
    // changes after the session is gone are dropped.
    std::weak_ptr<Session> weak = Self();
    watcher_->OnChange([weak, executor = stream_.get_executor()] {
      asio::post(executor, [weak] {
        if (auto self = weak.lock()) self->Flow();
      });
    });
    // The read starts before the first write, so a client that leaves is noticed even while events
    // are flowing.
    WatchForLeaving();
    Quiet();
    Flow();
  }

  void WatchForLeaving() {
    stream_.async_read_some(asio::buffer(scratch_),
                            [self = Self()](const beast::error_code& ec, std::size_t) {
                              if (ec) return self->Shut();
                              self->WatchForLeaving();  // what a watcher sends is dropped
                            });
  }

  // Rearms every quietStream period. A comment is queued only when nothing was written for that
  // long and nothing is pending. Example: with 5 s and a last write 3 s ago, nothing is sent this
  // round.
  void Quiet() {
    quiet_.expires_after(o_.quietStream);
    quiet_.async_wait([self = Self()](const beast::error_code& ec) {
      if (ec || self->phase_ != Phase::Streaming) return;
      if (Clock::now() - self->lastWrite_ >= self->o_.quietStream && self->pending_.empty()) {
        self->pending_ = ": still here\n\n";
        self->Flow();
      }
      self->Quiet();
    });
  }

  // Writes what is waiting, one write at a time.
  void Flow() {
    // writing_ keeps to one async_write at a time; what arrives meanwhile waits in pending_ or the
    // watcher and is taken by the Flow that follows the write.
    if (phase_ != Phase::Streaming || writing_) return;
    // Take gives what has come since the last call, or nothing once the watcher lets the stream
    // go.
    const std::optional<std::string> more = watcher_->Take();
    std::string text = std::move(pending_);
    pending_.clear();
    if (more) text += *more;
    bool last = false;
    if (!more) {
      // Let go (too far behind, or the service stops): the stream ends.
      last = true;
    } else if (text.empty() && out_.empty()) {
      // Nothing new and no head left to send.
      return;
    }
    if (!text.empty()) {
      if (chunked_) {
        char size[20];
        // A chunk is its size in hex, CRLF, the text, CRLF; 26 bytes of text are preceded by "1a".
        std::snprintf(size, sizeof size, "%zx\r\n", text.size());
        out_ += size + text + "\r\n";
      } else {
        out_ += text;
      }
    }
    // The zero-length chunk ends a chunked stream.
    if (last && chunked_) out_ += "0\r\n\r\n";
    writing_ = true;
    Arm(Clock::now() + o_.writeTimeout);
    // Moved to the heap for the write's lifetime, which leaves out_ free to collect the next
    // batch.
    auto written = std::make_shared<std::string>(std::move(out_));
    out_.clear();
    asio::async_write(stream_, asio::buffer(*written),
                      [self = Self(), written, last](const beast::error_code& ec, std::size_t) {
                        self->writing_ = false;
                        if (ec) return self->Shut();
                        // The write finished, so its deadline is lifted; streams have no read
                        // deadline while they wait for events.
                        self->Disarm();
                        self->lastWrite_ = Clock::now();
                        if (last) return self->Linger();
                        self->Flow();
                      });
  }

  HttpServer::Impl& server_;
  const HttpOptions& o_;
  Stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  asio::steady_timer timer_;
  asio::steady_timer quiet_;
  std::uint64_t generation_ = 0;
  std::uint64_t id_;
  std::string address_;
  Phase phase_ = Phase::Starting;
  Clock::time_point started_;
  bool headChecked_ = false;
  bool keepAlive_ = false;
  bool head_ = false;
  unsigned version_ = 11;
  // Discard space for the reads in Drop and WatchForLeaving.
  std::array<char, 512> scratch_{};
  // The event stream.
  std::shared_ptr<Watcher> watcher_;
  std::function<void()> streamClosed_;
  bool chunked_ = true;
  bool writing_ = false;
  std::string out_;
  std::string pending_;
  // Quiet measures silence from here; it starts at construction.
  Clock::time_point lastWrite_ = Clock::now();
};

}  // namespace

// Each accepted socket gets its own strand, so a session's handlers never run at once across the
// network threads. Errors other than abort retry after 100 ms rather than ending the accept loop.
void HttpServer::Impl::Accept() {
  acceptor.async_accept(asio::make_strand(io),
                        [this](const beast::error_code& ec, tcp::socket socket) {
                          // Stop closes the acceptor, which ends the loop with operation_aborted.
                          if (stopping || ec == asio::error::operation_aborted) return;
                          if (ec) {
                            // Out of descriptors, or the like: try again in a moment.
                            acceptPause.expires_after(100ms);
                            acceptPause.async_wait([this](const beast::error_code&) { Accept(); });
                            return;
                          }
                          Admit(std::move(socket));
                          Accept();
                        });
}

void HttpServer::Impl::Admit(tcp::socket socket) {
  beast::error_code ec;
  const tcp::endpoint peer = socket.remote_endpoint(ec);
  // A socket whose peer address cannot be read is dropped.
  if (ec) return;
  asio::ip::address address = peer.address();
  // An IPv4 client on a dual-stack socket shows up as an IPv4-mapped IPv6 address; converting it
  // back makes per-address limits count it under its plain IPv4 form.
  if (address.is_v6() && address.to_v6().is_v4_mapped())
    address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
  socket.set_option(tcp::no_delay(true), ec);
  const std::uint64_t id = ++nextId;
  const ConnectionTable::Admission admission = table.Admit(id, address.to_string());
  // The table may ask for idle connections to be closed to make room; each one closes only if it
  // is still idle when its post runs.
  for (const std::uint64_t other : admission.close) {
    std::shared_ptr<Connection> idle;
    {
      std::lock_guard lock(mutex);
      if (const auto it = connections.find(other); it != connections.end())
        idle = it->second.lock();
    }
    if (idle) idle->CloseIfIdle();
  }
  if (!admission.admitted) {
    // Without TLS a short 503 is written synchronously before closing. Over TLS no handshake has
    // taken place, so the socket is simply closed.
    if (!tls) {
      const std::string body = "{\"error\":\"" + admission.why + "\"}\n";
      const std::string answer =
          "HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\n"
          "Retry-After: 1\r\nConnection: close\r\nContent-Length: " +
          std::to_string(body.size()) + "\r\n\r\n" + body;
      socket.write_some(asio::buffer(answer), ec);
    }
    socket.close(ec);
    return;
  }
  std::shared_ptr<Connection> connection;
  std::function<void()> start;
  if (tls) {
    auto s = std::make_shared<Session<ssl::stream<tcp::socket>>>(
        *this, ssl::stream<tcp::socket>(std::move(socket), *tls), id, address.to_string());
    start = [s] { s->Start(); };
    connection = s;
  } else {
    auto s =
        std::make_shared<Session<tcp::socket>>(*this, std::move(socket), id, address.to_string());
    start = [s] { s->Start(); };
    connection = s;
  }
  {
    std::lock_guard lock(mutex);
    // Registered before Start, so Stop can reach the session as soon as it runs.
    connections[id] = connection;
  }
  start();
}

HttpServer::HttpServer(const HttpOptions& options, Api& api)
    : impl_(std::make_unique<Impl>(options, api)) {}

HttpServer::~HttpServer() = default;

bool HttpServer::Bind(std::string& error) {
  Impl& s = *impl_;
  const HttpOptions& o = s.options;
  beast::error_code ec;
  if (!o.tlsCert.empty()) {
    s.tls.emplace(ssl::context::tls_server);
    // Besides the workarounds, SSLv2, SSLv3, TLS 1.0 and TLS 1.1 are refused, and a fresh
    // Diffie-Hellman key is used each time.
    s.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                           ssl::context::no_sslv3 | ssl::context::no_tlsv1 |
                           ssl::context::no_tlsv1_1 | ssl::context::single_dh_use,
                       ec);
    s.tls->use_certificate_chain_file(o.tlsCert, ec);
    // The key is loaded only if the certificate chain loaded.
    if (!ec) s.tls->use_private_key_file(o.tlsKey, ssl::context::pem, ec);
    if (ec) {
      error =
          "the TLS certificate " + o.tlsCert + " or its key " + o.tlsKey + " could not be loaded";
      return false;
    }
  }
  const std::string where =
      "cannot listen on " + o.listen.host + " port " + std::to_string(o.listen.port) + ": ";
  tcp::resolver resolver(s.io);
  const auto found = resolver.resolve(o.listen.host, std::to_string(o.listen.port),
                                      tcp::resolver::passive | tcp::resolver::numeric_service, ec);
  if (ec || found.empty()) {
    error = where + (ec ? ec.message() : "no such address");
    return false;
  }
  // Only the first resolved address is bound.
  const tcp::endpoint endpoint = *found.begin();
  s.acceptor.open(endpoint.protocol(), ec);
  // reuse_address lets a restart bind a port whose old connections are still in TIME_WAIT.
  if (!ec) s.acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
  if (!ec) s.acceptor.bind(endpoint, ec);
  if (!ec) s.acceptor.listen(kBacklog, ec);
  if (ec) {
    error = where + ec.message();
    return false;
  }
  s.port = s.acceptor.local_endpoint().port();
  return true;
}

int HttpServer::port() const {
  return impl_->port;
}

ConnectionCount HttpServer::Connections() const {
  return impl_->table.Count();
}

void HttpServer::Serve() {
  Impl& s = *impl_;
  auto work = asio::make_work_guard(s.io);
  asio::post(s.io, [&s] { s.Accept(); });
  std::vector<std::thread> more;
  for (int i = 1; i < s.options.networkThreads; ++i) more.emplace_back([&s] { s.io.run(); });
  s.io.run();
  for (std::thread& t : more) t.join();
}

void HttpServer::Stop() {
  Impl& s = *impl_;
  s.stopping = true;
  // The acceptor is closed on its own executor, where its handlers run, and a pending retry pause
  // is cancelled.
  asio::post(s.acceptor.get_executor(), [&s] {
    beast::error_code ec;
    s.acceptor.close(ec);
    s.acceptPause.cancel();
  });
  // Idle connections go at once; requests under way end and are answered.
  for (const std::shared_ptr<Connection>& c : s.Every()) c->CloseIfIdle();
  s.workers.Stop();
  {
    // Answers under way go out; each connection closes after its answer.
    std::unique_lock lock(s.mutex);
    // Waits at most writeTimeout for sessions to finish their answers and leave.
    s.allGone.wait_for(lock, s.options.writeTimeout, [&s] { return s.connections.empty(); });
  }
  // Whatever is still open after the wait is closed outright.
  for (const std::shared_ptr<Connection>& c : s.Every()) c->Close();
  // Makes every run call in Serve return.
  s.io.stop();
}

}  // namespace talpex::serve
