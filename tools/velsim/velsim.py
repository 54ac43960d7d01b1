#!/usr/bin/python3
"""VEL server simulator: a small FTP server that answers like VEL's mainframe.

It speaks the part of a z/OS FTP server's dialogue that VELXFR relies on:
quoted data set names, SITE record formats, NLST patterns, PASS old/new/new,
the refusal replies that carry an errno, "not found" for a missing data set,
explicit TLS, and a few switchable faults for the tests. Data sets are plain
files in --root named by the full data set name.

It listens on loopback only, prints "VELSIM PORT <n>" once it listens, and
ends when its parent ends or on SIGTERM. See docs/velsim.md.
"""

import argparse
import datetime
import ipaddress
import json
import logging
import os
import re
import select
import shutil
import signal
import socket
import stat
import sys

from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler, proto_cmds
from pyftpdlib.ioloop import RetryError
from pyftpdlib.servers import FTPServer

logger = logging.getLogger("velsim")

# --- data set names ---------------------------------------------------------

QUALIFIER = r"[A-Z@#$][A-Z0-9@#$-]{0,7}"
DSN_RE = re.compile(r"%s(?:\.%s)*\Z" % (QUALIFIER, QUALIFIER))
PATTERN_QUALIFIER_RE = re.compile(r"[A-Z0-9@#$*%-]+\Z")
MAX_DSN = 44


class NameError_(Exception):
    """A data set name or pattern that the server cannot take."""


def split_quoted(arg, prefix):
    """Returns (full name, quoted) for a name as a client gives it.

    A name in single quotes is absolute; any other name is put behind the
    working prefix (the user's high-level qualifier and a dot).
    """
    text = arg.strip()
    if text.startswith("'"):
        if len(text) < 2 or not text.endswith("'"):
            raise NameError_(text)
        return text[1:-1].upper(), True
    if "'" in text:
        raise NameError_(text)
    return (prefix + text).upper(), False


def check_dsn(name):
    # Only qualifiers of letters, digits and @#$- pass, so a name can never
    # hold a '/' or a '..' that would lead out of the root folder.
    if len(name) > MAX_DSN or not DSN_RE.match(name):
        raise NameError_(name)
    return name


def pattern_regex(pattern):
    """'*' matches any run of characters, across qualifiers too; '%' one
    character within a qualifier."""
    if len(pattern) > MAX_DSN or not pattern:
        raise NameError_(pattern)
    for q in pattern.split("."):
        if not PATTERN_QUALIFIER_RE.match(q):
            raise NameError_(pattern)
    out = []
    for ch in pattern:
        if ch == "*":
            out.append(".*")
        elif ch == "%":
            out.append("[^.]")
        else:
            out.append(re.escape(ch))
    return re.compile("".join(out) + r"\Z")


# --- SITE record formats ----------------------------------------------------

RECFMS = {
    "F", "FA", "FB", "FBA", "FBM", "FBS", "FBSA", "FBSM", "FM", "FS", "FSA",
    "FSM", "U", "UA", "UM", "V", "VA", "VB", "VBA", "VBM", "VBS", "VBSA",
    "VBSM", "VM", "VS", "VSA", "VSM",
}

# Keyword, shortest accepted abbreviation, kind.
SITE_KEYWORDS = [
    ("RECFM", 3, "recfm"),
    ("LRECL", 2, "lrecl"),
    ("BLKSIZE", 3, "blksize"),
    ("BLOCKSIZE", 7, "blksize"),
    ("PRIMARY", 3, "primary"),
    ("SECONDARY", 3, "secondary"),
    ("TRACKS", 2, "space"),
    ("CYLINDERS", 2, "space"),
    ("BLOCKS", 2, "space"),
]

DEFAULT_FORMAT = {
    "RECFM": "FB", "LRECL": 256, "BLKSIZE": 6144,
    "PRIMARY": 1, "SECONDARY": 1, "SPACE": "TRACKS",
}

MAX_BLOCK = 32760
MAX_SPACE = 16777215


def lookup_keyword(word):
    for name, shortest, kind in SITE_KEYWORDS:
        if len(word) >= shortest and name.startswith(word):
            return name, kind
    return None, None


def apply_site(fmt, params):
    """Applies SITE parameters to a record format; returns (format, given,
    warnings). A bad value is ignored with a warning, as the mainframe does."""
    new = dict(fmt)
    given = {}
    warnings = []
    for token in params.split():
        word, _, value = token.partition("=")
        word = word.upper()
        name, kind = lookup_keyword(word)
        if name is None:
            given[word] = value if "=" in token else True
            warnings.append("Unrecognized parameter '%s' on SITE command." % token)
            continue
        given[name] = value if "=" in token else True
        if kind == "space":
            new["SPACE"] = name
        elif kind == "recfm":
            v = value.upper()
            if v in RECFMS:
                new["RECFM"] = v
            else:
                warnings.append("Recfm parameter (%s) is not valid. Recfm ignored." % value)
        else:
            key = "BLKSIZE" if kind == "blksize" else name
            limit = MAX_SPACE if kind in ("primary", "secondary") else MAX_BLOCK
            label = {"lrecl": "Lrecl", "blksize": "Blocksize",
                     "primary": "Primary", "secondary": "Secondary"}[kind]
            if not value.isdigit():
                warnings.append("Parameter %s value %s is not numeric - the parameter is ignored"
                                % (name, value))
            elif int(value) > limit:
                warnings.append("%s parameter (%s) must be between 0 and %d. %s ignored."
                                % (label, value, limit, label))
            else:
                new[key] = int(value)
    if new["LRECL"] == 0 and not new["RECFM"].startswith("U"):
        reset = fmt["LRECL"] or DEFAULT_FORMAT["LRECL"]
        warnings.append("Logical record length 0 is only valid for RECFM U.")
        warnings.append("LRECL being set to %d" % reset)
        new["LRECL"] = reset
    recfm, lrecl, blk = new["RECFM"], new["LRECL"], new["BLKSIZE"]
    if recfm.startswith("F") and "B" in recfm and lrecl and blk and blk % lrecl:
        fixed = max(blk - blk % lrecl, lrecl)
        warnings.append("BLOCKSIZE must be a multiple of LRECL for RECFM %s" % recfm)
        warnings.append("BLOCKSIZE being set to %d" % fixed)
        new["BLKSIZE"] = fixed
    return new, given, warnings


