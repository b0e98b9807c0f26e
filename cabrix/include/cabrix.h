/* cabrix: carries texts between a host program and one Velto fiscal printer
 * over a serial port.
 *
 * The library holds one link at a time; all state is process-wide and there
 * is no handle. Every argument and result is a 32-bit integer or a
 * zero-terminated 8-bit (Windows-1252) text owned by the caller.
 *
 * Every export but ECFCloseSerial and ECFGetBaudRateSerial takes, last, an
 * identification text whose first six bytes must be "SERIAL" in any letter
 * case.
 *
 * Ports: COM port n (1 to 16) is the device named by the environment
 * variable CABRIX_COM<n> when it is set, /dev/ttyS<n-1> otherwise.
 *
 * Notifications: the "window" given to ECFGetMessageONSerial is a file
 * descriptor of the host (a pipe or socket it reads). Each notification is
 * one CabrixNotification record written to it without blocking.
 *
 * On Windows (cabrix.dll, the standard call convention, exported under the
 * decorated names _ECFOpenSerial@24 and so on on 32-bit Windows, under the
 * plain names on 64-bit Windows): COM port n is \\.\COMn, the
 * window is a window handle, and each notification is the message
 * registered as "VELTO-SERIAL" sent to it without waiting, with the
 * record's wparam and lparam.
 *
 * Threads: a host may make every call from any of its threads.
 * ECFWriteSerial, ECFReadSerial and ECFGetBaudRateSerial run one at a time:
 * a call that finds another running waits at most 100 ms (30 s for
 * ECFGetBaudRateSerial) and then gets CABRIX_BUSY. The setters and
 * ECFGetMessageONSerial may run at any time, also during those three; the
 * worker reads their settings at its next use. ECFOpenSerial and
 * ECFCloseSerial must not overlap any other call. The library's own worker
 * thread owns the line while it is open: it reads and acknowledges the
 * printer's frames and sends the host's, and the notifications come from it.
 *
 * Deadlines: each call that waits computes its deadline when it starts,
 * from the settings in force then; nothing the printer (or a server on the
 * network) sends, or keeps sending, moves it.
 */
#ifndef CABRIX_H
#define CABRIX_H

#include <stdint.h>

#if defined(_WIN32)
#define CABRIX_CALL __stdcall
#if defined(CABRIX_BUILDING) && !defined(_WIN64)
/* The library's .def file exports the calls under their decorated names. */
#define CABRIX_API
#elif defined(CABRIX_BUILDING)
#define CABRIX_API __declspec(dllexport)
#else
#define CABRIX_API __declspec(dllimport)
#endif
#else
#define CABRIX_CALL
#define CABRIX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The results the calls share. */
enum CabrixResult {
  CABRIX_DONE = 0,             /* opened; sent and acknowledged */
  CABRIX_NOT_ACKNOWLEDGED = 1, /* ECFWriteSerial: sent, the printer never acknowledged it */
  CABRIX_FAILED = -1,          /* the port, the link or the transmission failed */
  CABRIX_BAD_ARGUMENT = -2,    /* a bad length, buffer, size or identification */
  CABRIX_BUSY = -3             /* another call holds the link */
};

/* One notification record, in host byte order. */
typedef struct CabrixNotification {
  int32_t message; /* the number ECFGetMessageONSerial returned */
  int32_t wparam;  /* 1: a text is waiting; 0: no text arrived in time */
  int32_t lparam;  /* always 0 */
} CabrixNotification;

/* Opens COM port `port` (1 to 16) at `baud` (9600, 19200, 38400, 57600 or
 * 115200). `timeout` (1 to 60 s) bounds the wait for CTS and DSR before each
 * byte; `logMode` 0 no log, 1 weekly log, above 1 a log of at most that many
 * KB; `dialogs` nonzero shows error dialogs. 0 opened, -1 failed.
 * A second open without ECFCloseSerial first closes the open link. */
CABRIX_API int32_t CABRIX_CALL ECFOpenSerial(int32_t port, int32_t baud, int32_t timeout,
                                             int32_t logMode, int32_t dialogs, const char* id);

/* Stops the worker thread and closes the port. Always 0. */
CABRIX_API int32_t CABRIX_CALL ECFCloseSerial(void);

/* Sends `count` (1 to 3072) bytes as one frame and waits for the printer's
 * answer. CABRIX_DONE acknowledged; CABRIX_NOT_ACKNOWLEDGED not
 * acknowledged (a NAK, or no answer after every attempt); CABRIX_FAILED the
 * transmission failed or the line is lost (CabrixLinkFailure says why);
 * CABRIX_BAD_ARGUMENT bad length or null text; CABRIX_BUSY busy.
 * Deadline: with the modem lines on and no answer, the call ends after
 * attempts x (ack time + 0.3 s) (ECFSetTimeConexaoSerial,
 * ECFSetTempoAckSerial); in no case later than attempts x (2 x connect
 * time + ack time + 0.9 s) + 1 s after it began, whatever the line brings.
 * A line lost for good ends it at once. */
CABRIX_API int32_t CABRIX_CALL ECFWriteSerial(const char* text, int32_t count, const char* id);

/* Moves the oldest received text into `buffer` of `size` bytes, zero
 * terminated. Count of text bytes; 0 nothing (or not open, or the text did
 * not fit and was dropped); -2 bad call (wrong identification, size 0 or
 * below, null buffer); -3 busy. It never waits for the printer: at most
 * 100 ms for another call and 3 s for the worker's cycle. */
CABRIX_API int32_t CABRIX_CALL ECFReadSerial(char* buffer, int32_t size, const char* id);

/* Sets the descriptor that receives notifications (0 = none) and returns
 * the notification's message number; -1 on a wrong identification. */
CABRIX_API int32_t CABRIX_CALL ECFGetMessageONSerial(int32_t window, const char* id);

/* Arms the one-shot "no text" notification `seconds` from now (0 = never).
 * Returns the tick (ms since system start) at which it fires. */
CABRIX_API int32_t CABRIX_CALL ECFSetTempoOFFSerial(int32_t seconds, const char* id);

/* Worker thread priority: -2 lowest, -1 below normal, 1 above normal, 2
 * highest, other values normal. Nonzero when the priority was set. */
CABRIX_API int32_t CABRIX_CALL ECFSetPrioritySerial(int32_t priority, const char* id);

/* Seconds to wait for CTS/DSR (0 becomes 1) and transmission attempts (0
 * becomes 1). Returns the attempts stored. */
CABRIX_API int32_t CABRIX_CALL ECFSetTimeConexaoSerial(int32_t seconds, int32_t attempts,
                                                       const char* id);

/* Whether to wait for CTS and DSR before each byte. Returns `cts`. */
CABRIX_API int32_t CABRIX_CALL ECFSetSinaisSerial(int32_t cts, int32_t dsr, const char* id);

/* Seconds to wait for ACK/NAK (below 2 becomes 2; kept in one byte).
 * Returns the value before the cut to one byte. */
CABRIX_API int32_t CABRIX_CALL ECFSetTempoAckSerial(int32_t seconds, const char* id);

/* Finds the printer's speed by probing "*34" at each speed. The speed found;
 * 0 none; -1 not open or port error; -3 busy. Deadline: at most ten probes
 * (about 13 s in all when no speed answers), each ending within 8.5 s even
 * against a printer that never stops sending. */
CABRIX_API int32_t CABRIX_CALL ECFGetBaudRateSerial(void);

#ifdef __cplusplus
}
#endif

#endif /* CABRIX_H */
