/*
 * Writes the diagnostic log and shows the library's error dialog. WriteLog holds the log lock for
 * each entry. It chooses the file from the port and the weekday of the log clock, opening or
 * creating it. Before writing, it empties the file when it has grown past a size limit, or when it
 * was started on another day. It then appends a time stamp, a direction label and the text, which
 * is written as text, as a frame or as hex. A file error goes through FileFailed, which shows one
 * dialog per failing file until a write to it succeeds. ShowError uses an atomic flag so that only
 * one dialog shows at a time.
 */
#include "log.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "binary_lock.h"
#include "link.h"
#include "platform.h"
#include "velto/cp1252.h"
#include "velto/dialog.h"

namespace cabrix {

namespace {

// Indexed by LogKind; any kind outside 1 to 4 gets the notice label.
constexpr const char* kLabels[] = {
    "    (  aviso  )    ",  // notice
    "P C  --->  ECF:    ",  // frame sent
    "ECF  --->  P C:    ",  // frame received
    "P C  --->  ECF:    ",  // ACK/NAK sent
    "ECF  --->  P C:    ",  // ACK/NAK received
};

// Indexed by tm_wday (0 is Sunday), so each port has one file per weekday, reused a week later.
constexpr const char* kWeekdays[] = {"-domingo", "-segunda", "-terca", "-quarta",
                                     "-quinta",  "-sexta",   "-sabado"};

// A clock set by tests is used when present; otherwise the system time.
std::time_t Now(LogState& log) {
  std::lock_guard g(log.clockMutex);
  return log.clock ? log.clock() : std::time(nullptr);
}

// Our message texts are written in UTF-8; the log and the dialog carry them
// as Windows-1252 bytes.
std::string Cp1252(std::string_view utf8) {
  auto bytes = velto::Utf8ToCp1252(utf8);
  // When the text cannot be converted, its UTF-8 bytes are logged as they stand.
  return bytes ? *bytes : std::string(utf8);
}

bool WriteAll(FileHandle file, const void* data, std::size_t n) {
  return WriteToFile(file, data, n);
}

std::string Hex(const std::uint8_t* bytes, std::size_t n) {
  std::string out;
  // Each byte becomes four characters: 0x02 gives "<02>".
  out.reserve(n * 4);
  char buf[8];
  for (std::size_t i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "<%02X>", bytes[i]);
    out += buf;
  }
  return out;
}

// The day a log file was started: the date of its first entry, which is the
// first time stamp in the file ("\r\ndd/mm/yyyy"). False when it can't be read.
bool StartDate(FileHandle file, int* day, int* month, int* year, bool* empty) {
  char head[160] = {};
  // At most 159 bytes are read into a zeroed buffer, so strstr and sscanf always find a
  // terminating zero.
  const long n = ReadFileHead(file, head, sizeof head - 1);
  if (n < 0) return false;
  *empty = n == 0;
  // An empty file is a success with no date; the caller does not reset it.
  if (n == 0) return true;
  // The first CRLF that is followed by a dd/mm/yyyy date wins. A reset notice written on the first
  // line has no CRLF before it, so it is skipped.
  for (const char* p = head; (p = std::strstr(p, "\r\n")) != nullptr; p += 2) {
    if (std::sscanf(p + 2, "%2d/%2d/%4d", day, month, year) == 3) return true;
  }
  return false;
}

// Every entry of a command would bring its own dialog while the file cannot
// be written, so a failing file is shown once, saying so, and again only
// after an entry has been written to it.
int FileFailed(Link& link, const std::string& message, const std::string& name) {
  // A dialog appears only when the failing file differs from the last one shown; WriteLog clears
  // the name after a successful entry.
  if (link.log.failingFile != name) {
    link.log.failingFile = name;
    ShowError(link, message +
                        "\r\nNovos erros deste LOG não serão mostrados até que ele volte a ser "
                        "gravado.");
  }
  return -1;
}

}  // namespace

void SetLogClockForTests(Link& link, std::function<std::time_t()> clock) {
  std::lock_guard g(link.log.clockMutex);
  link.log.clock = std::move(clock);
}

std::string LogFolder() {
  return DriveRoot() + kFolderSeparator + "TEMP" + kFolderSeparator + "ECF-MFD";
}

std::string LogFileName(int port, const std::tm& localDate) {
  // A weekday out of range falls back to index 0.
  const int wday = (localDate.tm_wday >= 0 && localDate.tm_wday <= 6) ? localDate.tm_wday : 0;
  return LogFolder() + kFolderSeparator + "COM" + std::to_string(port) + kWeekdays[wday] + ".log";
}

