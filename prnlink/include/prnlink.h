/* prnlink: the test console's link to a Velto fiscal printer.
 *
 * One port at a time; the library keeps it as its own state, so no call
 * takes a handle. Texts are zero-terminated Windows-1252 bytes owned by the
 * caller.
 *
 * Threads: every call may come from any thread; the calls run one at a
 * time (a call waits for the one running to end), so FechaPorta does not
 * cut short an EnviaComando under way: InterrompeComando, which never
 * waits, does. Each call ends
 * by its own deadline (EnviaComando's below), whatever the printer sends.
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
 * (Windows-1252) and "}", such as ".-COM1 sem resposta do ECF em 5 s}"; a
 * line lost while the reply is awaited ends the call at once with the
 * serial library's words ("... conexão perdida (...)"), a modem line that
 * stays off names the line ("sem CTS: ..."). Nothing is ever sent cut.
 * Deadline, set when the call starts: the serial library's for the write
 * (3 attempts of 2.3 s each when nothing answers, with the modem lines on),
 * then the time-out for the reply. */
PRNLINK_API void PRNLINK_CALL EnviaComando(const char* command, unsigned char* reply);

/* Ends an EnviaComando under way at once (within a tenth of a second),
 * from another thread: the command's transmission is given up and its reply
 * is ".-COM<port> comando interrompido}". With no EnviaComando under way
 * nothing happens; the next one is not affected. Not for a signal handler:
 * call it from a thread that waits for the signal. */
PRNLINK_API void PRNLINK_CALL InterrompeComando(void);

/* Why the last AbrePorta failed, in words (Windows-1252): the port, the
 * device's path and the system's reason, such as "COM1 (/dev/ttyS0:
 * Permissão negada)"; empty after an AbrePorta that opened its port. Copies
 * at most size - 1 bytes and a zero into text; returns the whole length. The
 * same cause goes to standard error when the opening fails. */
PRNLINK_API int PRNLINK_CALL UltimaFalha(char* text, int size);

/* The library's own lines on standard error ("prnlink: ..."), which say
 * in words what each refusal in words and each failed opening were: on
 * (nonzero, the default) or off. A host that reports every failure itself,
 * from the reply and UltimaFalha, turns them off so that a failure is told
 * once. May be called at any time. */
PRNLINK_API void PRNLINK_CALL AvisosEmStderr(int ligados);

/* Closes `port` if it is the open one; otherwise does nothing. */
PRNLINK_API void PRNLINK_CALL FechaPorta(int port);

#ifdef __cplusplus
}
#endif

#endif /* PRNLINK_H */
