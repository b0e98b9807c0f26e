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
"""
import http.client
import json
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


def cases(base, path):
    results = []
    with open(path, encoding="utf-8") as f:
        listed = json.load(f)
    for case in listed:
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
            results.append({"status": status, "body": body.decode("latin-1"), "headers": {}})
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
                        "headers": {k.lower(): v for k, v in r.getheaders()}})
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

    threads = [threading.Thread(target=client, args=(n,)) for n in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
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
    else:
        sys.exit("unknown job " + job)
    print()


if __name__ == "__main__":
    main()
