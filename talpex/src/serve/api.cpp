#include "api.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "command_text.h"
#include "entry_json.h"
#include "openapi.h"
#include "reading_json.h"
#include "readings.h"
#include "velto/cp1252.h"
#include "velto/protocol.h"

namespace talpex::serve {

namespace {

using Json = nlohmann::ordered_json;

constexpr std::size_t kMostTexts = 100;    // command texts in one request
constexpr std::size_t kJournalPage = 100;  // entries of a journal answer by default
constexpr std::size_t kLongestJournalPage = 1000;

// A text of the client's in an answer: whole when short, else its start.
std::string Quoted(const std::string& text) {
  constexpr std::size_t kShown = 40;
  if (text.size() <= kShown) return "\"" + text + "\"";
  std::size_t cut = kShown;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;  // whole characters
  return "\"" + text.substr(0, cut) + "...\" (" + std::to_string(text.size()) + " bytes)";
}

// The line was not given: a capture holds it (409, with its id), or the
// queue was too long or the service is stopping (503).
ApiResponse Busy(const LineOwner::Refusal& refusal) {
  if (refusal.closed) return ErrorResponse(503, "the service is stopping");
  if (!refusal.capture.empty()) {
    Json body;
    body["error"] = "capture " + refusal.capture + " holds the printer's line";
    body["capture"] = std::stoi(refusal.capture);
    ApiResponse r = JsonResponse(409, body);
    r.headers.emplace_back("Location", "/v1/captures/" + refusal.capture);
    return r;
  }
  ApiResponse r = ErrorResponse(503, "the printer's line is busy; try again");
  r.headers.emplace_back("Retry-After", "1");
  return r;
}

std::optional<ApiResponse> UnknownQuery(const ApiRequest& request,
                                        std::initializer_list<std::string_view> known) {
  for (const auto& [name, value] : request.query) {
    bool ok = false;
    for (std::string_view k : known) ok = ok || name == k;
    if (!ok) return ErrorResponse(400, "unknown parameter \"" + name + "\"");
  }
  return std::nullopt;
}

// The body as a JSON object of the fields named; a reason when it is not.
std::optional<Json> BodyObject(const ApiRequest& request,
                               std::initializer_list<std::string_view> fields, std::string& error) {
  Json body;
  try {
    body = Json::parse(request.body);
  } catch (const Json::parse_error& e) {
    error = "the body is not valid JSON (at byte " + std::to_string(e.byte) + ")";
    return std::nullopt;
  }
  if (!body.is_object()) {
    error = "the body must be a JSON object";
    return std::nullopt;
  }
  for (const auto& [key, value] : body.items()) {
    bool known = false;
    for (std::string_view f : fields) known = known || key == f;
    if (!known) {
      error = "unknown field \"" + key + "\"";
      return std::nullopt;
    }
  }
  return body;
}

// A command text of the body as the printer takes it, or why not.
std::optional<std::string> CommandOf(const Json& text, std::string& error) {
  if (!text.is_string()) {
    error = "\"text\" must be a command text or a list of them";
    return std::nullopt;
  }
  const std::string typed = text.get<std::string>();
  if (typed.find('\0') != std::string::npos) {
    error = "a command text cannot hold the character NUL";
    return std::nullopt;
  }
  std::string why;
  std::optional<std::string> command = cli::CommandOfTyped(typed, false, why);
  if (!command) {
    error = Quoted(typed) + ": " + why;
    return std::nullopt;
  }
  return command;
}

std::optional<int> Number(std::string_view text) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

// A range field of a capture: a text, or a whole number taken as its digits.
std::optional<std::string> RangeText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number_unsigned()) return std::to_string(value.get<unsigned long long>());
  return std::nullopt;
}

std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    if (path.front() == '/') {
      path.remove_prefix(1);
      continue;
    }
    const std::size_t slash = path.find('/');
    parts.emplace_back(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash);
  }
  return parts;
}

}  // namespace

ApiResponse JsonResponse(int status, const Json& body) {
  ApiResponse r;
  r.status = status;
  r.body = body.dump() + "\n";
  return r;
}

