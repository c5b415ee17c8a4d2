"""A private SMTP server for the e-mail tests (aiosmtpd on loopback).

Usage: smtp_server.py MAILDIR ENVELOPES CERT KEY HOST
Listens on HOST (a loopback address): a free port, plain with STARTTLS offered, and port 465
with implicit TLS (the port the client takes as implicit TLS; "0" is printed for it when 465
is taken). Both take AUTH LOGIN/PLAIN for user "sender" with password "smtp-Pw1". Each message is
delivered into MAILDIR/new (which the POP3 server serves) and its envelope (sender and
recipients) appended as one JSON line to ENVELOPES. Prints "READY <plain> <tls>" and runs
until stdin closes.
"""
import json
import os
import ssl
import sys
import time
import uuid

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

maildir, envelopes, cert, key, host = sys.argv[1:6]


class Deliver:
    async def handle_DATA(self, server, session, envelope):
        name = f"{time.time():.6f}.{uuid.uuid4().hex}.test"
        tmp = os.path.join(maildir, "tmp", name)
        with open(tmp, "wb") as f:
            f.write(envelope.original_content)
        os.chmod(tmp, 0o666)
        os.rename(tmp, os.path.join(maildir, "new", name))
        with open(envelopes, "a") as f:
            f.write(json.dumps({"from": envelope.mail_from, "to": envelope.rcpt_tos}) + "\n")
        return "250 OK"


def authenticate(server, session, envelope, mechanism, auth_data):
    ok = isinstance(auth_data, LoginPassword) and auth_data.login == b"sender" and auth_data.password == b"smtp-Pw1"
    return AuthResult(success=ok)


def free_port():
    import socket
    with socket.socket() as s:
        s.bind((host, 0))
        return s.getsockname()[1]


ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(cert, key)
plain = Controller(Deliver(), hostname=host, port=free_port(), tls_context=ctx, authenticator=authenticate,
                   auth_require_tls=False, auth_required=False)
implicit = Controller(Deliver(), hostname=host, port=465, ssl_context=ctx, authenticator=authenticate,
                      auth_require_tls=False, auth_required=False)
plain.start()
try:
    implicit.start()
    implicit_port = 465
except Exception:
    implicit_port = 0
print("READY", plain.port, implicit_port, flush=True)
sys.stdin.read()
plain.stop()
if implicit_port:
    implicit.stop()
