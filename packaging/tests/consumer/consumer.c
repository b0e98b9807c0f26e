/* A program of a point-of-sale developer: built against the installed
 * toolkit (with pkg-config or with find_package), it talks to the printer on
 * COM1 through each of the three libraries in turn and prints one line for
 * each. Ends with 0 when every library did its part. */
#include <cabrix.h>
#include <drenix.h>
#include <prnlink.h>
#include <stdio.h>
#include <string.h>

#define SPEED 115200

static int failed(const char* what) {
  fprintf(stderr, "consumer: %s\n", what);
  return 1;
}

int main(void) {
  /* The serial library: open COM1 and let it find the printer's speed. */
  if (ECFOpenSerial(1, SPEED, 5, 0, 0, "SERIAL") != 0) return failed("ECFOpenSerial failed");
  const int32_t found = ECFGetBaudRateSerial();
  ECFCloseSerial();
  if (found != SPEED) return failed("ECFGetBaudRateSerial found no printer");
  printf("cabrix: %d\n", (int)found);

  /* The command link: one command, one reply. */
  if (AbrePorta(1, 5, SPEED) == 0) return failed("AbrePorta failed");
  unsigned char reply[256];
  memset(reply, 0, sizeof reply);
  EnviaComando("\x1b.23}", reply);
  FechaPorta(1);
  printf("prnlink: %.*s\n", (int)reply[0], (const char*)reply + 1);
  if (reply[0] < 2 || memcmp(reply + 1, ".+", 2) != 0) return failed("ESC.23 was not accepted");

  /* The capture library, which loads the serial library from its own folder. */
  const int32_t speed = OpenDllECF(NULL, 1, SPEED, "SERIAL");
  const int32_t captured = CaptTxtDllECF(0, NULL, NULL, "c:\\consumer\\LX.TXT", 0, "SERIAL");
  CloseDllECF(0, "SERIAL");
  printf("drenix: %d %d\n", (int)speed, (int)captured);
  if (speed != SPEED || captured != 1) return failed("the X reading was not captured");
  return 0;
}
