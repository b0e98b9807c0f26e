#include "port_keeper.h"

#include <cabrix_link_failure.h>

#include <cstdio>
#include <stdexcept>

#include "entry_json.h"
#include "platform.h"
#include "velto/cp1252.h"

namespace talpex::serve {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// How often the watch looks at the port: a loss is seen, and a device
// back is opened, well within 2 s.
constexpr auto kWatchEvery = 100ms;
// A port on the network that is lost is tried again this often at most
// (each failed try is a line of the link on standard error).
constexpr auto kNetworkRetryMost = 1s;

bool IsNetworkPort(const std::string& device) {
  return device.find("://") != std::string::npos;
}

// The serial library's words for a connection of a network port that has
// ended for good (it keeps them until the port is opened again); empty
// while it holds.
std::string NetworkLoss() {
  char text[512] = {};
  if (CabrixLinkFailure(text, sizeof text) <= 0) return {};
  const std::string words(text);
  if (words.find("conex\xE3o perdida") == std::string::npos) return {};
  return velto::Cp1252ToUtf8(words);
}

}  // namespace

PortKeeper::PortKeeper(const cli::LinkOptions& link, Journal& journal, EventHub& events)
    : options_(link),
      journal_(journal),
      events_(events),
      device_(DeviceOfPort(link.port)),
      network_(IsNetworkPort(device_)) {
  health_.device = device_;
}

PortKeeper::~PortKeeper() {
  Stop();
}

bool PortKeeper::Open(std::string& why) {
  std::lock_guard link(linkMutex_);
  link_.emplace();
  if (!link_->Open(options_)) {
    link_.reset();
    const std::string cause = cli::OpenFailure();
    why = "COM" + std::to_string(options_.port) + " could not be opened" +
          (cause.empty() ? "" : ": " + cause);
    return false;
  }
  identity_ = network_ ? std::string() : DeviceIdentity(device_);
  std::lock_guard lock(mutex_);
  health_.open = true;
  return true;
}

void PortKeeper::Watch() {
  watch_ = std::thread(&PortKeeper::Run, this);
}

void PortKeeper::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    changed_.notify_all();
  }
  if (watch_.joinable()) watch_.join();
  std::lock_guard link(linkMutex_);
  link_.reset();
}

void PortKeeper::Run() {
  Clock::time_point nextTry{};
  auto retry = 250ms;
  std::unique_lock lock(mutex_);
  while (!changed_.wait_for(lock, kWatchEvery, [&] { return stopping_; })) {
    const bool open = health_.open;
    lock.unlock();
    if (open) {
      if (const std::string why = GoneWhy(); !why.empty()) {
        Lose(why);
        nextTry = Clock::now();
        retry = 250ms;
      }
    } else if (network_ ? Clock::now() >= nextTry : !DeviceIdentity(device_).empty()) {
      if (!Reopen() && network_) {
        nextTry = Clock::now() + retry;
        retry = std::min<std::chrono::milliseconds>(retry * 2, kNetworkRetryMost);
      }
    }
    lock.lock();
  }
}

std::string PortKeeper::GoneWhy() const {
  std::string why;
  if (network_) {
    why = NetworkLoss();
  } else if (const std::string now = DeviceIdentity(device_); now != identity_) {
    why = device_ + (now.empty() ? " is gone" : " is another device now");
  }
  return why.empty() ? why : "COM" + std::to_string(options_.port) + " lost: " + why;
}

void PortKeeper::Lose(const std::string& why) {
  {
    std::lock_guard lock(mutex_);
    if (!health_.open) return;  // seen lost already
    health_.open = false;
    health_.answering = false;
    health_.lostSince = UtcNow();
    health_.lastFailure = why;
    health_.lastFailureTime = health_.lostSince;
    lostWhy_ = why;
  }
  // A command on the line now cannot be answered: it ends at once.
  cli::PrinterLink::Interrupt();
  try {
    const JournalEntry e =
        journal_.Note(EntryKind::Port, "COM" + std::to_string(options_.port), device_, why, "lost");
    events_.Publish(EventOf(e), JsonOf(e), e.id);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "talpex: %s\n", e.what());
  }
  std::fprintf(stderr, "talpex: %s\n", why.c_str());
  std::lock_guard link(linkMutex_);
  link_.reset();
}

bool PortKeeper::Reopen() {
  {
    std::lock_guard link(linkMutex_);
    link_.emplace();
    if (!link_->Open(options_)) {
      link_.reset();
      return false;
    }
    identity_ = network_ ? std::string() : DeviceIdentity(device_);
  }
  const std::string said = "COM" + std::to_string(options_.port) + " back: " + device_;
  try {
    const JournalEntry e = journal_.Note(EntryKind::Port, "COM" + std::to_string(options_.port),
                                         device_, said, "returned");
    events_.Publish(EventOf(e), JsonOf(e), e.id);
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "talpex: %s\n", e.what());
  }
  std::fprintf(stderr, "talpex: %s\n", said.c_str());
  std::lock_guard lock(mutex_);
  health_.open = true;
  health_.answering.reset();  // a printer not heard since
  health_.lostSince.clear();
  changed_.notify_all();
  return true;
}

PortKeeper::Sent PortKeeper::Send(std::string_view command, const std::function<void()>& before) {
  Sent s;
  std::string gone;
  {
    std::lock_guard link(linkMutex_);
    bool open = false;
    {
      std::lock_guard lock(mutex_);
      open = health_.open;
    }
    // A port seen lost is not used, even before its link is closed.
    if (!link_ || !open) {
      s.why = LostWhy();
      return s;
    }
    // Nor one whose device went since the watch last looked: the command
    // would go to a device that is no longer there.
    gone = GoneWhy();
    if (gone.empty()) {
      before();
      s.sent = true;
      s.reply = link_->Send(command);
      return s;
    }
  }
  Lose(gone);
  s.why = LostWhy();
  return s;
}

void PortKeeper::LoseIfGone() {
  std::string gone;
  {
    std::lock_guard link(linkMutex_);
    std::lock_guard lock(mutex_);
    if (link_ && health_.open) gone = GoneWhy();
  }
  if (!gone.empty()) Lose(gone);
}

bool PortKeeper::AwaitOpen(std::chrono::milliseconds wait, std::string& why) {
  // A device gone since the watch last looked is waited for as the watch
  // would have: the port is lost now, and opened again when it is back.
  LoseIfGone();
  std::unique_lock lock(mutex_);
  if (changed_.wait_for(lock, wait, [&] { return health_.open || stopping_; }) && health_.open)
    return true;
  lock.unlock();
  why = stopping_ ? "the service is stopping" : LostWhy();
  return false;
}

std::string PortKeeper::LostWhy() const {
  std::lock_guard lock(mutex_);
  return lostWhy_.empty() ? "COM" + std::to_string(options_.port) + " is not open" : lostWhy_;
}

void PortKeeper::Exchanged(bool answered, const std::string& failure) {
  std::lock_guard lock(mutex_);
  lastExchange_ = Clock::now();
  if (!health_.open) return;  // the loss says why
  health_.answering = answered;
  if (answered) {
    health_.lastAnswer = UtcNow();
  } else {
    health_.lastFailure = failure;
    health_.lastFailureTime = UtcNow();
  }
}

std::chrono::steady_clock::duration PortKeeper::IdleFor() const {
  std::lock_guard lock(mutex_);
  return Clock::now() - lastExchange_;
}

PortHealth PortKeeper::Health() const {
  std::lock_guard lock(mutex_);
  return health_;
}

}  // namespace talpex::serve
