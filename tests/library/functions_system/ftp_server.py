"""A private FTP server for the tests (pyftpdlib on loopback).

Usage: ftp_server.py ROOT
User "qvftp" with password "ftp-Pw7" owns ROOT. Besides the real files, every listing also
names "../escape.txt", as a hostile server might. Prints "READY <port>" and runs until
stdin closes.
"""
import sys
import threading

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class HostileListing(AbstractedFS):
    def listdir(self, path):
        return super().listdir(path) + ["../escape.txt"]


root = sys.argv[1]
auth = DummyAuthorizer()
auth.add_user("qvftp", "ftp-Pw7", root, perm="elradfmwMT")
handler = FTPHandler
handler.authorizer = auth
handler.abstracted_fs = HostileListing
server = FTPServer(("127.0.0.1", 0), handler)
port = server.socket.getsockname()[1]
threading.Thread(target=lambda: (sys.stdin.read(), server.close_all()), daemon=True).start()
print("READY", port, flush=True)
try:
    server.serve_forever(timeout=0.5)
except Exception:
    pass
