#!/usr/bin/env python3
"""A simulated device central for the engine's tests, on 127.0.0.1 only.

    central_peer.py --port-file F [--port P] [--engine URL] [--init-delay S] [--stall]

Serves XML-RPC: "init" (records the callback address the engine registers),
"getValue" (answers the values set with "test.setValue", a fault for any
other), and every other method (recorded, answered ""). With --init-delay the
first "init" is answered only after S seconds. With --stall it accepts
connections and reads, but never answers.

The test drives it through methods of its own:
  test.setValue(address, datapoint, value)   what "getValue" answers
  test.send(framing, method, params)         calls the engine back ("xml" or
                                             "bin", the Bin framing written with
                                             struct); the answer, or a struct
                                             {"fault": code, "text": string}
  test.calls(method)                         [[seconds since start, params], ...]
The port goes to the port file once it accepts connections.
"""
import argparse
import math
import os
import socket
import socketserver
import struct
import threading
import time
import xmlrpc.client
import xmlrpc.server
from xmlrpc.client import Fault

BIN_INT, BIN_BOOL, BIN_STRING, BIN_DOUBLE, BIN_DATETIME, BIN_BASE64 = 1, 2, 3, 4, 5, 6
BIN_ARRAY, BIN_STRUCT = 0x100, 0x101


def bin_value(v):
    if isinstance(v, bool):
        return struct.pack(">iB", BIN_BOOL, 1 if v else 0)
    if isinstance(v, int):
        return struct.pack(">ii", BIN_INT, v)
    if isinstance(v, float):
        mantissa, exponent = math.frexp(v)
        return struct.pack(">iii", BIN_DOUBLE, int(mantissa * (1 << 30)), exponent)
    if isinstance(v, str):
        data = v.encode("latin-1")
        return struct.pack(">ii", BIN_STRING, len(data)) + data
    if isinstance(v, (list, tuple)):
        return struct.pack(">ii", BIN_ARRAY, len(v)) + b"".join(bin_value(x) for x in v)
    if isinstance(v, dict):
        out = struct.pack(">ii", BIN_STRUCT, len(v))
        for key, x in v.items():
            name = key.encode("latin-1")
            out += struct.pack(">i", len(name)) + name + bin_value(x)
        return out
    raise TypeError("no Bin form for %r" % (v,))


def bin_read(data, at):
    (kind,) = struct.unpack_from(">i", data, at)
    at += 4
    if kind == BIN_INT:
        return struct.unpack_from(">i", data, at)[0], at + 4
    if kind == BIN_BOOL:
        return data[at] != 0, at + 1
    if kind in (BIN_STRING, BIN_BASE64):
        (n,) = struct.unpack_from(">i", data, at)
        raw = data[at + 4:at + 4 + n]
        return (raw.decode("latin-1") if kind == BIN_STRING else raw), at + 4 + n
    if kind == BIN_DOUBLE:
        mantissa, exponent = struct.unpack_from(">ii", data, at)
        return math.ldexp(mantissa / float(1 << 30), exponent), at + 8
    if kind == BIN_DATETIME:
        return struct.unpack_from(">i", data, at)[0], at + 4
    if kind == BIN_ARRAY:
        (n,) = struct.unpack_from(">i", data, at)
        at += 4
        items = []
        for _ in range(n):
            item, at = bin_read(data, at)
            items.append(item)
        return items, at
    if kind == BIN_STRUCT:
        (n,) = struct.unpack_from(">i", data, at)
        at += 4
        members = {}
        for _ in range(n):
            (length,) = struct.unpack_from(">i", data, at)
            name = data[at + 4:at + 4 + length].decode("latin-1")
            members[name], at = bin_read(data, at + 4 + length)
        return members, at
    raise ValueError("unknown Bin type %d" % kind)


def recv_exactly(conn, n):
    data = b""
    while len(data) < n:
        chunk = conn.recv(n - len(data))
        if not chunk:
            raise ConnectionError("closed after %d of %d bytes" % (len(data), n))
        data += chunk
    return data


def call_bin(host, port, method, params):
    name = method.encode("latin-1")
    body = struct.pack(">i", len(name)) + name + struct.pack(">i", len(params))
    body += b"".join(bin_value(p) for p in params)
    with socket.create_connection((host, port), timeout=10) as conn:
        conn.sendall(b"Bin\x00" + struct.pack(">i", len(body)) + body)
        head = recv_exactly(conn, 8)
        if head[:3] != b"Bin":
            raise ValueError("not a Bin answer: %r" % head)
        (length,) = struct.unpack(">i", head[4:8])
        value, _ = bin_read(recv_exactly(conn, length), 0)
    if head[3] == 0xFF:
        return {"fault": value.get("faultCode", 0), "text": value.get("faultString", "")}
    return value


def split_url(url):
    rest = url.split("://", 1)[-1]
    host, _, port = rest.partition(":")
    return host, int(port.split("/", 1)[0])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--engine", default="")
    parser.add_argument("--init-delay", type=float, default=0.0)
    parser.add_argument("--stall", action="store_true")
    args = parser.parse_args()

    def write_port(port):
        with open(args.port_file + ".tmp", "w") as f:
            f.write(str(port))
        os.replace(args.port_file + ".tmp", args.port_file)

    if args.stall:
        server = socket.socket()
        server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        server.bind(("127.0.0.1", args.port))
        server.listen(16)
        write_port(server.getsockname()[1])
        held = []
        while True:
            conn, _ = server.accept()
            held.append(conn)
            threading.Thread(target=lambda c=conn: [None for _ in iter(lambda: c.recv(65536), b"")],
                             daemon=True).start()

    lock = threading.Lock()
    started = time.monotonic()
    state = {"engine": args.engine, "delayed": False}
    calls = []
    values = {}

    class Central:
        def _dispatch(self, method, params):
            if method == "test.setValue":
                with lock:
                    values[(params[0], params[1])] = params[2]
                return ""
            if method == "test.send":
                return send(*params)
            if method == "test.calls":
                with lock:
                    return [[t, p] for t, m, p in calls if m == params[0]]
            with lock:
                calls.append((time.monotonic() - started, method, list(params)))
            if method == "init":
                with lock:
                    delay = args.init_delay if not state["delayed"] else 0.0
                    state["delayed"] = True
                if len(params) > 1 and params[1]:
                    with lock:
                        state["engine"] = params[0]
                time.sleep(delay)
                return ""
            if method == "getValue":
                with lock:
                    key = (params[0], params[1])
                    if key in values:
                        return values[key]
                raise Fault(-5, "unknown datapoint")
            return ""

    def send(framing, method, params):
        with lock:
            url = state["engine"]
        host, port = split_url(url)
        if framing == "bin":
            return call_bin(host, port, method, params)
        proxy = xmlrpc.client.ServerProxy("http://%s:%d/RPC2" % (host, port), encoding="iso-8859-1")
        try:
            return getattr(proxy, method)(*params)
        except Fault as fault:
            return {"fault": fault.faultCode, "text": fault.faultString}

    class Server(socketserver.ThreadingMixIn, xmlrpc.server.SimpleXMLRPCServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", args.port), logRequests=False, allow_none=True, encoding="iso-8859-1")
    server.register_instance(Central())
    write_port(server.server_address[1])
    server.serve_forever()


if __name__ == "__main__":
    main()