# --- logon ------------------------------------------------------------------

# errno and reason code of each refusal, as the security service reports them.
REFUSALS = {
    "unknown": (143, "090C0256"),
    "password": (111, "090C02AF"),
    "revoked": (163, "090C029A"),
    "expired": (168, "090C0293"),
    "newpassword": (169, "090C0298"),
}

PASSWORD_RE = re.compile(r"[A-Z0-9@#$]{6,8}\Z")


class User:
    def __init__(self, password):
        # Passwords are compared as the security service does without
        # mixed-case support: folded to upper case. Kept in memory only.
        self.password = password.upper()
        self.history = []
        self.expired = False
        self.revoked = False


def check_logon(user, text):
    """Returns (outcome, changed) where outcome is None on success or a key
    of REFUSALS, or "format" for an unreadable password change."""
    if user is None:
        return "unknown", False
    if user.revoked:
        return "revoked", False
    parts = text.upper().split("/")
    if len(parts) not in (1, 3):
        return "format", False
    if parts[0] != user.password:
        return "password", False
    if len(parts) == 1:
        return ("expired" if user.expired else None), False
    new, again = parts[1], parts[2]
    if (new != again or not PASSWORD_RE.match(new) or new == user.password
            or new in user.history):
        return "newpassword", False
    user.history.append(user.password)
    user.password = new
    user.expired = False
    return None, True


# --- shared state -----------------------------------------------------------

class Options:
    pass


class Simulator:
    """What all sessions share: users, data set attributes, fault counters,
    the command log."""

    def __init__(self, opts):
        self.opts = opts
        self.root = os.path.realpath(opts.root)
        self.users = {}
        for spec in opts.user:
            name, _, password = spec.partition(":")
            self.users[name.strip().upper()] = User(password)
        for name in opts.expired:
            self.users[name.upper()].expired = True
        for name in opts.revoked:
            self.users[name.upper()].revoked = True
        self.attributes = {}
        self.stor_failures_left = opts.fail_stor
        self.drops_left = opts.drop_data_times
        self.hang_ups_left = set(opts.hang_up_on)
        self.sessions = 0
        self.log_file = open(opts.log, "a", encoding="utf-8") if opts.log else None

    def path(self, dsn):
        check_dsn(dsn)
        path = os.path.join(self.root, dsn)
        if os.path.dirname(os.path.realpath(path)) != self.root:
            raise NameError_(dsn)
        return path

    def datasets(self):
        try:
            names = os.listdir(self.root)
        except OSError:
            return []
        return sorted(n for n in names
                      if len(n) <= MAX_DSN and DSN_RE.match(n)
                      and os.path.isfile(os.path.join(self.root, n)))

    def write_log(self, record):
        if self.log_file is None:
            return
        self.log_file.write(json.dumps(record, sort_keys=True) + "\n")
        self.log_file.flush()


def now_text():
    return datetime.datetime.now().isoformat(timespec="milliseconds")


def ascii_size(path, chunk_size=1 << 20):
    """Bytes a TYPE A send of the file puts on the wire (bare LF -> CR LF)."""
    size = 0
    prev_cr = False
    with open(path, "rb") as f:
        while True:
            chunk = f.read(chunk_size)
            if not chunk:
                return size
            size += len(chunk) + chunk.count(b"\n") - chunk.count(b"\r\n")
            if prev_cr and chunk.startswith(b"\n"):
                size -= 1
            prev_cr = chunk.endswith(b"\r")


class AsciiProducer:
    """Sends a data set in TYPE A: CR LF kept, a bare LF sent as CR LF."""

    buffer_size = 65536
    BARE_LF = re.compile(rb"(?<!\r)\n")

    def __init__(self, file):
        self.file = file
        self.prev_cr = False

    def more(self):
        data = self.file.read(self.buffer_size)
        if not data:
            return b""
        out = self.BARE_LF.sub(b"\r\n", data)
        if self.prev_cr and data.startswith(b"\n"):
            out = out[1:]  # its CR ended the previous chunk
        self.prev_cr = data.endswith(b"\r")
        return out


class BinaryProducer:
    buffer_size = 65536

    def __init__(self, file):
        self.file = file

    def more(self):
        return self.file.read(self.buffer_size)


class ShortProducer:
    """Ends a RETR after `left` bytes as if the data set ended there."""

    def __init__(self, inner, left):
        self.inner = inner
        self.left = left

    def more(self):
        data = self.inner.more()[:self.left] if self.left > 0 else b""
        self.left -= len(data)
        return data


