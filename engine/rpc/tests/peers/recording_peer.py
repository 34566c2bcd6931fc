#!/usr/bin/env python3
"""A simulated XML-RPC peer on 127.0.0.1 for the engine's scenario tests.

recording_peer.py LOG PORTFILE [--stall] [--fault METHOD ...] [--refuse METHOD ...] [--unknown METHOD ...]
                  [--bind ADDRESS] [--silent-unregister | --slow-unregister MS] [--silent-register]
                  [--multicall]

Serves every method: writes one JSON line {"method": ..., "params": ...} per
call to LOG and answers "" (a fault for the methods named with --fault, code
-1; with --refuse, code -2; with --unknown, the fault of a method the server
does not serve).
With --stall it accepts connections and reads, but never answers. The port
it listens on goes to PORTFILE once it is ready. --bind listens on another
loopback address (127.0.0.2 standing in for another host). With
--silent-unregister it answers the registrations and logs, but never answers,
an "init" with an empty id (a central gone silent after the registration);
with --slow-unregister MS it logs and answers such an "init" only after MS
milliseconds. With --silent-register it logs an "init" with an id (a
registration) and never answers it. With --multicall it serves "system.multicall" too, logging
each call in it.
"""
import json
import os
import socket
import socketserver
import sys
import threading
import time
import xmlrpc.server
from xmlrpc.client import Fault


def write_port(path, port):
    with open(path + ".tmp", "w") as f:
        f.write(str(port))
    os.replace(path + ".tmp", path)


def drain(conn):
    while conn.recv(65536):
        pass


def stall(portfile):
    server = socket.socket()
    server.bind(("127.0.0.1", 0))
    server.listen(16)
    write_port(portfile, server.getsockname()[1])
    held = []
    while True:
        conn, _ = server.accept()
        held.append(conn)
        threading.Thread(target=drain, args=(conn,), daemon=True).start()


def serve(log, portfile, faults, address, silent_unregister, slow_unregister_ms, silent_register, multicall):
    lock = threading.Lock()

    class Peer:
        def _dispatch(self, method, params):
            unregister = method == "init" and len(params) > 1 and params[1] == ""
            if unregister and slow_unregister_ms:
                time.sleep(slow_unregister_ms / 1000.0)
            with lock, open(log, "a") as f:
                f.write(json.dumps({"method": method, "params": list(params)}, sort_keys=True) + "\n")
            register = method == "init" and len(params) > 1 and params[1] != ""
            if (silent_unregister and unregister) or (silent_register and register):
                while True:
                    time.sleep(3600)
            if method in faults:
                code = faults[method]
                raise Fault(-1 if code is None else code,
                            method + (": unknown method name" if code is None else " refused"))
            return ""

    class Server(socketserver.ThreadingMixIn, xmlrpc.server.SimpleXMLRPCServer):
        daemon_threads = True

    server = Server((address, 0), logRequests=False, allow_none=True, encoding="iso-8859-1")
    server.register_instance(Peer())
    if multicall:
        server.register_multicall_functions()
    write_port(portfile, server.server_address[1])
    server.serve_forever()


def main():
    log, portfile = sys.argv[1], sys.argv[2]
    rest = sys.argv[3:]
    if "--stall" in rest:
        stall(portfile)
        return
    codes = {"--fault": -1, "--refuse": -2, "--unknown": None}
    faults = {rest[i + 1]: codes[a] for i, a in enumerate(rest) if a in codes and i + 1 < len(rest)}
    binds = [rest[i + 1] for i, a in enumerate(rest) if a == "--bind" and i + 1 < len(rest)]
    address = binds[0] if binds and binds[0].startswith("127.") else "127.0.0.1"
    slow = [int(rest[i + 1]) for i, a in enumerate(rest) if a == "--slow-unregister" and i + 1 < len(rest)]
    serve(log, portfile, faults, address, "--silent-unregister" in rest, slow[0] if slow else 0,
          "--silent-register" in rest, "--multicall" in rest)


if __name__ == "__main__":
    main()
