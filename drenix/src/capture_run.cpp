/*
 * Drives the printer dialogue of one capture. RunCapture opens the output file, runs each command
 * through RunReading, and commits the file once every reading has ended. RunReading loops over one
 * reading: it sends the command, then sends the continuation request after each block, and
 * classifies every reply with KindOf. The shared CaptureReport carries the block count and the
 * last reply back up to RunCapture. RunCapture relies on it to tell silence after some blocks
 * apart from the other faults.
 */
#include "capture_run.h"

#include "output_file.h"
#include "velto/protocol.h"

namespace drenix {
namespace {

enum class ReplyKind { Block, End, Refused, NotAReply };

// A block is an accepted reply that closes with "}".
ReplyKind KindOf(std::string_view reply) {
  switch (velto::HeadOf(reply)) {
    case velto::ReplyHead::kEndOfData:
      return ReplyKind::End;
    case velto::ReplyHead::kRefused:
      return ReplyKind::Refused;
    case velto::ReplyHead::kAccepted:
      // A reply with an accepted head that does not end in "}" counts as not a reply.
      return reply.back() == '}' ? ReplyKind::Block : ReplyKind::NotAReply;
    case velto::ReplyHead::kNone:
      break;
  }
  return ReplyKind::NotAReply;
}

// One reading, its blocks written to the file. kCaptured at its end reply.
int RunReading(const std::string& command, OutputFormat format, OutputFile& file,
               const SendFn& send, CaptureReport& report) {
  std::string_view next = command;
  for (;;) {
    const std::optional<std::string> reply = send(next);
    if (!reply) {
      // The emptied lastReply is how RunCapture recognises silence and decides to keep the blocks
      // already written.
      report.lastReply.clear();  // silence: no reply stopped it
      return kNoAnswer;
    }
    report.lastReply = *reply;
    int failure = kCaptured;
    switch (KindOf(*reply)) {
      case ReplyKind::End:
        return kCaptured;
      case ReplyKind::Refused:
        failure = kRefused;
        break;
      case ReplyKind::NotAReply:
        failure = kNoAnswer;
        break;
      case ReplyKind::Block: {
        const std::string_view data = velto::BlockData(*reply);
        const bool written = format == OutputFormat::Binary
                                 ? file.Write(data)
                                 : file.Write(data) && file.Write("\r\n");
        if (written) {
          ++report.blocks;
        } else {
          failure = kFileError;
        }
        break;
      }
    }
    // Any failure that follows a reply which did arrive asks the printer to drop the reading
    // before returning, and the answer to that request is ignored.
    if (failure != kCaptured) {
      send(velto::kInterruptCommand);
      return failure;
    }
    next = velto::kContinueCommand;
  }
}

}  // namespace

int RunCapture(const std::vector<std::string>& commands, OutputFormat format,
               const std::filesystem::path& output, bool append, const SendFn& send,
               CaptureReport* report) {
  CaptureReport own;
  CaptureReport& r = report != nullptr ? *report : own;
  // Resets a reused report so that counts from an earlier capture do not carry over.
  r = CaptureReport{};
  OutputFile file;
  if (!file.Open(output, append)) return kFileError;
  for (const std::string& command : commands) {
    const int result = RunReading(command, format, file, send, r);
    // Only silence after at least one block commits the partial file. A NotAReply failure leaves
    // lastReply set, so it goes through the plain return below.
    if (result == kNoAnswer && r.lastReply.empty() && r.blocks > 0) {
      // The printer went silent: what it sent before stays.
      r.keptPartial = file.Commit();
      return result;
    }
    if (result != kCaptured) return result;
  }
  return file.Commit() ? kCaptured : kFileError;
}

}  // namespace drenix
