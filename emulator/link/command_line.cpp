/*
 * Turns the arguments after the program name into ProgramOptions, formats the statistics line and
 * holds the usage text. Two tables drive parsing: flags that take no value and set a field, and
 * valued options whose setter checks its text and returns what it wanted, or empty on success.
 * ParseCommandLine walks the arguments once, splits "--name=value", looks the name up in both
 * tables and takes the value inline or from the next argument. It stops at the first error with a
 * message built from the setter's text. A repeated option overwrites the earlier one, so the last
 * wins.
 */
#include "link/command_line.h"

#include <charconv>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "velto/protocol.h"

namespace velto::emu {

namespace {

// Accepts only a plain decimal filling the whole text: "12" gives 12. "", "12x", " 12", "+1", "-1"
// and anything beyond unsigned's range (from_chars then reports out of range) give nothing.
std::optional<unsigned> ReadCount(std::string_view text) {
  unsigned value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// An option that takes no value; set applies it to the options, and giving one as "--name=value"
// is an error.
struct Flag {
  std::string_view name;
  std::function<void(ProgramOptions&)> set;
};

struct Valued {
  std::string_view name;
  // Sets the option from its value; an error text when the value is wrong.
  std::function<std::string(ProgramOptions&, std::string_view)> set;
};

// The bounds of the numeric options: beyond them a value only makes the
// emulator useless (a reply never sent, memory without end).
constexpr unsigned kMaxEvery = 1000000;    // --nak-every and the other counts
constexpr unsigned kMaxWaitMs = 60000;     // --delay, --ack-timeout
constexpr unsigned kMaxNoiseBytes = 4096;  // --noise: some seconds of line at 9600
constexpr unsigned kMaxAttempts = 100;     // --attempts

// A whole number from low to high, or what the option wants.
std::optional<unsigned> ReadBounded(std::string_view text, unsigned low, unsigned high,
                                    std::string& wanted) {
  // On failure, wanted describes the range; "0" for --attempts, with low 1, gives "a whole number
  // from 1 to 100". On success wanted is left untouched.
  const auto n = ReadCount(text);
  if (n && *n >= low && *n <= high) return n;
  wanted = "a whole number from " + std::to_string(low) + " to " + std::to_string(high);
  return std::nullopt;
}

// Builds the setter for one unsigned field of Faults through a member pointer, so every fault
// count shares it. The low bound is 0, which the help text calls never; "--noise 5000" is refused
// as wanting "a whole number from 0 to 4096".
std::function<std::string(ProgramOptions&, std::string_view)> CountInto(unsigned Faults::*field,
                                                                        unsigned high) {
  return [field, high](ProgramOptions& o, std::string_view v) -> std::string {
    std::string wanted;
    const auto n = ReadBounded(v, 0, high, wanted);
    if (!n) return wanted;
    o.emulator.faults.*field = *n;
    return {};
  };
}

// Built once on first use as a function-local static, so the parse loop's repeated calls all
// return the same vector.
const std::vector<Flag>& Flags() {
  static const std::vector<Flag> flags = {
      {"--qx", [](ProgramOptions& o) { o.printer.qx = true; }},
      {"--no-qx", [](ProgramOptions& o) { o.printer.qx = false; }},
      {"--pace", [](ProgramOptions& o) { o.emulator.pace = true; }},
      {"--no-pace", [](ProgramOptions& o) { o.emulator.pace = false; }},
      {"--fresh", [](ProgramOptions& o) { o.printer.freshState = true; }},
      {"--verbose", [](ProgramOptions& o) { o.verbose = true; }},
      {"--stats", [](ProgramOptions& o) { o.stats = true; }},
      {"--help", [](ProgramOptions& o) { o.help = true; }},
  };
  return flags;
}

const std::vector<Valued>& ValuedOptions() {
  // Each setter returns empty when it took the value; otherwise it returns the words that complete
  // "<option> wants ...". No name repeats within or across the two tables.
  static const std::vector<Valued> options = {
      {"--link",
       [](ProgramOptions& o, std::string_view v) -> std::string {
         // An empty value, as in "--link=", is refused rather than clearing the path.
         if (v.empty()) return "a path";
         o.emulator.linkPath = v;
         return {};
       }},
      {"--device",
       [](ProgramOptions& o, std::string_view v) -> std::string {
         if (v.empty()) return "a device path";
         o.emulator.devicePath = v;
         return {};
       }},
      {"--line",
       [](ProgramOptions& o, std::string_view v) -> std::string {
         if (v == "kova") {
           o.printer.line = ModelLine::Kova;
         } else if (v == "pirel") {
           o.printer.line = ModelLine::Pirel;
         } else {
           return "kova or pirel";
         }
         return {};
       }},
      {"--baud",
       [](ProgramOptions& o, std::string_view v) -> std::string {
         const auto n = ReadCount(v);
         // The text must first read as a whole number and then be one of the line speeds. "4800"
         // and "abc" both get the list of speeds joined by " or ".
         if (!n || !IsLineSpeed(static_cast<int>(*n))) return LineSpeedsInWords(" or ");
         o.emulator.baud = static_cast<int>(*n);
         return {};
       }},
      {"--state",
       [](ProgramOptions& o, std::string_view v) -> std::string {
         if (v.empty()) return "a file";
         o.printer.statePath = v;
         return {};
       }},
      {"--paper",
       [](ProgramOptions& o, std::string_view v) -> std::string {
         if (v.empty()) return "a file";
         o.printer.paperPath = v;
         return {};
       }},
      {"--ack-timeout",
       [](ProgramOptions& o, std::string_view v) -> std::string {
         std::string wanted;
         const auto n = ReadBounded(v, 1, kMaxWaitMs, wanted);
         // The unit is added to the wanted text so the message says what the number counts.
         if (!n) return wanted + " (milliseconds)";
         o.emulator.ackTimeout = std::chrono::milliseconds(*n);
         return {};
       }},
      {"--attempts",
       [](ProgramOptions& o, std::string_view v) -> std::string {
         std::string wanted;
         const auto n = ReadBounded(v, 1, kMaxAttempts, wanted);
         if (!n) return wanted;
         o.emulator.replyAttempts = *n;
         return {};
       }},
      {"--nak-every", CountInto(&Faults::nakEvery, kMaxEvery)},
      {"--swallow-every", CountInto(&Faults::swallowEvery, kMaxEvery)},
      {"--bad-check-every", CountInto(&Faults::badCheckEvery, kMaxEvery)},
      {"--delay", CountInto(&Faults::replyDelayMs, kMaxWaitMs)},
      {"--drop-after", CountInto(&Faults::dropAfter, kMaxEvery)},
      {"--noise", CountInto(&Faults::noiseBytes, kMaxNoiseBytes)},
      {"--stream-after", CountInto(&Faults::streamAfter, kMaxEvery)},
  };
  return options;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args) {
  CommandLine result;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::optional<std::string_view> inlineValue;
    // Only arguments starting with "--" are split, at the first '='. "--link=a=b" gives name
    // "--link" and value "a=b", while "x=1" stays whole and ends up unknown.
    if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
      inlineValue = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
    }
    bool known = false;
    // Both tables are searched for every argument and a match doesn't stop the search, but since
    // no name repeats, at most one entry sets known.
    for (const auto& flag : Flags()) {
      if (flag.name != arg) continue;
      // A flag given "=value" is refused rather than having its value ignored.
      if (inlineValue) {
        result.error = std::string(arg) + " takes no value";
        return result;
      }
      flag.set(result.options);
      known = true;
    }
    for (const auto& option : ValuedOptions()) {
      if (option.name != arg) continue;
      // The value must be inline or in the next argument; "--baud" as the last argument fails
      // here.
      if (!inlineValue && i + 1 >= args.size()) {
        result.error = std::string(arg) + " needs a value";
        return result;
      }
      // ++i consumes the next argument whatever it looks like. "--link --verbose" sets the link to
      // "--verbose", and the loop resumes after it.
      const std::string_view value = inlineValue ? *inlineValue : args[++i];
      if (auto wanted = option.set(result.options, value); !wanted.empty()) {
        // For example "--line x" gives: --line wants kova or pirel, not "x".
        result.error =
            std::string(arg) + " wants " + wanted + ", not \"" + std::string(value) + "\"";
        return result;
      }
      known = true;
    }
    if (!known) {
      // args[i] is quoted whole, so an "=value" part stays in the message.
      result.error = "unknown option \"" + std::string(args[i]) + "\"";
      return result;
    }
  }
  // Checked only after the loop, so the order of the two options doesn't matter. --help doesn't
  // cut parsing short, so an error later on the line is still reported.
  if (!result.options.emulator.linkPath.empty() && !result.options.emulator.devicePath.empty()) {
    result.error = "--link and --device do not go together";
  }
  return result;
}

// Every counter appears, even when zero, in this fixed order as " name=value" after "stats", e.g.
// "stats bytes-in=5 bytes-out=1 ...".
std::string StatsLine(const EmulatorStats& s) {
  const std::pair<const char*, std::uint64_t> fields[] = {
      {"bytes-in", s.bytesIn},
      {"bytes-out", s.bytesOut},
      {"frames-intact", s.framesIntact},
      {"frames-bad", s.framesBad},
      {"garbled-bytes", s.garbledBytes},
      {"acks-sent", s.acksSent},
      {"naks-sent", s.naksSent},
      {"frames-swallowed", s.framesSwallowed},
      {"commands", s.commands},
      {"reply-frames", s.replyFrames},
      {"replies-acked", s.repliesAcked},
      {"replies-abandoned", s.repliesAbandoned},
      {"host-acks", s.hostAcks},
      {"host-naks", s.hostNaks},
      {"hang-ups", s.hangUps},
      {"drops", s.drops},
      {"lines", s.lines},
  };
  std::string line = "stats";
  for (const auto& [name, value] : fields) {
    line += ' ';
    line += name;
    line += '=';
    line += std::to_string(value);
  }
  return line;
}

// The text repeats bounds and choices coded above: at most 1000000 for counts, 60000 ms for waits,
// 4096 noise bytes, 100 attempts, kova or pirel, and the line speeds. A change to a table or a
// bound needs the same change here.
std::string HelpText() {
  return R"(Usage: velto-emu [options]

A Velto fiscal printer on a serial line. With no device named it serves a new
pseudo-terminal, which a host opens as its serial port. The path to open is
printed on standard output as one line (again, when a hang-up brings the line
back on a new pseudo-terminal and there is no --link). SIGINT or SIGTERM end it
and remove the link it made.

Line:
  --link PATH        keep a symbolic link PATH to the pseudo-terminal (an old
                     symbolic link there is replaced; anything else is refused)
  --device DEV       serve the serial device DEV (raw 8N1, no flow control)
                     instead of a pseudo-terminal
  --baud N           the printer's speed: 9600 (default, the console's own
                     default), 19200, 38400, 57600 or 115200; a host at any
                     other speed gets garbage through, and no answer
  --pace, --no-pace  send at the line's speed, ten bit times a byte, and answer
                     a frame once it has wholly arrived (default: --pace);
                     --no-pace sends at once, for fast tests
  --ack-timeout MS   how long a reply waits for the host's ACK (default 2000,
                     at most 60000)
  --attempts N       how many times a reply is sent in all while the host
                     answers NAK or nothing (default 3, at most 100)

