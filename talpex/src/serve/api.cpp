/*
 * Routes the service's HTTP requests to handlers that send commands, take readings, run captures
 * and page through the journal, each answering in JSON. Handle matches the path segment by segment
 * against a route table and answers 404, 405 or 415 itself. A handler that needs the printer first
 * takes a Turn from the line owner, exchanges through the line, which journals each exchange, and
 * releases the turn before building its answer. Bad input gives 400; a held or closing line gives
 * 409 or 503 through Busy; no answer gives 503 and a journal failure 500.
 */
#include "api.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "command_text.h"
#include "openapi.h"
#include "reading_json.h"
#include "readings.h"
#include "velto/cp1252.h"
#include "velto/protocol.h"

namespace talpex::serve {

namespace {

using Json = nlohmann::ordered_json;

// A longer list is refused with 400 before anything is sent.
constexpr std::size_t kMostTexts = 100;    // command texts in one request
constexpr std::size_t kJournalPage = 100;  // entries of a journal answer by default
// The largest limit a client may ask for.
constexpr std::size_t kLongestJournalPage = 1000;

ApiResponse JsonResponse(int status, const Json& body) {
  ApiResponse r;
  r.status = status;
  // Compact JSON with a closing newline.
  r.body = body.dump() + "\n";
  return r;
}

// The line was not given: a capture holds it (409, with its id), or the
// queue was too long or the service is stopping (503).
ApiResponse Busy(const LineOwner::Refusal& refusal) {
  // Stopping is checked first, ahead of any capture holding the line.
  if (refusal.closed) return ErrorResponse(503, "the service is stopping");
  if (!refusal.capture.empty()) {
    Json body;
    body["error"] = "capture " + refusal.capture + " holds the printer's line";
    // The capture's id is numeric text, turned into a number for the body; Location points to that
    // capture.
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
    // Any parameter not among known ends the request with 400.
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
    // A syntax error gives 400 with the byte where parsing stopped.
    body = Json::parse(request.body);
  } catch (const Json::parse_error& e) {
    error = "the body is not valid JSON (at byte " + std::to_string(e.byte) + ")";
    return std::nullopt;
  }
  if (!body.is_object()) {
    error = "the body must be a JSON object";
    return std::nullopt;
  }
  // A misspelt field is refused rather than silently ignored.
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
  // NUL is refused before the text is turned into a command.
  if (typed.find('\0') != std::string::npos) {
    error = "a command text cannot hold the character NUL";
    return std::nullopt;
  }
  std::string why;
  std::optional<std::string> command = cli::CommandOfTyped(typed, false, why);
  if (!command) {
    error = "\"" + typed + "\": " + why;
    return std::nullopt;
  }
  return command;
}

// Why the printer gave no answer, in the link's words: "no answer from the
// printer: COM1 sem resposta do ECF em 5 s".
std::string NoAnswerReason(std::string_view reply) {
  // When the link's reply names a code and text, they go into the message; otherwise only the
  // plain reason.
  const std::optional<velto::Refusal> words = velto::RefusalOf(reply);
  if (!words) return "no answer from the printer";
  return "no answer from the printer: " +
         velto::Cp1252ToUtf8(words->code + (words->text.empty() ? "" : " " + words->text));
}

std::optional<int> Number(std::string_view text) {
  int n = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text must be the number: "12a" and "" give nothing.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return n;
}

// A range field of a capture: a text, or a whole number taken as its digits.
std::optional<std::string> RangeText(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Only a whole number of 0 or more passes: 42 becomes "42"; a negative or fractional number
  // gives nothing, and the caller answers 400.
  if (value.is_number_unsigned()) return std::to_string(value.get<unsigned long long>());
  return std::nullopt;
}

// Empty segments are skipped: "/v1//health/" gives "v1" and "health", so a doubled or trailing
// slash still matches a route.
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

ApiResponse ErrorResponse(int status, const std::string& reason) {
  Json body;
  body["error"] = reason;
  return JsonResponse(status, body);
}

ApiResponse Api::Handle(const ApiRequest& request) {
  // The routes: a path's pattern ("*" stands for an id) and each method's
  // handler.
  struct Route {
    const char* pattern;
    const char* method;
    std::function<ApiResponse(const std::vector<std::string>&)> run;
  };
  // GET and DELETE on a capture share one handler, which tells them apart by the request's method.
  const Route routes[] = {
      {"/v1/health", "GET", [&](auto&) { return Health(); }},
      {"/v1/openapi.json", "GET",
       [&](auto&) {
         ApiResponse r;
         r.body = std::string(OpenApiText());
         return r;
       }},
      {"/v1/commands", "POST", [&](auto&) { return Commands(request); }},
      {"/v1/readings/totals", "GET", [&](auto&) { return Reading(request, "totals"); }},
      {"/v1/readings/status", "GET", [&](auto&) { return Reading(request, "status"); }},
      {"/v1/readings/tables", "GET", [&](auto&) { return Reading(request, "tables"); }},
      {"/v1/readings/reduction", "GET", [&](auto&) { return Reading(request, "reduction"); }},
      {"/v1/captures", "POST", [&](auto&) { return StartCapture(request); }},
      {"/v1/captures/*", "GET", [&](auto& ids) { return Capture(request, ids[0], false); }},
      {"/v1/captures/*", "DELETE", [&](auto& ids) { return Capture(request, ids[0], false); }},
      {"/v1/captures/*/file", "GET", [&](auto& ids) { return Capture(request, ids[0], true); }},
      {"/v1/events", "GET", [&](auto&) { return Events(); }},
      {"/v1/journal", "GET", [&](auto&) { return JournalSince(request); }},
  };
  const std::vector<std::string> parts = Split(request.path);
  std::string allowed;
  for (const Route& route : routes) {
    const std::vector<std::string> pattern = Split(route.pattern);
    // Paths match only with the same count of segments; each "*" segment is collected as an id.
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
    // The path matched but the method did not: its method is gathered for the Allow header of a
    // 405.
    allowed += (allowed.empty() ? "" : ", ") + std::string(route.method);
  }
  // No pattern matched at all.
  if (allowed.empty()) return ErrorResponse(404, "no such path: " + request.path);
  ApiResponse r = ErrorResponse(
      405, request.method + " is not a method of " + request.path + " (it takes " + allowed + ")");
  r.headers.emplace_back("Allow", allowed);
  return r;
}

ApiResponse Api::Commands(const ApiRequest& request) {
  std::string error;
  const std::optional<Json> body = BodyObject(request, {"text"}, error);
  if (!body) return ErrorResponse(400, error);
  if (!body->contains("text")) return ErrorResponse(400, "the field \"text\" is missing");
  const Json& text = body->at("text");
  // "text" may be one command text or a list of them.
  const bool list = text.is_array();
  if (list && (text.empty() || text.size() > kMostTexts))
    return ErrorResponse(
        400, "\"text\" must list 1 to " + std::to_string(kMostTexts) + " command texts");
  std::vector<std::string> commands;
  // A single text is wrapped in an array so one loop handles both forms.
  for (const Json& t : list ? text : Json::array({text})) {
    const std::optional<std::string> command = CommandOf(t, error);
    if (!command) return ErrorResponse(400, error);
    commands.push_back(*command);
  }

  LineOwner::Refusal refusal;
  // The line is held for the whole batch, so no other client's command falls between them.
  std::optional<Turn> turn = parts_.owner.Take(parts_.wait, "", refusal);
  if (!turn) return Busy(refusal);
  Json results = Json::array();
  int status = 200;
  std::string failure;
  // The batch stops at a journal failure (500), no answer (503) or a refusal; a refusal still
  // answers 200, and the remaining texts are not sent.
  for (const std::string& command : commands) {
    const Exchanged x =
        parts_.line.Exchange(command, request.client, request.method + " " + request.path);
    Json result;
    result["command"] = cli::ShownCommand(command);
    result["reply"] = velto::Cp1252ToUtf8(x.reply);
    result["accepted"] = x.kind == ReplyKind::Accepted;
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
      break;
    }
    if (x.kind != ReplyKind::Accepted) break;
  }
  // The line is released before the answer is built.
  turn.reset();
  // A single text answers with its result alone; a list answers with {"results": [...]}.
  Json out = list ? Json{{"results", results}} : results.front();
  if (status != 200) {
    Json withError;
    withError["error"] = failure;
    // The object keeps insertion order, so "error" comes first and the results follow.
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
  // Defaults: type "1" for totals and tables, no type for status, and the range 0000 to 9999 for
  // the reduction.
  const std::string type = get("type", which == "status" ? "" : "1");
  const std::string from = get("from", "0000");
  const std::string to = get("to", "9999");
  // 29 is the tables; the number is unused for the reduction.
  const int number = which == "totals" ? 27 : which == "status" ? 28 : 29;
  const std::string error =
      reduction ? cli::CheckReductionRange(from, to) : cli::CheckReadingType(number, type, state);
  if (!error.empty()) return ErrorResponse(400, error);

  LineOwner::Refusal refusal;
  std::optional<Turn> turn = parts_.owner.Take(parts_.wait, "", refusal);
  if (!turn) return Busy(refusal);
  std::string journalError;
  // Each exchange may fail in the journal; the last such failure is kept, and the reply still goes
  // back to the reading.
  const SendFn send = [&](std::string_view command) {
    const Exchanged x =
        parts_.line.Exchange(command, request.client, request.method + " " + request.path);
    if (!x.journalError.empty()) journalError = x.journalError;
    return x.reply;
  };
  const cli::Reading r = reduction           ? cli::ReadReduction(send, from, to, state)
                         : which == "totals" ? cli::ReadTotals(send, type, state)
                         : which == "status" ? cli::ReadStatus(send, type, state)
                                             : cli::ReadTables(send, type, state);
  turn.reset();
  Json out = cli::ReadingJson(r.command, r.reply, r.fields);
  // A journal failure outranks a stopped reading: it answers 500 below, not 502.
  if (!r.stopped.empty() && journalError.empty()) {
    // The printer never ended its reading: what came, and that it was dropped.
    Json withError;
    withError["error"] = r.stopped;
    withError.update(out);
    return JsonResponse(502, withError);
  }
  // A refused reading answers 200 with the reply; only no answer or a journal failure answer with
  // an error.
  if (!journalError.empty() || r.kind == ReplyKind::NoAnswer) {
    Json withError;
    withError["error"] = journalError.empty() ? NoAnswerReason(r.reply) : journalError;
    withError.update(out);
    return JsonResponse(journalError.empty() ? 503 : 500, withError);
  }
  return JsonResponse(200, out);
}

ApiResponse Api::StartCapture(const ApiRequest& request) {
  std::string error;
  const std::optional<Json> body = BodyObject(request, {"mode", "from", "to", "simplified"}, error);
  if (!body) return ErrorResponse(400, error);
  cli::CaptureRequest capture;
  // Mode must be an integer; its range is left to CheckCaptureRequest.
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

  LineOwner::Refusal refusal;
  const std::optional<int> id =
      parts_.captures.Start(capture, request.client, parts_.wait, refusal);
  if (!id) return Busy(refusal);
  // 202, with the new capture's status and its address in Location.
  ApiResponse r = JsonResponse(202, JsonOf(*parts_.captures.Status(*id)));
  r.headers.emplace_back("Location", "/v1/captures/" + std::to_string(*id));
  return r;
}

ApiResponse Api::Capture(const ApiRequest& request, const std::string& idText, bool file) {
  const std::optional<int> id = Number(idText);
  std::optional<CaptureStatus> status;
  if (id) status = parts_.captures.Status(*id);
  if (!status) return ErrorResponse(404, "no capture " + idText);
  if (request.method == "DELETE") {
    // Deleting a finished capture only reports it; a running one is interrupted and its status
    // after that is sent with 202.
    if (status->state != "running") return JsonResponse(200, JsonOf(*status));
    parts_.captures.Interrupt(*id);
    return JsonResponse(202, JsonOf(*parts_.captures.Status(*id)));
  }
  if (!file) return JsonResponse(200, JsonOf(*status));
  // A file is given only once the capture has finished.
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
  Json out;
  // The port is reported as its COM name; "open" is written as true without a check.
  out["port"] = "COM" + std::to_string(s.port);
  out["open"] = true;
  out["answering"] = parts_.line.Answering();
  out["speed"] = s.baud;
  out["timeout"] = s.timeout;
  // Any line other than Kova is reported as "pirel".
  out["line"] = s.state.line == ::talpex::PrinterLine::Kova ? "kova" : "pirel";
  out["qx"] = s.state.qx;
  const std::optional<std::string> last = parts_.line.LastReply();
  // null until some reply has come.
  out["last_reply"] = last ? Json(*last) : Json();
  return JsonResponse(200, out);
}

ApiResponse Api::JournalSince(const ApiRequest& request) {
  if (auto bad = UnknownQuery(request, {"since", "limit"})) return *bad;
  std::int64_t since = 0;
  std::size_t limit = kJournalPage;
  if (const auto it = request.query.find("since"); it != request.query.end()) {
    const auto [end, ec] =
        std::from_chars(it->second.data(), it->second.data() + it->second.size(), since);
    // since must be a whole integer of 0 or more; the ids are 64-bit.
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
  // next is the last entry's id, or since itself when none came, so a client can pass it back as
  // since.
  std::int64_t last = since;
  for (const JournalEntry& e : parts_.journal.Since(since, limit)) {
    Json j;
    j["id"] = e.id;
    j["time"] = e.time;
    j["client"] = e.client;
    j["source"] = e.source;
    j["command"] = e.command;
    j["reply"] = e.reply;
    j["outcome"] = e.outcome;
    entries.push_back(std::move(j));
    last = e.id;
  }
  Json out;
  out["entries"] = std::move(entries);
  out["next"] = last;
  return JsonResponse(200, out);
}

ApiResponse Api::Events() {
  std::shared_ptr<Watcher> watcher = parts_.events.Watch();
  // Watch gives nothing when the event streams are at their limit.
  if (!watcher) return ErrorResponse(503, "too many event streams open");
  ApiResponse r;
  r.contentType = "text/event-stream";
  r.headers.emplace_back("Cache-Control", "no-store");
  // When the stream closes, the watcher is dropped from the events; the callback refers to the
  // events, so they must outlive the response.
  r.closed = [&events = parts_.events, watcher] { events.Forget(watcher); };
  r.watcher = std::move(watcher);
  return r;
}

}  // namespace talpex::serve
