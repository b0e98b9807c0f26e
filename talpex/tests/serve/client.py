#!/usr/bin/env python3
"""Clients of talpex serve for its tests: Python's standard http.client, ssl
and socket, as a point-of-sale program would use them. Each job prints one
JSON document on standard output.

  client.py cases BASE FILE       a list of requests in FILE (JSON):
                                  [{"method", "path", "body"?, "headers"?, "raw"?}];
                                  prints [{"status", "body", "headers"}]
  client.py concurrent BASE N M FILE  N clients at once, each with its own
                                  connection, M commands each (the texts in
                                  FILE, a JSON list); prints
                                  [[client, command, status, reply, journal id], ...]
  client.py tls BASE CAFILE       GET /v1/health over TLS, checked against
                                  CAFILE; prints {"status", "version"}
  client.py stall BASE            a client that sends half a request and
                                  goes silent, while another sends a
                                  command; prints {"other_status",
                                  "other_seconds", "stalled_closed_after"}
  client.py hold BASE ADDRESSES EACH SECONDS
                                  EACH connections from each of ADDRESSES
                                  loopback addresses (127.0.0.2 on), half
                                  idle after a request, half trickling a
                                  request a byte a second, held SECONDS
                                  while fresh clients ask; prints their
                                  times and what became of the held ones
  client.py cap BASE EACH         connections from one address past the
                                  service's cap of EACH: idle ones make
                                  room, busy ones do not
  client.py pipeline BASE FILE    the raw requests in FILE (a JSON list of
                                  texts) in one write; prints the answers
                                  in the order they came [{"status", "body"}]
  client.py idle BASE SECONDS     a request, SECONDS of silence, and whether
                                  the service kept the connection open
  client.py streams BASE N        N event streams opened, closed, and N
                                  opened again at once; prints how many
                                  were let in each time, the refusals on
                                  the way and how long the second took
  client.py relay - DEVICE PORT   a port on the network: raw TCP on PORT
                                  (0: any) relayed to the serial DEVICE;
                                  prints the port taken, then serves one
                                  connection at a time until killed
  client.py burst BASE CLIENTS SECONDS FILE
                                  commands (texts in FILE) from CLIENTS
                                  clients for SECONDS, through errors and
                                  a service that goes away; prints counts
"""
import http.client
import json
import resource
import select
import socket
import ssl
import sys
import threading
import time
import urllib.parse


def connection(base, context=None):
    url = urllib.parse.urlsplit(base)
    if url.scheme == "https":
        return http.client.HTTPSConnection(url.hostname, url.port, timeout=60, context=context)
    return http.client.HTTPConnection(url.hostname, url.port, timeout=60)


