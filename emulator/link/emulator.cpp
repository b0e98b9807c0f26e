#include "link/emulator.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

#include "link/frame_receiver.h"
#include "link/garbler.h"
#include "link/line_noise.h"
#include "link/log_text.h"
#include "link/pacer.h"
#include "link/serial_line.h"
#include "velto/frame_codec.h"

namespace velto::emu {

namespace {

using namespace std::chrono_literals;

// A pseudo-terminal says nothing when its slave side is opened again after a
// hang-up, so the emulator looks this often while no host holds it.
constexpr auto kReopenLook = 20ms;
// A device that went away is tried again this often.
constexpr auto kDeviceRetry = 1s;

std::span<const std::uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

struct Emulator::Impl {
  Impl(std::unique_ptr<Printer> p, EmulatorOptions o)
      : printer(std::move(p)), options(std::move(o)), pacer(options.baud, options.pace) {
    faults = options.faults;
  }

  // What the host talks to, and who is serving it.
  std::unique_ptr<Printer> printer;
  EmulatorOptions options;
  Waker waker;
  std::thread thread;
  std::atomic<bool> stopping{false};
  bool started = false;

  // Shared with other threads, under mutex.
  mutable std::mutex mutex;
  mutable std::condition_variable statsChanged;  // every count
  std::string slavePath;
  Faults faults;
  std::uint64_t faultFrames = 0;     // intact host frames since the faults were set
  std::uint64_t faultReplies = 0;    // reply frames sent since the faults were set
  std::uint64_t faultExchanges = 0;  // exchanges on this connection since the faults were set
  bool streaming = false;            // --stream-after: frameless bytes without end on this line
  EmulatorStats stats;

  // The emulator's thread alone.
  std::unique_ptr<SerialLine> line;
  FrameReceiver receiver{kMaxFrame};
  Garbler inbound;
  Garbler outbound;
  LineNoise noise;
  Pacer pacer;
  std::deque<std::vector<std::uint8_t>> commands;
  struct Reply {
    std::vector<std::uint8_t> frame;
    std::string text;
    unsigned sent = 0;
    Clock::time_point due{};
    bool awaitingAck = false;
    Clock::time_point ackDeadline{};
  };
  std::optional<Reply> reply;
  bool hostGone = false;
  std::uint64_t lineNumber = 0;  // raised with every line opened

  void Log(const std::string& text) const {
    if (options.log) options.log(text);
  }

  void Count(std::uint64_t EmulatorStats::*field, std::uint64_t n = 1) {
    {
      std::lock_guard lock(mutex);
      stats.*field += n;
    }
    statsChanged.notify_all();
  }

  Faults CurrentFaults() const {
    std::lock_guard lock(mutex);
    return faults;
  }

  // Opens a new line (a new pseudo-terminal, or the device again) in place
  // of the current one; the old one is closed only once the link names the
  // new one.
  void OpenLine() {
    std::unique_ptr<SerialLine> fresh =
        options.devicePath.empty() ? SerialLine::OpenPty(options.baud)
                                   : SerialLine::OpenDevice(options.devicePath, options.baud);
    if (!options.linkPath.empty()) PointLink(options.linkPath, fresh->path());
    {
      std::lock_guard lock(mutex);
      slavePath = fresh->path();
      faultExchanges = 0;
      streaming = false;
      ++stats.lines;
    }
    line = std::move(fresh);
    ++lineNumber;
    ForgetExchange();
    hostGone = false;
    Log("line open: " + line->path() + " at " + std::to_string(options.baud) + " bps" +
        (options.linkPath.empty() ? "" : ", linked from " + options.linkPath));
    if (options.serving)
      options.serving(options.linkPath.empty() ? line->path() : options.linkPath);
  }

  void ForgetExchange() {
    receiver.Reset();
    inbound.Reset();
    outbound.Reset();
    pacer.Reset();
    commands.clear();
    reply.reset();
  }

  void Run() {
    try {
      Serve();
    } catch (const std::exception& e) {
      Log(std::string("emulator stopped: ") + e.what());
    }
  }

