"""A small HTTP proxy for the update tests, in front of the test's nginx on
loopback: it passes requests on and does, on demand, what a real server
does not: close the connection after N bytes of the body, stall, answer
500 or 503, answer 200 with an HTML page; and what a hostile server does,
one mode per attack:

  etag-cr            the answer's ETag is "a\rInjected: yes"
  date-esc           Last-Modified holds ESC and BEL, no ETag; a request
                     with If-Modified-Since is answered 304 with it
  location-esc       a 302 to an address that holds ESC and BEL
  splice-other NAME  a Range request goes to NAME without If-Range: a 206
                     of another file at the asked offset, with its ETag
  short-range N      a Range request "bytes=S-" goes on as S to S+N-1: a
                     206 of only part of the rest
  unasked-range N    a request without Range goes on with bytes 0 to N-1:
                     a 206 nobody asked for
  trickle RATE       the body at RATE bytes a second, never stalling
  huge-headers       a 200 with a megabyte of header lines

The mode is the first line of the mode file, read at each request; a mode
ending in "-once" applies to one request and then becomes "pass". Each
request's line and its Range, If-Range, If-None-Match and
If-Modified-Since headers go to the log file (and an "Injected" header,
should a client let one through), and "stalled" when a stall begins.

usage: fault_proxy.py PORT UPSTREAM_PORT MODE_FILE LOG_FILE
"""
import http.client
import http.server
import sys
import threading
import time

port, upstream, mode_file, log_file = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]
lock = threading.Lock()


def log(text):
    with lock, open(log_file, "a") as f:
        f.write(text + "\n")


def take_mode():
    with lock:
        with open(mode_file) as f:
            words = (f.readline().split() or ["pass"])
        if words[0].endswith("-once"):
            with open(mode_file, "w") as f:
                f.write("pass\n")
            words[0] = words[0][: -len("-once")]
    return words


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        words = take_mode()
        mode = words[0]
        seen = [f"{self.command} {self.path} mode={mode}"]
        for name in ("Range", "If-Range", "If-None-Match", "If-Modified-Since", "User-Agent",
                     "Injected"):
            if self.headers.get(name):
                seen.append(f"{name}: {self.headers[name]}")
        log(" | ".join(seen))
        if mode in ("500", "503"):
            body = b"<html><body>Service Unavailable</body></html>\n"
            self.send_response(int(mode))
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            return
        if mode == "html":
            body = b"<!DOCTYPE html>\n<html><head><title>Log in</title></head><body>Please log in</body></html>\n"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body)
            return
        if mode == "location-esc":
            self.send_response(302)
            self.send_header("Location", f"http://127.0.0.1:{port}/\x1b]0;owned\x07astorb\x1b[2J.dat.gz")
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            return
        if mode == "huge-headers":
            self.send_response(200)
            for i in range(16384):
                self.send_header(f"X-Filler-{i}", "x" * 60)
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
            return
        if mode == "date-esc" and self.headers.get("If-Modified-Since"):
            self.send_response(304)
            self.send_header("Last-Modified", "Wed, 01 Jan 2025 00:00:00 GMT\x1b[2J\x07")
            self.send_header("Connection", "close")
            self.end_headers()
            return
        path = self.path
        headers = {k: v for k, v in self.headers.items() if k.lower() not in ("connection", "host")}
        asked = headers.get("Range", "")
        if mode == "splice-other" and asked:
            path = "/" + words[1]
            headers.pop("If-Range", None)
        if mode == "short-range" and asked.startswith("bytes=") and asked.endswith("-"):
            start = int(asked[len("bytes="):-1])
            headers["Range"] = f"bytes={start}-{start + int(words[1]) - 1}"
            headers.pop("If-Range", None)
        if mode == "unasked-range" and not asked:
            headers["Range"] = f"bytes=0-{int(words[1]) - 1}"
        connection = http.client.HTTPConnection("127.0.0.1", upstream, timeout=30)
        connection.request("GET", path, headers=headers)
        answer = connection.getresponse()
        self.send_response(answer.status, answer.reason)
        for name, value in answer.getheaders():
            if name.lower() in ("connection", "transfer-encoding"):
                continue
            if mode == "etag-cr" and name.lower() == "etag":
                value = '"a\rInjected: yes"'
            if mode == "date-esc" and name.lower() == "etag":
                continue
            if mode == "date-esc" and name.lower() == "last-modified":
                value = "Wed, 01 Jan 2025 00:00:00 GMT\x1b[2J\x07"
            self.send_header(name, value)
        self.send_header("Connection", "close")
        self.end_headers()
        limit = int(words[1]) if mode in ("close-after", "stall") else None
        rate = int(words[1]) if mode == "trickle" else None
        sent = 0
        while True:
            chunk = answer.read(max(1, rate // 10) if rate else 4096)
            if not chunk:
                break
            if rate:
                time.sleep(0.1)
            if limit is not None and sent + len(chunk) >= limit:
                self.wfile.write(chunk[: limit - sent])
                self.wfile.flush()
                if mode == "stall":
                    log("stalled")
                    time.sleep(3600)
                self.close_connection = True
                return
            self.wfile.write(chunk)
            sent += len(chunk)
        self.wfile.flush()
        self.close_connection = True


server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
server.daemon_threads = True
server.serve_forever()