Printer:
  --line kova|pirel  the model line (default pirel)
  --qx, --no-qx      a QX-line printer or not (default --qx)
  --state FILE       keep the fiscal state in the SQLite file FILE; without
                     it the state lives in memory and ends with the program.
                     One emulator at a time: FILE.lock beside it is held
                     while it runs, and a second emulator on FILE is refused
  --fresh            start from a new, empty fiscal state even if FILE exists
  --paper FILE       append the printed tape to the text file FILE (its
                     folder must exist)

Faults (0, the default, is never; counted from the start; N at most 1000000):
  --nak-every N        answer NAK instead of ACK to every Nth intact frame
  --swallow-every N    answer nothing at all to every Nth intact frame
  --bad-check-every N  send every Nth reply frame, resends included, with a
                       wrong check byte
  --delay MS           wait MS milliseconds after the ACK before the reply
                       (at most 60000)
  --drop-after N       hang up after every N exchanges on a line: the
                       pseudo-terminal is closed (the host sees a hang-up) and
                       a new one takes its place behind the same --link; a
                       device is closed (dropping its modem lines) and opened
                       again a second later
  --noise N            put N noise bytes (never STX, ETX, ACK or NAK; XON and
                       XOFF among them) on the line before each reply frame
                       (at most 4096)
  --stream-after N     after N exchanges on a line, put bytes that never make
                       a frame (never STX, ETX, ACK or NAK) on it without end,
                       as a wrong device or a noisy cable would (a line the
                       emulator opens anew is clean again)

Other:
  --verbose          log every exchange on standard error
  --stats            print the line's statistics (bytes each way, frames,
                     ACKs and NAKs) as one line on standard output on each
                     SIGUSR1 and when ending
  --help             show this text

Exit codes: 0 ended by a signal; 1 could not start (the state file, the
paper file or the line; the reason is on standard error); 2 a bad command
line. Errors go to standard error; a fault of the state file while serving
is written there once, and the printer answers .-0036 meanwhile.
)";
}

}  // namespace velto::emu
