// A program linked against cabrix.dll's import library, as the console's
// command link is: the loader resolves the exported names when it starts.
#include <cstdio>

#include "cabrix.h"

int main() {
  char buffer[16] = {'x'};
  const int read = ECFReadSerial(buffer, sizeof buffer, "serial");  // not open: 0
  const int ack = ECFSetTempoAckSerial(1, "serial");                // 1 becomes 2
  const bool ok = read == 0 && buffer[0] == 0 && ack == 2;
  std::printf("%s ECFReadSerial %d, ECFSetTempoAckSerial %d\n", ok ? "ok  " : "FAIL", read, ack);
  return ok ? 0 : 1;
}
