/*
 * Runs captures on threads of their own and keeps one record per id, both in memory and in the
 * journal. The constructor loads the journal's records, marks as interrupted those the journal
 * reports cut at start (recounting their files), and sets the next id past every id in the journal
 * and in the folder. Start takes the line, stores the record and hands the line to Run. Run drives
 * cli::Capture, counts blocks under mutex_ and publishes progress at most every 250 ms; at the end
 * it saves the final state, frees the line and lowers running_. StopAll sets every stop flag and
 * waits on ended_ until running_ reaches zero, so no thread outlives the records.
 */
#include "captures.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "velto/cp1252.h"

namespace talpex::serve {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// A running capture's progress events and journal saves come at most this often, not on every
// block.
constexpr auto kProgressEvery = std::chrono::milliseconds(250);

std::string FileName(int id) {
  // For example, id 12 gives "capture-12.VLT"; HighestFileId reads names of this form back.
  return "capture-" + std::to_string(id) + ".VLT";
}

// The highest id whose file is in the folder.
int HighestFileId(const fs::path& folder) {
  int highest = 0;
  // With the error_code form, a missing or unreadable folder does not throw: the loop sees no
  // entries and the result is 0.
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    if (!name.starts_with("capture-") || !name.ends_with(".VLT")) continue;
    int id = 0;
    // 8 is the length of "capture-" and 4 the length of ".VLT"; for "capture-12.VLT" the digits
    // span characters 8 to 10.
    const char* first = name.data() + 8;
    const char* last = name.data() + name.size() - 4;
    const auto [end, err] = std::from_chars(first, last, id);
    // Only a middle made wholly of digits counts: in "capture-7a.VLT" parsing stops at 'a', so end
    // != last and the name is skipped.
    if (err == std::errc() && end == last && id > highest) highest = id;
  }
  return highest;
}

// What a capture asked for, as its journal entries name it.
std::string Asked(const CaptureRecord& r) {
  // For example, mode 2 from "A" to "B" simplified gives "mode 2 from A to B simplified".
  std::string text = "mode " + std::to_string(r.mode);
  if (!r.from.empty()) text += " from " + r.from;
  if (!r.to.empty()) text += " to " + r.to;
  if (r.simplified) text += " simplified";
  return text;
}

// The blocks and bytes a capture's file holds: a block is a line.
void CountFile(const fs::path& path, CaptureRecord& r) {
  // An unreadable file leaves the record's counts as they were.
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  r.blocks = 0;
  r.bytes = 0;
  char buffer[64 * 1024];
  // The condition also takes the last short read, where read fails but gcount is still positive; a
  // 70 KiB file gives one read of 65536 bytes, then one of 6144.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    const auto got = static_cast<std::size_t>(in.gcount());
    r.bytes += got;
    r.blocks += static_cast<std::size_t>(std::count(buffer, buffer + got, '\n'));
  }
}

}  // namespace

// Empty from, to and file become JSON null, and "error" appears only when it is set. Rate is bytes
// per second, and 0 before any time has passed: 1000 bytes in 4 seconds gives 250.
nlohmann::ordered_json JsonOf(const CaptureRecord& s) {
  using Json = nlohmann::ordered_json;
  Json j;
  j["id"] = s.id;
  j["mode"] = s.mode;
  j["from"] = s.from.empty() ? Json() : Json(s.from);
  j["to"] = s.to.empty() ? Json() : Json(s.to);
  j["state"] = s.state;
  j["started"] = s.started;
  j["blocks"] = s.blocks;
  j["bytes"] = s.bytes;
  j["seconds"] = s.seconds;
  j["rate"] = s.seconds > 0 ? static_cast<double>(s.bytes) / s.seconds : 0.0;
  j["file"] = s.file.empty() ? Json() : Json(s.file);
  if (!s.error.empty()) j["error"] = s.error;
  return j;
}

