/* Why the serial library could not open a port, for hosts that tell the
 * operator more than a result code: the device's path (or address) and the
 * system's reason, as in "/dev/ttyS4: Arquivo ou diretório inexistente"
 * (Windows-1252). The text of the last ECFOpenSerial that failed to open its
 * device; empty once an open has succeeded. Copies at most size - 1 bytes
 * and a zero into buffer; returns the length of the whole text. */
#ifndef CABRIX_OPEN_FAILURE_H
#define CABRIX_OPEN_FAILURE_H

#include "cabrix.h"

#ifdef __cplusplus
extern "C" {
#endif

CABRIX_API int CABRIX_CALL CabrixOpenFailure(char* buffer, int size);

#ifdef __cplusplus
}
#endif

#endif /* CABRIX_OPEN_FAILURE_H */