class Transfer:
    """One RETR, STOR or listing in progress on a session."""

    def __init__(self, kind, done_text, cut_at=None, cut="drop", fail_text=None):
        self.kind = kind
        self.done_text = done_text
        self.cut_at = cut_at    # bytes after which the data connection is cut
        self.cut = cut          # "drop": closed with 426; "stall": goes silent
        self.fail_text = fail_text


# --- data connection --------------------------------------------------------

class DataChannelMixin:
    """Stores what the client sends byte for byte, and cuts the connection
    when a drop fault is armed."""

    _cut_pending = False

    def enable_receiving(self, type, cmd):
        super().enable_receiving(type, cmd)
        self._data_wrapper = None  # keep CR LF as the PC sent it

    def _transfer(self):
        return getattr(self.cmd_channel, "transfer", None)

    def readable(self):
        # Clients may start the TLS handshake as soon as the data connection
        # is open, before the transfer command; pyftpdlib alone would close
        # such a connection as idle.
        if getattr(self, "_ssl_accepting", False):
            return True
        return super().readable()

    def send(self, data):
        t = self._transfer()
        if t is not None and t.cut_at is not None:
            room = t.cut_at - self.tot_bytes_sent
            if room <= 0:
                self._schedule_cut()
                return 0
            data = data[:room]
        return super().send(data)

    def recv(self, buffer_size):
        if self._cut_pending:
            raise RetryError
        data = super().recv(buffer_size)
        t = self._transfer()
        if data and t is not None and t.cut_at is not None:
            room = t.cut_at - self.tot_bytes_received
            if len(data) > room:
                data = data[:max(room, 0)]
                self._schedule_cut()
                if not data:
                    raise RetryError
        return data

    def _schedule_cut(self):
        if not self._cut_pending:
            self._cut_pending = True
            self.ioloop.call_later(0, self._cut, _errback=self.handle_error)

    def _cut(self):
        if self._closed:
            return
        t = self._transfer()
        if t is not None and t.cut == "stall":
            # Both connections stay open and nothing more moves on either.
            self.cmd_channel.note_fault("stalled")
            self.cmd_channel.stalled = True
            self.del_channel()
            return
        self.cmd_channel.note_fault("dropped")
        self._error = True  # no TLS close_notify: the connection is cut
        self.transfer_finished = False
        try:
            sock = self.socket
            if hasattr(sock, "sock_shutdown"):
                sock.sock_shutdown(socket.SHUT_RDWR)
            else:
                sock.shutdown(socket.SHUT_RDWR)
        except Exception:
            pass
        self._resp = ("426 Connection closed; transfer aborted.", logger.debug)
        self.close()

    def close(self):
        # Every end of a transfer passes here (TLS paths call pyftpdlib's
        # handle_close directly), so the final reply is put in our words here.
        if not self._closed:
            t = self._transfer()
            if t is not None and self._resp:
                if self._resp[0].startswith("226"):
                    self._resp = (t.fail_text or t.done_text, logger.debug)
                elif self._resp[0].startswith("426 Transfer aborted"):
                    self._resp = ("426 Connection closed; transfer aborted.", logger.debug)
            entry = self.cmd_channel.transfer_entry
            if entry is not None:
                entry.record["bytes"] = self.get_transmitted_bytes()
        super().close()


# --- control connection -----------------------------------------------------

class Entry:
    """One command as the log records it."""

    def __init__(self, session, seq, cmd, arg, user):
        self.record = {"t": now_text(), "session": session, "seq": seq,
                       "cmd": cmd, "arg": arg, "user": user or None,
                       "replies": [], "reply": None}

    written = False

    def add_reply(self, line):
        code = int(line[:3]) if line[:3].isdigit() else None
        self.record["replies"].append(code)
        self.record["reply"] = code
        self.record["text"] = line[4:]

    def pending(self):
        r = self.record["reply"]
        return r is not None and 100 <= r < 200


SUPPORTED = {
    "ABOR", "ALLO", "AUTH", "CDUP", "CWD", "DELE", "EPRT", "EPSV", "FEAT",
    "HELP", "LIST", "MODE", "NLST", "NOOP", "PASS", "PASV", "PBSZ", "PORT",
    "PROT", "PWD", "QUIT", "REIN", "RETR", "SITE", "SIZE", "STAT", "STOR",
    "STRU", "SYST", "TYPE", "USER", "XCUP", "XCWD", "XPWD",
}


def velsim_proto_cmds(base):
    cmds = {k: dict(v) for k, v in base.items() if k in SUPPORTED}
    for v in cmds.values():
        v["perm"] = None  # names are checked here, not by a file system layer
    cmds["SITE"]["arg"] = True
    cmds["STAT"]["arg"] = None
    return cmds


