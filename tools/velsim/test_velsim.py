"""Tests of the VEL server simulator: pure helpers directly, the dialogue
through the standard library's ftplib against a velsim started here."""

import ftplib
import io
import json
import os
import select
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import velsim  # noqa: E402

PYTHON = "/usr/bin/python3"
VELSIM = os.path.join(HERE, "velsim.py")


def wait_for(predicate, timeout=10.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if predicate():
            return True
        time.sleep(0.02)
    return predicate()


class Velsim:
    """A velsim process on a free loopback port with its own root folder."""

    def __init__(self, *args, users=("ALICE:secret1", "BOB:bobpass1")):
        self.tmp = tempfile.TemporaryDirectory(prefix="velsim-test-")
        self.root = os.path.join(self.tmp.name, "root")
        self.log = os.path.join(self.tmp.name, "log.jsonl")
        argv = [PYTHON, VELSIM, "--root", self.root, "--log", self.log]
        for u in users:
            argv += ["--user", u]
        self.proc = subprocess.Popen(argv + list(args), stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        # Generous: a loaded CI machine can take many seconds to start Python.
        ready, _, _ = select.select([self.proc.stdout], [], [], 60)
        line = self.proc.stdout.readline().decode() if ready else ""
        if not line.startswith("VELSIM PORT "):
            self.stop()
            raise RuntimeError("velsim did not start: %r %s" % (line, self.proc.stderr.read()))
        self.port = int(line.split()[2])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait(10)
        for f in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            f.close()
        self.tmp.cleanup()

    def connect(self, user="ALICE", password="secret1", timeout=10):
        ftp = ftplib.FTP()
        ftp.connect("127.0.0.1", self.port, timeout=timeout)
        if user:
            try:
                ftp.login(user, password)
            except ftplib.Error:
                ftp.close()
                raise
        return ftp

    def dataset(self, name):
        with open(os.path.join(self.root, name), "rb") as f:
            return f.read()

    def put_dataset(self, name, data):
        with open(os.path.join(self.root, name), "wb") as f:
            f.write(data)

    def log_records(self):
        if not os.path.exists(self.log):
            return []
        with open(self.log, encoding="utf-8") as f:
            return [json.loads(line) for line in f]

    def records(self, cmd):
        return [r for r in self.log_records() if r["cmd"] == cmd]


def store(ftp, cmd, data, type_="I"):
    """STOR in the given type without ftplib changing the bytes."""
    ftp.voidcmd("TYPE " + type_)
    with ftp.transfercmd(cmd) as conn:
        try:
            conn.sendall(data)
            if isinstance(conn, ssl.SSLSocket):
                conn.unwrap()
        except OSError:
            pass  # a cut connection; the reply says what happened
    return ftp.voidresp()


def fetch(ftp, cmd, type_="I"):
    ftp.voidcmd("TYPE " + type_)
    out = bytearray()
    with ftp.transfercmd(cmd) as conn:
        while True:
            chunk = conn.recv(65536)
            if not chunk:
                break
            out += chunk
    return bytes(out), ftp.voidresp()


def error_text(call, *args):
    try:
        call(*args)
    except ftplib.Error as err:
        return str(err)
    raise AssertionError("no error reply")


# --- pure helpers -------------------------------------------------------------

class NameTest(unittest.TestCase):
    def test_names_resolve_against_prefix_or_quotes(self):
        cases = [
            ("'VELP.DATA.X'", ("VELP.DATA.X", True)),
            ("data.x", ("ALICE.DATA.X", False)),
            ("  'velp.a'  ", ("VELP.A", True)),
        ]
        for arg, want in cases:
            with self.subTest(arg=arg):
                name, quoted = velsim.split_quoted(arg, "ALICE.")
                self.assertEqual((velsim.check_dsn(name), quoted), want)

    def test_names_that_could_leave_the_root_are_refused(self):
        for arg in ["'../X'", "'A/B'", "'/'", "'A..B'", "'.A'", "'A.'", "'VELP.X",
                    "A'B", "'1ABC'", "'ABCDEFGHI.X'", "'A." + "B." * 21 + "C'", "'A\x00B'"]:
            with self.subTest(arg=arg):
                with self.assertRaises(velsim.NameError_):
                    name, _ = velsim.split_quoted(arg, "ALICE.")
                    velsim.check_dsn(name)

    def test_patterns(self):
        cases = [
            ("HLQ.NAME.ID.*", "HLQ.NAME.ID.U1231200", True),
            ("HLQ.NAME.ID.*", "HLQ.NAME.ID.A.B", True),    # across qualifiers
            ("HLQ.NAME.ID.*", "HLQ.NAME.ID", False),
            ("HLQ.NAME.ID.*", "HLQ.NAME.IDX.A", False),
            ("HLQ.N*.X", "HLQ.NAME.ID.X", True),
            ("HLQ.A%C", "HLQ.ABC", True),
            ("HLQ.A%C", "HLQ.A.C", False),                 # % stays in its qualifier
            ("HLQ.ABC", "HLQ.ABC", True),
            ("HLQ.ABC", "HLQ.ABCD", False),
        ]
        for pattern, name, want in cases:
            with self.subTest(pattern=pattern, name=name):
                self.assertEqual(bool(velsim.pattern_regex(pattern).match(name)), want)
        for bad in ["HLQ/.*", "HLQ..*", ""]:
            with self.assertRaises(velsim.NameError_):
                velsim.pattern_regex(bad)


class SiteTest(unittest.TestCase):
    def apply(self, params, fmt=None):
        return velsim.apply_site(fmt or dict(velsim.DEFAULT_FORMAT), params)

    def test_the_engine_formats_are_taken_without_warnings(self):
        fmt, given, warnings = self.apply(
            "RECFM=FB LRECL=0450 BLOCKSIZE=0 PRIMARY=15 SECONDARY=25 TRACKS")
        self.assertEqual(warnings, [])
        self.assertEqual(fmt, {"RECFM": "FB", "LRECL": 450, "BLKSIZE": 0,
                               "PRIMARY": 15, "SECONDARY": 25, "SPACE": "TRACKS"})
        self.assertEqual(given["LRECL"], "0450")
        fmt, _, warnings = self.apply("RECFM=U BLOCKSIZE=26640 PRIMARY=15 SECONDARY=25 TRACKS")
        self.assertEqual(warnings, [])
        self.assertEqual((fmt["RECFM"], fmt["BLKSIZE"]), ("U", 26640))

    def test_out_of_range_values_warn_and_are_ignored(self):
        cases = [
            ("LRECL=32761", "LRECL", 256, "between 0 and 32760"),
            ("LRECL=0", "LRECL", 256, "only valid for RECFM U"),
            ("BLKSIZE=99999", "BLKSIZE", 6144, "between 0 and 32760"),
            ("LRECL=ab", "LRECL", 256, "not numeric"),
            ("RECFM=XY", "RECFM", "FB", "not valid"),
            ("PRIMARY=-1", "PRIMARY", 1, "not numeric"),
        ]
        for params, key, kept, text in cases:
            with self.subTest(params=params):
                fmt, _, warnings = self.apply(params)
                self.assertEqual(fmt[key], kept)
                self.assertTrue(any(text in w for w in warnings), warnings)
        fmt, _, warnings = self.apply("RECFM=U LRECL=0")
        self.assertEqual((fmt["LRECL"], warnings), (0, []))

    def test_abbreviations_and_block_size_fix(self):
        fmt, _, warnings = self.apply("REC=VB LR=100 BLK=27998 PRI=2 SEC=3 CY")
        self.assertEqual(warnings, [])
        self.assertEqual(fmt, {"RECFM": "VB", "LRECL": 100, "BLKSIZE": 27998,
                               "PRIMARY": 2, "SECONDARY": 3, "SPACE": "CYLINDERS"})
        self.assertEqual(self.apply("BLOCKS")[0]["SPACE"], "BLOCKS")
        fmt, _, warnings = self.apply("RECFM=FB LRECL=80 BLKSIZE=1000")
        self.assertEqual(fmt["BLKSIZE"], 960)
        self.assertIn("BLOCKSIZE being set to 960", warnings)
        _, given, warnings = self.apply("FOO=1")
        self.assertEqual(given, {"FOO": "1"})
        self.assertIn("Unrecognized", warnings[0])


class LogonRuleTest(unittest.TestCase):
    def test_password_change_rules(self):
        cases = [
            ("OLDPASS1/NEWPASS1/NEWPASS1", (None, True)),
            ("oldpass1/newpass1/NEWPASS1", (None, True)),    # folded like the mainframe
            ("WRONG/NEWPASS1/NEWPASS1", ("password", False)),
            ("OLDPASS1/NEWPASS1/NEWPASS2", ("newpassword", False)),
            ("OLDPASS1/NEW1/NEW1", ("newpassword", False)),
            ("OLDPASS1/NEWPASS12/NEWPASS12", ("newpassword", False)),
            ("OLDPASS1/OLDPASS1/OLDPASS1", ("newpassword", False)),
            ("OLDPASS1/NEW.PAS/NEW.PAS", ("newpassword", False)),
            ("OLDPASS1/NEWPASS1", ("format", False)),
        ]
        for text, want in cases:
            with self.subTest(text=text):
                self.assertEqual(velsim.check_logon(velsim.User("oldpass1"), text), want)

    def test_used_passwords_come_back_refused(self):
        user = velsim.User("FIRST111")
        self.assertEqual(velsim.check_logon(user, "FIRST111/SECOND22/SECOND22"), (None, True))
        self.assertEqual(velsim.check_logon(user, "SECOND22/FIRST111/FIRST111"),
                         ("newpassword", False))


class AsciiTest(unittest.TestCase):
    def test_bare_lf_goes_as_cr_lf_across_chunk_edges(self):
        samples = [b"", b"a\r\nb\nc", b"\n\n", b"a\r", b"a\r\n\r\nb\r\n", b"x\ry\n\r\n", b"\r\n" * 3]
        for data in samples:
            want = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n") \
                if b"\r" not in data.replace(b"\r\n", b"") else None
            for size in (1, 2, 3, 65536):
                with self.subTest(data=data, size=size):
                    p = velsim.AsciiProducer(io.BytesIO(data))
                    p.buffer_size = size
                    out = b"".join(iter(p.more, b""))
                    self.assertEqual(out.count(b"\n"), out.count(b"\r\n"))
                    self.assertEqual(out.replace(b"\r\n", b"\n"),
                                     data.replace(b"\r\n", b"\n"))
                    if want is not None:
                        self.assertEqual(out, want)
                    with tempfile.NamedTemporaryFile() as f:
                        f.write(data)
                        f.flush()
                        self.assertEqual(velsim.ascii_size(f.name, size), len(out))


# --- the dialogue ---------------------------------------------------------------

class SessionTest(unittest.TestCase):
    """One plain server for the behaviours that need no fault switch."""

    @classmethod
    def setUpClass(cls):
        cls.sim = Velsim("--expired", "BOB", "--revoked", "CAROL",
                         users=("ALICE:secret1", "BOB:bobpass1", "CAROL:carol123",
                                "DAVE:davepas1"))

    @classmethod
    def tearDownClass(cls):
        cls.sim.stop()

    def setUp(self):
        self.ftp = None

    def tearDown(self):
        if self.ftp is not None:
            self.ftp.close()

    def login_reply(self, user, password):
        self.ftp = self.sim.connect(user=None)
        self.assertEqual(self.ftp.sendcmd("USER " + user), "331 Send password please.")
        try:
            return self.ftp.sendcmd("PASS " + password)
        except ftplib.Error as err:
            return str(err)

    def test_logon_refusals_carry_the_errno(self):
        cases = [("NOBODY", "whatever", 143), ("ALICE", "badpass1", 111),
                 ("CAROL", "carol123", 163), ("BOB", "bobpass1", 168),
                 ("DAVE", "davepas1/short/short", 169)]
        for user, password, errno_ in cases:
            with self.subTest(user=user):
                reply = self.login_reply(user, password)
                lines = reply.splitlines()
                self.assertRegex(lines[0], r"^530-Error on .* function call, errno=%d, rsncode="
                                 % errno_)
                self.assertEqual(lines[-1], "530 PASS command failed")
                # the same connection takes another attempt
                self.ftp.sendcmd("USER DAVE")
                self.assertTrue(self.ftp.sendcmd("PASS davepas1").startswith("230 DAVE"))
                self.ftp.close()

    def test_logon_and_working_prefix(self):
        reply = self.login_reply("alice", "SECRET1")
        self.assertEqual(reply, '230 ALICE is logged on.  Working directory is "ALICE.".')
        self.assertEqual(self.ftp.pwd(), "'ALICE.'")
        self.assertIn('"VELP.DATA."', self.ftp.cwd("'VELP.DATA'"))
        self.assertIn('"VELP.DATA.SUB."', self.ftp.cwd("sub"))
        self.assertIn('"VELP.DATA."', self.ftp.sendcmd("CDUP"))
        self.assertIn("501", error_text(self.ftp.cwd, "'../etc'"))
        self.assertEqual(self.ftp.pwd(), "'VELP.DATA.'")

    def test_commands_need_a_logon(self):
        self.ftp = self.sim.connect(user=None)
        for cmd in ("NLST", "RETR 'A.B'", "STOR 'A.B'", "DELE 'A.B'", "SITE LRECL=80"):
            with self.subTest(cmd=cmd):
                self.assertIn("530", error_text(self.ftp.sendcmd, cmd))

    def test_expired_password_changes_through_pass(self):
        sim = Velsim("--expired", "EVE", users=("EVE:oldpass1",))
        try:
            ftp = sim.connect(user=None)
            ftp.sendcmd("USER EVE")
            self.assertIn("errno=168", error_text(ftp.sendcmd, "PASS oldpass1"))
            ftp.sendcmd("USER EVE")
            self.assertIn("errno=111", error_text(ftp.sendcmd, "PASS wrong/newpass1/newpass1"))
            ftp.sendcmd("USER EVE")
            self.assertTrue(ftp.sendcmd("PASS oldpass1/newpass1/newpass1").startswith("230"))
            ftp.close()
            self.assertIn("errno=111", error_text(sim.connect, "EVE", "oldpass1"))
            sim.connect("EVE", "newpass1").quit()
            with open(sim.log, encoding="utf-8") as f:
                log = f.read()
            for secret in ("oldpass1", "newpass1", "OLDPASS1", "NEWPASS1"):
                self.assertNotIn(secret, log)
            self.assertTrue(all(r["arg"] == "****" for r in sim.records("PASS")))
            self.assertEqual([r["password_changed"] for r in sim.records("PASS")
                              if r["reply"] == 230], [True, False])
        finally:
            sim.stop()

    def test_ascii_store_keeps_the_pc_bytes_and_retrieve_sends_cr_lf(self):
        self.ftp = self.sim.connect()
        data = b"REC1\r\nREC2 \r\n\r\nLAST"
        self.assertEqual(store(self.ftp, "STOR 'VELP.ASCII.T1'", data, "A"),
                         "250 Transfer completed successfully.")
        self.assertEqual(self.sim.dataset("VELP.ASCII.T1"), data)
        got, _ = fetch(self.ftp, "RETR 'VELP.ASCII.T1'", "A")
        self.assertEqual(got, data)
        self.sim.put_dataset("VELP.ASCII.T2", b"A\nB\r\nC\n")
        got, _ = fetch(self.ftp, "RETR 'VELP.ASCII.T2'", "A")
        self.assertEqual(got, b"A\r\nB\r\nC\r\n")

    def test_binary_round_trip_and_announced_size(self):
        self.ftp = self.sim.connect()
        for name, data in [("EMPTY", b""), ("ONE", b"\n"), ("BIN", bytes(range(256)) * 300)]:
            with self.subTest(name=name):
                store(self.ftp, "STOR BIN.%s" % name, data)
                self.assertEqual(self.sim.dataset("ALICE.BIN." + name), data)
                self.ftp.voidcmd("TYPE I")
                conn, size = self.ftp.ntransfercmd("RETR BIN.%s" % name)
                with conn:
                    got = b"".join(iter(lambda: conn.recv(65536), b""))
                self.ftp.voidresp()
                self.assertEqual((got, size), (data, len(data)))
                self.assertEqual(self.ftp.size("BIN." + name), len(data))

    def test_site_format_is_recorded_with_the_next_stor(self):
        self.ftp = self.sim.connect("DAVE", "davepas1")
        reply = self.ftp.sendcmd("SITE RECFM=FB LRECL=0450 BLOCKSIZE=0 PRIMARY=15 "
                                 "SECONDARY=25 TRACKS")
        self.assertEqual(reply, "200 SITE command was accepted")
        reply = self.ftp.sendcmd("SITE LRECL=0")
        self.assertEqual(reply.splitlines()[-1], "200 SITE command was accepted")
        self.assertTrue(reply.startswith("200-"))
        store(self.ftp, "STOR 'VELP.SITE.T1'", b"X" * 450 + b"\r\n", "A")
        rec = [r for r in self.sim.records("STOR") if r.get("dataset") == "VELP.SITE.T1"][-1]
        self.assertEqual(rec["format"]["LRECL"], 450)
        self.assertEqual(rec["format"]["RECFM"], "FB")
        self.assertEqual((rec["type"], rec["bytes"], rec["reply"]), ("A", 452, 250))
        site = self.sim.records("SITE")[-2]
        self.assertEqual(site["site"]["LRECL"], "0450")

    def test_listing_with_patterns(self):
        for name in ("VELP.LIST.ID1.U0011200", "VELP.LIST.ID1.U0021300", "VELP.LIST.ID1",
                     "VELP.LIST.ID2.U0011200", "ALICE.LIST.MINE"):
            self.sim.put_dataset(name, b"x")
        self.sim.put_dataset("not-a-dataset.tmp", b"x")
        self.ftp = self.sim.connect()
        self.assertEqual(self.ftp.nlst("'VELP.LIST.ID1.*'"),
                         ["'VELP.LIST.ID1.U0011200'", "'VELP.LIST.ID1.U0021300'"])
        self.assertEqual(self.ftp.nlst("'VELP.LIST.*.U0011200'"),
                         ["'VELP.LIST.ID1.U0011200'", "'VELP.LIST.ID2.U0011200'"])
        self.assertEqual(self.ftp.nlst("LIST.*"), ["LIST.MINE"])
        self.assertIn("LIST.MINE", self.ftp.nlst())
        self.assertEqual(error_text(self.ftp.nlst, "'VELP.LIST.NONE.*'"),
                         "550 No data sets found.")
        lines = []
        self.ftp.retrlines("LIST 'VELP.LIST.ID2.*'", lines.append)
        self.assertTrue(lines[0].startswith("Volume Unit"))
        self.assertTrue(lines[1].endswith("'VELP.LIST.ID2.U0011200'"))
        self.assertIn("501", error_text(self.ftp.nlst, "'../*'"))

    def test_missing_data_sets_and_delete(self):
        self.ftp = self.sim.connect()
        reply = error_text(fetch, self.ftp, "RETR 'VELP.NO.SUCH'")
        self.assertTrue(reply.startswith("550 ") and "not found" in reply, reply)
        self.assertIn("not found", error_text(self.ftp.size, "'VELP.NO.SUCH'"))
        self.assertIn("not found", error_text(self.ftp.delete, "'VELP.NO.SUCH'"))
        self.sim.put_dataset("VELP.DEL.ME", b"x")
        self.assertEqual(self.ftp.delete("'VELP.DEL.ME'"), "250 VELP.DEL.ME deleted.")
        self.assertFalse(os.path.exists(os.path.join(self.sim.root, "VELP.DEL.ME")))

    def test_names_never_leave_the_root(self):
        self.ftp = self.sim.connect()
        outside = os.path.dirname(self.sim.root)
        before = sorted(os.listdir(outside))
        for cmd in ("STOR '../ESCAPE'", "STOR A/B", "STOR '/TMP.X'", "STOR ..",
                    "DELE '../log.jsonl'", "RETR '../log.jsonl'"):
            with self.subTest(cmd=cmd):
                self.ftp.voidcmd("TYPE I")
                self.assertIn("501 Invalid data set name", error_text(self.ftp.sendcmd, cmd))
        self.assertEqual(sorted(os.listdir(outside)), before)

    def test_abort_drops_a_transfer_waiting_for_its_data_connection(self):
        self.sim.put_dataset("VELP.ABOR.OLD", b"old")
        self.sim.put_dataset("VELP.ABOR.NEW", b"new")
        self.ftp = self.sim.connect()
        self.ftp.voidcmd("TYPE I")
        self.ftp.sendcmd("PASV")
        self.assertTrue(self.ftp.sendcmd("RETR 'VELP.ABOR.OLD'").startswith("150"))
        self.assertTrue(self.ftp.sendcmd("ABOR").startswith("225"))
        self.assertEqual(fetch(self.ftp, "RETR 'VELP.ABOR.NEW'")[0], b"new")

    def test_log_has_one_record_per_command_with_its_reply(self):
        sim = Velsim()
        try:
            ftp = sim.connect()
            ftp.sendcmd("NOOP")
            error_text(ftp.sendcmd, "BOGUS x")
            ftp.quit()
            recs = sim.log_records()
            self.assertEqual([(r["cmd"], r["reply"]) for r in recs],
                             [("USER", 331), ("PASS", 230), ("NOOP", 200), ("BOGUS", 500),
                              ("QUIT", 221)])
            self.assertEqual([r["seq"] for r in recs], [1, 2, 3, 4, 5])
        finally:
            sim.stop()


# --- faults -------------------------------------------------------------------

class FaultTest(unittest.TestCase):
    def start(self, *args):
        sim = Velsim(*args)
        self.addCleanup(sim.stop)
        return sim

    def test_drop_data_connection_after_n_bytes(self):
        sim = self.start("--drop-data-after", "1000", "--drop-data-times", "2")
        sim.put_dataset("VELP.BIG", b"R" * 5000)
        ftp = sim.connect()
        self.addCleanup(ftp.close)
        with self.assertRaises(ftplib.error_temp) as cm:
            fetch(ftp, "RETR 'VELP.BIG'")
        self.assertTrue(str(cm.exception).startswith("426"))
        self.assertIn("426", error_text(store, ftp, "STOR 'VELP.UP'", b"S" * 5000))
        remains = sim.dataset("VELP.UP")
        self.assertEqual(remains, b"S" * len(remains))
        self.assertLessEqual(len(remains), 1000)
        # only the first two transfers are cut
        self.assertEqual(fetch(ftp, "RETR 'VELP.BIG'")[0], b"R" * 5000)
        self.assertEqual([r.get("fault") for r in sim.records("RETR")], ["dropped", None])

    def test_zos_prefix_lists_bare_names_that_only_quoted_names_reach(self):
        sim = self.start("--zos-prefix")
        sim.put_dataset("VELP.LIST.ID1.U0011200", b"x")
        sim.put_dataset("ALICE.LIST.MINE", b"x")
        ftp = sim.connect()
        self.addCleanup(ftp.close)
        self.assertEqual(ftp.nlst("'VELP.LIST.ID1.*'"), ["VELP.LIST.ID1.U0011200"])
        self.assertEqual(ftp.nlst("LIST.*"), ["LIST.MINE"])
        # The bare name is taken behind ALICE.; only the quoted one deletes.
        self.assertIn("not found", error_text(ftp.delete, "VELP.LIST.ID1.U0011200"))
        self.assertEqual(ftp.delete("'VELP.LIST.ID1.U0011200'"), "250 VELP.LIST.ID1.U0011200 deleted.")

    def test_short_transfers_are_not_dropped(self):
        sim = self.start("--drop-data-after", "10")
        ftp = sim.connect()
        self.addCleanup(ftp.close)
        store(ftp, "STOR 'VELP.TEN'", b"0123456789")
        self.assertEqual(fetch(ftp, "RETR 'VELP.TEN'")[0], b"0123456789")

    def test_short_data_ends_a_retr_early_as_if_complete(self):
        sim = self.start("--short-data-after", "450")
        sim.put_dataset("VELP.RES", b"R" * 1000)
        ftp = sim.connect()
        self.addCleanup(ftp.close)
        data, reply = fetch(ftp, "RETR 'VELP.RES'")
        self.assertEqual(data, b"R" * 450)
        self.assertTrue(reply.startswith("250"), reply)
        self.assertEqual(ftp.sendcmd("SIZE 'VELP.RES'"), "213 1000")
        self.assertEqual([r.get("fault") for r in sim.records("RETR")], ["short"])

    def test_stall_after_command(self):
        sim = self.start("--stall-after-command", "RETR")
        sim.put_dataset("VELP.X", b"x")
        with socket.create_connection(("127.0.0.1", sim.port), timeout=10) as sock:
            reader = sock.makefile("rb")
            for cmd, code in ((None, b"220 "), (b"USER ALICE", b"331 "),
                              (b"PASS secret1", b"230 ")):
                if cmd:
                    sock.sendall(cmd + b"\r\n")
                line = reader.readline()
                while line[3:4] == b"-":
                    line = reader.readline()
                self.assertTrue(line.startswith(code), line)
            sock.settimeout(0.3)
            for cmd in (b"RETR 'VELP.X'", b"NOOP"):
                sock.sendall(cmd + b"\r\n")
                with self.assertRaises(socket.timeout):
                    sock.recv(100)
        self.assertTrue(wait_for(lambda: [r.get("fault") for r in sim.records("NOOP")]
                                 == ["stalled"]))
        self.assertEqual(sim.records("RETR")[0]["reply"], None)

    def test_stall_data_after_n_bytes(self):
        sim = self.start("--stall-data-after", "1000")
        sim.put_dataset("VELP.BIG", b"R" * 5000)
        ftp = sim.connect()
        self.addCleanup(ftp.close)
        ftp.voidcmd("TYPE I")
        conn = ftp.transfercmd("RETR 'VELP.BIG'")
        self.addCleanup(conn.close)
        got = b""
        while len(got) < 1000:
            chunk = conn.recv(65536)
            self.assertTrue(chunk)
            got += chunk
        self.assertEqual(got, b"R" * 1000)
        conn.settimeout(0.3)
        with self.assertRaises(socket.timeout):
            conn.recv(1)
        ftp.sock.settimeout(0.3)
        ftp.sock.sendall(b"NOOP\r\n")
        with self.assertRaises(socket.timeout):
            ftp.sock.recv(100)

    def test_refuse_command(self):
        sim = self.start("--refuse", "DELE", "--refuse", "site:500")
        sim.put_dataset("VELP.KEEP", b"x")
        ftp = sim.connect()
        self.addCleanup(ftp.close)
        self.assertEqual(error_text(ftp.delete, "'VELP.KEEP'"), "550 DELE command refused.")
        self.assertEqual(error_text(ftp.sendcmd, "SITE LRECL=80"), "500 SITE command refused.")
        self.assertEqual(sim.dataset("VELP.KEEP"), b"x")

    def noop_during_download(self, sim, *cmds):
        # The data set is larger than the socket buffers, so the transfer can
        # only end once the client reads, well after the server took the NOOP.
        sim.put_dataset("VELP.LONG", b"L" * (16 << 20))
        ftp = sim.connect()
        self.addCleanup(ftp.close)
        ftp.voidcmd("TYPE I")
        conn = ftp.transfercmd("RETR 'VELP.LONG'")
        self.addCleanup(conn.close)
        # one write, so the commands arrive together (no Nagle delay between)
        ftp.sock.sendall("".join(c + "\r\n" for c in ("NOOP",) + cmds).encode())
        return ftp, conn

    def read_all(self, conn):
        size = 0
        while True:
            chunk = conn.recv(1 << 20)
            if not chunk:
                return size
            size += len(chunk)

    def test_noop_during_transfer_answered_at_once_by_default(self):
        sim = self.start()
        ftp, conn = self.noop_during_download(sim)
        self.assertEqual(ftp.getresp(), "200 OK")
        self.assertEqual(self.read_all(conn), 16 << 20)
        self.assertEqual(ftp.voidresp(), "250 Transfer completed successfully.")
        self.assertEqual(sim.records("NOOP")[0]["during_transfer"], True)

    def test_deferred_noop_answered_after_the_transfer_reply(self):
        sim = self.start("--defer-noop-during-transfer")
        ftp, conn = self.noop_during_download(sim, "SYST")
        self.assertEqual(self.read_all(conn), 16 << 20)
        self.assertEqual(ftp.voidresp(), "250 Transfer completed successfully.")
        self.assertEqual(ftp.getresp(), "200 OK")
        self.assertTrue(ftp.getresp().startswith("215 "))  # in order after the NOOP
        self.assertEqual(ftp.sendcmd("NOOP"), "200 OK")  # idle: at once again
        self.assertEqual([(r["cmd"], r.get("deferred")) for r in sim.log_records()[-4:]],
                         [("RETR", None), ("NOOP", True), ("SYST", True), ("NOOP", None)])

    def test_also_errno_names_a_second_code(self):
        sim = self.start("--also-errno", "163")
        ftp = sim.connect(user=None)
        self.addCleanup(ftp.close)
        ftp.sendcmd("USER ALICE")
        lines = error_text(ftp.sendcmd, "PASS wrongpw1").splitlines()
        self.assertRegex(lines[0], r"^530-.*errno=111, rsncode=090C02AF$")
        self.assertRegex(lines[1], r"^530-.*errno=163, rsncode=090C029A$")
        self.assertEqual(lines[2], "530 PASS command failed")
        self.assertEqual(sim.records("PASS")[0]["errno"], 111)
        ftp.sendcmd("USER ALICE")
        self.assertTrue(ftp.sendcmd("PASS secret1").startswith("230 "))  # logons still work

    def test_first_stors_fail_with_451(self):
        sim = self.start("--fail-stor", "1")
        ftp = sim.connect()
        self.addCleanup(ftp.close)
        reply = error_text(store, ftp, "STOR 'VELP.FAIL'", b"data")
        self.assertTrue(reply.startswith("451 "), reply)
        self.assertEqual(sim.dataset("VELP.FAIL"), b"data")  # remains for the client to delete
        self.assertEqual(store(ftp, "STOR 'VELP.FAIL'", b"data2"),
                         "250 Transfer completed successfully.")
        self.assertEqual([r["reply"] for r in sim.records("STOR")], [451, 250])

    def test_long_replies_put_continuation_lines_before_the_reason(self):
        sim = self.start("--long-replies", "20", "--fail-stor", "1")
        ftp = sim.connect(user=None)
        self.addCleanup(ftp.close)
        ftp.sendcmd("USER ALICE")
        lines = error_text(ftp.sendcmd, "PASS wrongpw1").splitlines()
        self.assertEqual(len(lines), 22)
        self.assertTrue(all(l.startswith("530-") for l in lines[:21]))
        self.assertRegex(lines[20], r"errno=111")
        self.assertEqual(lines[21], "530 PASS command failed")
        ftp.sendcmd("USER ALICE")
        ftp.sendcmd("PASS secret1")
        reply = error_text(store, ftp, "STOR 'VELP.FAIL'", b"data").splitlines()
        self.assertEqual(len(reply), 21)
        self.assertTrue(all(l.startswith("451-") for l in reply[:20]))
        self.assertTrue(reply[20].startswith("451 Transfer aborted"), reply[20])

    def test_read_rate_slows_a_store(self):
        sim = self.start("--read-rate", "4000")
        ftp = sim.connect()
        self.addCleanup(ftp.close)
        started = time.monotonic()
        store(ftp, "STOR 'VELP.SLOW'", b"s" * 12000)
        self.assertGreater(time.monotonic() - started, 1.0)
        self.assertEqual(sim.dataset("VELP.SLOW"), b"s" * 12000)

    def test_hang_up_on_a_command_closes_the_control_connection_once(self):
        sim = self.start("--hang-up-on", "site")
        ftp = sim.connect()
        ftp.sock.settimeout(10)
        with self.assertRaises((EOFError, OSError)):
            ftp.sendcmd("SITE LRECL=80")
        ftp.close()
        again = sim.connect()
        self.addCleanup(again.close)
        self.assertTrue(again.sendcmd("SITE LRECL=80").startswith("200"))
        self.assertEqual([r.get("fault") for r in sim.records("SITE")], ["hung-up", None])

    def test_missing_reply_answers_a_missing_retr_only(self):
        sim = self.start("--missing-reply", "550 Data set Not Found")
        ftp = sim.connect()
        self.addCleanup(ftp.close)
        self.assertEqual(error_text(fetch, ftp, "RETR 'VELP.NO.SUCH'"), "550 Data set Not Found")
        self.assertIn("not found", error_text(ftp.delete, "'VELP.NO.SUCH'"))


# --- TLS ------------------------------------------------------------------------

class TlsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="velsim-tls-")
        cls.cert = os.path.join(cls.tmp.name, "cert.pem")
        cls.key = os.path.join(cls.tmp.name, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                        "-days", "1", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", cls.key, "-out", cls.cert],
                       check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def start(self, *args):
        sim = Velsim("--tls", "--certfile", self.cert, "--keyfile", self.key, *args)
        self.addCleanup(sim.stop)
        return sim

    def tls_client(self, sim):
        """A session logged on over TLS with protected data connections."""
        ctx = ssl.create_default_context(cafile=self.cert)
        ftp = ftplib.FTP_TLS(context=ctx)
        ftp.connect("127.0.0.1", sim.port, timeout=10)
        self.addCleanup(ftp.close)
        ftp.auth()
        ftp.login("ALICE", "secret1")
        ftp.prot_p()
        return ftp

    def test_explicit_tls_transfers(self):
        sim = self.start()
        ftp = self.tls_client(sim)
        data = b"LINE1\r\nLINE2\r\n" * 5000
        store(ftp, "STOR 'VELP.TLS.T1'", data, "A")
        self.assertEqual(sim.dataset("VELP.TLS.T1"), data)
        self.assertEqual(fetch(ftp, "RETR 'VELP.TLS.T1'", "A")[0], data)
        self.assertEqual(ftp.nlst("'VELP.TLS.*'"), ["'VELP.TLS.T1'"])

    def test_data_handshake_before_the_transfer_command(self):
        sim = self.start()
        ftp = self.tls_client(sim)
        ftp.voidcmd("TYPE I")
        host, port = ftp.makepasv()
        raw = socket.create_connection((host, port), timeout=10)
        with ftp.context.wrap_socket(raw, server_hostname="127.0.0.1",
                                     session=ftp.sock.session) as conn:
            self.assertTrue(ftp.sendcmd("STOR 'VELP.EARLY'").startswith("125 "))
            conn.sendall(b"early\r\n")
            conn.unwrap()
        self.assertEqual(ftp.voidresp(), "250 Transfer completed successfully.")
        self.assertEqual(sim.dataset("VELP.EARLY"), b"early\r\n")

    def test_faults_over_tls(self):
        # TLS ends a transfer through other paths than plain FTP
        for args, cmd, code in ((["--fail-stor", "1"], "STOR", "451"),
                                (["--drop-data-after", "1000"], "STOR", "426"),
                                (["--drop-data-after", "1000"], "RETR", "426")):
            with self.subTest(args=args, cmd=cmd):
                sim = self.start(*args)
                sim.put_dataset("VELP.TLS.BIG", b"R" * 100000)
                ftp = self.tls_client(sim)
                if cmd == "STOR":
                    reply = error_text(store, ftp, "STOR 'VELP.TLS.UP'", b"S" * 100000)
                else:
                    reply = error_text(fetch, ftp, "RETR 'VELP.TLS.BIG'")
                self.assertTrue(reply.startswith(code), reply)
                self.assertEqual(ftp.sendcmd("NOOP"), "200 OK")

    def test_plain_logon_allowed_unless_tls_required(self):
        self.start().connect().quit()
        sim = self.start("--require-tls")
        ftp = sim.connect(user=None)
        self.addCleanup(ftp.close)
        self.assertIn("SSL/TLS required", error_text(ftp.sendcmd, "USER ALICE"))


# --- process life ---------------------------------------------------------------

class LifeTest(unittest.TestCase):
    def test_stops_on_sigterm_and_when_stdin_closes(self):
        for how in ("sigterm", "stdin"):
            with self.subTest(how=how):
                sim = Velsim()
                if how == "sigterm":
                    sim.proc.send_signal(signal.SIGTERM)
                else:
                    sim.proc.stdin.close()
                self.assertEqual(sim.proc.wait(10), 0)
                sim.stop()

    def test_stops_when_its_parent_ends(self):
        with tempfile.TemporaryDirectory() as tmp:
            launcher = ("import subprocess,sys;"
                        "p=subprocess.Popen([%r,%r,'--root',%r],stdin=subprocess.DEVNULL,"
                        "stdout=subprocess.PIPE);"
                        "print(p.stdout.readline().decode().strip(), p.pid, flush=True)"
                        % (PYTHON, VELSIM, os.path.join(tmp, "root")))
            out = subprocess.run([PYTHON, "-c", launcher], capture_output=True, timeout=90,
                                 check=True).stdout.decode().split()
            self.assertEqual(out[:2], ["VELSIM", "PORT"])
            pid = int(out[3])

            def gone():
                try:
                    os.kill(pid, 0)
                except ProcessLookupError:
                    return True
                # a zombie left for init to reap counts as gone
                with open("/proc/%d/stat" % pid) as f:
                    return f.read().split()[2] == "Z"
            self.assertTrue(wait_for(gone, timeout=60))

    def test_users_from_a_file(self):
        with tempfile.TemporaryDirectory() as tmp:
            users = os.path.join(tmp, "users")
            with open(users, "w") as f:
                f.write("# test users\nFRANK:frank123\n\n")
            sim = Velsim("--user-file", users, users=())
            try:
                sim.connect("FRANK", "frank123").quit()
            finally:
                sim.stop()

    def test_seeded_data_sets(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = os.path.join(tmp, "result.txt")
            with open(src, "wb") as f:
                f.write(b"RESULT\r\n")
            sim = Velsim("--seed", "'velp.rslt.abcd123'=" + src)
            try:
                ftp = sim.connect()
                self.assertEqual(fetch(ftp, "RETR 'VELP.RSLT.ABCD123'", "A")[0], b"RESULT\r\n")
                ftp.quit()
            finally:
                sim.stop()
            for seed in ("'../X'=" + src, "VELP.X=" + os.path.join(tmp, "missing")):
                with self.subTest(seed=seed):
                    r = subprocess.run([PYTHON, VELSIM, "--root", os.path.join(tmp, "r"),
                                        "--seed", seed], capture_output=True, timeout=30)
                    self.assertEqual(r.returncode, 2, r.stderr)
                    self.assertFalse(os.path.exists(os.path.join(tmp, "X")))

    def refused_starts(self, arg_lists):
        """Starts velsim with each argument list at once; all must end with
        code 2 and a message, never a traceback."""
        procs = [(args, subprocess.Popen([PYTHON, VELSIM] + args, stdout=subprocess.PIPE,
                                         stderr=subprocess.PIPE))
                 for args in arg_lists]
        for args, proc in procs:
            with self.subTest(args=args):
                _, err = proc.communicate(timeout=30)
                self.assertEqual(proc.returncode, 2, err)
                self.assertNotIn(b"Traceback", err)
                yield err

    def test_bad_start_options_end_with_code_2(self):
        with tempfile.TemporaryDirectory() as tmp:
            afile = os.path.join(tmp, "file")
            open(afile, "w").close()
            list(self.refused_starts([
                ["--root", afile], ["--root", tmp, "--log", tmp],
                ["--root", tmp, "--user", "A:b", "--expired", "B"],
                ["--root", tmp, "--user", "nopassword"], ["--root", tmp, "--tls"],
                ["--root", tmp, "--missing-reply", "Not Found"],
                ["--root", tmp, "--missing-reply", "550 two\r\n550 lines"]]))

    def test_only_loopback_is_served(self):
        with tempfile.TemporaryDirectory() as tmp:
            for err in self.refused_starts([["--root", tmp, "--host", host] for host in
                                            ("0.0.0.0", "10.1.2.3", "example.com", "::")]):
                self.assertIn(b"loopback", err)

if __name__ == "__main__":
    unittest.main()