Captures::Captures(fs::path folder, LineOwner& owner, JournaledLine& line, Journal& journal,
                   EventHub& events, ConsoleState state)
    : folder_(std::move(folder)),
      owner_(owner),
      line_(line),
      journal_(journal),
      events_(events),
      state_(state) {
  // Counting the folder's files as well as the journal keeps a new capture from reusing the name
  // of a file that has no journal record.
  int highest = HighestFileId(folder_);
  const std::vector<int>& cut = journal_.capturesCutAtStart();
  for (CaptureRecord& r : journal_.Captures()) {
    highest = std::max(highest, r.id);
    if (std::find(cut.begin(), cut.end(), r.id) != cut.end()) {
      // Cut by the end of the service: what its file holds is what came.
      r.state = "interrupted";
      // The counts are recounted from the file, because the journal's last progress save can lag
      // behind what was written.
      if (!r.file.empty()) CountFile(folder_ / r.file, r);
      Keep(r, "interrupted");
    }
    auto record = std::make_unique<Record>();
    record->status = std::move(r);
    const int id = record->status.id;
    records_[id] = std::move(record);
  }
  // For example, journal ids up to 5 plus a capture-9.VLT in the folder give a next id of 10.
  nextId_ = highest + 1;
}

Captures::~Captures() {
  // Waits for every running capture thread, since those threads use this object's members.
  StopAll();
}

// Journal errors are reported on stderr and swallowed, so a capture goes on regardless. A null
// outcome saves the record without a journal note, as progress saves do.
void Captures::Keep(const CaptureRecord& record, const char* outcome) {
  try {
    journal_.SaveCapture(record);
    if (outcome != nullptr)
      journal_.Note(EntryKind::Capture, "capture " + std::to_string(record.id), Asked(record),
                    JsonOf(record).dump(), outcome);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "talpex: capture %d: %s\n", record.id, e.what());
  }
}

std::optional<int> Captures::Start(cli::CaptureRequest request, const std::string& client,
                                   std::chrono::milliseconds wait, LineOwner::Refusal& refusal) {
  int id = 0;
  {
    std::lock_guard lock(mutex_);
    // The id is taken before waiting for the line, so a refused request still uses up an id, and
    // starts running at the same time never share one.
    id = nextId_++;
  }
  std::optional<Turn> turn = owner_.Take(wait, std::to_string(id), refusal);
  if (!turn) return std::nullopt;
  auto record = std::make_unique<Record>();
  CaptureRecord& s = record->status;
  s.id = id;
  s.mode = request.mode;
  s.from = request.from.value_or("");
  s.to = request.to.value_or("");
  s.simplified = request.simplified;
  s.client = client;
  s.started = UtcNow();
  s.state = "running";
  // The file's name from the start: a capture cut by a crash keeps what came.
  s.file = FileName(id);
  record->start = Clock::now();
  // The capture writes straight into the service's folder, with its own progress output turned
  // off.
  request.output = (folder_ / FileName(id)).string();
  request.progress = false;
  // The journal holds a running record, file name included, before any block is read.
  Keep(s, "started");
  // This reference stays valid after the unique_ptr moves into records_: the Record itself does
  // not move, and records are not erased.
  Record& r = *record;
  {
    std::lock_guard lock(mutex_);
    records_[id] = std::move(record);
    // running_ rises before the thread exists, so StopAll cannot see zero while this capture is
    // about to run.
    running_ += 1;
  }
  // Records are kept for the service's life, and StopAll waits for every
  // run to end before the registry goes.
  std::thread(&Captures::Run, this, std::ref(r), std::move(*turn), std::move(request), client)
      .detach();
  return id;
}