ApiResponse ErrorResponse(int status, const std::string& reason) {
  Json body;
  body["error"] = reason;
  return JsonResponse(status, body);
}

bool Api::WaitsForTheLine(const ApiRequest& request) {
  return (request.method == "POST" &&
          (request.path == "/v1/commands" || request.path == "/v1/captures")) ||
         (request.method == "GET" && request.path.starts_with("/v1/readings/"));
}

std::chrono::milliseconds Api::WaitLeft(const ApiRequest& request) const {
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - request.arrived);
  return std::max(parts_.wait - spent, std::chrono::milliseconds(0));
}

ApiResponse Api::Handle(const ApiRequest& request) {
  // A POST with an Idempotency-Key runs once for its key.
  const auto once = [&](ApiResponse (Api::*run)(const ApiRequest&, bool&)) {
    const auto key = request.headers.find("idempotency-key");
    bool reached = false;
    if (key == request.headers.end()) return (this->*run)(request, reached);
    if (std::string why = CheckIdempotencyKey(key->second); !why.empty())
      return ErrorResponse(400, why);
    return once_.Once(request, key->second, WaitLeft(request),
                      [&](bool& r) { return (this->*run)(request, r); });
  };
  // The routes: a path's pattern ("*" stands for an id) and each method's
  // handler.
  struct Route {
    const char* pattern;
    const char* method;
    std::function<ApiResponse(const std::vector<std::string>&)> run;
  };
  const Route routes[] = {
      {"/v1/health", "GET", [&](auto&) { return Health(); }},
      {"/v1/openapi.json", "GET",
       [&](auto&) {
         ApiResponse r;
         r.body = std::string(OpenApiText());
         return r;
       }},
      {"/v1/commands", "POST", [&](auto&) { return once(&Api::Commands); }},
      {"/v1/readings/totals", "GET", [&](auto&) { return Reading(request, "totals"); }},
      {"/v1/readings/status", "GET", [&](auto&) { return Reading(request, "status"); }},
      {"/v1/readings/tables", "GET", [&](auto&) { return Reading(request, "tables"); }},
      {"/v1/readings/reduction", "GET", [&](auto&) { return Reading(request, "reduction"); }},
      {"/v1/captures", "POST", [&](auto&) { return once(&Api::StartCapture); }},
      {"/v1/captures/*", "GET", [&](auto& ids) { return Capture(request, ids[0], false); }},
      {"/v1/captures/*", "DELETE", [&](auto& ids) { return Capture(request, ids[0], false); }},
      {"/v1/captures/*/file", "GET", [&](auto& ids) { return Capture(request, ids[0], true); }},
      {"/v1/events", "GET", [&](auto&) { return Events(request); }},
      {"/v1/journal", "GET", [&](auto&) { return JournalSince(request); }},
  };
  const std::vector<std::string> parts = Split(request.path);
  std::string allowed;
  for (const Route& route : routes) {
    const std::vector<std::string> pattern = Split(route.pattern);
    if (pattern.size() != parts.size()) continue;
    std::vector<std::string> ids;
    bool same = true;
    for (std::size_t i = 0; same && i < parts.size(); ++i) {
      if (pattern[i] == "*")
        ids.push_back(parts[i]);
      else
        same = pattern[i] == parts[i];
    }
    if (!same) continue;
    if (request.method == route.method ||
        (request.method == "HEAD" && std::string_view(route.method) == "GET")) {
      if (request.method == "POST") {
        const auto type = request.headers.find("content-type");
        if (type == request.headers.end() ||
            type->second.substr(0, type->second.find(';')) != "application/json")
          return ErrorResponse(415, "the body must be JSON (Content-Type: application/json)");
      }
      return route.run(ids);
    }
    allowed += (allowed.empty() ? "" : ", ") + std::string(route.method);
  }
  if (allowed.empty()) return ErrorResponse(404, "no such path: " + Quoted(request.path));
  ApiResponse r = ErrorResponse(
      405, request.method + " is not a method of " + request.path + " (it takes " + allowed + ")");
  r.headers.emplace_back("Allow", allowed);
  return r;
}

