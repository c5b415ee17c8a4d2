"""A POP3 server without TLS for the tests: it offers no STLS, takes any log-in and writes
every command it receives to SEEN.

Usage: plain_pop3.py SEEN
Prints "READY <port>" and serves one connection at a time until stdin closes.
"""
import socket
import sys
import threading

seen = sys.argv[1]
open(seen, "w").close()
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(4)
threading.Thread(target=lambda: (sys.stdin.read(), listener.close()), daemon=True).start()
print("READY", listener.getsockname()[1], flush=True)


def serve(conn):
    f = conn.makefile("rwb")
    f.write(b"+OK plain server ready\r\n")
    f.flush()
    for raw in f:
        line = raw.decode("latin-1").rstrip("\r\n")
        with open(seen, "a") as log:
            log.write(line + "\n")
        word = line.split(" ")[0].upper()
        if word == "CAPA":
            f.write(b"+OK\r\nUSER\r\nUIDL\r\n.\r\n")
        elif word == "STAT":
            f.write(b"+OK 0 0\r\n")
        elif word == "LIST":
            f.write(b"+OK\r\n.\r\n")
        elif word == "QUIT":
            f.write(b"+OK bye\r\n")
            f.flush()
            break
        else:
            f.write(b"+OK\r\n")
        f.flush()
    conn.close()


while True:
    try:
        conn, _ = listener.accept()
    except OSError:
        break
    serve(conn)