class SessionMixin:
    """The mainframe's side of one control connection."""

    sim = None  # set by make_handler

    # Commands answered here; the rest goes to pyftpdlib.
    OWN = {
        "RETR": "retr", "STOR": "stor", "DELE": "dele", "NLST": "nlst",
        "LIST": "list", "SIZE": "size", "CWD": "cwd", "XCWD": "cwd",
        "CDUP": "cdup", "XCUP": "cdup", "PWD": "pwd", "XPWD": "pwd",
        "SITE": "site", "TYPE": "type", "NOOP": "noop", "SYST": "syst",
        "FEAT": "feat", "STAT": "stat", "QUIT": "quit",
    }
    NEEDS_LOGON = {"RETR", "STOR", "DELE", "NLST", "LIST", "SIZE", "CWD",
                   "XCWD", "CDUP", "XCUP", "PWD", "XPWD", "SITE"}
    NEEDS_ARG = {"RETR", "STOR", "DELE", "SIZE", "CWD", "XCWD", "SITE", "TYPE"}

    def __init__(self, conn, server, ioloop=None):
        self.sim.sessions += 1
        self.session_id = self.sim.sessions
        self.seq = 0
        self.hlq = ""
        self.prefix = ""
        self.format = dict(DEFAULT_FORMAT)
        self.stalled = False
        self.deferred = []
        self.current = None        # entry whose command is being answered
        self.transfer = None       # Transfer in progress
        self.transfer_entry = None
        super().__init__(conn, server, ioloop)
        self.use_sendfile = False  # every byte goes through send()

    # -- replies and the log

    def handle(self):
        self.on_connect()
        if not self._closed and not self._closing:
            stamp = datetime.datetime.now().strftime("%H:%M:%S on %Y-%m-%d")
            self.push("220-VELSIM FTP server (z/OS simulation) at 127.0.0.1, %s.\r\n" % stamp)
            self.respond("220 Connection will close if idle for more than 5 minutes.")

    def respond(self, resp, logfun=logger.debug):
        entry = self.current or self.transfer_entry
        if entry is not None:
            entry.add_reply(resp)
            if not entry.pending():
                # On disk before the client can read the reply.
                self.finish(entry)
                if entry is self.transfer_entry:
                    self.transfer_entry = None
        super().respond(resp, logfun)

    def push_lines(self, code, lines, last):
        for line in lines:
            self.push("%d-%s\r\n" % (code, line))
        self.respond("%d %s" % (code, last))

    def finish(self, entry):
        if not entry.written:
            entry.written = True
            self.sim.write_log(entry.record)

    def pre_process_command(self, line, cmd, arg):
        self.seq += 1
        shown = "****" if cmd == "PASS" else arg
        entry = Entry(self.session_id, self.seq, cmd, shown, self.hlq)
        opts = self.sim.opts
        if self.stalled:
            entry.record["fault"] = "stalled"
            self.finish(entry)
            return
        if cmd in self.sim.hang_ups_left:
            # The first such command in the server's life: the control
            # connection is closed instead of an answer, as a dead link does.
            self.sim.hang_ups_left.discard(cmd)
            entry.record["fault"] = "hung-up"
            self.finish(entry)
            self.close()
            return
        if cmd in opts.stall_after_command:
            self.stalled = True
            entry.record["fault"] = "stalled"
            self.finish(entry)
            return
        if self.deferred:
            # Commands are answered in order: all after a held NOOP wait too.
            entry.record["deferred"] = True
            self.deferred.append((line, cmd, arg, entry))
            return
        if cmd == "NOOP" and self.transfer is not None:
            entry.record["during_transfer"] = True
            if opts.defer_noop_during_transfer:
                entry.record["deferred"] = True
                self.deferred.append((line, cmd, arg, entry))
                return
        self.run_command(line, cmd, arg, entry)

    def run_command(self, line, cmd, arg, entry):
        opts = self.sim.opts
        self.current = entry
        try:
            if cmd in opts.refuse:
                entry.record["fault"] = "refused"
                self.respond("%d %s command refused." % (opts.refuse[cmd], cmd))
            elif cmd in self.OWN:
                if cmd in self.NEEDS_LOGON and not self.authenticated:
                    self.respond("530 You must first login with USER and PASS.")
                elif cmd in self.NEEDS_ARG and not arg.strip():
                    self.respond("501 Syntax error: %s needs an argument." % cmd)
                else:
                    getattr(self, "do_" + self.OWN[cmd])(arg, entry)
            else:
                super().pre_process_command(line, cmd, arg)
        finally:
            self.current = None
        if entry.pending() and self.transfer is not None:
            self.transfer_entry = entry
        else:
            self.finish(entry)

    def log_transfer(self, cmd, filename, receive, completed, elapsed, bytes):
        pass  # the command log has it

    def note_fault(self, fault):
        if fault == "dropped" and self.sim.drops_left is not None:
            self.sim.drops_left -= 1
        if self.transfer_entry is not None:
            self.transfer_entry.record["fault"] = fault

    def _on_dtp_close(self):
        super()._on_dtp_close()
        self.end_transfer()

    def ftp_ABOR(self, line):
        # A transfer still waiting for its data connection goes with the
        # ABOR; pyftpdlib alone would start it on the next data connection.
        for queued in (self._out_dtp_queue, self._in_dtp_queue):
            if queued is not None:
                f = queued[2] if queued is self._out_dtp_queue else queued[0]
                if f is not None:
                    f.close()
        self._out_dtp_queue = self._in_dtp_queue = None
        if self.transfer_entry is not None:
            self.transfer_entry.record["aborted"] = True
        super().ftp_ABOR(line)
        if self.data_channel is None:
            self.end_transfer()

    def end_transfer(self):
        entry, self.transfer_entry = self.transfer_entry, None
        self.transfer = None
        if entry is not None:
            self.finish(entry)
        while self.deferred and self.transfer is None and not self._closed:
            self.run_command(*self.deferred.pop(0))

    def close(self):
        if not self._closed:
            # What never got its final reply is logged as it stands.
            pending = [self.transfer_entry] + [d[3] for d in self.deferred]
            self.transfer_entry, self.deferred = None, []
            for entry in pending:
                if entry is not None:
                    self.finish(entry)
        super().close()

    # -- names

    def resolve(self, arg, entry):
        """Returns (data set name, path), or (None, None) after a 501 reply."""
        try:
            name, _ = split_quoted(arg, self.prefix)
            path = self.sim.path(name)
        except NameError_:
            self.respond('501 Invalid data set name "%s". Use MVS Dsname conventions.'
                         % arg.strip())
            return None, None
        entry.record["dataset"] = name
        return name, path

    # -- logon

    def ftp_USER(self, line):
        if self.authenticated:
            self.flush_account()
            self.hlq = ""
            self.prefix = ""
        self.username = line.strip().upper()
        self.respond("331 Send password please.")

    def ftp_PASS(self, line):
        if self.authenticated:
            self.respond("503 User already authenticated.")
            return
        if not self.username:
            self.respond("503 Login with USER first.")
            return
        name = self.username
        outcome, changed = check_logon(self.sim.users.get(name), line)
        entry = self.current
        if outcome is None:
            self.authenticated = True
            self.hlq = name
            self.prefix = name + "."
            self.format = dict(DEFAULT_FORMAT)
            if entry is not None:
                entry.record["user"] = name
                entry.record["password_changed"] = changed
            lines = ["Password was changed."] if changed else []
            self.push_lines(230, lines, '%s is logged on.  Working directory is "%s".'
                            % (name, self.prefix))
            return
        self.username = ""
        if outcome == "format":
            self.push_lines(530, ["new password format invalid"], "PASS command failed")
            return
        errno_, rsn = REFUSALS[outcome]
        if entry is not None:
            entry.record["errno"] = errno_
        codes = [(errno_, rsn)]
        also = self.sim.opts.also_errno
        if also is not None and also != errno_:
            codes += [c for c in REFUSALS.values() if c[0] == also]
        self.push_lines(530, self.filler_lines() +
                        ["Error on __passwd function call, errno=%d, rsncode=%s" % c
                         for c in codes], "PASS command failed")

    def filler_lines(self):
        """The continuation lines --long-replies puts before a refusal's
        reason, as a mainframe's security messages come."""
        return ["EZA2%03dI Security service message %d of %d from the logon exit."
                % (i, i + 1, self.sim.opts.long_replies)
                for i in range(self.sim.opts.long_replies)]

    # -- session settings

    def do_type(self, arg, entry):
        t = arg.upper().split()
        if t and t[0] == "A" and (len(t) == 1 or t[1] == "N"):
            self._current_type = "a"
            self.respond("200 Representation type is Ascii NonPrint")
        elif t and (t[0] == "I" or t == ["L", "8"]):
            self._current_type = "i"
            self.respond("200 Representation type is Image")
        else:
            self.respond("504 Type %s not supported." % arg.strip())

    def do_noop(self, arg, entry):
        self.respond("200 OK")

    def do_syst(self, arg, entry):
        self.respond("215 MVS is the operating system of this server. "
                     "FTP Server is running on z/OS.")

    def do_feat(self, arg, entry):
        feats = ["EPSV", "EPRT", "SIZE"] + list(self._extra_feats)
        self.push("211- Extensions supported\r\n")
        self.push("".join(" %s\r\n" % f for f in feats))
        self.respond("211 End of Extensions supported")

    def do_stat(self, arg, entry):
        self.push("211-VELSIM FTP server status:\r\n")
        self.push(" Logged in as %s, working directory \"%s\"\r\n"
                  % (self.hlq or "(nobody)", self.prefix))
        self.push(" Data set format: %s\r\n" % " ".join(
            "%s=%s" % kv for kv in sorted(self.format.items())))
        self.respond("211 *** end of status ***")

    def ftp_STAT(self, line):
        self.do_stat(line, None)

    def ftp_QUIT(self, line):
        self.do_quit(line, None)

    def do_quit(self, arg, entry):
        self.respond("221 Quit command received. Goodbye.")
        if self.data_channel:
            self._quit_pending = True
            self.del_channel()
        else:
            self._shutdown_connecting_dtp()
            self.close_when_done()

    def do_site(self, arg, entry):
        self.format, given, warnings = apply_site(self.format, arg)
        entry.record["site"] = given
        entry.record["format"] = dict(self.format)
        if warnings:
            entry.record["warnings"] = warnings
        self.push_lines(200, warnings, "SITE command was accepted")

    # -- working directory

    def do_pwd(self, arg, entry):
        self.respond("257 \"'%s'\" is working directory." % self.prefix)

    def set_prefix(self, prefix):
        if prefix:
            try:
                check_dsn(prefix.rstrip("."))
            except NameError_:
                self.respond('501 Invalid data set name "%s". Use MVS Dsname conventions.'
                             % prefix)
                return
        self.prefix = prefix
        self.respond('250 "%s" is the working directory name prefix.' % prefix)

    def do_cwd(self, arg, entry):
        text = arg.strip()
        if text == "..":
            return self.do_cdup(arg, entry)
        try:
            name, _ = split_quoted(text, self.prefix)
        except NameError_:
            self.respond('501 Invalid data set name "%s". Use MVS Dsname conventions.' % text)
            return
        name = name.rstrip(".")
        self.set_prefix(name + "." if name else "")

    def do_cdup(self, arg, entry):
        quals = self.prefix.rstrip(".").split(".")[:-1]
        self.set_prefix(".".join(quals) + "." if quals else "")

    # -- data sets

    def start_send(self, data, is_producer, file, text, transfer, code=None):
        """Starts sending over the data connection (now or once it opens)."""
        self.transfer = transfer
        if self.data_channel is not None:
            self.respond("%d %s" % (code or 125, text))
            if file:
                self.data_channel.file_obj = file
            try:
                if is_producer:
                    self.data_channel.push_with_producer(data)
                else:
                    self.data_channel.push(data)
                if self.data_channel is not None:
                    self.data_channel.cmd = transfer.kind
                    self.data_channel.close_when_done()
            except Exception:
                self.data_channel.handle_error()
        else:
            self.respond("150 " + text)
            self._out_dtp_queue = (data, is_producer, file, transfer.kind)

    def new_transfer(self, kind, fail_text=None):
        """A RETR or STOR with the data faults that apply to it."""
        opts = self.sim.opts
        done = "250 Transfer completed successfully."
        if opts.stall_data_after is not None:
            return Transfer(kind, done, opts.stall_data_after, "stall", fail_text)
        if opts.drop_data_after is not None and (self.sim.drops_left is None
                                                 or self.sim.drops_left > 0):
            return Transfer(kind, done, opts.drop_data_after, "drop", fail_text)
        return Transfer(kind, done, fail_text=fail_text)

    def do_retr(self, arg, entry):
        name, path = self.resolve(arg, entry)
        if name is None:
            return
        ascii_mode = self._current_type == "a"
        try:
            size = ascii_size(path) if ascii_mode else os.path.getsize(path)
            f = open(path, "rb")
        except FileNotFoundError:
            self.respond(self.sim.opts.missing_reply or "550 Data set %s not found" % name)
            return
        except OSError as err:
            self.respond("550 Data set %s could not be read: %s" % (name, err.strerror))
            return
        producer = AsciiProducer(f) if ascii_mode else BinaryProducer(f)
        if self.sim.opts.short_data_after is not None:
            producer = ShortProducer(producer, self.sim.opts.short_data_after)
            entry.record["fault"] = "short"
        transfer = self.new_transfer("RETR")
        # Always 150, so that clients that read the size from it find it.
        self.start_send(producer, True, f, "Sending data set %s (%d bytes)" % (name, size),
                        transfer, code=150)

    def do_stor(self, arg, entry):
        name, path = self.resolve(arg, entry)
        if name is None:
            return
        entry.record["format"] = dict(self.format)
        entry.record["type"] = self._current_type.upper()
        fail_text = None
        if self.sim.stor_failures_left > 0:
            self.sim.stor_failures_left -= 1
            fail_text = "".join("451-%s\r\n" % line for line in self.filler_lines()) + \
                "451 Transfer aborted due to file error: data set %s not written." % name
            entry.record["fault"] = "fail-stor"
        try:
            f = open(path, "wb")
        except OSError as err:
            self.respond("550 Data set %s could not be written: %s" % (name, err.strerror))
            return
        self.sim.attributes[name] = dict(self.format)
        self.transfer = self.new_transfer("STOR", fail_text)
        text = "Storing data set %s" % name
        if self.data_channel is not None:
            self.respond("125 " + text)
            self.data_channel.file_obj = f
            self.data_channel.enable_receiving(self._current_type, "STOR")
        else:
            self.respond("150 " + text)
            self._in_dtp_queue = (f, "STOR")

    def do_dele(self, arg, entry):
        name, path = self.resolve(arg, entry)
        if name is None:
            return
        try:
            os.remove(path)
        except FileNotFoundError:
            self.respond("550 DELE fails: data set %s not found" % name)
            return
        except OSError as err:
            self.respond("550 DELE fails: data set %s: %s" % (name, err.strerror))
            return
        self.sim.attributes.pop(name, None)
        self.respond("250 %s deleted." % name)

    def do_size(self, arg, entry):
        name, path = self.resolve(arg, entry)
        if name is None:
            return
        try:
            size = ascii_size(path) if self._current_type == "a" else os.path.getsize(path)
        except OSError:
            self.respond("550 Data set %s not found" % name)
            return
        self.respond("213 %d" % size)

    def matches(self, arg):
        """Returns the names to show for a listing argument, or None after a
        501 reply."""
        text = arg.strip()
        try:
            if not text:
                pattern, quoted = self.prefix + "*", False
            else:
                pattern, quoted = split_quoted(text, self.prefix)
            rx = pattern_regex(pattern)
        except NameError_:
            self.respond('501 Invalid data set name "%s". Use MVS Dsname conventions.' % text)
            return None
        names = [n for n in self.sim.datasets() if rx.match(n)]
        if quoted and self.sim.opts.zos_prefix:
            # As z/OS lists them: fully qualified but bare, so a name given
            # back as it stands lands behind the working prefix.
            return [(n, n) for n in names]
        if quoted:
            # Fully qualified in, fully qualified (and quoted) out, so that
            # a name from the list can be given back as it stands.
            return [(n, "'%s'" % n) for n in names]
        return [(n, n[len(self.prefix):]) for n in names]

    def listed(self, arg, entry):
        """The names a listing shows, or None after an error reply."""
        found = self.matches(arg)
        if found is None:
            return None
        entry.record["matches"] = len(found)
        if not found:
            self.respond("550 No data sets found.")
            return None
        return found

    def send_listing(self, kind, lines):
        data = "".join(line + "\r\n" for line in lines).encode("ascii")
        self.start_send(data, False, None, "List started OK",
                        Transfer(kind, "250 List completed successfully."))

    def do_nlst(self, arg, entry):
        found = self.listed(arg, entry)
        if found is not None:
            self.send_listing("NLST", [shown for _, shown in found])

    def do_list(self, arg, entry):
        found = self.listed(arg, entry)
        if found is None:
            return
        lines = ["Volume Unit    Referred Ext Used Recfm Lrecl BlkSz Dsorg Dsname"]
        for name, shown in found:
            try:
                st = os.stat(os.path.join(self.sim.root, name))
            except OSError:
                continue
            fmt = self.sim.attributes.get(name, DEFAULT_FORMAT)
            day = datetime.date.fromtimestamp(st.st_mtime).strftime("%Y/%m/%d")
            used = st.st_size // 56664 + 1  # 3390 tracks
            lines.append("VEL001 3390   %s %3d %4d  %-5s %5d %5d  PS  %s"
                         % (day, 1, used, fmt["RECFM"], fmt["LRECL"], fmt["BLKSIZE"], shown))
        self.send_listing("LIST", lines)


