#!/usr/bin/env python3
"""A release server on this computer for the updater's tests.

  release_server.py start --port-file FILE   starts the server in the background on a free
                                             port of 127.0.0.1 and writes the port into FILE
  release_server.py stop --port-file FILE    asks it to stop

Tests add routes while it runs: POST /_route with a JSON object
  {"path": "/a", "status": 200, "body": "text", "body_hex": "00ff..",
   "redirect": "/b", "slow": {"bytes": N, "chunk": 4096, "delay": 0.05, "length": L, "hold": S},
   "endless": {"chunk": 65536}, "stall": seconds, "require": {"User-Agent": "..."}}
and read what a route received with GET /_requests?path=/a (a JSON list of header
objects). A route whose "require" headers differ answers 400. "slow" sends N bytes a
chunk at a time with a pause after each, announcing L bytes (N when not given), then
holds the connection open for S seconds without a word (none when not given); "endless"
sends a body without end as fast as the client takes it; "stall" answers nothing for
that long. The server stops by itself after ten idle minutes, and after an hour in any
case.
"""
import argparse
import json
import os
import sys
import threading
import time
import urllib.parse
import urllib.request
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

IDLE_SECONDS = 600
LIFETIME_SECONDS = 3600

routes = {}
requests_seen = {}
lock = threading.Lock()
last_request = [time.monotonic()]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, status, body, extra=None):
        self.send_response(status)
        for key, value in (extra or {}).items():
            self.send_header(key, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        last_request[0] = time.monotonic()
        length = int(self.headers.get("Content-Length", "0"))
        data = self.rfile.read(length)
        if self.path == "/_route":
            route = json.loads(data.decode("utf-8"))
            with lock:
                routes[route["path"]] = route
                requests_seen.pop(route["path"], None)
            self.send_body(200, b"ok")
        else:
            self.send_body(404, b"no such control")

    def do_GET(self):
        last_request[0] = time.monotonic()
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/_stop":
            self.send_body(200, b"stopping")
            threading.Thread(target=self.server.shutdown, daemon=True).start()
            return
        if url.path == "/_requests":
            wanted = urllib.parse.parse_qs(url.query).get("path", [""])[0]
            with lock:
                seen = list(requests_seen.get(wanted, []))
            self.send_body(200, json.dumps(seen).encode("utf-8"), {"Content-Type": "application/json"})
            return

        with lock:
            route = routes.get(url.path)
            requests_seen.setdefault(url.path, []).append({k: v for k, v in self.headers.items()})
        if route is None:
            self.send_body(404, b"not found")
            return
        self.answer(route)

    def answer(self, route):
        if route.get("stall"):
            time.sleep(min(float(route["stall"]), 60.0))
            self.close_connection = True
            return
        for key, value in route.get("require", {}).items():
            if self.headers.get(key) != value:
                self.send_body(400, ("wrong %s: %s" % (key, self.headers.get(key))).encode("utf-8"))
                return
        if "redirect" in route:
            self.send_body(route.get("status", 302), b"", {"Location": route["redirect"]})
            return
        if "slow" in route:
            self.answer_slowly(route["slow"])
            return
        if "endless" in route:
            self.answer_endlessly(route["endless"])
            return
        body = bytes.fromhex(route["body_hex"]) if "body_hex" in route else route.get("body", "").encode("utf-8")
        self.send_body(route.get("status", 200), body)

    def answer_slowly(self, slow):
        total, chunk, delay = int(slow["bytes"]), int(slow.get("chunk", 4096)), float(slow.get("delay", 0.05))
        self.send_response(200)
        self.send_header("Content-Length", str(int(slow.get("length", total))))
        self.end_headers()
        sent = 0
        try:
            while sent < total:
                piece = min(chunk, total - sent)
                self.wfile.write(b"s" * piece)
                self.wfile.flush()
                sent += piece
                time.sleep(delay)
            time.sleep(min(float(slow.get("hold", 0)), 60.0))
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True

    def answer_endlessly(self, endless):
        piece = b"x" * int(endless.get("chunk", 65536))
        self.send_response(200)
        self.send_header("Connection", "close")
        self.end_headers()
        try:
            while True:
                self.wfile.write(piece)
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.close_connection = True


def watch(server, started):
    while True:
        time.sleep(1.0)
        now = time.monotonic()
        if now - last_request[0] > IDLE_SECONDS or now - started > LIFETIME_SECONDS:
            server.shutdown()
            return


def serve(port_file):
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    temporary = port_file + ".new"
    with open(temporary, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(temporary, port_file)
    threading.Thread(target=watch, args=(server, time.monotonic()), daemon=True).start()
    server.serve_forever()
    try:
        with open(port_file) as f:
            if f.read().strip() == str(server.server_address[1]):
                os.remove(port_file)
    except OSError:
        pass


def start(port_file):
    try:
        os.remove(port_file)
    except OSError:
        pass
    if os.fork() == 0:
        # The test runner waits for the starting test's output to close: the server
        # lets go of it and of the terminal.
        os.setsid()
        null = os.open(os.devnull, os.O_RDWR)
        for fd in (0, 1, 2):
            os.dup2(null, fd)
        serve(port_file)
        os._exit(0)
    deadline = time.monotonic() + 10
    while time.monotonic() < deadline:
        if os.path.exists(port_file):
            print("release server on port", open(port_file).read().strip())
            return 0
        time.sleep(0.05)
    print("the release server did not start", file=sys.stderr)
    return 1


def stop(port_file):
    try:
        port = open(port_file).read().strip()
    except OSError:
        return 0
    try:
        urllib.request.urlopen("http://127.0.0.1:%s/_stop" % port, timeout=5).read()
    except OSError:
        pass
    return 0


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("action", choices=["start", "stop", "serve"])
    parser.add_argument("--port-file", required=True)
    args = parser.parse_args()
    if args.action == "start":
        sys.exit(start(args.port_file))
    if args.action == "stop":
        sys.exit(stop(args.port_file))
    serve(args.port_file)