ApiResponse Api::Commands(const ApiRequest& request, bool& reached) {
  std::string error;
  const std::optional<Json> body = BodyObject(request, {"text"}, error);
  if (!body) return ErrorResponse(400, error);
  if (!body->contains("text")) return ErrorResponse(400, "the field \"text\" is missing");
  const Json& text = body->at("text");
  const bool list = text.is_array();
  if (list && (text.empty() || text.size() > kMostTexts))
    return ErrorResponse(
        400, "\"text\" must list 1 to " + std::to_string(kMostTexts) + " command texts");
  std::vector<std::string> commands;
  for (const Json& t : list ? text : Json::array({text})) {
    const std::optional<std::string> command = CommandOf(t, error);
    if (!command) return ErrorResponse(400, error);
    commands.push_back(*command);
  }

  LineOwner::Refusal refusal;
  std::optional<Turn> turn = parts_.owner.Take(WaitLeft(request), "", refusal);
  if (!turn) return Busy(refusal);
  if (std::string why; !parts_.port.AwaitOpen(WaitLeft(request), why))
    return ErrorResponse(503, why);
  const auto key = request.headers.find("idempotency-key");
  Json results = Json::array();
  int status = 200;
  std::string failure;
  for (const std::string& command : commands) {
    const Exchanged x =
        parts_.line.Exchange(command, request.client, request.method + " " + request.path, true,
                             key == request.headers.end() ? std::string() : key->second);
    if (!x.sent) {
      // Nothing went out: the port is lost, or the journal could not be
      // written.
      status = x.journalError.empty() ? 503 : 500;
      failure = x.notSent;
      break;
    }
    reached = true;
    Json result;
    result["command"] = cli::ShownCommand(command);
    result["reply"] = velto::Cp1252ToUtf8(x.reply);
    result["accepted"] = x.kind == ReplyKind::Accepted;
    result["outcome"] = OutcomeOf(x.kind);
    result["journal"] = x.journalId;
    results.push_back(std::move(result));
    if (!x.journalError.empty()) {
      status = 500;
      failure = x.journalError;
      break;
    }
    if (x.kind == ReplyKind::NoAnswer) {
      status = 503;
      failure = NoAnswerReason(x.reply);
      // The port was lost under it: that is why.
      if (const PortHealth port = parts_.port.Health(); !port.open)
        failure += " (" + port.lastFailure + ")";
      break;
    }
    if (x.kind != ReplyKind::Accepted) break;
  }
  turn.reset();
  if (results.empty()) return ErrorResponse(status, failure);
  Json out = list ? Json{{"results", results}} : results.front();
  if (status != 200) {
    Json withError;
    withError["error"] = failure;
    withError.update(out);
    out = std::move(withError);
  }
  return JsonResponse(status, out);
}