  void Serve() {
    std::vector<std::uint8_t> buffer(4096);
    while (!stopping) {
      if (hostGone) {
        if (!SleepUntil(waker, Clock::now() + kReopenLook)) return;
        if (!line->HungUp()) {
          hostGone = false;
          Log("host opened the line");
        }
        continue;
      }
      // Paced, bytes the host has sent are still on their way until the
      // input end: they are read then, in one go, rather than one wake-up
      // for each (the time they arrive at is the same either way).
      if (const auto busy = pacer.InputEnd(Clock::now()); busy > Clock::now()) {
        const auto deadline = NextDeadline();
        if (!SleepUntil(waker, deadline ? std::min(busy, *deadline) : busy)) return;
      }
      if (Streaming()) {
        if (!Stream(buffer)) return;
        continue;
      }
      auto result = line->Wait(waker, NextDeadline());
      if (result == SerialLine::WaitResult::Woken) return;
      if (result == SerialLine::WaitResult::Readable) {
        const long n = line->Read(buffer);
        if (n < 0) {
          result = SerialLine::WaitResult::HungUp;
        } else if (n > 0) {
          OnBytes({buffer.data(), static_cast<std::size_t>(n)});
        }
      }
      if (result == SerialLine::WaitResult::HungUp) {
        OnHangUp();
        continue;
      }
      Advance();
    }
  }

  bool Streaming() const {
    std::lock_guard lock(mutex);
    return streaming;
  }

  // One burst of the stream: what the host sent is read and dropped, and a
  // chunk of bytes that never make a frame goes out, paced as any other.
  // False when the emulator is stopping.
  bool Stream(std::vector<std::uint8_t>& buffer) {
    static const std::vector<std::uint8_t> kFrameless(64, 'x');
    const auto result = line->Wait(waker, Clock::now());
    if (result == SerialLine::WaitResult::Woken) return false;
    if (result == SerialLine::WaitResult::Readable) {
      const long n = line->Read(buffer);
      if (n > 0) Count(&EmulatorStats::bytesIn, static_cast<std::uint64_t>(n));
    }
    if (result == SerialLine::WaitResult::HungUp || line->HungUp()) {
      OnHangUp();
      return true;
    }
    return Send(kFrameless);
  }

  std::optional<Clock::time_point> NextDeadline() const {
    if (!reply) return std::nullopt;
    return reply->awaitingAck ? reply->ackDeadline : reply->due;
  }

  void OnHangUp() {
    if (!line->isPty()) {
      Log("device " + line->path() + " is gone");
      ReopenDevice();
      return;
    }
    Count(&EmulatorStats::hangUps);
    Log("host closed the line");
    ForgetExchange();
    line->Discard();
    hostGone = true;
  }

  void ReopenDevice() {
    line.reset();
    ++lineNumber;
    while (!stopping) {
      if (!SleepUntil(waker, Clock::now() + kDeviceRetry)) return;
      try {
        OpenLine();
        return;
      } catch (const std::exception& e) {
        Log(std::string("cannot open the device again: ") + e.what());
      }
    }
  }

  void OnBytes(std::span<const std::uint8_t> bytes) {
    pacer.Received(bytes.size(), Clock::now());
    Count(&EmulatorStats::bytesIn, bytes.size());
    std::vector<LinkEvent> events;
    const int hostBaud = line->HostBaud();
    if (hostBaud != options.baud) {
      std::vector<std::uint8_t> garbled;
      inbound.Garble(bytes, hostBaud, options.baud, garbled);
      Count(&EmulatorStats::garbledBytes, bytes.size());
      Log("host at " + std::to_string(hostBaud) + " bps, line at " + std::to_string(options.baud) +
          ": " + std::to_string(bytes.size()) + " bytes arrive as " + TextForLog(garbled));
      receiver.Feed(garbled, events);
    } else {
      receiver.Feed(bytes, events);
    }
    // What is left of the batch after a hang-up belonged to the old line.
    const std::uint64_t number = lineNumber;
    for (auto& event : events) {
      if (stopping || lineNumber != number) return;
      OnEvent(event);
    }
  }

  void OnEvent(LinkEvent& event) {
    switch (event.kind) {
      case LinkEvent::Kind::Frame:
        OnFrame(std::move(event.text));
        return;
      case LinkEvent::Kind::BadFrame:
        Count(&EmulatorStats::framesBad);
        Log("host: frame with a wrong check byte");
        Answer(kNAK);
        return;
      case LinkEvent::Kind::Ack:
        Count(&EmulatorStats::hostAcks);
        if (reply && reply->awaitingAck) {
          Log("host: ACK");
          Count(&EmulatorStats::repliesAcked);
          reply.reset();
          ExchangeDone();
        } else {
          Log("host: ACK with no reply waiting for it");
        }
        return;
      case LinkEvent::Kind::Nak:
        Count(&EmulatorStats::hostNaks);
        if (reply && reply->awaitingAck) {
          Log("host: NAK");
          if (reply->sent >= options.replyAttempts) {
            AbandonReply();
          } else {
            reply->awaitingAck = false;
            reply->due = Clock::now();
          }
        } else {
          Log("host: NAK with no reply waiting for it");
        }
        return;
    }
  }

