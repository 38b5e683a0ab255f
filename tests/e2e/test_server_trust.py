"""End-to-end tests of the server identity check: a test TLS server switches between two
self-signed keys and certificates of a test authority, and the client records, stays silent,
or holds the connection behind the changed-key dialog until the player chooses."""

import os
import re
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from harness import SCALE, Session, wait_for  # noqa: E402

DIALOG = "^Server Identity Changed$"


def openssl(*args, stdin=None):
    r = subprocess.run(["openssl"] + list(args), input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       check=True, timeout=60)
    return r.stdout


class Certificates:
    """Keys and certificates made into a temporary folder: two self-signed ones for localhost,
    a test authority, and certificates it signed for the right name, a wrong one and an address."""

    def __init__(self, folder):
        self.folder = folder
        self.ca_key, self.ca = self.path("ca.key"), self.path("ca.pem")
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                "-days", "30", "-subj", "/CN=Trust Test Authority", "-keyout", self.ca_key, "-out", self.ca)
        self.pairs = {}
        for name in ("first", "second"):
            key, cert = self.path(name + ".key"), self.path(name + ".pem")
            openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-days", "30", "-subj", "/CN=localhost", "-keyout", key, "-out", cert)
            self.pairs[name] = (cert, key)
        for name, alt in (("signed", "DNS:localhost"), ("wrong_name", "DNS:wrong.example"),
                          ("signed_address", "IP:127.0.0.1")):
            key, csr, cert, ext = (self.path(name + s) for s in (".key", ".csr", ".pem", ".ext"))
            with open(ext, "w") as f:
                f.write(f"subjectAltName={alt}\n")
            openssl("req", "-new", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-subj", "/CN=" + alt.split(":", 1)[1], "-keyout", key, "-out", csr)
            openssl("x509", "-req", "-in", csr, "-CA", self.ca, "-CAkey", self.ca_key, "-CAcreateserial",
                    "-days", "30", "-extfile", ext, "-out", cert)
            self.pairs[name] = (cert, key)

    def path(self, name):
        return os.path.join(self.folder, name)

    def fingerprint(self, name):
        """The fingerprint as the README's command prints it."""
        pub = openssl("x509", "-in", self.pairs[name][0], "-pubkey", "-noout")
        der = openssl("pkey", "-pubin", "-outform", "DER", stdin=pub)
        out = openssl("dgst", "-sha256", "-c", stdin=der).decode()
        return out.strip().split("= ", 1)[1]


class TrustTestServer:
    """TLS on 127.0.0.1 with the certificate chosen by `use`; each connection is greeted at once
    and everything it sends is recorded."""

    def __init__(self, certificates):
        self.certificates = certificates
        self.current = "first"
        self.lock = threading.Lock()
        self.connections = []  # [received bytes, open flag, socket]
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(5)
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self.stopping = False
        self.thread = threading.Thread(target=self._accept, daemon=True)
        self.thread.start()

    def use(self, name):
        with self.lock:
            self.current = name

    def _accept(self):
        deadline = time.monotonic() + 600 * SCALE
        while not self.stopping and time.monotonic() < deadline:
            try:
                raw, _ = self.listener.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            with self.lock:
                cert, key = self.certificates.pairs[self.current]
                record = [b"", True, None]
                self.connections.append(record)
            threading.Thread(target=self._serve, args=(raw, cert, key, record), daemon=True).start()

    def _serve(self, raw, cert, key, record):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        try:
            raw.settimeout(120 * SCALE)
            conn = context.wrap_socket(raw, server_side=True)
            record[2] = conn
            conn.sendall(b"Greetings from the trust test server.\r\n")
            while True:
                data = conn.recv(4096)
                if not data:
                    break
                with self.lock:
                    record[0] += data
        except OSError:
            pass
        finally:
            record[1] = False
            try:
                raw.close()
            except OSError:
                pass

    def count(self):
        with self.lock:
            return len(self.connections)

    def received(self, index):
        with self.lock:
            return self.connections[index][0]

    def is_open(self, index):
        with self.lock:
            return self.connections[index][1]

    def drop(self, index):
        conn = self.connections[index][2]
        if conn:
            conn.shutdown(socket.SHUT_RDWR)

    def stop(self):
        self.stopping = True
        self.listener.close()
        self.thread.join(10)


class ServerTrust(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="quorveth-trust-certs-")
        cls.certs = Certificates(cls.folder)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        self.server = TrustTestServer(self.certs)

    def tearDown(self):
        self.server.stop()

    # Helpers -----------------------------------------------------------------------------------------
    def known(self, s):
        """The fingerprints known_servers holds, by host:port."""
        try:
            with open(os.path.join(s.home, ".Quorveth", "known_servers")) as f:
                text = f.read()
        except FileNotFoundError:
            return {}
        return {f"{m[0]}:{m[1]}": m[2] for m in re.findall(r"^(\S+) (\d+) (\S+) \d{4}-\d\d-\d\d$", text, re.M)}

    def dialog(self, s):
        rc, out = s.xdotool("search", "--onlyvisible", "--name", DIALOG)
        return int(out.split()[0]) if rc == 0 and out else None

    def hello_at(self, index):
        wait_for(lambda: self.server.count() > index and self.server.received(index).startswith(b"_qvClient")
                 and b"\n" in self.server.received(index), 30, f"the hello line on connection {index + 1}")

    def reconnect(self, s, certificate):
        """Disconnects, lets the server show the given certificate, connects again; the index of
        the new connection at the server."""
        s.type_line("//disconnect")
        self.server.use(certificate)
        index = self.server.count()
        s.type_line("connect")
        wait_for(lambda: self.server.count() > index, 30, "the new connection")
        return index

    def held_dialog(self, s, index):
        """Waits for the dialog and checks that the server got nothing, even with a line typed."""
        window = wait_for(lambda: self.dialog(s), 30, "the changed-key dialog")
        # The dialog takes the keyboard when it shows; the player clicks back into the main window
        # (without a window manager, the test gives the focus itself).
        s.xdotool("windowfocus", "--sync", s.window)
        s.type_line("say while held")
        time.sleep(1.5)
        self.assertEqual(self.server.received(index), b"")
        self.assertTrue(self.server.is_open(index))
        return window

    def clear_line(self, s):
        """Empties the input line, which kept what was typed while the connection was held."""
        s.type_line("", enter=False)
        s.xdotool("key", "ctrl+k")

    def press_on(self, s, window, *keys):
        s.xdotool("windowfocus", "--sync", window)
        s.xdotool("mousemove", "--window", window, 30, 15)
        for k in keys:
            time.sleep(0.3)
            s.xdotool("key", k)

    # Tests -----------------------------------------------------------------------------------------------
    def test_first_use_silence_changed_key_choices_and_authorities(self):
        host = f"localhost:{self.server.port}"
        env = {"SSL_CERT_FILE": self.certs.ca}
        with Session("trust_choices", server=False, server_address=host, client_env=env) as s:
            first, second = self.certs.fingerprint("first"), self.certs.fingerprint("second")
            # First connection: recorded (the fingerprint the README's command prints) and told.
            self.hello_at(0)
            self.assertEqual(self.known(s), {host: first})
            self.assertRegex(s.log(), f"{host} verify result \\d+, first connection, key recorded, key {first}")

            # The same key again: silent.
            index = self.reconnect(s, "first")
            self.hello_at(index)
            self.assertIsNone(self.dialog(s))
            self.assertIn("key as recorded", s.log())

            # A changed key: held until the player chooses. Escape, "&Disconnect" (Alt+D), Enter on
            # the default button and the close box all disconnect: nothing recorded, nothing sent.
            for how in ("Escape", "alt+d", "Return", "close box"):
                index = self.reconnect(s, "second")
                window = self.held_dialog(s, index)
                if how == "Escape":
                    s.screenshot("changed_key_dialog")
                if how == "close box":
                    x = harness.XClient(s.xvfb.number)
                    try:
                        x.client_message(window, "WM_PROTOCOLS", [x.atom("WM_DELETE_WINDOW"), 0])
                    finally:
                        x.close()
                else:
                    self.press_on(s, window, how)
                wait_for(lambda: self.dialog(s) is None, 20, f"the dialog gone after {how}")
                wait_for(lambda: not self.server.is_open(index), 20, "the refused connection closed")
                self.assertEqual(self.server.received(index), b"", how)
                self.assertEqual(self.known(s), {host: first}, how)
                self.clear_line(s)

            # "&Trust the New Key": the dialog's third button (Tab from the default twice).
            index = self.reconnect(s, "second")
            window = self.held_dialog(s, index)
            self.press_on(s, window, "Tab", "Tab", "space")
            self.hello_at(index)
            self.assertEqual(self.known(s), {host: second})
            # The line typed while held was kept: Enter now sends it.
            s.type_line("", enter=True)
            wait_for(lambda: b"say while held\n" in self.server.received(index), 20, "the kept line at the server")

            # "Connect &This Time": connects, records nothing.
            index = self.reconnect(s, "first")
            window = self.held_dialog(s, index)
            self.press_on(s, window, "Tab", "space")
            self.hello_at(index)
            self.assertEqual(self.known(s), {host: second})
            self.clear_line(s)

            # A certificate of the authority for this name: no dialog, the record follows silently.
            index = self.reconnect(s, "signed")
            self.hello_at(index)
            self.assertIsNone(self.dialog(s))
            self.assertEqual(self.known(s), {host: self.certs.fingerprint("signed")})
            self.assertIn(f"{host} verify result 0, verified by an authority", s.log())

            # For another name the authority does not count: the first-use rule decides.
            s.type_line("//certificate forget")
            wait_for(lambda: self.known(s) == {}, 20, "the stored key forgotten")
            index = self.reconnect(s, "wrong_name")
            self.hello_at(index)
            self.assertIsNone(self.dialog(s))
            self.assertEqual(self.known(s), {host: self.certs.fingerprint("wrong_name")})
            self.assertIn(f"{host} verify result 62, first connection", s.log())

            # A server that drops while the dialog waits closes the dialog.
            index = self.reconnect(s, "second")
            self.held_dialog(s, index)
            self.server.drop(index)
            wait_for(lambda: self.dialog(s) is None, 20, "the dialog closed by the server's drop")
            self.assertEqual(self.known(s), {host: self.certs.fingerprint("wrong_name")})

    def test_authority_checks_an_address_against_the_certificate(self):
        self.server.use("signed_address")
        address = f"127.0.0.1:{self.server.port}"
        with Session("trust_address", server=False, server_address=address,
                     client_env={"SSL_CERT_FILE": self.certs.ca}) as s:
            self.hello_at(0)
            self.assertIn(f"{address} verify result 0, verified by an authority", s.log())
            self.assertEqual(self.known(s), {address: self.certs.fingerprint("signed_address")})


if __name__ == "__main__":
    unittest.main()
