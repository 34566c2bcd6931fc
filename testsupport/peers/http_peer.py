#!/usr/bin/env python3
"""A web peer for the engine's tests, on 127.0.0.1 only.

Answers every request (GET or POST, plain or TLS) with one fixed body and
writes each request's bytes, exactly as they came, to request-N.txt in the
record folder. The port it listens on is written to the port file once it
accepts connections.

    http_peer.py --port-file F --record DIR [--reply TEXT] [--reply-if NEEDLE=TEXT]... [--cert PEM]
"""
import argparse
import os
import socket
import socketserver
import ssl
import sys


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--reply", default="OK")
    parser.add_argument("--reply-if", action="append", default=[],
                        help="NEEDLE=TEXT: the reply for a request that holds NEEDLE")
    parser.add_argument("--cert", help="PEM with certificate and key: serve TLS")
    args = parser.parse_args()
    default_reply = args.reply.encode("latin-1")
    replies = []
    for rule in args.reply_if:
        needle, _, text = rule.partition("=")
        replies.append((needle.encode("latin-1"), text.encode("latin-1")))
    counter = {"n": 0}

    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            conn = self.request
            conn.settimeout(5)
            data = b""
            try:
                while b"\r\n\r\n" not in data:
                    chunk = conn.recv(4096)
                    if not chunk:
                        break
                    data += chunk
                head = data.split(b"\r\n\r\n", 1)[0].decode("latin-1")
                length = 0
                for line in head.split("\r\n")[1:]:
                    name, _, value = line.partition(":")
                    if name.strip().lower() == "content-length":
                        length = int(value.strip())
                while len(data) - len(head) - 4 < length:
                    chunk = conn.recv(4096)
                    if not chunk:
                        break
                    data += chunk
                # Bytes sent beyond the declared length are recorded as well.
                conn.settimeout(0.3)
                try:
                    while True:
                        chunk = conn.recv(4096)
                        if not chunk:
                            break
                        data += chunk
                except (socket.timeout, ssl.SSLError, OSError):
                    pass
                counter["n"] += 1
                path = os.path.join(args.record, "request-%d.txt" % counter["n"])
                with open(path + ".part", "wb") as out:
                    out.write(data)
                os.rename(path + ".part", path)
                conn.settimeout(5)
                reply = next((text for needle, text in replies if needle in data), default_reply)
                conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                             + str(len(reply)).encode() + b"\r\n\r\n" + reply)
            except (OSError, ValueError):
                pass

    class Server(socketserver.ThreadingTCPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(args.port_file + ".part", "w") as out:
        out.write(str(server.server_address[1]))
    os.rename(args.port_file + ".part", args.port_file)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