  void OnFrame(std::vector<std::uint8_t> text) {
    bool swallow = false;
    bool refuse = false;
    {
      std::lock_guard lock(mutex);
      ++stats.framesIntact;
      const std::uint64_t n = ++faultFrames;
      swallow = faults.swallowEvery != 0 && n % faults.swallowEvery == 0;
      refuse = !swallow && faults.nakEvery != 0 && n % faults.nakEvery == 0;
      if (swallow) ++stats.framesSwallowed;
    }
    Log("host: frame \"" + TextForLog(text) + "\"" +
        (swallow  ? ", left unanswered"
         : refuse ? ", refused"
                  : ""));
    if (swallow) return;
    if (refuse) {
      Answer(kNAK);
      return;
    }
    Answer(kACK);
    // A host sends a command only once it is done with the last reply: a
    // command in place of the ACK of a reply already sent says the host
    // never had it (a host that went away and another that took the line).
    // The reply is dropped, not sent again into the new exchange.
    if (reply && reply->sent > 0) {
      Log("emulator: reply \"" + TextForLog(Bytes(reply->text)) +
          "\" dropped: the host sent a command instead of its ACK");
      const std::uint64_t number = lineNumber;
      AbandonReply();
      if (lineNumber != number) return;  // the line was dropped with it
    }
    commands.push_back(std::move(text));
  }

  void Answer(std::uint8_t byte) {
    Count(byte == kACK ? &EmulatorStats::acksSent : &EmulatorStats::naksSent);
    Log(byte == kACK ? "emulator: ACK" : "emulator: NAK");
    Send({&byte, 1});
  }

  // Runs what is due now: the next command once no reply is in the way, a
  // reply whose time has come, a resend when the host said nothing.
  void Advance() {
    while (!stopping) {
      const auto now = Clock::now();
      if (reply) {
        if (reply->awaitingAck) {
          if (now < reply->ackDeadline) return;
          Log("host: no answer to the reply");
          if (reply->sent >= options.replyAttempts) {
            AbandonReply();
            continue;
          }
          reply->due = now;  // sent again from now on
        } else if (now < reply->due) {
          return;
        }
        if (!Transmit()) return;
        continue;
      }
      if (commands.empty()) return;
      std::vector<std::uint8_t> text = std::move(commands.front());
      commands.pop_front();
      RunCommand(text);
    }
  }

  void RunCommand(const std::vector<std::uint8_t>& text) {
    Count(&EmulatorStats::commands);
    std::string answer;
    try {
      answer = printer->Execute({reinterpret_cast<const char*>(text.data()), text.size()});
    } catch (const std::exception& e) {
      Log(std::string("printer failed: ") + e.what());
    }
    if (answer.empty()) {
      Log("printer: no reply");
      ExchangeDone();
      return;
    }
    // The printer answers as soon as the command has arrived (plus any delay
    // set as a fault); on the line, the reply follows the ACK.
    const auto delay = std::chrono::milliseconds(CurrentFaults().replyDelayMs);
    const auto arrived = std::min(pacer.InputEnd(Clock::now()), Clock::now());
    reply = Reply{
        BuildCompressedFrame(Bytes(answer)), std::move(answer), 0, arrived + delay, false, {}};
  }

  // Puts the reply frame on the line (again) and starts waiting for the
  // host's answer. False when the emulator is stopping.
  bool Transmit() {
    bool wrongCheck = false;
    unsigned noiseBytes = 0;
    {
      std::lock_guard lock(mutex);
      ++stats.replyFrames;
      const std::uint64_t n = ++faultReplies;
      wrongCheck = faults.badCheckEvery != 0 && n % faults.badCheckEvery == 0;
      noiseBytes = faults.noiseBytes;
    }
    std::vector<std::uint8_t> out;
    noise.Append(noiseBytes, out);
    out.insert(out.end(), reply->frame.begin(), reply->frame.end());
    if (wrongCheck) out.back() = static_cast<std::uint8_t>(out.back() + 1);
    ++reply->sent;
    Log("emulator: reply \"" + TextForLog(Bytes(reply->text)) + "\", " +
        std::to_string(reply->frame.size()) + " bytes, attempt " + std::to_string(reply->sent) +
        (noiseBytes ? ", after " + std::to_string(noiseBytes) + " noise bytes" : "") +
        (wrongCheck ? ", with a wrong check byte" : ""));
    if (!Send(out, reply->due)) return false;
    reply->awaitingAck = true;
    reply->ackDeadline = pacer.LineFree(Clock::now()) + options.ackTimeout;
    return true;
  }

