#include "framing.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>

#include "binary_lock.h"
#include "link_state.h"
#include "log.h"
#include "platform.h"
#include "port.h"
#include "settings.h"
#include "velto/frame_codec.h"

namespace cabrix {

namespace {

struct Reception {
  // Receive state, touched only by the worker thread.
  int phase = 0;  // 0 no frame, 1 inside one, 2 one just completed
  bool checkNext = false;
  std::array<std::uint8_t, kAssemblySize> assembly{};
  int assemblyLength = 0;

  // The acknowledged frames, back to back. The worker appends under
  // BufferLock; TakeFrame reads count and position without it.
  std::array<std::uint8_t, kReceptionSize> buffer{};
  std::atomic<int> count{0};
  std::atomic<int> readPos{0};
};

Reception& R() {
  static Reception& r = *new Reception;  // outlives a worker still running at exit
  return r;
}

void AppendToAssembly(std::uint8_t c) {
  Reception& r = R();
  if (r.assemblyLength < kAssemblySize - 1) {
    r.assembly[static_cast<std::size_t>(r.assemblyLength++)] = c;
  } else {
    r.phase = 0;  // overlong: the frame is dropped
  }
}

void Answer(std::uint8_t answer) {
  const int n = TransmitBytes(&answer, 1);
  if (n > 0) {
    const char* text = answer == velto::kACK ? "<ACK>" : "<NAK>";
    WriteLog(kAckSent, text, 5);
  } else {
    LogNotice("Erro: Falha na transmissão do ACK para o ECF");
  }
}

}  // namespace

void ResetReception() {
  Reception& r = R();
  r.phase = 0;
  r.checkNext = false;
  r.assembly.fill(0);
  r.assemblyLength = 0;
  r.buffer.fill(0);
  r.count = 0;
  r.readPos = 0;
}

int UnreadBytes() {
  return R().count.load() - R().readPos.load();
}
int ReceptionCount() {
  return R().count.load();
}

void ParseInput(const std::uint8_t* bytes, int count) {
  Reception& r = R();
  for (int k = 0; k < count; ++k) {
    const std::uint8_t c = bytes[k];
    if (!r.checkNext) {
      if (c == velto::kACK || c == velto::kNAK) {
        Link().lastAck = c;
        WriteLog(kAckReceived, c == velto::kACK ? "<ACK>" : "<NAK>", 5);
        continue;
      }
      if (c == velto::kXON || c == velto::kXOFF) continue;
      if (c == velto::kSTX) {
        r.phase = 1;
        r.assembly[0] = c;
        r.assemblyLength = 1;
      } else {
        AppendToAssembly(c);
      }
      if (c == velto::kETX) r.checkNext = true;
      continue;
    }

    // c is the check byte of the frame just ended.
    AppendToAssembly(c);
    r.checkNext = false;
    if (r.phase == 2) continue;

    std::uint8_t answer = velto::kNAK;
    int copied = 0;
    const int base = r.count.load();
    if (r.phase == 1) {
      const int len = r.assemblyLength;
      WriteLog(kFrameReceived, r.assembly.data(), static_cast<std::size_t>(len));
      while (copied < len && base + copied < kReceptionSize - 1) {
        r.buffer[static_cast<std::size_t>(base + copied)] =
            r.assembly[static_cast<std::size_t>(copied)];
        ++copied;
      }
      const std::uint8_t sum =
          velto::CheckByte({r.assembly.data(), static_cast<std::size_t>(len - 1)});
      if (copied == len && sum == r.assembly[static_cast<std::size_t>(len - 1)])
        answer = velto::kACK;
    }
    Answer(answer);
    if (answer == velto::kACK) {
      r.count = base + copied;
      r.phase = 2;
      r.assemblyLength = 0;
      if (S().notifyWindow.load() != 0) {
        PostNotification(1);
        S().offDeadline = 0;
        Link().renotifyTime = TickMs() + 5000;
      }
    } else {
      // The refused frame is dropped: bytes after it until the next STX are
      // noise, never the continuation of a frame that a later ETX and a
      // matching sum could pass to the host.
      r.phase = 0;
      r.assemblyLength = 0;
    }
  }
  if (r.phase == 2) r.phase = 0;
}

int PollReceive() {
  std::uint8_t scratch[kScratchSize];
  const int n = ReceiveBytes(scratch, kScratchLimit);
  if (n <= 0) return 1;
  ParseInput(scratch, n);
  return 0;
}

int TakeFrame(std::uint8_t* area, int capacity) {
  Reception& r = R();
  std::memset(area, 0, static_cast<std::size_t>(capacity));
  const int count = r.count.load();
  int pos = r.readPos.load();
  int length = 0;
  int result = 0;
  bool copying = false;
  bool afterEtx = false;
  while (pos < count) {
    const std::uint8_t c = r.buffer[static_cast<std::size_t>(pos)];
    if (!copying && c != velto::kSTX) {
      ++pos;
      continue;
    }
    if (pos >= capacity - 1) {
      result = -2;
      break;
    }
    ++pos;
    if (c == velto::kSTX && !afterEtx) {
      length = 0;
      copying = true;
    }
    area[length++] = c;
    if (afterEtx) {
      result = length;
      break;
    }
    if (c == velto::kETX) afterEtx = true;
  }
  if (result == 0 && copying) std::memset(area, 0, static_cast<std::size_t>(capacity));
  r.readPos = pos;

  // Tidy up: the rest moves to the start of the buffer.
  const int remaining = count - pos;
  if (remaining > 0 || count != 0) {
    const bool locked = BufferLock().Acquire(std::chrono::milliseconds(3000));
    const int nowCount = r.count.load();  // the worker may have appended meanwhile
    if (nowCount > pos) {
      std::memmove(r.buffer.data(), r.buffer.data() + pos,
                   static_cast<std::size_t>(nowCount - pos));
      r.count = nowCount - pos;
      r.readPos = 0;
    } else if (pos >= nowCount) {
      r.readPos = 0;
      r.count = 0;
    }
    if (locked) BufferLock().Release();
  } else {
    r.readPos = 0;
  }
  return result;
}

}  // namespace cabrix
