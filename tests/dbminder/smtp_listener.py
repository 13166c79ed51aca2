"""A real SMTP listener on 127.0.0.1 for the notification tests.

Usage: smtp_listener.py [--refuse <command> <reply>]... <folder> <user> <password> [<certificate> <key>]

Prints "PORT <n>" once it accepts connections. Every message received is saved as msg-<n>.eml (the
data as sent) and msg-<n>.json (envelope sender and recipients, the login used if any, and the message as a MIME parser reads
it: its headers and its leaf parts with their decoded contents in base64). AUTH is
offered without TLS; only the given user and password are accepted. With a certificate and its key
STARTTLS is offered too (not required). With --refuse the listener answers that command ("RCPT", or
"DATA" for the end of the message) with the reply given (its lines parted by line breaks), as a server that
refuses the message does, and saves nothing. Runs until its standard input closes or it is killed.
"""
import base64
import email
import email.policy
import email.utils
import json
import os
import socket
import ssl
import sys

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Saver:
    def __init__(self, folder, refusals):
        self.folder = folder
        self.count = 0
        self.refusals = refusals

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if "RCPT" in self.refusals:
            return self.refusals["RCPT"]
        envelope.rcpt_tos.append(address)
        envelope.rcpt_options.extend(rcpt_options)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if "DATA" in self.refusals:
            return self.refusals["DATA"]
        self.count += 1
        base = os.path.join(self.folder, "msg-%d" % self.count)
        data = envelope.original_content or envelope.content
        with open(base + ".eml", "wb") as f:
            f.write(data)
        auth = getattr(session, "dbminder_auth", None)
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "authenticated": bool(session.authenticated),
            "mechanism": auth["mechanism"] if auth else "",
            "login": auth["login"] if auth else "",
            "tls": bool(session.ssl),
        }
        record.update(parse(data))
        with open(base + ".json.tmp", "w") as f:
            json.dump(record, f)
        os.replace(base + ".json.tmp", base + ".json")
        return "250 Message accepted for delivery"


def parse(data):
    message = email.message_from_bytes(data, policy=email.policy.default)
    parts = []
    for part in message.walk():
        if part.is_multipart():
            continue
        parts.append({
            "content_type": part.get_content_type(),
            "disposition": part.get_content_disposition() or "",
            "filename": part.get_filename() or "",
            "payload": base64.b64encode(part.get_payload(decode=True) or b"").decode(),
        })
    raw = email.message_from_bytes(data, policy=email.policy.compat32)
    return {
        "headers": [[k, str(v)] for k, v in message.items()],
        "raw_date": raw["Date"] or "",
        "date_epoch": date_epoch(raw["Date"]),
        "addresses": {name: [[a.display_name, a.addr_spec] for a in message[name].addresses]
                      for name in ("To", "Cc") if message[name] is not None},
        "defects": [str(d) for name in ("Date", "From", "To", "Cc") if message[name] is not None
                    for d in message[name].defects],
        "content_type": message.get_content_type(),
        "inner_types": [p.get_content_type() for p in message.walk()],
        "parts": parts,
    }


def date_epoch(text):
    """Seconds since 1970 of a Date header, or None when it is no valid date."""
    try:
        return email.utils.parsedate_to_datetime(text).timestamp()
    except (TypeError, ValueError, IndexError, OverflowError):
        return None


def make_authenticator(user, password):
    def authenticator(server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        login = auth_data.login.decode()
        session.dbminder_auth = {"mechanism": mechanism, "login": login}
        ok = login == user and auth_data.password.decode() == password
        return AuthResult(success=ok, handled=False)
    return authenticator


def main():
    args = sys.argv[1:]
    refusals = {}
    while args and args[0] == "--refuse":
        refusals[args[1].upper()] = args[2].replace("\n", "\r\n")
        args = args[3:]
    folder, user, password = args[0], args[1], args[2]
    tls = {}
    if len(args) > 4:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args[3], args[4])
        tls = {"tls_context": context, "require_starttls": False}
    port = free_port()
    controller = Controller(Saver(folder, refusals), hostname="127.0.0.1", port=port,
                            authenticator=make_authenticator(user, password),
                            auth_require_tls=False, auth_required=False, **tls)
    controller.start()
    print("PORT %d" % port, flush=True)
    try:
        sys.stdin.read()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
