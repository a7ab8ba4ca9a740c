#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
# A small FTP server that answers with crafted listings, for the tests of what a client does
# with a hostile server: names that climb out of their folder (Unix and Windows layouts), a
# folder that contains itself, one that goes deeper forever, one that branches into a
# thousand new folders at every level, a listing without end, sizes of 2^63 - 1, names with
# NUL and line breaks, a file the listing shows as private, folders with listed modes (and
# a link, whose listed mode is the link's own), and a real tree of folders of one name that a
# loop check must not mistake for a loop; files whose transfer stops short of the listed
# size, once with "226" as if complete and once with the server gone. Any user and password
# log in.
# Uploads are read slowly and thrown away. Every command it receives is appended to the log,
# so tests can see what a client sent; it offers MFMT, so they can see the times a client
# sets after an upload.
#
# A user named "drop-<VERB>-<n>-<anything>" loses its connection at <VERB> in its first <n>
# sessions (those of that exact name): the server drops it without a reply, after carrying
# out what the command asked, as a server that restarts right then would.
#
#   hostile-ftpd.py <port> <log file> <victim path>
#
# <victim path> is a local file the root folder's climbing entry points at.
import re
import socket
import socketserver
import sys
import threading
import time

port = int(sys.argv[1])
log_path = sys.argv[2]
victim = sys.argv[3]
log_lock = threading.Lock()
drops = {}  # user name -> sessions that lost their connection so far

HUGE = 2**63 - 1
CUT_LISTED = 8 << 20  # what the listing says; the transfer stops after CUT_SENT
CUT_SENT = 1 << 20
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
            *(unix("drwxr-xr-x", 4096, d)
              for d in ("unix", "dos", "loop", "same", "deep", "huge", "names", "modes", "dosmodes", "same4",
                        "cut", "wide", "endless")),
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
    if top == "same4":
        # The same four levels deep.
        return [unix("drwxr-xr-x", 4096, "same4")] if len(parts) < 4 else [unix("-rw-r--r--", 12, "file.txt")]
    if top == "modes" and len(parts) == 1:
        return [
            unix("drwx------", 4096, "private"),
            unix("drwxr-x---", 4096, "group"),
            unix("drwxrwxrwx", 4096, "wide"),
            unix("dr-x------", 4096, "readonly"),
            unix("lrwxrwxrwx", 11, "link -> private.txt"),
            unix("-rw-------", 6, "private.txt"),
        ]
    if top == "modes":
        return [unix("-rw-r--r--", 12, "f.txt")]
    if top == "cut":
        return [unix("-rw-r--r--", CUT_LISTED, "short.bin"), unix("-rw-r--r--", CUT_LISTED, "stop.bin")]
    if top == "dosmodes" and len(parts) == 1:
        return [dos("<DIR>", "sub"), dos("12", "f.txt")]
    if top == "wide":
        # A thousand new folders at every level: never the same folder twice, never an end.
        return [unix("drwxr-xr-x", 4096, f"w{len(parts)}-{i}") for i in range(1000)]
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
        # A user named "log-<letters, digits>" also gets a log of its own sessions, for tests
        # that read what one client sent while others talk to the server too.
        if re.fullmatch(r"log-[A-Za-z0-9]+", self.user or ""):
            with log_lock, open(f"{log_path}.{self.user}", "ab") as f:
                f.write(line.encode("utf-8", "surrogateescape") + b"\n")

    def open_passive(self):
        if self.passive:
            self.passive.close()
        self.passive = socket.socket()
        self.passive.bind(("127.0.0.1", 0))
        self.passive.listen(1)
        self.passive.settimeout(20)
        return self.passive.getsockname()[1]

    def send_data(self, data, done=True):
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
        if done:
            self.reply("226 Done")

    def send_endless(self):
        """A listing that never ends, until the client goes away."""
        if not self.passive:
            self.reply("425 Use PASV or EPSV first")
            return
        self.reply("150 Here it comes")
        block = "".join(unix("-rw-r--r--", 1, f"n{i}") + "\r\n" for i in range(10000)).encode()
        try:
            conn, _ = self.passive.accept()
            while True:
                conn.sendall(block)
        except OSError:
            pass
        finally:
            self.passive.close()
            self.passive = None
        try:
            self.reply("426 Gone")
        except OSError:
            pass

    def receive_data(self):
        if not self.passive:
            self.reply("425 Use PASV or EPSV first")
            return
        self.reply("150 Send it")
        try:
            conn, _ = self.passive.accept()
            # Slowly, so that a test can end an upload while it runs.
            while conn.recv(65536):
                time.sleep(0.02)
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
        self.deleted = set()
        self.user = ""
        self.reply("220 hostile test server")
        while True:
            raw = self.rfile.readline()
            if not raw:
                return
            line = raw.rstrip(b"\r\n").decode("utf-8", "surrogateescape")
            verb, _, arg = line.partition(" ")
            verb = verb.upper()
            if verb == "USER":
                self.user = arg
            self.log(line)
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
                if parts and parts[0] == "endless":
                    self.send_endless()
                    continue
                lines = listing(parts)
                if verb == "NLST":
                    lines = [l.rsplit(" ", 1)[-1] for l in lines]
                self.send_data("".join(l + "\r\n" for l in lines).encode("utf-8", "surrogateescape"))
            elif verb == "RETR":
                path = "/".join(self.target(arg))
                if path.endswith("short.bin"):
                    # Cut short, then reported as complete.
                    self.send_data(b"c" * CUT_SENT)
                elif path.endswith("stop.bin"):
                    # The server stops midway: the data ends, and so does the session.
                    self.send_data(b"c" * CUT_SENT, done=False)
                    return
                else:
                    self.send_data(content(path))
            elif verb in ("STOR", "APPE"):
                self.receive_data()
            elif verb == "RNTO" and arg.startswith("norename") and arg not in self.deleted:
                # As Windows servers do: no rename over a file that exists.
                self.reply("553 File exists")
            elif verb in ("DELE", "RMD", "MKD", "RNTO"):
                if verb == "DELE":
                    self.deleted.add(arg)
                self.reply("250 OK")
            elif verb == "SIZE" and ".tandro-part-" in arg:
                # A file a client uploaded is there (it was thrown away, its size is no matter).
                self.reply("213 1000")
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