ApiResponse Api::Reading(const ApiRequest& request, const std::string& which) {
  const bool reduction = which == "reduction";
  if (auto bad =
          reduction ? UnknownQuery(request, {"from", "to"}) : UnknownQuery(request, {"type"}))
    return *bad;
  const ConsoleState& state = parts_.settings.state;
  auto get = [&](const char* name, const char* otherwise) {
    const auto it = request.query.find(name);
    return it == request.query.end() ? std::string(otherwise) : it->second;
  };
  const std::string type = get("type", which == "status" ? "" : "1");
  const std::string from = get("from", "0000");
  const std::string to = get("to", "9999");
  const int number = which == "totals" ? 27 : which == "status" ? 28 : 29;
  const std::string error =
      reduction ? cli::CheckReductionRange(from, to) : cli::CheckReadingType(number, type, state);
  if (!error.empty()) return ErrorResponse(400, error);

  LineOwner::Refusal refusal;
  std::optional<Turn> turn = parts_.owner.Take(WaitLeft(request), "", refusal);
  if (!turn) return Busy(refusal);
  if (std::string why; !parts_.port.AwaitOpen(WaitLeft(request), why))
    return ErrorResponse(503, why);
  std::string notSent;
  int notSentStatus = 503;
  const SendFn send = [&](std::string_view command) {
    const Exchanged x =
        parts_.line.Exchange(command, request.client, request.method + " " + request.path);
    if (!x.journalError.empty() && notSent.empty()) {
      notSent = x.sent ? x.journalError : x.notSent;
      notSentStatus = 500;
    } else if (!x.sent && notSent.empty()) {
      notSent = x.notSent;
    }
    // A command that could not go out ends the reading as no answer does.
    return x.sent ? x.reply : std::string(".-");
  };
  const cli::Reading r = reduction           ? cli::ReadReduction(send, from, to, state)
                         : which == "totals" ? cli::ReadTotals(send, type, state)
                         : which == "status" ? cli::ReadStatus(send, type, state)
                                             : cli::ReadTables(send, type, state);
  turn.reset();
  Json out = cli::ReadingJson(r.command, r.reply, r.fields);
  if (!r.stopped.empty() && notSent.empty()) {
    // The printer never ended its reading: what came, and that it was dropped.
    Json withError;
    withError["error"] = r.stopped;
    withError.update(out);
    return JsonResponse(502, withError);
  }
  if (!notSent.empty() || r.kind == ReplyKind::NoAnswer) {
    Json withError;
    withError["error"] = notSent.empty() ? NoAnswerReason(r.reply) : notSent;
    withError.update(out);
    return JsonResponse(notSent.empty() ? 503 : notSentStatus, withError);
  }
  return JsonResponse(200, out);
}

ApiResponse Api::StartCapture(const ApiRequest& request, bool& reached) {
  std::string error;
  const std::optional<Json> body = BodyObject(request, {"mode", "from", "to", "simplified"}, error);
  if (!body) return ErrorResponse(400, error);
  cli::CaptureRequest capture;
  if (!body->contains("mode") || !body->at("mode").is_number_integer())
    return ErrorResponse(400, "\"mode\" must be a number, 1 to 5");
  capture.mode = body->at("mode").get<int>();
  for (const char* name : {"from", "to"}) {
    if (!body->contains(name)) continue;
    const std::optional<std::string> text = RangeText(body->at(name));
    if (!text) return ErrorResponse(400, std::string("\"") + name + "\" must be a text");
    (std::string_view(name) == "from" ? capture.from : capture.to) = *text;
  }
  if (body->contains("simplified")) {
    if (!body->at("simplified").is_boolean())
      return ErrorResponse(400, "\"simplified\" must be true or false");
    capture.simplified = body->at("simplified").get<bool>();
  }
  if (std::string why = cli::CheckCaptureRequest(capture, parts_.settings.state); !why.empty())
    return ErrorResponse(400, why);
  if (std::string why; !parts_.port.AwaitOpen(WaitLeft(request), why))
    return ErrorResponse(503, why);

  LineOwner::Refusal refusal;
  const std::optional<int> id =
      parts_.captures.Start(capture, request.client, WaitLeft(request), refusal);
  if (!id) return Busy(refusal);
  reached = true;
  ApiResponse r = JsonResponse(202, JsonOf(*parts_.captures.Status(*id)));
  r.headers.emplace_back("Location", "/v1/captures/" + std::to_string(*id));
  return r;
}

ApiResponse Api::Capture(const ApiRequest& request, const std::string& idText, bool file) {
  const std::optional<int> id = Number(idText);
  std::optional<CaptureRecord> status;
  if (id) status = parts_.captures.Status(*id);
  if (!status)
    return ErrorResponse(404, "no capture " + (idText.size() > 40 ? Quoted(idText) : idText));
  if (request.method == "DELETE") {
    if (status->state != "running") return JsonResponse(200, JsonOf(*status));
    parts_.captures.Interrupt(*id);
    return JsonResponse(202, JsonOf(*parts_.captures.Status(*id)));
  }
  if (!file) return JsonResponse(200, JsonOf(*status));
  if (status->state == "running")
    return ErrorResponse(409, "capture " + idText + " is still running");
  const std::optional<std::filesystem::path> path = parts_.captures.FinishedFile(*id);
  if (!path) return ErrorResponse(404, "capture " + idText + " made no file");
  ApiResponse r;
  r.contentType = "text/plain; charset=windows-1252";
  r.file = *path;
  r.headers.emplace_back("Content-Disposition",
                         "attachment; filename=\"" + path->filename().string() + "\"");
  return r;
}

