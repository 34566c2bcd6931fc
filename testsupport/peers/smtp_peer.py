#!/usr/bin/env python3
"""A mail server for the engine's tests, on 127.0.0.1 only.

Speaks enough SMTP for one client: EHLO, STARTTLS, AUTH (LOGIN, PLAIN,
CRAM-MD5, DIGEST-MD5, checked against one user), MAIL FROM, RCPT TO, DATA,
RSET, NOOP and QUIT. Plain, with STARTTLS, or TLS from the first byte.
Each mail's data (the bytes between DATA and the closing dot, as they came)
goes to mail-N.txt in the record folder, each connection's client lines to
session-N.txt. The port is written to the port file once it accepts.

    smtp_peer.py --port-file F --record DIR [--mode plain|starttls|tls]
                 [--cert PEM] [--auth "LOGIN PLAIN ..."] [--user U --password P]
                 [--refuse ADDRESS]... [--rcpt-reply "ADDRESS|REPLY|N"]...
                 [--silent] [--line-limit BYTES]

--rcpt-reply answers RCPT TO of that address with the reply the first N
times (every time with N 0; "421 ..." also closes the connection); --silent
accepts and never says a word; --line-limit closes a connection whose line
is longer.
"""
import argparse
import asyncio
import base64
import hashlib
import hmac
import os
import ssl
import sys
import time

MAX_LINE = 65536


def write_file(path, data):
    with open(path + ".part", "wb") as out:
        out.write(data)
    os.rename(path + ".part", path)


def digest_fields(text):
    fields = {}
    for part in text.split(","):
        key, _, value = part.partition("=")
        value = value.strip()
        if len(value) >= 2 and value[0] == '"' and value[-1] == '"':
            value = value[1:-1]
        fields[key.strip()] = value
    return fields


def md5_hex(data):
    return hashlib.md5(data).hexdigest()