def run_all(client, clients):
    """client(n) for n in range(clients), each on a thread, to their ends."""
    threads = [threading.Thread(target=client, args=(n,)) for n in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()


def cases(base, path):
    results = []
    with open(path, encoding="utf-8") as f:
        listed = json.load(f)
    for case in listed:
        began = time.monotonic()
        if "raw" in case:
            # Bytes exactly as given, for what http.client would not send.
            url = urllib.parse.urlsplit(base)
            with socket.create_connection((url.hostname, url.port), timeout=60) as s:
                s.sendall(case["raw"].encode("latin-1"))
                data = b""
                while True:
                    chunk = s.recv(65536)
                    if not chunk:
                        break
                    data += chunk
            head, _, body = data.partition(b"\r\n\r\n")
            status = int(head.split(b" ")[1]) if head.startswith(b"HTTP/") else 0
            results.append({"status": status, "body": body.decode("latin-1"), "headers": {},
                            "seconds": time.monotonic() - began})
            continue
        c = connection(base)
        body = case.get("body")
        if isinstance(body, (dict, list)):
            body = json.dumps(body)
        headers = case.get("headers", {})
        if body is not None and "Content-Type" not in headers and case.get("json", True):
            headers["Content-Type"] = "application/json"
        c.request(case["method"], case["path"], body=body, headers=headers)
        r = c.getresponse()
        results.append({"status": r.status, "body": r.read().decode("utf-8", "replace"),
                        "headers": {k.lower(): v for k, v in r.getheaders()},
                        "seconds": time.monotonic() - began})
        c.close()
    json.dump(results, sys.stdout)


def concurrent(base, clients, each, path):
    with open(path, encoding="utf-8") as f:
        texts = json.load(f)
    out = []
    lock = threading.Lock()
    start = threading.Barrier(clients)

    def client(n):
        c = connection(base)
        start.wait()
        for i in range(each):
            text = texts[(n * each + i) % len(texts)]
            c.request("POST", "/v1/commands", body=json.dumps({"text": text}),
                      headers={"Content-Type": "application/json"})
            r = c.getresponse()
            reply = json.loads(r.read())
            with lock:
                out.append([n, reply.get("command"), r.status, reply.get("reply"),
                            reply.get("journal")])
        c.close()

    run_all(client, clients)
    json.dump(out, sys.stdout)


def tls(base, cafile):
    context = ssl.create_default_context(cafile=cafile)
    c = connection(base, context)
    c.request("GET", "/v1/health")
    r = c.getresponse()
    r.read()
    json.dump({"status": r.status, "version": c.sock.version()}, sys.stdout)


def stall(base):
    url = urllib.parse.urlsplit(base)
    silent = socket.create_connection((url.hostname, url.port), timeout=120)
    silent.sendall(b"POST /v1/commands HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                   b"Content-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"te")
    began = time.monotonic()
    c = connection(base)
    c.request("POST", "/v1/commands", body=json.dumps({"text": ".23}"}),
              headers={"Content-Type": "application/json"})
    r = c.getresponse()
    r.read()
    other = time.monotonic() - began
    # The silent one is let go: the server closes its connection.
    try:
        while silent.recv(65536):
            pass
    except OSError:
        pass
    json.dump({"other_status": r.status, "other_seconds": other,
               "stalled_closed_after": time.monotonic() - began}, sys.stdout)


def host_port(base):
    url = urllib.parse.urlsplit(base)
    return url.hostname, url.port


# What a socket received past the answer read last (the next answers of
# pipelined requests), by socket.
leftovers = {}


def read_answer(sock):
    """One HTTP answer from a raw socket: (status, body); (0, "") when the
    connection ended first."""
    data = leftovers.pop(sock.fileno(), b"")
    while b"\r\n\r\n" not in data:
        chunk = sock.recv(65536)
        if not chunk:
            return 0, ""
        data += chunk
    head, _, body = data.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    while len(body) < length:
        chunk = sock.recv(65536)
        if not chunk:
            break
        body += chunk
    if len(body) > length:
        leftovers[sock.fileno()] = body[length:]
    return int(head.split(b" ")[1]), body[:length].decode("utf-8", "replace")


def is_closed(sock, wait=0.0):
    """The service closed the connection (within wait seconds)."""
    sock.settimeout(wait if wait > 0 else 0.000001)
    try:
        return sock.recv(1, socket.MSG_PEEK) == b""
    except (BlockingIOError, socket.timeout):
        return False
    except OSError:
        return True
    finally:
        sock.settimeout(60)


def timed(base, method, path, body=None):
    """A fresh client's request: (status, milliseconds)."""
    began = time.monotonic()
    c = connection(base)
    headers = {"Content-Type": "application/json"} if body is not None else {}
    c.request(method, path, body=body, headers=headers)
    r = c.getresponse()
    r.read()
    c.close()
    return r.status, (time.monotonic() - began) * 1000


def hold(base, addresses, each, seconds):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 65536), hard))
    host, port = host_port(base)
    command = json.dumps({"text": ".23}"})
    quiet = [timed(base, "POST", "/v1/commands", command)[1] for _ in range(5)]
    idle, trickling, refused = [], [], 0
    request = b"POST /v1/commands HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 99\r\n\r\n"
    for a in range(addresses):
        for i in range(each):
            s = socket.socket()
            s.bind(("127.0.0.%d" % (2 + a), 0))
            s.connect((host, port))
            s.settimeout(60)
            if i % 2 == 0:
                s.sendall(b"GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                status, _ = read_answer(s)
                if status != 200:
                    refused += 1
                idle.append(s)
            else:
                trickling.append([s, 0, None])
    began = time.monotonic()
    health, commands = [], []
    next_byte = began
    while time.monotonic() - began < seconds:
        now = time.monotonic()
        if now >= next_byte:
            next_byte += 1.0
            for t in trickling:
                if t[2] is not None:
                    continue
                try:
                    t[0].send(request[t[1] % len(request):t[1] % len(request) + 1])
                    t[1] += 1
                    if is_closed(t[0]):
                        t[2] = now - began
                except OSError:
                    t[2] = now - began
        health.append(timed(base, "GET", "/v1/health")[1])
        if len(health) % 4 == 0:
            commands.append(timed(base, "POST", "/v1/commands", command)[1])
        time.sleep(0.1)
    json.dump({"held": len(idle) + len(trickling), "refused": refused,
               "quiet_command_ms": quiet, "health_ms": health, "command_ms": commands,
               "trickling_closed_after": [t[2] for t in trickling],
               "idle_open": sum(0 if is_closed(s) else 1 for s in idle)}, sys.stdout)


def await_idle(base, idle):
    """Until the service counts this many idle connections. It is asked on
    one connection of its own, busy while it asks, so that no earlier
    asker of ours that the service has not yet seen go is counted."""
    until = time.monotonic() + 60
    c = connection(base)
    try:
        while time.monotonic() < until:
            c.request("GET", "/v1/health")
            counted = json.loads(c.getresponse().read())["connections"]
            if counted["idle"] == idle:
                return
    finally:
        c.close()
    raise RuntimeError(f"the service counts {counted} connections, never {idle} idle")


def cap(base, each):
    host, port = host_port(base)

    def connect(address):
        s = socket.socket()
        s.bind((address, 0))
        s.connect((host, port))
        s.settimeout(60)
        return s

    def ask(s):
        s.sendall(b"GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        return read_answer(s)[0]

    # Idle in this order as the service sees them: each one is answered and
    # waits for its next request before the next one connects.
    held = []
    statuses = []
    for n in range(each):
        held.append(connect("127.0.0.9"))
        statuses.append(ask(held[-1]))
        await_idle(base, n + 1)
    newest = connect("127.0.0.9")
    statuses.append(ask(newest))
    # The oldest idle one made room; the others are open.
    oldest_closed = is_closed(held[0], 5.0)
    others_open = sum(0 if is_closed(s) else 1 for s in held[1:])
    busy = held[1:] + [newest]
    for s in busy:
        s.sendall(b"GET /v1/health HTTP/1.1\r\n")
    # The service has seen them busy.
    await_idle(base, 0)
    one_more = connect("127.0.0.9")
    refused = read_answer(one_more)
    elsewhere = ask(connect("127.0.0.10"))
    json.dump({"statuses": statuses, "oldest_closed": oldest_closed, "others_open": others_open,
               "busy_refused": list(refused), "elsewhere": elsewhere}, sys.stdout)


def pipeline(base, path):
    with open(path, encoding="utf-8") as f:
        texts = json.load(f)
    host, port = host_port(base)
    s = socket.create_connection((host, port), timeout=60)
    s.sendall("".join(texts).encode("latin-1"))
    answers = []
    while True:
        status, body = read_answer(s)
        if status == 0:
            break
        answers.append({"status": status, "body": body})
    json.dump(answers, sys.stdout)


def idle_connection(base, seconds):
    host, port = host_port(base)
    s = socket.create_connection((host, port), timeout=60)
    s.sendall(b"GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
    first = read_answer(s)[0]
    time.sleep(seconds)
    closed = is_closed(s)
    second = 0
    if not closed:
        s.sendall(b"GET /v1/health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        second = read_answer(s)[0]
    json.dump({"first": first, "closed": closed, "second": second}, sys.stdout)


def streams(base, n):
    host, port = host_port(base)

    def open_stream():
        """A socket with an event stream open on it; None when refused."""
        s = socket.create_connection((host, port), timeout=60)
        s.sendall(b"GET /v1/events HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
        if data.startswith(b"HTTP/1.1 200"):
            return s
        s.close()
        return None

    def open_soon():
        """A stream, asked again while refused (places of watchers that just
        went are freed as the service sees their connections close)."""
        until = time.monotonic() + 10
        while time.monotonic() < until:
            s = open_stream()
            if s is not None:
                return s
        return None

    first = [open_soon() for _ in range(n)]
    extra = open_stream()
    for s in first:
        if s is not None:
            s.close()
    began = time.monotonic()
    again, refused = [], 0
    while len(again) < n and time.monotonic() - began < 10:
        s = open_stream()
        if s is None:
            refused += 1
        else:
            again.append(s)
    json.dump({"first": sum(1 for s in first if s is not None), "extra": extra is not None,
               "again": len(again), "refused": refused,
               "seconds": time.monotonic() - began}, sys.stdout)


def relay(device, port):
    import os
    import tty
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen(1)
    print(server.getsockname()[1], flush=True)
    while True:
        c, _ = server.accept()
        fd = os.open(device, os.O_RDWR | os.O_NOCTTY)
        tty.setraw(fd)
        try:
            while True:
                ready, _, _ = select.select([c, fd], [], [])
                if c in ready:
                    data = c.recv(4096)
                    if not data:
                        break
                    os.write(fd, data)
                if fd in ready:
                    c.sendall(os.read(fd, 4096))
        except OSError:
            pass
        os.close(fd)
        c.close()


def burst(base, clients, seconds, path):
    with open(path, encoding="utf-8") as f:
        texts = json.load(f)
    counts = {"answered": 0, "failed": 0}
    lock = threading.Lock()
    until = time.monotonic() + seconds

    def client(n):
        i = 0
        c = None
        while time.monotonic() < until:
            try:
                if c is None:
                    c = connection(base)
                    c.timeout = 5
                c.request("POST", "/v1/commands", body=json.dumps({"text": texts[(n + i) % len(texts)]}),
                          headers={"Content-Type": "application/json"})
                r = c.getresponse()
                r.read()
                with lock:
                    counts["answered" if r.status == 200 else "failed"] += 1
            except (OSError, http.client.HTTPException):
                with lock:
                    counts["failed"] += 1
                if c is not None:
                    c.close()
                c = None
                time.sleep(0.05)
            i += 1

    run_all(client, clients)
    json.dump(counts, sys.stdout)


def main():
    job, base = sys.argv[1], sys.argv[2]
    if job == "cases":
        cases(base, sys.argv[3])
    elif job == "concurrent":
        concurrent(base, int(sys.argv[3]), int(sys.argv[4]), sys.argv[5])
    elif job == "tls":
        tls(base, sys.argv[3])
    elif job == "stall":
        stall(base)
    elif job == "hold":
        hold(base, int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]))
    elif job == "cap":
        cap(base, int(sys.argv[3]))
    elif job == "pipeline":
        pipeline(base, sys.argv[3])
    elif job == "idle":
        idle_connection(base, float(sys.argv[3]))
    elif job == "streams":
        streams(base, int(sys.argv[3]))
    elif job == "relay":
        relay(sys.argv[3], int(sys.argv[4]))
    elif job == "burst":
        burst(base, int(sys.argv[3]), float(sys.argv[4]), sys.argv[5])
    else:
        sys.exit("unknown job " + job)
    print()


if __name__ == "__main__":
    main()
