/* drenix: block-wise captures from one Velto fiscal printer into files.
 *
 * The library drives the serial library libcabrix.so, which it loads from
 * its own folder the first time a link is opened. It holds one link at a
 * time; all state is process-wide and there is no handle. Every argument and
 * result is a 32-bit integer or a zero-terminated 8-bit text owned by the
 * caller.
 *
 * Every call takes, last, an identification text whose first six bytes must
 * be "SERIAL" in any letter case ("serial" passes).
 *
 * Threads: a host may make every call from any of its threads, one at a
 * time: a call that finds another of this library's calls running returns
 * -3 at once and does nothing. Each call ends by its own deadline, whatever
 * the printer (or a server on the network) keeps sending: one command of a
 * reading waits at most for the serial library's three attempts of 2.3 s
 * and then 10 s for its reply, and a line lost for good (a connection that
 * ended) ends it at once, the line on standard error saying so.
 *
 * Calls
 * -----
 * OpenDllPorta(port, baud, id)
 *     Opens COM port `port` (1 to 16) at `baud` (9600, 19200, 38400, 57600
 *     or 115200), closing any link this library had open. 1 opened.
 * OpenDllECF(reserved, port, baud, id)
 *     Opens the port at `baud` as OpenDllPorta does, then finds the
 *     printer's speed (the serial library probes `baud` first, then the
 *     other speeds in turn). The speed found (positive), with the
 *     link left open at it; 0 when no speed answered, the link then closed.
 *     `reserved` may be null or point to a buffer of the caller: it is
 *     neither read nor written.
 * CaptBinDllECF(type, path, id)
 *     Runs the readings of a binary capture type (table below) and writes
 *     the data bytes of their blocks, one after the other, to `path`.
 *     1 captured.
 * CaptTxtDllECF(type, first, last, path, flag, id)
 *     Runs the reading of a text capture type (table below) over the range
 *     first..last and writes each block's data as one line ended by CR LF to
 *     `path`. `flag` 0 replaces the file, 1 adds the lines after what it
 *     holds (creating it when it does not exist); other values are a bad
 *     argument. 1 captured.
 * CloseDllECF(flag, id)
 *     Closes the link. With `flag` nonzero the printer is first told to drop
 *     any reading it has under way (".41N}"; the answer is not looked at);
 *     with 0 the link just closes. 1 closed; 0 there was no link open. A
 *     link still open when the process ends is closed then.
 *
 * A block's data is what its reply holds after the six characters of the
 * reply head (".+" and four status characters) and before the closing "}".
 * The end-of-data reply ".]}" adds nothing.
 *
 * Binary capture types
 * --------------------
 * | type | readings, in order                     | commands (after ESC) | default name   |
 * |------|----------------------------------------|----------------------|----------------|
 * | 0    | fiscal memory, every reduction, simpl. | .1500019999#S}       | MFS-<date>.BIN |
 * | 1    | fiscal memory, every reduction, compl. | .1500019999#N}       | MF-<date>.BIN  |
 * | 2    | detail-tape memory, every COO          | .55000001999999#}    | MFD-<date>.BIN |
 * | 3    | X reading                              | .13#}                | LX-<date>.BIN  |
 * | 4    | X reading, then types 1 and 2          | the three above      | ALL-<date>.BIN |
 *
 * Text capture types
 * ------------------
 * | type | reading, command (after ESC)   | first, last (defaults)    | default name         |
 * |------|--------------------------------|---------------------------|----------------------|
 * | 0    | X reading                      | not used                  | LX-<date>.TXT        |
 * |      | .13#}                          |                           |                      |
 * | 1    | fiscal memory by reduction,    | reduction counters, 1 to  | LMF-RED-<date>.TXT   |
 * |      | complete: .15 first last #N}   | 4 digits (0001, 9999)     |                      |
 * | 2    | fiscal memory by reduction,    | as type 1                 | LMFS-RED-<date>.TXT  |
 * |      | simplified: .15 first last #S} |                           |                      |
 * | 3    | fiscal memory by date,         | dates dd/mm/yyyy or       | LMF-DATA-<date>.TXT  |
 * |      | complete: .16 first last #N}   | dd/mm/yy (today, today)   |                      |
 * | 4    | fiscal memory by date,         | as type 3                 | LMFS-DATA-<date>.TXT |
 * |      | simplified: .16 first last #S} |                           |                      |
 * | 5    | detail tape by COO             | COO numbers, 1 to 6       | FD-COO-<date>.TXT    |
 * |      | .55 first last #}              | digits (000001, 999999)   |                      |
 * | 6    | detail tape by date            | as type 3                 | FD-DATA-<date>.TXT   |
 * |      | .56 first last #}              |                           |                      |
 * | 7    | the whole detail tape          | not used                  | FD-<date>.TXT        |
 * |      | .55000001999999#}              |                           |                      |
 *
 * In the commands, dates are ddmmyy.
 * Numbers are zero-filled on the left to their width. Limits that a type
 * does not use are ignored (null counts as empty).
 *
 * Output path
 * -----------
 * A path that begins with the drive "c:\" (any letter case) is under the
 * system temporary folder ($TMPDIR, else /tmp); backslashes are folder
 * separators. Missing folders are created. An empty path (or null) is the
 * type's default name above in the current folder, <date> being the local
 * date at the start of the capture as yyyymmdd.
 *
 * The file is written under a temporary name beside it and takes its final
 * name only when the whole capture has arrived and been written: a capture
 * that fails leaves the final name as it was (absent, or the earlier file).
 * Except when the printer stops answering (silence, a line that drops or
 * stays garbled) after blocks have arrived: the file then takes its final
 * name holding every block received before the fault (after what it held,
 * with text flag 1), and the result is still -1.
 *
 * Every failed capture writes one line, starting "drenix:", on standard
 * error saying in words what happened.
 *
 * Results
 * -------
 *   1   done (CaptBinDllECF, CaptTxtDllECF, OpenDllPorta, CloseDllECF)
 *   0   the printer refused the reading (captures); no speed answered
 *       (OpenDllECF); no link was open (CloseDllECF)
 *  -1   no link open, the port could not be opened, or the printer did not
 *       answer, answered something that is not a reply, or never stopped
 *       sending frames before a command (more than 1000 left over)
 *  -2   bad argument: identification, port, speed, type, text flag, a
 *       drive other than "c:", or a limit text that is not a number or
 *       date of its type
 *  -3   another call of this library is running
 *  -4   the output file or one of its folders could not be created or
 *       written
 *  -5   libcabrix.so could not be loaded from this library's folder (the
 *       reason is written once to standard error)
 *
 * When a reading stops before its end reply while the printer is answering
 * (a refusal, an answer that is not a reply, a file that cannot be written),
 * the printer is told to drop the reading (".41N}").
 */
#ifndef DRENIX_H
#define DRENIX_H

#include <stdint.h>

#if defined(_WIN32)
#define DRENIX_CALL __stdcall
#if defined(DRENIX_BUILDING)
#define DRENIX_API __declspec(dllexport)
#else
#define DRENIX_API __declspec(dllimport)
#endif
#else
#define DRENIX_CALL
#define DRENIX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

DRENIX_API int32_t DRENIX_CALL OpenDllPorta(int32_t port, int32_t baud, const char* id);

DRENIX_API int32_t DRENIX_CALL OpenDllECF(char* reserved, int32_t port, int32_t baud,
                                          const char* id);

DRENIX_API int32_t DRENIX_CALL CaptBinDllECF(int32_t type, const char* path, const char* id);

DRENIX_API int32_t DRENIX_CALL CaptTxtDllECF(int32_t type, const char* first, const char* last,
                                             const char* path, int32_t flag, const char* id);

DRENIX_API int32_t DRENIX_CALL CloseDllECF(int32_t flag, const char* id);

#ifdef __cplusplus
}
#endif

#endif /* DRENIX_H */
