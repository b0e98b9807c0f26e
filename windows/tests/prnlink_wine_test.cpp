// prnlink.dll as the console uses it on Windows: bound when the program is
// loaded, COM1 opened against the printer, commands sent and their replies
// back in the length-prefixed buffer, the wait for a reply ended by the
// serial library's notification rather than by the time-out.
//
// Prints one line per check; the exit code is the number of failed checks.
#include <windows.h>

#include <cstdio>
#include <string>

#include "prnlink.h"
#include "wine_checks.h"

namespace {

std::string Reply(const unsigned char* buffer) {
  return std::string(reinterpret_cast<const char*>(buffer + 1), buffer[0]);
}

}  // namespace

int main() {
  unsigned char reply[256] = {};
  FechaPorta(1);  // the console closes before it opens: nothing open, nothing done
  EnviaComando("\x1b.23}", reply);
  Check(reply[0] > 2 && reply[1] == '.' && reply[2] == '-', "no port open: a refusal in words");

  Check(AbrePorta(1, 5, 9600) != 0, "AbrePorta(COM1, 5 s, 9600) opens");
  for (int round = 1; round <= 3; ++round) {
    const DWORD start = GetTickCount();
    EnviaComando("\x1b.23}", reply);
    const DWORD took = GetTickCount() - start;
    const std::string text = Reply(reply);
    Check(text.size() > 2 && text.rfind(".+", 0) == 0 && text.back() == '}',
          "round " + std::to_string(round) + ": the status reply " + text);
    // The time-out is 5 s: a reply that waits for it was not notified.
    Check(took < 2000, "in " + std::to_string(took) + " ms");
  }
  const std::string tooLong = "\x1b." + std::string(1200, '9') + "}";
  EnviaComando(tooLong.c_str(), reply);
  // Not sent: the reply is a refusal in words.
  Check(reply[0] > 2 && reply[1] == '.' && reply[2] == '-',
        "a command above 1200 characters is not sent");
  FechaPorta(1);
  EnviaComando("\x1b.23}", reply);
  Check(reply[0] > 2 && reply[1] == '.' && reply[2] == '-', "closed: a refusal in words");

  Check(AbrePorta(1, 5, 9600) != 0, "COM1 opens again");
  EnviaComando("\x1b.23}", reply);
  Check(Reply(reply).rfind(".+", 0) == 0, "and answers");
  FechaPorta(1);
  Check(AbrePorta(7, 5, 9600) == 0, "a port that does not exist does not open");

  std::printf("%d failed\n", g_failures);
  return g_failures;
}