  void AbandonReply() {
    Log("emulator: reply given up after " + std::to_string(reply->sent) + " attempts");
    Count(&EmulatorStats::repliesAbandoned);
    reply.reset();
    ExchangeDone();
  }

  // A command has been answered (or given up): the line may now be dropped.
  void ExchangeDone() {
    bool drop = false;
    bool startStream = false;
    {
      std::lock_guard lock(mutex);
      const std::uint64_t n = ++faultExchanges;
      drop = faults.dropAfter != 0 && n % faults.dropAfter == 0;
      if (drop) ++stats.drops;
      startStream = faults.streamAfter != 0 && n >= faults.streamAfter && !streaming;
      if (startStream) streaming = true;
    }
    if (startStream) Log("emulator: frameless bytes without end from here on");
    if (drop) Drop();
  }

  void Drop() {
    Log("emulator: hanging up after " + std::to_string(CurrentFaults().dropAfter) + " exchanges");
    if (!line->isPty()) {
      // Closing the device drops its modem lines, as a printer switched off.
      ReopenDevice();
      return;
    }
    OpenLine();
  }

  // Puts bytes on the line, paced at the line's speed: a part of a chunk's
  // size at a time, handed to the host when it would have wholly arrived (a
  // host never sees a byte before its stop bit). What leaves while the host
  // listens at another speed reaches it garbled. False when stopping.
  // `ready` is when the bytes were there to send (now, unless given): each
  // part follows the one before it on the line without a gap, however late
  // this thread wakes for it.
  bool Send(std::span<const std::uint8_t> bytes, std::optional<Clock::time_point> readyAt = {}) {
    const std::size_t chunk = pacer.ChunkSize();
    std::vector<std::uint8_t> garbled;
    const auto ready = readyAt ? std::min(*readyAt, Clock::now()) : Clock::now();
    for (std::size_t i = 0; i < bytes.size(); i += chunk) {
      const auto part = bytes.subspan(i, std::min(chunk, bytes.size() - i));
      // The part goes on the line once the line is free, and reaches the
      // host when its last byte has wholly arrived: a wire time later.
      const auto start = pacer.NextStart(ready);
      const auto arrived = pacer.enabled() ? start + pacer.WireTime(part.size()) : start;
      if (arrived > Clock::now() && !SleepUntil(waker, arrived)) return false;
      pacer.Sent(part.size(), start);
      const int hostBaud = line->HostBaud();
      if (hostBaud != options.baud) {
        garbled.clear();
        outbound.Garble(part, options.baud, hostBaud, garbled);
        if (!line->Write(garbled, waker)) return false;
      } else if (!line->Write(part, waker)) {
        return false;
      }
      Count(&EmulatorStats::bytesOut, part.size());
    }
    return true;
  }
};

Emulator::Emulator(std::unique_ptr<Printer> printer, EmulatorOptions options)
    : impl_(std::make_unique<Impl>(std::move(printer), std::move(options))) {}

Emulator::~Emulator() {
  Stop();
}

void Emulator::Start() {
  Impl& s = *impl_;
  if (s.started) throw std::logic_error("the emulator was already started");
  if (!IsTerminalSpeed(s.options.baud)) {
    throw std::invalid_argument("no line speed of " + std::to_string(s.options.baud) + " bps");
  }
  if (!s.options.devicePath.empty() && !s.options.linkPath.empty()) {
    throw std::invalid_argument("a device is served under its own name, not through a link");
  }
  if (s.options.replyAttempts == 0) s.options.replyAttempts = 1;
  s.OpenLine();
  s.started = true;
  s.thread = std::thread([&s] { s.Run(); });
}

void Emulator::Stop() {
  Impl& s = *impl_;
  s.stopping = true;
  s.waker.Signal();
  if (s.thread.joinable()) s.thread.join();
  if (s.line) {
    if (!s.options.linkPath.empty()) RemoveLink(s.options.linkPath, s.line->path());
    s.line.reset();
  }
}

std::string Emulator::SlavePath() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->slavePath;
}

void Emulator::SetFaults(const Faults& faults) {
  std::lock_guard lock(impl_->mutex);
  impl_->faults = faults;
  impl_->faultFrames = 0;
  impl_->faultReplies = 0;
  impl_->faultExchanges = 0;
  impl_->streaming = false;
}

Faults Emulator::GetFaults() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->faults;
}

EmulatorStats Emulator::Stats() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->stats;
}

bool Emulator::AwaitStats(const std::function<bool(const EmulatorStats&)>& done,
                          std::chrono::milliseconds timeout) const {
  std::unique_lock lock(impl_->mutex);
  return impl_->statsChanged.wait_for(lock, timeout, [&] { return done(impl_->stats); });
}

}  // namespace velto::emu
