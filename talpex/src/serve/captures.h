// The captures the service runs: each holds the line for its whole reading
// on a thread of its own, writes its file in the service's capture folder
// (capture-<id>.VLT, the id rising across runs of the service), tells its
// progress to the watchers, and can be stopped between two blocks.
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
#include "journaled_line.h"
#include "line_owner.h"

namespace talpex::serve {

struct CaptureStatus {
  int id = 0;
  int mode = 0;
  std::string state;  // "running", "done", "interrupted" or "failed"
  std::size_t blocks = 0;
  std::size_t bytes = 0;
  double seconds = 0;  // since it began
  std::string file;    // the file's name in the capture folder; "" when none was made
  std::string error;   // why it failed
};

nlohmann::ordered_json JsonOf(const CaptureStatus& status);

class Captures {
 public:
  Captures(std::filesystem::path folder, LineOwner& owner, JournaledLine& line, EventHub& events,
           ConsoleState state);
  ~Captures();
  Captures(const Captures&) = delete;
  Captures& operator=(const Captures&) = delete;

  // Starts a capture once the line is its own (waiting up to wait for it):
  // its id; nothing, with why in refusal, when the line was not given.
  // The request was checked before (cli::CheckCaptureRequest).
  std::optional<int> Start(cli::CaptureRequest request, const std::string& client,
                           std::chrono::milliseconds wait, LineOwner::Refusal& refusal);

  std::optional<CaptureStatus> Status(int id) const;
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
    CaptureStatus status;
    std::atomic<bool> stop{false};
    std::chrono::steady_clock::time_point start;
  };
  void Run(Record& record, Turn turn, cli::CaptureRequest request, std::string client);
  void Publish(const Record& record);

  std::filesystem::path folder_;
  LineOwner& owner_;
  JournaledLine& line_;
  EventHub& events_;
  ConsoleState state_;
  mutable std::mutex mutex_;
  std::condition_variable ended_;
  std::map<int, std::unique_ptr<Record>> records_;
  int running_ = 0;
  int nextId_ = 1;
};

}  // namespace talpex::serve
