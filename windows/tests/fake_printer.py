#!/usr/bin/env python3
"""A stand-in printer on a pseudo-terminal, for the Windows tests under Wine.

Serves the printer's end of the serial link: every good frame is answered
with ACK (a bad check byte with NAK), then a reply frame follows: the speed
probe "*34" gets "*34 VELTO", a command ESC "." ... "}" gets ".+0000}".
The host's ACK/NAK bytes are read and dropped.

    fake_printer.py --link PATH   makes PATH a link to the pseudo-terminal,
                                  prints the terminal's path, serves until
                                  stopped (SIGTERM)
"""
import argparse
import os
import pty
import select
import signal
import sys
import tty

STX, ETX, ACK, DLE, NAK, ESC = 0x02, 0x03, 0x06, 0x10, 0x15, 0x1B
ESCAPED = {0x02, 0x03, 0x04, 0x05, 0x06, 0x10, 0x11, 0x13, 0x15, 0x18, 0x1B}


def frame(text: bytes) -> bytes:
    body = bytearray([STX])
    for b in text:
        if b in ESCAPED:
            body += bytes([DLE, b | 0x80])
        else:
            body.append(b)
    body.append(ETX)
    return bytes(body) + bytes([sum(body) & 0xFF])


def unescape(body: bytes) -> bytes:
    out = bytearray()
    i = 0
    while i < len(body):
        if body[i] == DLE and i + 1 < len(body):
            out.append(body[i + 1] & 0x7F)
            i += 2
        else:
            out.append(body[i])
            i += 1
    return bytes(out)


def reply_to(text: bytes) -> bytes:
    if text.startswith(b"*34"):
        return b"*34 VELTO"
    return b".+0000}"


def main() -> int:
    parser = argparse.ArgumentParser()
    parser.add_argument("--link", required=True)
    args = parser.parse_args()

    master, slave = pty.openpty()
    tty.setraw(master)
    tty.setraw(slave)
    name = os.ttyname(slave)
    if os.path.lexists(args.link):
        os.unlink(args.link)
    os.symlink(name, args.link)
    print(name, flush=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))

    pending = bytearray()
    try:
        while True:
            ready, _, _ = select.select([master], [], [], 1.0)
            if not ready:
                continue
            pending += os.read(master, 4096)
            while True:
                start = pending.find(bytes([STX]))
                if start < 0:
                    pending.clear()  # ACK/NAK of the host, or noise
                    break
                end = pending.find(bytes([ETX]), start)
                if end < 0 or end + 1 >= len(pending):
                    del pending[:start]
                    break
                whole = bytes(pending[start : end + 2])
                del pending[: end + 2]
                if sum(whole[:-1]) & 0xFF != whole[-1]:
                    os.write(master, bytes([NAK]))
                    continue
                os.write(master, bytes([ACK]))
                os.write(master, frame(reply_to(unescape(whole[1:-2]))))
    finally:
        if os.path.islink(args.link):
            os.unlink(args.link)
    return 0


if __name__ == "__main__":
    sys.exit(main())