def make_handler(sim, opts):
    base_handler, base_dtp = FTPHandler, DTPHandler
    if opts.tls:
        from OpenSSL import SSL
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
        base_handler, base_dtp = TLS_FTPHandler, TLS_DTPHandler
    bases = (DataChannelMixin, base_dtp)
    if opts.read_rate:
        # A slow mainframe: STOR data is read at most read_rate bytes a second.
        bases = (DataChannelMixin, ThrottledDTPHandler) if base_dtp is DTPHandler else bases + (ThrottledDTPHandler,)

    DataChannel = type("DataChannel", bases, {"read_limit": opts.read_rate})

    class Session(SessionMixin, base_handler):
        pass

    Session.sim = sim
    Session.dtp_handler = DataChannel
    Session.proto_cmds = velsim_proto_cmds(base_handler.proto_cmds)
    Session.banner = "VELSIM"
    Session.timeout = 300
    if opts.tls:
        ctx = SSL.Context(SSL.TLS_SERVER_METHOD)
        ctx.set_min_proto_version(SSL.TLS1_2_VERSION)
        ctx.set_options(SSL.OP_NO_COMPRESSION)
        ctx.use_certificate_chain_file(opts.certfile)
        ctx.use_privatekey_file(opts.keyfile or opts.certfile)
        ctx.check_privatekey()
        ctx.set_session_id(b"velsim")
        Session.ssl_context = ctx
        Session.tls_control_required = opts.require_tls
        Session.tls_data_required = opts.require_tls
    return Session


