#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A small FTP server that answers with crafted listings, for the tests of what a client does
# with a hostile server: names that climb out of their folder (Unix and Windows layouts), a
# folder that contains itself, one that goes deeper forever, sizes of 2^63 - 1, names with
# NUL and line breaks, a file the listing shows as private, and a real tree of three folders
# of one name that a loop check must not mistake for a loop. Any user and password log in.
# Every command it receives is appended to the log, so tests can see what a client sent; it
# offers MFMT, so they can see the times a client sets after an upload.
#
# A user named "drop-<VERB>-<n>-<anything>" loses its connection at <VERB> in its first <n>
# sessions (those of that exact name): the server drops it without a reply, after carrying
# out what the command asked, as a server that restarts right then would.
#
#   hostile-ftpd.py <port> <log file> <victim path>
#
# <victim path> is a local file the root folder's climbing entry points at.
import socket
import socketserver
import sys
import threading

port = int(sys.argv[1])
log_path = sys.argv[2]
victim = sys.argv[3]
log_lock = threading.Lock()
drops = {}  # user name -> sessions that lost their connection so far

HUGE = 2**63 - 1
CLIMB = "/.." * 12 + victim


def unix(kind_mode, size, name, date="Jan 01  2020"):
    return f"{kind_mode} 1 owner group {size} {date} {name}"


def dos(size_or_dir, name):
    return f"01-01-20  10:00AM {size_or_dir:>14} {name}"


def listing(parts):
    """The listing lines of the folder `parts` (components below the login folder)."""
    if not parts:
        return [
            unix("-rw-r--r--", 12, CLIMB),
            unix("-rw-r--r--", 3, "ok.txt"),
            *(unix("drwxr-xr-x", 4096, d) for d in ("unix", "dos", "loop", "same", "deep", "huge", "names")),
        ]
    top = parts[0]
    if top == "unix" and len(parts) == 1:
        return [
            unix("drwxr-xr-x", 4096, "../../escape-unix"),
            unix("-rw-r--r--", 12, "../escape-unix.txt"),
            unix("-rw-------", 6, "private.txt"),
            unix("-rw-r-----", 3, "ok.txt"),
        ]
    if top == "dos" and len(parts) == 1:
        return [dos("<DIR>", "../../escape-dos"), dos("12", "../escape-dos.txt"), dos("3", "ok.txt")]
    if top == "loop":
        return [unix("drwxr-xr-x", 4096, "loop")]
    if top == "same":
        # Three nested folders of one name, listed alike, then a file: a real tree.
        return [unix("drwxr-xr-x", 4096, "same")] if len(parts) < 3 else [unix("-rw-r--r--", 12, "file.txt")]
    if top == "deep":
        return [unix("drwxr-xr-x", 4096, f"d{len(parts)}")]
    if top == "huge":
        return [unix("-rw-r--r--", HUGE, "huge1.bin"), unix("-rw-r--r--", HUGE, "huge2.bin")]
    if top == "names":
        return [unix("-rw-r--r--", 3, "target\0junk"), unix("-rw-r--r--", 3, "line\rbreak")]
    # Whatever a client reaches by following a climbing name: something to write there.
    return [unix("-rw-r--r--", 12, "planted.txt")]


def content(path):
    if path.endswith("private.txt"):
        return b"secret"
    if path.endswith("ok.txt"):
        return b"ok\n"
    return b"hostile data"