void Captures::Run(Record& record, Turn held, cli::CaptureRequest request, std::string client) {
  // The turn is held in an optional so it can be released on purpose after the final save, before
  // the last bookkeeping.
  std::optional<Turn> turn(std::move(held));
  const std::string source = "capture " + std::to_string(record.status.id);
  // A zero time point makes the first block publish at once.
  Clock::time_point lastTold{};
  cli::CaptureHooks hooks;
  // Runs for each block. The counts change under mutex_ because Status and Publish read them from
  // other threads.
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
  // Interrupt and StopAll set this flag; the capture reads it through this hook.
  hooks.stop = [&] { return record.stop.load(); };
  const cli::CaptureOutcome out = cli::Capture(
      [&](std::string_view command) {
        // Each command of the reading goes through the journaled line, tagged with the client and
        // this capture as its source.
        const Exchanged x = line_.Exchange(command, client, source, false);
        // A command that could not go out ends the reading in words, as a
        // link that lost its port does (".-COM1 lost: ...}").
        if (x.sent) return x.reply;
        // The reason is converted to cp1252; the UTF-8 text is used as it stands when the
        // conversion fails.
        return ".-" + velto::Utf8ToCp1252(x.notSent).value_or(x.notSent) + "}";
      },
      request, state_, hooks);
  const char* outcome = nullptr;
  {
    std::lock_guard lock(mutex_);
    CaptureRecord& s = record.status;
    s.seconds = std::chrono::duration<double>(Clock::now() - record.start).count();
    // Only the file name is kept; FinishedFile and the constructor join the folder back in.
    s.file = out.file.empty() ? std::string() : fs::path(out.file).filename().string();
    // EndOfData and Cancelled are normal ends. The default case covers every other end, with what
    // was said or, when nothing was, that the capture did not start.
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
    // Gives the outcome word for the journal note from the final state.
    outcome = s.state == "done" ? "done" : s.state == "interrupted" ? "interrupted" : "failed";
  }
  Publish(record);
  {
    std::lock_guard lock(mutex_);
    Keep(record.status, outcome);
  }
  // The line is freed only after the final state has been published and saved.
  turn.reset();  // the line is free for the next in line
  std::lock_guard lock(mutex_);
  running_ -= 1;
  // Wakes StopAll, which returns once running_ is zero.
  ended_.notify_all();
}

void Captures::Publish(const Record& record) {
  CaptureRecord copy;
  {
    std::lock_guard lock(mutex_);
    copy = record.status;
  }
  // Only a running capture's progress is saved here, without a note; Run saves the final state
  // with its note.
  if (copy.state == "running") Keep(copy, nullptr);
  events_.Publish("capture", JsonOf(copy));
}

std::optional<CaptureRecord> Captures::Status(int id) const {
  std::lock_guard lock(mutex_);
  const auto it = records_.find(id);
  if (it == records_.end()) return std::nullopt;
  CaptureRecord s = it->second->status;
  // Seconds are computed fresh while a capture runs, since the stored value moves only when a
  // block arrives.
  if (s.state == "running")
    s.seconds = std::chrono::duration<double>(Clock::now() - it->second->start).count();
  return s;
}

std::optional<fs::path> Captures::FinishedFile(int id) const {
  std::lock_guard lock(mutex_);
  const auto it = records_.find(id);
  // Nothing for an unknown or running capture, for one without a file, or when the file is not a
  // regular file (a missing one included).
  if (it == records_.end() || it->second->status.state == "running" ||
      it->second->status.file.empty())
    return std::nullopt;
  const fs::path path = folder_ / it->second->status.file;
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return std::nullopt;
  return path;
}

bool Captures::Interrupt(int id) {
  std::lock_guard lock(mutex_);
  const auto it = records_.find(id);
  if (it == records_.end()) return false;
  // A capture that has ended also answers true; its flag is then never read.
  it->second->stop = true;
  return true;
}

void Captures::StopAll() {
  std::unique_lock lock(mutex_);
  for (auto& [id, record] : records_) record->stop = true;
  // Records from earlier runs have no thread, so only running_ decides when this returns.
  ended_.wait(lock, [&] { return running_ == 0; });
}

}  // namespace talpex::serve