# --- command line -----------------------------------------------------------

def parse_refusal(text):
    cmd, _, code = text.partition(":")
    code = code or "550"
    if not code.isdigit() or not 400 <= int(code) <= 599:
        raise argparse.ArgumentTypeError("reply code must be 400 to 599: %s" % text)
    return cmd.strip().upper(), int(code)


def parse_seed(text):
    name, sep, path = text.partition("=")
    if not sep or not path:
        raise argparse.ArgumentTypeError("expected DSN=FILE: %s" % text)
    name = name.strip().strip("'").upper()
    try:
        check_dsn(name)
    except NameError_:
        raise argparse.ArgumentTypeError("not a data set name: %s" % name)
    return name, path


def parse_reply(text):
    """One reply line: a 4xx or 5xx code, a blank and a text, no line breaks."""
    if not re.match(r"[45][0-9][0-9] [^\r\n]*\Z", text):
        raise argparse.ArgumentTypeError("expected a reply such as '550 text': %r" % text)
    return text


def non_negative(text):
    if not text.isdigit():
        raise argparse.ArgumentTypeError("expected a number >= 0: %s" % text)
    return int(text)


def loopback_host(text):
    if text == "localhost":
        return "127.0.0.1"
    try:
        addr = ipaddress.ip_address(text)
    except ValueError:
        raise argparse.ArgumentTypeError("expected a loopback address: %s" % text)
    if not addr.is_loopback:
        raise argparse.ArgumentTypeError("only loopback addresses are served: %s" % text)
    return text