class Peer:
    def __init__(self, args):
        self.args = args
        self.methods = args.auth.split()
        self.context = None
        if args.cert:
            self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.context.load_cert_chain(args.cert)
        self.sessions = 0
        self.mails = 0
        self.rcpt_replies = {}
        self.rcpt_seen = {}
        for rule in args.rcpt_reply:
            address, reply, times = rule.split("|")
            self.rcpt_replies[address] = (reply, int(times))

    async def handle(self, reader, writer):
        self.sessions += 1
        session = self.sessions
        lines = []
        tls = self.args.mode == "tls"
        authed = not self.methods

        async def send(text):
            writer.write(text.encode("latin-1"))
            await writer.drain()

        async def read_line():
            line = await reader.readuntil(b"\r\n")
            lines.append(line)
            return line

        try:
            if self.args.silent:
                lines.append(b"<silent>\r\n")
                await reader.read()  # until the client gives up
                return
            await send("220 peer ESMTP ready\r\n")
            while True:
                line = await read_line()
                text = line.decode("latin-1").rstrip("\r\n")
                verb = text.split(" ", 1)[0].upper()
                if verb == "EHLO":
                    offers = ["peer greets you"]
                    if self.args.mode == "starttls" and not tls:
                        offers.append("STARTTLS")
                    elif self.methods:
                        offers.append("AUTH " + " ".join(self.methods))
                    offers.append("SIZE 10000000")
                    reply = "".join("250-%s\r\n" % o for o in offers[:-1]) + "250 %s\r\n" % offers[-1]
                    await send(reply)
                elif verb == "STARTTLS" and self.args.mode == "starttls" and not tls:
                    await send("220 go ahead\r\n")
                    await writer.start_tls(self.context)
                    tls = True
                elif verb == "AUTH":
                    authed = await self.authenticate(text, send, read_line, writer)
                    await send("235 welcome\r\n" if authed else "535 authentication failed\r\n")
                elif verb == "MAIL":
                    await send("250 sender ok\r\n" if authed else "530 authentication required\r\n")
                elif verb == "RCPT":
                    address = text[text.find("<") + 1:text.rfind(">")]
                    special = self.rcpt_replies.get(address)
                    if special and (special[1] == 0 or self.rcpt_seen.get(address, 0) < special[1]):
                        self.rcpt_seen[address] = self.rcpt_seen.get(address, 0) + 1
                        await send(special[0] + "\r\n")
                        if special[0].startswith("421"):
                            break
                    elif address in self.args.refuse:
                        await send("550 no such user\r\n")
                    else:
                        await send("250 recipient ok\r\n")
                elif verb == "DATA":
                    await send("354 go on\r\n")
                    data = b""
                    while True:
                        piece = await reader.readuntil(b"\r\n")
                        if self.args.line_limit and len(piece) - 2 > self.args.line_limit:
                            lines.append(b"<line too long>\r\n")
                            raise OSError("line too long")
                        if piece == b".\r\n":
                            break
                        data += piece
                    lines.append(b"<data>\r\n")
                    self.mails += 1
                    write_file(os.path.join(self.args.record, "mail-%d.txt" % self.mails), data)
                    await send("250 queued\r\n")
                elif verb in ("RSET", "NOOP"):
                    await send("250 ok\r\n")
                elif verb == "QUIT":
                    await send("221 bye\r\n")
                    break
                else:
                    await send("500 unknown command\r\n")
        except (OSError, asyncio.IncompleteReadError, asyncio.LimitOverrunError, ssl.SSLError):
            pass
        finally:
            write_file(os.path.join(self.args.record, "session-%d.txt" % session), b"".join(lines))
            try:
                writer.close()
            except (OSError, ssl.SSLError):
                pass

    async def authenticate(self, text, send, read_line, writer):
        parts = text.split()
        method = parts[1].upper() if len(parts) > 1 else ""
        user = self.args.user.encode("latin-1")
        password = self.args.password.encode("latin-1")
        if method not in self.methods:
            return False

        async def answer(challenge):
            await send("334 " + base64.b64encode(challenge).decode() + "\r\n")
            return base64.b64decode((await read_line()).strip() or b"")

        if method == "LOGIN":
            given_user = await answer(b"Username:")
            given_password = await answer(b"Password:")
            return given_user == user and given_password == password
        if method == "PLAIN":
            blob = base64.b64decode(parts[2]) if len(parts) > 2 else await answer(b"")
            fields = blob.split(b"\0")
            return len(fields) == 3 and fields[1] == user and fields[2] == password
        if method == "CRAM-MD5":
            challenge = ("<%d.%d@peer>" % (os.getpid(), time.time_ns())).encode()
            name, _, digest = (await answer(challenge)).partition(b" ")
            expected = hmac.new(password, challenge, "md5").hexdigest().encode()
            return name == user and hmac.compare_digest(digest, expected)
        if method == "DIGEST-MD5":
            nonce = "n%d" % time.time_ns()
            realm = "peer.test"
            challenge = 'realm="%s",nonce="%s",qop="auth",charset=utf-8,algorithm=md5-sess' % (realm, nonce)
            fields = digest_fields((await answer(challenge.encode())).decode("latin-1"))
            if fields.get("username") != self.args.user or fields.get("nonce") != nonce:
                return False
            if fields.get("realm", "") != realm or fields.get("digest-uri") != "smtp/127.0.0.1":
                return False
            inner = hashlib.md5(user + b":" + realm.encode() + b":" + password).digest()
            ha1 = md5_hex(inner + (":%s:%s" % (nonce, fields["cnonce"])).encode())
            ha2 = md5_hex(("AUTHENTICATE:" + fields["digest-uri"]).encode())
            tail = ":".join([nonce, fields["nc"], fields["cnonce"], fields["qop"], ha2])
            expected = md5_hex((ha1 + ":" + tail).encode())
            if not hmac.compare_digest(fields.get("response", ""), expected):
                return False
            proof = md5_hex((ha1 + ":" + ":".join([nonce, fields["nc"], fields["cnonce"], fields["qop"],
                                                    md5_hex((":" + fields["digest-uri"]).encode())])).encode())
            await answer(("rspauth=" + proof).encode())
            return True
        return False


async def serve(args):
    peer = Peer(args)
    first_byte_tls = peer.context if args.mode == "tls" else None
    server = await asyncio.start_server(peer.handle, "127.0.0.1", 0, ssl=first_byte_tls, limit=MAX_LINE)
    port = server.sockets[0].getsockname()[1]
    write_file(args.port_file, str(port).encode())
    async with server:
        await server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--mode", choices=["plain", "starttls", "tls"], default="plain")
    parser.add_argument("--cert", help="PEM with certificate and key")
    parser.add_argument("--auth", default="", help="the login methods offered, blank-separated")
    parser.add_argument("--user", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--refuse", action="append", default=[], help="a recipient answered with 550")
    parser.add_argument("--rcpt-reply", action="append", default=[],
                        help="ADDRESS|REPLY|N: RCPT TO of the address answered with the reply N times (0: always)")
    parser.add_argument("--silent", action="store_true", help="accept and never answer")
    parser.add_argument("--line-limit", type=int, default=0, help="close on a longer line")
    args = parser.parse_args()
    try:
        asyncio.run(serve(args))
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
