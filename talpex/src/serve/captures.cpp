#include "captures.h"

#include <charconv>
#include <thread>

namespace talpex::serve {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kProgressEvery = std::chrono::milliseconds(250);

std::string FileName(int id) {
  return "capture-" + std::to_string(id) + ".VLT";
}

// The id after the highest one whose file is in the folder.
int FirstFreeId(const fs::path& folder) {
  int highest = 0;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with("capture-") || !name.ends_with(".VLT")) continue;
    int id = 0;
    const char* first = name.data() + 8;
    const char* last = name.data() + name.size() - 4;
    const auto [end, err] = std::from_chars(first, last, id);
    if (err == std::errc() && end == last && id > highest) highest = id;
  }
  return highest + 1;
}

}  // namespace

nlohmann::ordered_json JsonOf(const CaptureStatus& s) {
  nlohmann::ordered_json j;
  j["id"] = s.id;
  j["mode"] = s.mode;
  j["state"] = s.state;
  j["blocks"] = s.blocks;
  j["bytes"] = s.bytes;
  j["seconds"] = s.seconds;
  j["rate"] = s.seconds > 0 ? static_cast<double>(s.bytes) / s.seconds : 0.0;
  j["file"] = s.file.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(s.file);
  if (!s.error.empty()) j["error"] = s.error;
  return j;
}

Captures::Captures(fs::path folder, LineOwner& owner, JournaledLine& line, EventHub& events,
                   ConsoleState state)
    : folder_(std::move(folder)),
      owner_(owner),
      line_(line),
      events_(events),
      state_(state),
      nextId_(FirstFreeId(folder_)) {}

Captures::~Captures() {
  StopAll();
}

std::optional<int> Captures::Start(cli::CaptureRequest request, const std::string& client,
                                   std::chrono::milliseconds wait, LineOwner::Refusal& refusal) {
  int id = 0;
  {
    std::lock_guard lock(mutex_);
    id = nextId_++;
  }
  std::optional<Turn> turn = owner_.Take(wait, std::to_string(id), refusal);
  if (!turn) return std::nullopt;
  auto record = std::make_unique<Record>();
  record->status.id = id;
  record->status.mode = request.mode;
  record->status.state = "running";
  record->start = Clock::now();
  request.output = (folder_ / FileName(id)).string();
  request.progress = false;
  Record& r = *record;
  {
    std::lock_guard lock(mutex_);
    records_[id] = std::move(record);
    running_ += 1;
  }
  // Records are kept for the service's life, and StopAll waits for every
  // run to end before the registry goes.
  std::thread(&Captures::Run, this, std::ref(r), std::move(*turn), std::move(request), client)
      .detach();
  return id;
}

void Captures::Run(Record& record, Turn held, cli::CaptureRequest request, std::string client) {
  std::optional<Turn> turn(std::move(held));
  const std::string source = "capture " + std::to_string(record.status.id);
  Clock::time_point lastTold{};
  cli::CaptureHooks hooks;
  hooks.block = [&](std::size_t bytes) {
    {
      std::lock_guard lock(mutex_);
      record.status.blocks += 1;
      record.status.bytes += bytes;
      record.status.seconds = std::chrono::duration<double>(Clock::now() - record.start).count();
    }
    if (Clock::now() - lastTold >= kProgressEvery) {
      lastTold = Clock::now();
      Publish(record);
    }
  };
  hooks.stop = [&] { return record.stop.load(); };
  const cli::CaptureOutcome out = cli::Capture(
      [&](std::string_view command) {
        return line_.Exchange(command, client, source, false).reply;
      },
      request, state_, hooks);
  {
    std::lock_guard lock(mutex_);
    CaptureStatus& s = record.status;
    s.seconds = std::chrono::duration<double>(Clock::now() - record.start).count();
    if (!out.file.empty()) s.file = fs::path(out.file).filename().string();
    switch (out.end) {
      case CaptureEnd::EndOfData:
      case CaptureEnd::Cancelled:
        s.state = out.interrupted ? "interrupted" : "done";
        break;
      case CaptureEnd::FileError:
        s.state = "failed";
        s.error = out.file + ": " + out.fileError;
        break;
      default:
        s.state = "failed";
        s.error = out.said.empty() ? "the capture did not start" : out.said;
        break;
    }
  }
  Publish(record);
  turn.reset();  // the line is free for the next in line
  std::lock_guard lock(mutex_);
  running_ -= 1;
  ended_.notify_all();
}

void Captures::Publish(const Record& record) {
  CaptureStatus copy;
  {
    std::lock_guard lock(mutex_);
    copy = record.status;
  }
  events_.Publish("capture", JsonOf(copy));
}

std::optional<CaptureStatus> Captures::Status(int id) const {
  std::lock_guard lock(mutex_);
  const auto it = records_.find(id);
  if (it == records_.end()) return std::nullopt;
  CaptureStatus s = it->second->status;
  if (s.state == "running")
    s.seconds = std::chrono::duration<double>(Clock::now() - it->second->start).count();
  return s;
}

std::optional<fs::path> Captures::FinishedFile(int id) const {
  std::lock_guard lock(mutex_);
  const auto it = records_.find(id);
  if (it == records_.end() || it->second->status.state == "running" ||
      it->second->status.file.empty())
    return std::nullopt;
  return folder_ / it->second->status.file;
}

bool Captures::Interrupt(int id) {
  std::lock_guard lock(mutex_);
  const auto it = records_.find(id);
  if (it == records_.end()) return false;
  it->second->stop = true;
  return true;
}

void Captures::StopAll() {
  std::unique_lock lock(mutex_);
  for (auto& [id, record] : records_) record->stop = true;
  ended_.wait(lock, [&] { return running_ == 0; });
}

}  // namespace talpex::serve
