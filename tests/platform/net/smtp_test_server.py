"""A real SMTP server on 127.0.0.1 for the mail tests (aiosmtpd).

Usage: smtp_test_server.py MODE CERT KEY OUTDIR USER PASSWORD
MODE is "starttls" (STARTTLS required before AUTH), "implicit" (TLS from the
first byte) or "plain" (no STARTTLS at all, AUTH offered in the clear).
Prints "PORT <n>" once listening. Writes every byte a client sends after TLS
(or in the clear) to OUTDIR/wire.log, one JSON line per AUTH attempt and per
message to OUTDIR/events.jsonl, each message to OUTDIR/msg<N>.eml and its
attachments, decoded by Python's email package, to OUTDIR/msg<N>-att<I>.bin.
Ends when its standard input closes, or after two minutes.
"""
import asyncio
import email
import json
import os
import ssl
import sys
from email import policy

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

mode, cert, key, outdir, user, password = sys.argv[1:7]

context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.minimum_version = ssl.TLSVersion.TLSv1_2
context.load_cert_chain(cert, key)

wire = open(os.path.join(outdir, "wire.log"), "ab", buffering=0)
events = open(os.path.join(outdir, "events.jsonl"), "a", encoding="utf-8")
messages = 0


def record(entry):
    events.write(json.dumps(entry) + "\n")
    events.flush()


class LoggingSMTP(SMTP):
    def data_received(self, data):
        wire.write(data)
        super().data_received(data)


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = False
    login = secret = ""
    if isinstance(auth_data, LoginPassword):
        login = auth_data.login.decode("utf-8", "replace")
        secret = auth_data.password.decode("utf-8", "replace")
        ok = login == user and secret == password
    record({"event": "auth", "mechanism": mechanism, "login": login, "password": secret, "ok": ok})
    return AuthResult(success=ok, handled=False)


class Handler:
    async def handle_DATA(self, server, session, envelope):
        global messages
        n = messages
        messages += 1
        raw = envelope.original_content or envelope.content
        with open(os.path.join(outdir, "msg%d.eml" % n), "wb") as f:
            f.write(raw)
        msg = email.message_from_bytes(raw, policy=policy.default)
        attachments = []
        for i, part in enumerate(msg.iter_attachments()):
            path = os.path.join(outdir, "msg%d-att%d.bin" % (n, i))
            with open(path, "wb") as f:
                f.write(part.get_payload(decode=True))
            attachments.append({"filename": part.get_filename(), "type": part.get_content_type(), "file": path})
        body = msg.get_body(preferencelist=("plain",))
        record({
            "event": "message",
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "authenticated": bool(session.authenticated),
            "tls": mode == "implicit" or session.ssl is not None,
            "from": str(msg["from"]),
            "to": str(msg["to"]),
            "subject": str(msg["subject"]),
            "content_type": msg.get_content_type(),
            "body": body.get_content() if body is not None else None,
            "attachments": attachments,
            "defects": [type(d).__name__ for d in msg.defects],
        })
        return "250 Message accepted"


def factory():
    options = dict(hostname="kestrome-test", authenticator=authenticator)
    if mode == "starttls":
        options.update(tls_context=context, require_starttls=True, auth_require_tls=True)
    else:
        # Implicit TLS is TLS already; the plain server offers AUTH in the
        # clear to see whether a client takes the bait.
        options.update(auth_require_tls=False)
    return LoggingSMTP(Handler(), **options)


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(factory, "127.0.0.1", 0, ssl=context if mode == "implicit" else None)
    print("PORT", server.sockets[0].getsockname()[1], flush=True)
    try:
        await asyncio.wait_for(loop.run_in_executor(None, sys.stdin.read), 120)
    except asyncio.TimeoutError:
        pass
    server.close()


asyncio.run(main())
os._exit(0)
