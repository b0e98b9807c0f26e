#include "framing.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>

#include "binary_lock.h"
#include "line_io.h"
#include "link.h"
#include "log.h"
#include "platform.h"
#include "port.h"
#include "text_format.h"
#include "velto/frame_codec.h"

namespace cabrix {

namespace {

void AppendToAssembly(Reception& r, std::uint8_t c) {
  if (r.assemblyLength < kAssemblySize - 1) {
    r.assembly[static_cast<std::size_t>(r.assemblyLength++)] = c;
  } else {
    r.phase = 0;  // overlong: the frame is dropped
  }
}

void SendAnswer(Link& link, std::uint8_t answer) {
  // Sent even when the link is closing: the host may already hold the frame
  // it answers, and the printer counts on its ACK.
  const int n = TransmitBytes(link, &answer, 1, nullptr, 0, /*finishOnStop=*/true);
  if (n > 0) {
    const char* text = answer == velto::kACK ? "<ACK>" : "<NAK>";
    WriteLog(link, kAckSent, text, 5);
  } else {
    LogNotice(link, "Erro: Falha na transmissão do ACK para o ECF");
  }
}

}  // namespace

void Reception::Reset() {
  phase = 0;
  checkNext = false;
  assembly.fill(0);
  assemblyLength = 0;
  buffer.fill(0);
  count = 0;
  readPos = 0;
  framesIn = 0;
  framesTaken = 0;
}

void ParseInput(Link& link, const std::uint8_t* bytes, int count) {
  Reception& r = link.reception;
  for (int k = 0; k < count; ++k) {
    const std::uint8_t c = bytes[k];
    if (!r.checkNext) {
      if (c == velto::kACK || c == velto::kNAK) {
        HandOver& h = link.handOver;
        // The first ACK once the frame in hand is on the line: the frames
        // received so far came before the printer took it.
        if (c == velto::kACK && h.onLine.load() && !h.ackMarked.load()) {
          h.framesAtAck = r.framesIn.load();
          h.ackMarked = true;
        }
        h.lastAck = c;
        WriteLog(link, kAckReceived, c == velto::kACK ? "<ACK>" : "<NAK>", 5);
        continue;
      }
      if (c == velto::kXON || c == velto::kXOFF) continue;
      if (c == velto::kSTX) {
        r.phase = 1;
        r.assembly[0] = c;
        r.assemblyLength = 1;
      } else {
        AppendToAssembly(r, c);
      }
      if (c == velto::kETX) r.checkNext = true;
      continue;
    }

    // c is the check byte of the frame just ended.
    AppendToAssembly(r, c);
    r.checkNext = false;
    if (r.phase == 2) continue;

    std::uint8_t answer = velto::kNAK;
    int copied = 0;
    const int base = r.count.load();
    if (r.phase == 1) {
      const int len = r.assemblyLength;
      WriteLog(link, kFrameReceived, r.assembly.data(), static_cast<std::size_t>(len));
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
    // An acknowledged frame is the host's before its ACK is on the line: a
    // printer that has seen the ACK may count on the host holding the frame.
    if (answer == velto::kACK) {
      r.count = base + copied;
      r.framesIn = r.framesIn.load() + 1;
      r.phase = 2;
      r.assemblyLength = 0;
    }
    SendAnswer(link, answer);
    if (answer == velto::kACK) {
      if (link.settings.notifyWindow.load() != 0) {
        PostNotification(link, 1);
        link.settings.offDeadline = 0;
        link.handOver.renotifyTime = TickMs() + 5000;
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

int PollReceive(Link& link) {
  std::uint8_t scratch[kScratchSize];
  const int n = ReceiveBytes(link, scratch, kScratchLimit);
  if (n <= 0) return 1;
  ParseInput(link, scratch, n);
  return 0;
}

int TakeFrame(Link& link, std::uint8_t* area, int capacity) {
  Reception& r = link.reception;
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
  if (result != 0) r.framesTaken = r.framesTaken.load() + 1;
  r.readPos = pos;

  // Tidy up: the rest moves to the start of the buffer.
  const int remaining = count - pos;
  if (remaining > 0 || count != 0) {
    // Compacted under BufferLock, or without it once 3 s have passed.
    const LockHold hold(link.bufferLock, std::chrono::milliseconds(3000));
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
  } else {
    r.readPos = 0;
  }
  return result;
}

int DropFramesBeforeAck(Link& link) {
  const HandOver& h = link.handOver;
  if (!h.ackMarked.load()) return 0;
  Reception& r = link.reception;
  int dropped = 0;
  std::uint8_t area[kAssemblySize];
  // Counted with wrap-around: the counters only ever grow.
  while (static_cast<std::int32_t>(h.framesAtAck.load() - r.framesTaken.load()) > 0) {
    if (TakeFrame(link, area, sizeof area) == 0) break;
    ++dropped;
  }
  if (dropped > 0) {
    LogNotice(link, Format("<<< %d texto(s) recebido(s) antes do ACK do comando: descartado(s), "
                           "não são a resposta dele >>>",
                           dropped));
  }
  return dropped;
}

}  // namespace cabrix
