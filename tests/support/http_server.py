#!/usr/bin/env python3
"""A small HTTP(S) server for the web tests.

Serves files below --root, plus endpoints that misbehave on purpose. Binds 127.0.0.1 on a free
port and prints "PORT <n>" once it listens. Endpoints:

  /files/<path>               the file (404 with the status text "No Such File" when missing)
  /gzip/<path>[?case=GZIP]    the file gzip-compressed, Content-Encoding in the given case
  /badgzip                    Content-Encoding: gzip over bytes that are not gzip
  /status/<code>[?text=T]     that status with the reason phrase T (or the usual one) and a body
  /redirect?to=URL[&code=302] a redirect to URL
  /auth/<path>                the file, behind HTTP basic authentication (--user, --password)
  /big?bytes=N                N bytes of a repeating pattern
  /empty                      200 with an empty body
  /stall?bytes=N              declares 1000000 bytes, sends N, then stops sending
  /slowreply                  sends nothing for a long time
  /echo                       the request line, headers and body back as text (GET or POST)
  /upload                     200 "Stored" for any request
  /authupload                 200 "Stored" behind HTTP basic authentication (--user, --password)
  /download/<path>            the file <path> below --root (the update service's reply); the
                              request's path and query are written to <path>.request first
POSTs to any address are appended to --capture (when given) as one JSON line each: the path, the
content type, the user agent, every header in the order it came ("headers", name and value pairs)
and the body (as latin-1 text).
"""
import argparse
import base64
import gzip
import http.server
import json
import os
import ssl
import sys
import time
import urllib.parse

PATTERN = bytes(range(256))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ArvellaTestServer/1"

    def log_message(self, format, *args):  # keep test output quiet
        pass

    def reply(self, code, body=b"", headers=(), text=None):
        self.send_response(code, text)
        length_sent = False
        for name, value in headers:
            if name.lower() == "content-length":
                length_sent = True
            self.send_header(name, value)
        if not length_sent:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD" and body:
            self.wfile.write(body)

    def read_file(self, relative):
        path = os.path.normpath(os.path.join(self.server.root, urllib.parse.unquote(relative)))
        if not path.startswith(os.path.normpath(self.server.root) + os.sep) or not os.path.isfile(path):
            return None
        with open(path, "rb") as handle:
            return handle.read()

    def not_found(self):
        self.reply(404, b"missing", text="No Such File")

    def do_HEAD(self):
        self.do_GET()

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if self.server.capture:
            record = {
                "path": self.path,
                "contentType": self.headers.get("Content-Type"),
                "userAgent": self.headers.get("User-Agent"),
                "headers": [[name, value] for name, value in self.headers.items()],
                "body": body.decode("latin-1"),
            }
            with open(self.server.capture, "a", encoding="utf-8") as handle:
                handle.write(json.dumps(record) + "\n")
        self.handle_get(body)

    def do_GET(self):
        self.handle_get(b"")

    def handle_get(self, body):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        path = url.path

        if path.startswith("/files/"):
            data = self.read_file(path[len("/files/"):])
            if data is None:
                return self.not_found()
            return self.reply(200, data, [("Content-Type", "application/octet-stream")])

        if path.startswith("/gzip/"):
            data = self.read_file(path[len("/gzip/"):])
            if data is None:
                return self.not_found()
            case = query.get("case", ["gzip"])[0]
            return self.reply(200, gzip.compress(data), [("Content-Encoding", case)])

        if path.startswith("/download/"):
            relative = path[1:]
            target = os.path.normpath(os.path.join(self.server.root, relative))
            if target.startswith(os.path.normpath(self.server.root) + os.sep):
                os.makedirs(os.path.dirname(target), exist_ok=True)
                with open(target + ".request", "w") as handle:
                    handle.write(self.path)
            data = self.read_file(relative)
            if data is None:
                return self.not_found()
            return self.reply(200, data, [("Content-Type", "text/plain; charset=utf-8")])

        if path == "/badgzip":
            return self.reply(200, b"this is not gzip data at all", [("Content-Encoding", "gzip")])

        if path.startswith("/status/"):
            code = int(path[len("/status/"):])
            text = query.get("text", [None])[0]
            return self.reply(code, b"status body", text=text)

        if path == "/redirect":
            code = int(query.get("code", ["302"])[0])
            return self.reply(code, b"moved", [("Location", query["to"][0])])

        if path == "/upload":
            return self.reply(200, b"Stored", text="Stored")

        if path.startswith("/auth/") or path == "/authupload":
            expected = base64.b64encode(
                ("%s:%s" % (self.server.user, self.server.password)).encode()).decode()
            if self.headers.get("Authorization") != "Basic " + expected:
                return self.reply(401, b"who are you", [("WWW-Authenticate", 'Basic realm="tests"')],
                                  text="Unauthorized")
            if path == "/authupload":
                return self.reply(200, b"Stored", text="Stored")
            data = self.read_file(path[len("/auth/"):])
            if data is None:
                return self.not_found()
            return self.reply(200, data)

        if path == "/big":
            count = int(query.get("bytes", ["0"])[0])
            data = (PATTERN * (count // len(PATTERN) + 1))[:count]
            return self.reply(200, data)

        if path == "/empty":
            return self.reply(200, b"")

        if path == "/stall":
            count = int(query.get("bytes", ["0"])[0])
            self.send_response(200)
            self.send_header("Content-Length", "1000000")
            self.end_headers()
            self.wfile.write(b"x" * count)
            self.wfile.flush()
            time.sleep(60)
            return

        if path == "/slowreply":
            time.sleep(60)
            return

        if path == "/echo":
            lines = ["%s %s" % (self.command, self.path)]
            lines += ["%s: %s" % (name, value) for name, value in self.headers.items()]
            data = ("\n".join(lines) + "\n\n").encode("utf-8") + body
            return self.reply(200, data, [("Content-Type", "text/plain")])

        self.not_found()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--user", default="user")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--capture")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()

    server = Server(("127.0.0.1", 0), Handler)
    server.root = os.path.abspath(args.root)
    server.user = args.user
    server.password = args.password
    server.capture = args.capture
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
