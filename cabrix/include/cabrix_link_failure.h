/* Why the link failed last, for hosts that tell the operator more than a
 * result code (Windows-1252):
 * - the line is lost for good: its connection ended, as in "ERRO DE REDE -
 *   porta socket://host:4001: conexão perdida (Conexão fechada pelo outro
 *   lado)"; the text stays until the next ECFOpenSerial, and from the moment
 *   the worker sees the loss a frame in hand ends at once (ECFWriteSerial
 *   returns -1) and no reply can come;
 * - after an ECFWriteSerial that returned -1: what stopped the transmission,
 *   such as "sem CTS: a linha CTS do ECF está desligada"; forgotten when the
 *   next ECFWriteSerial begins.
 * Empty while nothing failed. Copies at most size - 1 bytes and a zero into
 * buffer; returns the length of the whole text. May be called from any
 * thread at any time, also while another call runs. */
#ifndef CABRIX_LINK_FAILURE_H
#define CABRIX_LINK_FAILURE_H

#include "cabrix.h"

#ifdef __cplusplus
extern "C" {
#endif

CABRIX_API int CABRIX_CALL CabrixLinkFailure(char* buffer, int size);

#ifdef __cplusplus
}
#endif

#endif /* CABRIX_LINK_FAILURE_H */
