#!/usr/bin/python3
"""A local SMTP server for the mail tests and benchmark (aiosmtpd).

Binds 127.0.0.1 on a free port and prints "PORT <n>" once it listens. Every accepted message is written to
--out as <n>.eml (the DATA exactly as received, dot-unstuffed) and <n>.json (envelope, connection number,
authenticated login). Protocol events go to --out/events.log, one a line.

Lines on stdin steer it: "hold <k>" holds back the k-th reply from then on (any connection), logging
"HELD <conn> <reply>", until "release", which also drops a hold not reached yet. End of stdin stops it.
"""
import argparse
import asyncio
import json
import os
import re
import ssl
import sys

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mode", choices=["plain", "starttls", "implicit"], default="plain")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--auth", action="append", default=[], help="user:password, may repeat")
    p.add_argument("--mechs", default="", help="comma list of AUTH mechanisms to leave out")
    p.add_argument("--refuse-rcpt", action="append", default=[], help="RCPT containing this text gets 550")
    p.add_argument("--out", required=True)
    p.add_argument("--discard", action="store_true", help="count messages only")
    p.add_argument("--die-after", type=int, default=-1,
                   help="exit at once on the first MAIL command after this many accepted messages")
    a = p.parse_args()

    os.makedirs(a.out, exist_ok=True)
    events = open(os.path.join(a.out, "events.log"), "a", buffering=1)
    users = dict(u.split(":", 1) for u in a.auth)
    state = {"messages": 0, "connections": 0, "replies": 0, "hold_at": None, "gate": None}

    def log(text):
        events.write(text + "\n")

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if any(r in address for r in a.refuse_rcpt):
                log("RCPT-REFUSED " + address)
                return "550 5.1.1 mailbox unavailable"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            state["messages"] += 1
            n = state["messages"]
            log("DATA %d conn=%d" % (n, session.conn_no))
            if not a.discard:
                with open(os.path.join(a.out, "%d.eml" % n), "wb") as f:
                    f.write(envelope.original_content)
                with open(os.path.join(a.out, "%d.json" % n), "w") as f:
                    json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos, "conn": session.conn_no,
                               "login": getattr(session, "test_login", None)}, f)
            return "250 OK queued as %d" % n

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and \
            users.get(auth_data.login.decode()) == auth_data.password.decode()
        log("AUTH %s %s %s" % (mechanism, auth_data.login.decode() if ok else "-", "ok" if ok else "fail"))
        if ok:
            session.test_login = auth_data.login.decode()
        return AuthResult(success=ok, handled=False)

    ctx = None
    if a.mode != "plain":
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.cert, a.key)

    class Server(SMTP):
        def connection_made(self, transport):
            super().connection_made(transport)
            # STARTTLS hands the same socket over again: keep its number.
            peer = transport.get_extra_info("peername")
            if peer not in state:
                state["connections"] += 1
                state[peer] = state["connections"]
                log("CONNECT %d" % state["connections"])
            self.session.conn_no = state[peer]

        # Strict like the servers that refuse "MAIL FROM: <a>": RFC 5321 has no blank after the colon.
        async def strict(self, verb, arg, handler):
            if arg is not None and re.match(r"(?i)(FROM|TO):\s", arg):
                log("SYNTAX %s %s" % (verb, arg))
                await self.push("501 5.5.4 Syntax: %s" % ("MAIL FROM:<address>" if verb == "MAIL" else
                                                         "RCPT TO:<address>"))
                return
            await handler(arg)

        async def push(self, status):
            state["replies"] += 1
            if state["hold_at"] == state["replies"]:
                state["hold_at"] = None
                state["gate"] = asyncio.Event()
                log("HELD %d %s" % (self.session.conn_no, status if isinstance(status, str) else status.decode()))
                await state["gate"].wait()
            await super().push(status)

        async def smtp_MAIL(self, arg):
            if 0 <= a.die_after <= state["messages"]:
                log("DIE")
                os._exit(0)
            await self.strict("MAIL", arg, super().smtp_MAIL)

        async def smtp_RCPT(self, arg):
            await self.strict("RCPT", arg, super().smtp_RCPT)

    def factory():
        kw = dict(hostname="test.local", auth_require_tls=False, data_size_limit=64 * 1024 * 1024)
        if users:
            kw["authenticator"] = authenticate
            kw["auth_exclude_mechanism"] = [m for m in a.mechs.split(",") if m]
        if a.mode == "starttls":
            kw["tls_context"] = ctx
        return Server(Handler(), **kw)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(
        loop.create_server(factory, "127.0.0.1", 0, ssl=ctx if a.mode == "implicit" else None))
    port = server.sockets[0].getsockname()[1]
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()
    pending = b""

    def control():
        nonlocal pending
        data = sys.stdin.buffer.read1(4096)
        if not data:  # the test closed our stdin
            loop.stop()
            return
        pending += data
        while b"\n" in pending:
            line, pending = pending.split(b"\n", 1)
            words = line.decode().split()
            if words[:1] == ["hold"]:
                state["hold_at"] = state["replies"] + int(words[1])
            elif words[:1] == ["release"]:
                state["hold_at"] = None
                if state["gate"] is not None:
                    state["gate"].set()
                    state["gate"] = None

    # Ends when the test closes our stdin or kills us.
    loop.add_reader(sys.stdin.fileno(), control)
    loop.run_forever()


if __name__ == "__main__":
    main()