def parse_args(argv):
    p = argparse.ArgumentParser(prog="velsim.py",
                                description="VEL mainframe FTP server simulator (loopback only).")
    p.add_argument("--root", required=True, help="folder holding the data sets")
    p.add_argument("--host", type=loopback_host, default="127.0.0.1")
    p.add_argument("--port", type=non_negative, default=0)
    p.add_argument("--user", action="append", default=[], metavar="USER:PASSWORD")
    p.add_argument("--user-file", metavar="FILE",
                   help="users as USER:PASSWORD lines, kept out of the process list")
    p.add_argument("--expired", action="append", default=[], metavar="USER")
    p.add_argument("--revoked", action="append", default=[], metavar="USER")
    p.add_argument("--also-errno", type=int, metavar="N",
                   choices=sorted(code for code, _ in REFUSALS.values()),
                   help="every refused logon names errno N on a second line after its own")
    p.add_argument("--tls", action="store_true", help="offer explicit TLS (AUTH TLS)")
    p.add_argument("--certfile")
    p.add_argument("--keyfile")
    p.add_argument("--require-tls", action="store_true",
                   help="refuse USER/PASS before AUTH TLS and data connections before PROT P")
    p.add_argument("--log", metavar="FILE", help="JSON lines, one per command")
    p.add_argument("--seed", action="append", default=[], type=parse_seed, metavar="DSN=FILE",
                   help="copy FILE into the root as data set DSN before serving")
    p.add_argument("--drop-data-after", type=non_negative, metavar="N")
    p.add_argument("--drop-data-times", type=non_negative, metavar="K",
                   help="drop only the first K transfers (default: all)")
    p.add_argument("--stall-data-after", type=non_negative, metavar="N",
                   help="after N bytes of a RETR or STOR, both connections go silent")
    p.add_argument("--stall-after-command", action="append", default=[], metavar="CMD")
    p.add_argument("--short-data-after", type=non_negative, metavar="N",
                   help="a RETR ends after N bytes as if complete, its reply saying so")
    p.add_argument("--refuse", action="append", default=[], type=parse_refusal,
                   metavar="CMD[:CODE]")
    p.add_argument("--defer-noop-during-transfer", action="store_true")
    p.add_argument("--fail-stor", type=non_negative, default=0, metavar="N")
    p.add_argument("--long-replies", type=non_negative, default=0, metavar="N",
                   help="N continuation lines before the reason of a 530 logon refusal "
                        "and of a --fail-stor 451 reply")
    p.add_argument("--read-rate", type=non_negative, default=0, metavar="BYTES_PER_SECOND",
                   help="read STOR data at most this fast (0: no limit)")
    p.add_argument("--hang-up-on", action="append", default=[], metavar="CMD",
                   help="close the control connection instead of answering the first CMD")
    p.add_argument("--missing-reply", type=parse_reply, metavar="REPLY",
                   help="answer a RETR of a missing data set with REPLY (e.g. '550 Data set Not Found')")
    p.add_argument("--zos-prefix", action="store_true",
                   help="list a quoted pattern's names fully qualified without quotes, as z/OS does")
    p.add_argument("--keep-running", action="store_true",
                   help="do not stop when the parent process ends")
    p.add_argument("--verbose", action="store_true")
    opts = p.parse_args(argv, namespace=Options())
    if opts.tls and not opts.certfile:
        p.error("--tls needs --certfile (and --keyfile unless the key is in it)")
    if opts.require_tls and not opts.tls:
        p.error("--require-tls needs --tls")
    if opts.stall_data_after is not None and opts.drop_data_after is not None:
        p.error("--stall-data-after and --drop-data-after exclude each other")
    if opts.user_file:
        try:
            with open(opts.user_file, encoding="utf-8") as f:
                lines = [l.strip() for l in f]
        except OSError as err:
            p.error("cannot read --user-file %s: %s" % (opts.user_file, err.strerror))
        opts.user += [l for l in lines if l and not l.startswith("#")]
    for spec in opts.user:
        if ":" not in spec or not spec.partition(":")[0].strip():
            p.error("users are given as USER:PASSWORD")
    known = {spec.partition(":")[0].strip().upper() for spec in opts.user}
    for name in opts.expired + opts.revoked:
        if name.upper() not in known:
            p.error("%s is not a user given with --user" % name)
    opts.stall_after_command = {c.upper() for c in opts.stall_after_command}
    opts.hang_up_on = {c.upper() for c in opts.hang_up_on}
    opts.refuse = dict(opts.refuse)
    return opts


