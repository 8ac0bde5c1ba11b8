"""A submission server on loopback for the mail tests (Debian's aiosmtpd).

    smtp_server.py SPOOL --user U --password P [--cert PEM --key PEM] [--plain]

With a certificate it offers STARTTLS and requires it before anything else; --plain offers no
STARTTLS at all. AUTH is always required. Each accepted mail is written to SPOOL/NNNN.json (the
envelope, the decoded subject and body, whether TLS and which login) by a rename, so a file that
exists is whole. Every AUTH attempt is appended to SPOOL/auth.log with whether it came over TLS.
Prints "READY <port>" once it listens; ends when stdin closes.
"""
import argparse
import email
import email.policy
import json
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Spool:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    def write(self, name, data):
        tmp = os.path.join(self.folder, name + ".tmp")
        with open(tmp, "w", encoding="utf-8") as f:
            json.dump(data, f)
        os.rename(tmp, os.path.join(self.folder, name))


class Handler:
    def __init__(self, spool):
        self.spool = spool

    async def handle_DATA(self, server, session, envelope):
        msg = email.message_from_bytes(envelope.original_content, policy=email.policy.default)
        self.spool.count += 1
        login = session.auth_data.login.decode() if isinstance(session.auth_data, LoginPassword) else None
        self.spool.write("%04d.json" % self.spool.count, {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "auth_login": login,
            "subject": str(msg["Subject"]),
            "content_type": msg.get_content_type(),
            "charset": msg.get_content_charset(),
            "body": msg.get_body().get_content(),
            "raw": envelope.original_content.decode("utf-8", "replace"),
        })
        return "250 OK"


def main():
    p = argparse.ArgumentParser()
    p.add_argument("spool")
    p.add_argument("--user", required=True)
    p.add_argument("--password", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--plain", action="store_true")
    a = p.parse_args()
    spool = Spool(a.spool)

    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == a.user \
            and auth_data.password.decode() == a.password
        with open(os.path.join(a.spool, "auth.log"), "a") as f:
            f.write("%s tls=%s ok=%s\n" % (mechanism, session.ssl is not None, ok))
        # handled=False: aiosmtpd sends the reply itself (with handled=True it sends nothing).
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    kwargs = dict(hostname="127.0.0.1", port=free_port(), authenticator=authenticator, auth_required=True)
    if not a.plain:
        ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        ctx.load_cert_chain(a.cert, a.key)
        kwargs.update(tls_context=ctx, require_starttls=True, auth_require_tls=True)
    else:
        kwargs.update(auth_require_tls=False)
    controller = Controller(Handler(spool), **kwargs)
    controller.start()
    print("READY %d" % controller.port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
