// Requests with an Idempotency-Key: the first request with a key runs; a
// later one with the same key (within the time keys are kept) gets the
// first one's answer and never reaches the printer again, and while the
// first still runs a later one waits for it. Keys and answers are kept in
// the journal, so a retry after the service was killed is answered too:
// from the journal's entries of the request, with the outcome of a command
// cut by the crash "outcome unknown".
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "api_types.h"
#include "journal.h"

namespace talpex::serve {

// Why a key cannot be one: empty when it can (1 to 255 visible ASCII
// characters).
std::string CheckIdempotencyKey(const std::string& key);

class Idempotency {
 public:
  Idempotency(Journal& journal, std::chrono::seconds keep) : journal_(journal), keep_(keep) {}

  // What run answers, run once for the key. run tells whether the request
  // reached the printer: an answer of a request that did not (refused
  // before anything was sent) is not kept, and a retry runs anew. A retry
  // that comes while the first runs waits up to wait for its answer, and is
  // answered 409 when it is still running then.
  ApiResponse Once(const ApiRequest& request, const std::string& key,
                   std::chrono::milliseconds wait,
                   const std::function<ApiResponse(bool& reachedPrinter)>& run);

 private:
  Journal& journal_;
  std::chrono::seconds keep_;
  std::mutex mutex_;
  std::condition_variable done_;
  std::set<std::string> running_;
};

}  // namespace talpex::serve
