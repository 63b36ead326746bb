#!/usr/bin/python3
"""A stand-in for the maker's update service, for the update-check tests.

It makes its own throw-away certificate authority and a certificate for 127.0.0.1, serves HTTPS
on a free loopback port and answers every request with the canned answer the test last wrote.

Files in the working folder (--dir):
  ca.pem         the authority the tests trust (written before "port")
  port           the port number, written once the server listens
  answer.json    {"status": 200, "contentType": "...", "body": "...", "hang": false};
                 read afresh for every request; "hang" holds the request open without answering
  requests.log   one line per request received: its path and query
  hangups.log    one line per held-open request that the client broke off

The server stops by itself after --lifetime seconds, or as soon as the process that started it
has gone, so a crashed test run leaves nothing behind.
"""

import argparse
import http.server
import json
import os
import select
import ssl
import subprocess
import threading
import time

HANG_LIMIT_SECONDS = 15.0


def make_certificates(folder, openssl_program):
    def openssl(*args):
        subprocess.run([openssl_program, *args], cwd=folder, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Grundvik test authority",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
            "-nodes", "-keyout", "server.key", "-out", "server.csr",
            "-subj", "/CN=127.0.0.1")
    with open(os.path.join(folder, "server.ext"), "w") as ext:
        ext.write("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                  "extendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
            "-CAcreateserial", "-days", "2", "-out", "server.pem", "-extfile", "server.ext")


class CannedAnswerHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        folder = self.server.folder

        with self.server.log_lock, open(os.path.join(folder, "requests.log"), "a") as log:
            log.write(self.path + "\n")

        try:
            with open(os.path.join(folder, "answer.json"), encoding="utf-8") as f:
                answer = json.load(f)
        except (OSError, ValueError):
            answer = {"status": 404, "body": ""}

        if answer.get("hang", False):
            deadline = time.monotonic() + HANG_LIMIT_SECONDS
            while time.monotonic() < deadline and not self.server.stopping.is_set():
                if self.client_has_hung_up():
                    with self.server.log_lock, open(os.path.join(folder, "hangups.log"), "a") as log:
                        log.write(self.path + "\n")
                    break
            self.close_connection = True
            return

        body = answer.get("body", "").encode("utf-8")
        self.send_response(int(answer.get("status", 200)))
        self.send_header("Content-Type", answer.get("contentType", "application/json"))
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def client_has_hung_up(self):
        # The client has nothing more to send after its request, so anything readable on the
        # connection is its closing.
        readable, _, _ = select.select([self.connection], [], [], 0.05)
        if not readable:
            return False
        try:
            return self.connection.recv(1) == b""
        except (ssl.SSLError, OSError):
            return True

    def log_message(self, format, *args):
        pass


class LoopbackHttpsServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, folder, context):
        super().__init__(("127.0.0.1", 0), CannedAnswerHandler)
        self.folder = folder
        self.context = context
        self.log_lock = threading.Lock()
        self.stopping = threading.Event()

    def finish_request(self, request, client_address):
        # The handshake runs on the request's own thread, so a stalled client never blocks
        # the accepting loop.
        try:
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        self.RequestHandlerClass(tls, client_address, self)

    def handle_error(self, request, client_address):
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--lifetime", type=float, default=120.0)
    parser.add_argument("--openssl", default="openssl")
    args = parser.parse_args()

    folder = os.path.abspath(args.dir)
    make_certificates(folder, args.openssl)

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, "server.pem"), os.path.join(folder, "server.key"))

    server = LoopbackHttpsServer(folder, context)
    threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                     daemon=True).start()

    port_file = os.path.join(folder, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)

    parent = os.getppid()
    deadline = time.monotonic() + args.lifetime
    while time.monotonic() < deadline and os.getppid() == parent:
        time.sleep(0.2)

    server.stopping.set()
    server.shutdown()
    server.server_close()


if __name__ == "__main__":
    main()