ApiResponse Api::Health() {
  const LineSettings& s = parts_.settings;
  const PortHealth port = parts_.port.Health();
  const auto textOrNull = [](const std::string& text) {
    return text.empty() ? Json() : Json(text);
  };
  Json out;
  out["port"] = "COM" + std::to_string(s.port);
  out["device"] = port.device;
  out["open"] = port.open;
  out["answering"] = port.answering ? Json(*port.answering) : Json();
  out["speed"] = s.baud;
  out["timeout"] = s.timeout;
  out["line"] = s.state.line == ::talpex::PrinterLine::Kova ? "kova" : "pirel";
  out["qx"] = s.state.qx;
  out["last_reply"] = textOrNull(port.lastAnswer);
  Json failure;
  if (!port.lastFailure.empty()) {
    failure["time"] = port.lastFailureTime;
    failure["reason"] = port.lastFailure;
  }
  out["last_failure"] = failure;
  out["lost_since"] = textOrNull(port.lostSince);
  if (count_) {
    const ConnectionCount c = count_();
    out["connections"] = {{"open", c.open}, {"idle", c.idle}};
  }
  return JsonResponse(200, out);
}

ApiResponse Api::JournalSince(const ApiRequest& request) {
  if (auto bad = UnknownQuery(request, {"since", "limit"})) return *bad;
  std::int64_t since = 0;
  std::size_t limit = kJournalPage;
  if (const auto it = request.query.find("since"); it != request.query.end()) {
    const auto [end, ec] =
        std::from_chars(it->second.data(), it->second.data() + it->second.size(), since);
    if (ec != std::errc() || end != it->second.data() + it->second.size() || since < 0)
      return ErrorResponse(400, "\"since\" must be an entry's id, 0 or more");
  }
  if (const auto it = request.query.find("limit"); it != request.query.end()) {
    const std::optional<int> n = Number(it->second);
    if (!n || *n < 1 || static_cast<std::size_t>(*n) > kLongestJournalPage)
      return ErrorResponse(400, "\"limit\" must be 1 to " + std::to_string(kLongestJournalPage));
    limit = static_cast<std::size_t>(*n);
  }
  Json entries = Json::array();
  std::int64_t last = since;
  for (const JournalEntry& e : parts_.journal.Since(since, limit)) {
    entries.push_back(JsonOf(e));
    last = e.id;
  }
  Json out;
  out["journal"] = parts_.journal.journalId();
  out["entries"] = std::move(entries);
  out["next"] = last;
  return JsonResponse(200, out);
}

ApiResponse Api::Events(const ApiRequest& request) {
  std::optional<std::int64_t> lastSeen;
  if (const auto it = request.headers.find("last-event-id"); it != request.headers.end()) {
    std::int64_t id = 0;
    const auto [end, ec] =
        std::from_chars(it->second.data(), it->second.data() + it->second.size(), id);
    if (ec == std::errc() && end == it->second.data() + it->second.size() && id >= 0) lastSeen = id;
  }
  std::shared_ptr<Watcher> watcher = parts_.events.Watch();
  if (!watcher) return ErrorResponse(503, "too many event streams open");
  if (lastSeen) {
    // A stream that comes back: what it missed, from the journal (settled
    // entries only; one still out is told when it settles).
    std::vector<std::pair<std::string, std::int64_t>> missed;
    for (const JournalEntry& e : parts_.journal.Since(*lastSeen, kLongestJournalPage)) {
      const char* event = EventOf(e);
      if (event != nullptr && !e.settled.empty())
        missed.emplace_back(EventText(event, JsonOf(e), e.id), e.id);
    }
    watcher->Replay(missed);
  }
  ApiResponse r;
  r.contentType = "text/event-stream";
  r.closed = [&events = parts_.events, watcher] { events.Forget(watcher); };
  r.watcher = std::move(watcher);
  return r;
}

}  // namespace talpex::serve