int WriteLog(Link& link, int kind, const void* text, std::size_t length) {
  const int mode = link.settings.logMode.load();
  // Log mode 0 turns logging off; an empty text writes nothing.
  if (length == 0 || mode == 0) return 0;
  const LockHold hold(link.log.lock, BinaryLock::kForever);
  // When the lock cannot be held, the entry is dropped and 0 is returned.
  if (!hold.held()) return 0;

  std::string resetNotice;
  const std::time_t now = Now(link.log);
  const std::tm tm = LocalTime(now);
  const std::string name = LogFileName(link.settings.logPort.load(), tm);

  FileHandle fd = OpenFileForAppend(name);
  // When the file cannot be opened, the TEMP folder and then its ECF-MFD folder are made before
  // the file is created.
  if (fd == kNoFile) {
    MakeFolder(DriveRoot() + kFolderSeparator + "TEMP");
    MakeFolder(LogFolder());
    fd = CreateEmptyFile(name);
    if (fd == kNoFile) return FileFailed(link, "ERRO ao abrir o LOG serial \r\n" + name, name);
  }

  bool reset = false;
  // A mode above 1 is a size limit in KB: with mode 64, the file is emptied once it holds 65536
  // bytes. An unknown (negative) size never resets it.
  if (mode > 1) {
    const std::int64_t size = FileSize(fd);
    if (size >= 0 && size >= static_cast<std::int64_t>(mode) * 1024) {
      resetNotice = "Log apagado porque excedeu tamanho limite = " + std::to_string(mode) + " K";
      reset = true;
    }
  } else {
    // Mode 1 keeps a file only for the day of its first entry: a file started on any other date is
    // emptied, as happens when its weekday comes round again.
    int d = 0, m = 0, y = 0;
    bool empty = false;
    if (!StartDate(fd, &d, &m, &y, &empty)) {
      // An unreadable start date only shows a dialog; the entry is still appended.
      ShowError(link, "Erro interno GetFileTime() - ");
    } else if (!empty && (d != tm.tm_mday || m != tm.tm_mon + 1 || y != tm.tm_year + 1900)) {
      resetNotice = "Log da semana passada apagado";
      reset = true;
    }
  }
  if (reset) {
    // Reset: the file is closed, created empty, closed again and reopened for append.
    if (!CloseFile(fd))
      return FileFailed(link, "ERRO ao fechar o LOG serial \r\n \\temp\\ECF-MFD", name);
    fd = CreateEmptyFile(name);
    if (fd == kNoFile) return FileFailed(link, "ERRO ao criar o LOG serial \r\n" + name, name);
    if (!CloseFile(fd)) return FileFailed(link, "ERRO ao fechar o LOG serial \r\n" + name, name);
    fd = OpenFileForAppend(name);
    if (fd == kNoFile) fd = CreateEmptyFile(name);
    if (fd == kNoFile) return FileFailed(link, "ERRO ao abrir o LOG serial \r\n" + name, name);
  }

  // Every write failure closes the handle before reporting.
  auto fail = [&] {
    CloseFile(fd);
    return FileFailed(link, "ERRO de gravação do LOG serial \r\n" + name, name);
  };
  if (reset && !WriteAll(fd, resetNotice.data(), resetNotice.size())) return fail();

  char stamp[64];
  // Each stamp begins with CRLF, so each entry starts a line and StartDate can find its date.
  std::snprintf(stamp, sizeof stamp, "\r\n%02d/%02d/%04d %02d:%02d:%02d == ", tm.tm_mday,
                tm.tm_mon + 1, tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  const char* label = kLabels[(kind >= 1 && kind <= 4) ? kind : 0];
  if (!WriteAll(fd, stamp, std::strlen(stamp)) || !WriteAll(fd, label, std::strlen(label)))
    return fail();

  const auto* bytes = static_cast<const std::uint8_t*>(text);
  bool hexDump = false;
  if (kind == kFrameSent || kind == kFrameReceived) {
    // Only frames are checked, from the second byte to the fourth from the end. With length 10,
    // indexes 1 to 6 are checked.
    for (std::size_t i = 1; i + 4 <= length; ++i) {
      if (bytes[i] < 0x20 || bytes[i] > 0x7F) {
        hexDump = true;
        break;
      }
    }
  }
  if (hexDump) {
    const std::string dump = " <H E X A>  " + Hex(bytes, length);
    if (!WriteAll(fd, dump.data(), dump.size())) return fail();
  } else if (bytes[0] >= 0x20) {
    const std::size_t n = strnlen(reinterpret_cast<const char*>(bytes), length);
    (void)WriteAll(fd, bytes, n);
  } else {
    // A frame: STX, its text as it stands, ETX and the check byte in hexadecimal.
    std::size_t m = strnlen(reinterpret_cast<const char*>(bytes), length);
    // The last two bytes go in hex. With 8 bytes and no zero, m is 6: byte 0 is written in hex,
    // bytes 1 to 5 as text, and bytes 6 and 7 in hex.
    if (m > 2) m -= 2;
    (void)WriteAll(fd, Hex(bytes, 1).data(), 4);
    if (m > 1 && !WriteAll(fd, bytes + 1, m - 1)) return fail();
    const std::size_t tail = m + 2 <= length ? 2 : (m < length ? length - m : 0);
    const std::string end = Hex(bytes + m, tail);
    (void)WriteAll(fd, end.data(), end.size());
  }

  if (!CloseFile(fd)) {
    return FileFailed(link, "ERRO no Fechamento do Arquivo LOG serial em \r\n" + name, name);
  }
  // A successful entry lets the next failure of this file show its dialog again.
  link.log.failingFile.clear();
  return 0;
}

int LogNotice(Link& link, std::string_view message) {
  const std::string bytes = Cp1252(message);
  return WriteLog(link, kNotice, bytes.data(), bytes.size());
}

bool DialogShowing(Link& link) {
  return link.log.dialogShowing.load();
}

int ShowError(Link& link, std::string_view message) {
  std::atomic<bool>& showing = link.log.dialogShowing;
  // Returns 1 at once rather than waiting for the dialog that is showing.
  if (showing.load()) return 1;
  if (link.settings.showDialogs.load() == 0) return 0;
  bool expected = false;
  // If two threads pass the check together, only the one whose exchange succeeds shows the dialog.
  if (!showing.compare_exchange_strong(expected, true)) return 1;
  const int result =
      velto::ShowDialog(Cp1252("     S e r i a l      IMPRESSOR TÉRMICO      M    F    D"),
                        Cp1252(message), Cp1252("Informação"));
  showing.store(false);
  return result;
}

}  // namespace cabrix
