// The captures the service runs: each holds the line for its whole reading
// on a thread of its own, writes its file in the service's capture folder
// (capture-<id>.VLT, the id rising across runs of the service), keeps its
// record in the journal, tells its progress to the watchers, and can be
// stopped between two blocks. A capture cut by the end of a service that
// was killed is "interrupted" when the service starts again, its file (the
// blocks that came) served as any other.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "capture_job.h"
#include "events.h"
#include "journal.h"
#include "journaled_line.h"
#include "line_owner.h"

namespace talpex::serve {

nlohmann::ordered_json JsonOf(const CaptureRecord& record);

class Captures {
 public:
  // The records of the captures of earlier runs come from the journal.
  Captures(std::filesystem::path folder, LineOwner& owner, JournaledLine& line, Journal& journal,
           EventHub& events, ConsoleState state);
  ~Captures();
  Captures(const Captures&) = delete;
  Captures& operator=(const Captures&) = delete;

  // Starts a capture once the line is its own (waiting up to wait for it):
  // its id; nothing, with why in refusal, when the line was not given.
  // The request was checked before (cli::CheckCaptureRequest).
  std::optional<int> Start(cli::CaptureRequest request, const std::string& client,
                           std::chrono::milliseconds wait, LineOwner::Refusal& refusal);

  std::optional<CaptureRecord> Status(int id) const;
  // The path of its file, once it has ended; nothing while it runs or when
  // it made none.
  std::optional<std::filesystem::path> FinishedFile(int id) const;
  // Asks it to stop after the block under way; false when there is no such
  // capture.
  bool Interrupt(int id);
  // Every capture stopped, and their threads ended.
  void StopAll();

 private:
  struct Record {
    CaptureRecord status;
    std::atomic<bool> stop{false};
    std::chrono::steady_clock::time_point start;
  };
  void Run(Record& record, Turn turn, cli::CaptureRequest request, std::string client);
  // Told to the watchers and kept in the journal.
  void Publish(const Record& record);
  void Keep(const CaptureRecord& record, const char* outcome);

  std::filesystem::path folder_;
  LineOwner& owner_;
  JournaledLine& line_;
  Journal& journal_;
  EventHub& events_;
  ConsoleState state_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  std::map<int, std::unique_ptr<Record>> records_;
  int running_ = 0;
  int nextId_ = 1;
};

}  // namespace talpex::serve