class Session(socketserver.StreamRequestHandler):
    def reply(self, text):
        self.wfile.write(text.encode("utf-8", "surrogateescape") + b"\r\n")
        self.wfile.flush()

    def log(self, line):
        with log_lock, open(log_path, "ab") as f:
            f.write(line.encode("utf-8", "surrogateescape") + b"\n")

    def open_passive(self):
        if self.passive:
            self.passive.close()
        self.passive = socket.socket()
        self.passive.bind(("127.0.0.1", 0))
        self.passive.listen(1)
        self.passive.settimeout(20)
        return self.passive.getsockname()[1]

    def send_data(self, data):
        if not self.passive:
            self.reply("425 Use PASV or EPSV first")
            return
        self.reply("150 Here it comes")
        try:
            conn, _ = self.passive.accept()
            conn.sendall(data)
            conn.close()
        finally:
            self.passive.close()
            self.passive = None
        self.reply("226 Done")

    def receive_data(self):
        if not self.passive:
            self.reply("425 Use PASV or EPSV first")
            return
        self.reply("150 Send it")
        try:
            conn, _ = self.passive.accept()
            while conn.recv(65536):
                pass
            conn.close()
        finally:
            self.passive.close()
            self.passive = None
        self.reply("226 Stored")

    def target(self, arg):
        parts = [] if arg.startswith("/") else list(self.cwd)
        return [p for p in parts + arg.split("/") if p]

    def dropped_at(self, verb):
        """Whether this session loses its connection at `verb` now."""
        parts = self.user.split("-", 3)
        if len(parts) < 3 or parts[0] != "drop" or parts[1] != verb:
            return False
        with log_lock:
            if drops.get(self.user, 0) >= int(parts[2]):
                return False
            drops[self.user] = drops.get(self.user, 0) + 1
        return True

    def handle(self):
        self.cwd = []
        self.passive = None
        self.user = ""
        self.reply("220 hostile test server")
        while True:
            raw = self.rfile.readline()
            if not raw:
                return
            line = raw.rstrip(b"\r\n").decode("utf-8", "surrogateescape")
            self.log(line)
            verb, _, arg = line.partition(" ")
            verb = verb.upper()
            if verb == "USER":
                self.user = arg
            if self.dropped_at(verb):
                if self.passive:
                    self.passive.close()
                self.connection.shutdown(socket.SHUT_RDWR)
                return
            if verb == "USER":
                self.reply("331 Password please")
            elif verb == "PASS":
                self.reply("230 Logged in")
            elif verb == "SYST":
                self.reply("215 UNIX Type: L8")
            elif verb == "PWD":
                self.reply('257 "/" is the current folder')
            elif verb == "CWD":
                if arg == "/":
                    self.cwd = []
                else:
                    # Every folder exists, however it is named: the listing decides what is in it.
                    self.cwd = self.target(arg)
                self.reply("250 OK")
            elif verb == "CDUP":
                self.cwd = self.cwd[:-1]
                self.reply("250 OK")
            elif verb == "FEAT":
                self.wfile.write(b"211-Features:\r\n MDTM\r\n MFMT\r\n SIZE\r\n")
                self.reply("211 End")
            elif verb == "MFMT":
                stamp, _, name = arg.partition(" ")
                self.reply(f"213 Modify={stamp}; {name}")
            elif verb in ("TYPE", "MODE", "STRU", "OPTS"):
                self.reply("200 OK")
            elif verb == "EPSV":
                self.reply(f"229 Entering Extended Passive Mode (|||{self.open_passive()}|)")
            elif verb == "PASV":
                p = self.open_passive()
                self.reply(f"227 Entering Passive Mode (127,0,0,1,{p >> 8},{p & 255})")
            elif verb in ("LIST", "NLST"):
                parts = self.cwd if not arg or arg.startswith("-") else self.target(arg)
                lines = listing(parts)
                if verb == "NLST":
                    lines = [l.rsplit(" ", 1)[-1] for l in lines]
                self.send_data("".join(l + "\r\n" for l in lines).encode("utf-8", "surrogateescape"))
            elif verb == "RETR":
                self.send_data(content("/".join(self.target(arg))))
            elif verb in ("STOR", "APPE"):
                self.receive_data()
            elif verb in ("DELE", "RMD", "MKD", "RNTO"):
                self.reply("250 OK")
            elif verb == "RNFR":
                self.reply("350 Go on")
            elif verb == "REST":
                self.reply("350 OK")
            elif verb == "QUIT":
                self.reply("221 Bye")
                return
            else:
                self.reply("502 Not implemented")


class Server(socketserver.ThreadingTCPServer):
    daemon_threads = True
    allow_reuse_address = True


with Server(("127.0.0.1", port), Session) as server:
    server.serve_forever()
