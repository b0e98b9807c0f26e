#include "idempotency.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "entry_json.h"

namespace talpex::serve {

namespace {

using Json = nlohmann::ordered_json;

// A request in short: its method, path and a hash of its body (FNV-1a, the
// same on every system and in every version).
std::string Fingerprint(const ApiRequest& request) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : request.body) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return request.method + " " + request.path + " " + hex + " " +
         std::to_string(request.body.size());
}

// The answer of a request cut by the end of the service, from its journal
// entries: what each command got, and of the one cut, "outcome unknown".
ApiResponse FromJournal(const std::vector<JournalEntry>& entries) {
  Json results = Json::array();
  std::string unknown;
  for (const JournalEntry& e : entries) {
    Json r;
    r["command"] = e.command;
    r["reply"] = e.reply;
    r["accepted"] = e.outcome == kAccepted;
    r["outcome"] = e.outcome;
    r["journal"] = e.id;
    results.push_back(std::move(r));
    if (e.outcome == kOutcomeUnknown) unknown = e.command;
  }
  Json out;
  out["error"] = "the service stopped before it answered this request" +
                 (unknown.empty() ? std::string()
                                  : "; the outcome of \"" + unknown.substr(0, 40) +
                                        (unknown.size() > 40 ? "..." : "") + "\" is unknown");
  out["results"] = std::move(results);
  return JsonResponse(500, out);
}

}  // namespace

std::string CheckIdempotencyKey(const std::string& key) {
  bool visible = !key.empty() && key.size() <= 255;
  for (const char c : key) visible = visible && c > ' ' && c < 0x7f;
  return visible ? std::string() : "the Idempotency-Key must be 1 to 255 visible ASCII characters";
}

ApiResponse Idempotency::Once(const ApiRequest& request, const std::string& key,
                              std::chrono::milliseconds wait,
                              const std::function<ApiResponse(bool&)>& run) {
  KeyClaim claim;
  {
    std::unique_lock lock(mutex_);
    if (!done_.wait_for(lock, wait, [&] { return running_.count(key) == 0; }))
      return ErrorResponse(409, "a request with this Idempotency-Key is still running");
    try {
      claim = journal_.ClaimKey(key, Fingerprint(request), keep_);
    } catch (const std::runtime_error& e) {
      return ErrorResponse(500, e.what());
    }
    if (claim.state == KeyClaim::State::Claimed) running_.insert(key);
  }
  ApiResponse response;
  switch (claim.state) {
    case KeyClaim::State::Other:
      return ErrorResponse(422, "this Idempotency-Key was used for another request");
    case KeyClaim::State::Answered:
      response.status = claim.status;
      response.body = claim.answer;
      response.headers.emplace_back("Idempotent-Replayed", "true");
      return response;
    case KeyClaim::State::Pending:
      // Claimed by a service that was killed before it answered.
      response = FromJournal(journal_.OfKey(key));
      response.headers.emplace_back("Idempotent-Replayed", "true");
      try {
        journal_.AnswerKey(key, response.status, response.body);
      } catch (const std::runtime_error&) {
        // Answered from the journal again next time.
      }
      return response;
    case KeyClaim::State::Claimed:
      break;
  }
  // The key is let go when the run ends, whichever way.
  struct Ran {
    Idempotency& self;
    const std::string& key;
    ~Ran() {
      std::lock_guard lock(self.mutex_);
      self.running_.erase(key);
      self.done_.notify_all();
    }
  } ran{*this, key};
  bool reached = false;
  response = run(reached);
  try {
    if (reached)
      journal_.AnswerKey(key, response.status, response.body);
    else
      journal_.ReleaseKey(key);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "talpex: %s\n", e.what());
  }
  return response;
}

}  // namespace talpex::serve
