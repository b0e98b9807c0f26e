// The port driver: sixteen ports by index (COM number minus 1), each routine
// with its result codes, the reporting layer that logs their failures, and
// the two line-level routines that move bytes while watching the modem
// lines.
#pragma once

#include <atomic>
#include <cstdint>

namespace cabrix {

inline constexpr int kPortCount = 16;
inline constexpr int kBadIndex = -1;
inline constexpr int kNotOpen = -3;
inline constexpr int kNoByte = -100;
inline constexpr int kSystemError = -103;

// Driver routines (p = port index; p = -1 sets the defaults where stated).
int SioOpenPort(int p, int inputQueue, int outputQueue);
int SioClosePort(int p);
int SioBaud(int p, int code);
int SioParms(int p, int parity, int stopBits, int byteSize);
int SioSetFlow(int p, char mode);
int SioDTR(int p, char cmd);
int SioRTS(int p, char cmd);
int SioCTS(int p);
int SioDSR(int p);
int SioStatus(int p, unsigned mask);
int SioTxQue(int p);
int SioRxQue(int p);
int SioRxClear(int p);
int SioPutc(int p, std::uint8_t byte);
int SioGetc(int p);

// The rate a baud code stands for: 0..9 a table, above 9 the rate itself.
std::uint32_t BaudOfCode(int code);

// Waits up to timeoutMs for input on port p, or for WakePort.
bool WaitPortInput(int p, int timeoutMs);
void WakePort(int p);

// Reporting layer: applies the index of the open link, logs a failure and
// returns -1 for it; otherwise the routine's own result.
void SetLinkIndex(int p);
int LinkIndex();
int ReportBaud(int p, std::uint32_t rate);
int ReportParms(int p);
int ReportDtrOn();
int ReportRtsOn();
int ReportRtsOff();
int ReportCts();
int ReportDsr();
int ReportTxQue();
int ReportRxQue();
int ReportRxClear();

// Line level. TransmitBytes: count when all were written, -1 on failure.
// ReceiveBytes: bytes stored (a zero follows), -1 on port failure, 0 when a
// line error dropped the batch.
int TransmitBytes(const std::uint8_t* bytes, int count);
int ReceiveBytes(std::uint8_t* buffer, int limit);

// Set by CloseLink, read by the waits of TransmitBytes.
std::atomic<bool>& StopRequest();

}  // namespace cabrix