def main(argv=None):
    opts = parse_args(sys.argv[1:] if argv is None else argv)
    logging.basicConfig(level=logging.INFO if opts.verbose else logging.WARNING,
                        stream=sys.stderr, format="velsim: %(message)s")
    logging.getLogger("pyftpdlib").setLevel(logging.INFO if opts.verbose else logging.WARNING)
    try:
        os.makedirs(opts.root, exist_ok=True)
        sim = Simulator(opts)
    except OSError as err:
        print("velsim: %s: %s" % (err.filename, err.strerror), file=sys.stderr)
        return 2
    for name, src in opts.seed:
        try:
            shutil.copyfile(src, sim.path(name))
        except OSError as err:
            print("velsim: cannot seed %s from %s: %s" % (name, src, err.strerror),
                  file=sys.stderr)
            return 2
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    signal.signal(signal.SIGINT, lambda *_: stop.append(1))
    handler = make_handler(sim, opts)
    server = FTPServer((opts.host, opts.port), handler)
    print("VELSIM PORT %d" % server.address[1], flush=True)
    parent = os.getppid()
    # A parent that holds our stdin as a pipe ends us by closing it (or by
    # ending); a parent that does not is watched through getppid().
    watch_stdin = not opts.keep_running and stat.S_ISFIFO(os.fstat(0).st_mode)
    try:
        while not stop:
            server.serve_forever(timeout=0.2, blocking=False, handle_exit=False)
            if opts.keep_running:
                continue
            if os.getppid() != parent:
                break
            if watch_stdin and select.select([0], [], [], 0)[0] and not os.read(0, 4096):
                break
    finally:
        server.close_all()
    return 0


if __name__ == "__main__":
    sys.exit(main())
