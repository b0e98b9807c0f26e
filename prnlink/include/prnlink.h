/* prnlink: the test console's link to a Velto fiscal printer.
 *
 * One port at a time; the library keeps it as its own state, so no call
 * takes a handle. Texts are zero-terminated Windows-1252 bytes owned by the
 * caller.
 */
#ifndef PRNLINK_H
#define PRNLINK_H

#if defined(_WIN32)
#define PRNLINK_CALL __stdcall
#if defined(PRNLINK_BUILDING)
#define PRNLINK_API __declspec(dllexport)
#else
#define PRNLINK_API __declspec(dllimport)
#endif
#else
#define PRNLINK_CALL
#define PRNLINK_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opens COM port `port` at `baud` (9600, 19200, 38400, 57600 or 115200).
 * `timeout` is in seconds: how long EnviaComando waits for the printer's
 * reply (at least 1), and how long the line may stay blocked before each
 * byte (1 to 60). A port left open by an earlier call is closed first.
 * Nonzero when the port is open. */
PRNLINK_API int PRNLINK_CALL AbrePorta(int port, int timeout, int baud);

/* Sends `command` (ESC first, 1 to 1200 characters) and fills `reply`, 256
 * bytes of the caller: reply[0] is the length of the printer's reply (0 to
 * 255), its characters follow. When there is no reply - a printer that does
 * not acknowledge the command or does not answer within the time-out, a
 * line that has dropped, a printer that never stops sending, a command that
 * is empty, too long or sent with no port open - the reply is a refusal in
 * words: ".-COM<port> " (".----- " with no port open), what happened
 * (Windows-1252) and "}", such as ".-COM1 sem resposta do ECF em 5 s}".
 * Nothing is ever sent cut. */
PRNLINK_API void PRNLINK_CALL EnviaComando(const char* command, unsigned char* reply);

/* Why the last AbrePorta failed, in words (Windows-1252): the port, the
 * device's path and the system's reason, such as "COM1 (/dev/ttyS0:
 * Permissão negada)"; empty after an AbrePorta that opened its port. Copies
 * at most size - 1 bytes and a zero into text; returns the whole length. The
 * same cause goes to standard error when the opening fails. */
PRNLINK_API int PRNLINK_CALL UltimaFalha(char* text, int size);

/* Closes `port` if it is the open one; otherwise does nothing. */
PRNLINK_API void PRNLINK_CALL FechaPorta(int port);

#ifdef __cplusplus
}
#endif

#endif /* PRNLINK_H */
