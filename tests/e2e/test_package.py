"""The installable client: scripts/package makes a release build and a Debian package of it once;
the tests check what `cmake --install` lays out (validated by the desktop tools), the package's
metadata, contents and lintian's verdict, and run the program extracted from it."""

import gzip
import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import harness

BUILD_DIR = os.path.join(os.environ.get("QUORVETH_BUILD_DIR") or os.path.join(harness.SOURCE_DIR, "build"),
                         "package-build")
APP_ID = "net.quorveth.Quorveth"
VERSION = "1.096~g64~rc5-1"
ICON_SIZES = (48, 64, 128, 256)
# What the package holds besides directories.
EXPECTED_FILES = {
    "./usr/bin/quorveth",
    f"./usr/share/applications/{APP_ID}.desktop",
    f"./usr/share/metainfo/{APP_ID}.metainfo.xml",
    "./usr/share/man/man6/quorveth.6.gz",
    "./usr/share/doc/quorveth/copyright",
    "./usr/share/doc/quorveth/changelog.Debian.gz",
} | {f"./usr/share/icons/hicolor/{n}x{n}/apps/quorveth.png" for n in ICON_SIZES}


def run(args, timeout=300, **kw):
    return subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout * harness.SCALE,
                          **kw)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


def run_without_display(program, args):
    with tempfile.TemporaryDirectory(prefix="quorveth-pkg-home-") as home:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        env["HOME"] = home
        r = run([program] + args, timeout=60, env=env, cwd=home)
        return r, os.listdir(home)


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = harness.artefact_dir("package")
        r = run([os.path.join(harness.SOURCE_DIR, "scripts", "package")], timeout=2000,
                env=dict(os.environ, BUILD_DIR=BUILD_DIR))
        with open(os.path.join(cls.folder, "package_output.txt"), "wb") as f:
            f.write(r.stdout + r.stderr)
        if r.returncode != 0:
            raise AssertionError("scripts/package failed:\n" + (r.stdout + r.stderr).decode(errors="replace")[-4000:])
        cls.deb = r.stdout.decode().strip().splitlines()[-1]
        cls.work = tempfile.mkdtemp(prefix="quorveth-pkg-")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(getattr(cls, "work", ""), ignore_errors=True)

    def test_install_lays_out_a_desktop_program_that_validates(self):
        prefix = os.path.join(self.work, "any", "prefix")
        r = run(["cmake", "--install", BUILD_DIR, "--prefix", prefix])
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        program = os.path.join(prefix, "bin", "quorveth")
        self.assertTrue(os.access(program, os.X_OK))

        desktop = os.path.join(prefix, "share", "applications", APP_ID + ".desktop")
        r = run(["desktop-file-validate", desktop])
        self.assertEqual((r.returncode, r.stdout + r.stderr), (0, b""))
        with open(desktop) as f:
            entry = dict(line.strip().split("=", 1) for line in f if "=" in line)
        self.assertEqual(entry["Categories"], "Game;RolePlaying;")
        self.assertEqual(entry["Terminal"], "false")
        self.assertEqual(entry["Exec"], "quorveth")

        metainfo = os.path.join(prefix, "share", "metainfo", APP_ID + ".metainfo.xml")
        r = run(["appstreamcli", "validate", "--no-net", metainfo])
        self.assertEqual(r.returncode, 0, (r.stdout + r.stderr).decode())

        for n in ICON_SIZES:
            icon = os.path.join(prefix, "share", "icons", "hicolor", f"{n}x{n}", "apps", entry["Icon"] + ".png")
            self.assertEqual(png_size(icon), (n, n))

        # The manual page renders without a single warning, through groff and through man.
        man = os.path.join(prefix, "share", "man", "man6", "quorveth.6.gz")
        with gzip.open(man) as f:
            source = f.read()
        r = run(["groff", "-ww", "-man", "-Tutf8", "-z"], input=source)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        r = run(["man", "--warnings", "-l", man], env=dict(os.environ, MANWIDTH="80", LC_ALL="C.UTF-8"))
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        page = r.stdout.decode()
        for needle in ("QUORVETH_WEB_SERVER", "quorveth_log.txt", "char_configs", "Ctrl+M", "--version"):
            self.assertIn(needle, page)

    def test_package_metadata_and_contents(self):
        self.assertEqual(os.path.basename(self.deb), f"quorveth_{VERSION}_amd64.deb")
        fields = {}
        for name in ("Package", "Version", "Architecture", "Section", "Maintainer", "Depends", "Description"):
            r = run(["dpkg-deb", "-f", self.deb, name])
            self.assertEqual(r.returncode, 0, r.stderr.decode())
            fields[name] = r.stdout.decode().strip()
        self.assertEqual(fields["Package"], "quorveth")
        self.assertEqual(fields["Version"], VERSION)
        self.assertEqual(fields["Architecture"], "amd64")
        self.assertEqual(fields["Section"], "net")
        self.assertIn("@", fields["Maintainer"])
        self.assertGreater(len(fields["Description"].splitlines()), 2)
        # Computed from the libraries the program links, each by its Debian package name.
        depends = {d.split("(")[0].strip() for d in fields["Depends"].split(",")}
        for package in ("libc6", "libstdc++6", "libssl3", "zlib1g", "libportaudio2", "libvorbisfile3", "libspeechd2"):
            self.assertIn(package, depends)
        self.assertTrue(any(d.startswith("libwxgtk3.2") for d in depends), depends)

        r = run(["dpkg-deb", "-c", self.deb])
        self.assertEqual(r.returncode, 0)
        entries = [line.split() for line in r.stdout.decode().splitlines()]
        files = {e[-1] for e in entries if not e[0].startswith("d")}
        self.assertEqual(files, EXPECTED_FILES)
        for e in entries:
            self.assertEqual(e[1], "root/root", e)
            self.assertIn(e[0], ("drwxr-xr-x", "-rwxr-xr-x" if e[-1] == "./usr/bin/quorveth" else "-rw-r--r--"), e)

    def test_extracted_program_answers_version_and_help(self):
        root = os.path.join(self.work, "root")
        r = run(["dpkg-deb", "-x", self.deb, root])
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        program = os.path.join(root, "usr", "bin", "quorveth")
        r, made = run_without_display(program, ["--version"])
        self.assertEqual((r.returncode, r.stdout, r.stderr, made), (0, b"quorveth 1.096-g64-rc5\n", b"", []))
        r, made = run_without_display(program, ["--help"])
        self.assertEqual((r.returncode, made), (0, []))
        self.assertTrue(r.stdout.startswith(b"Usage: quorveth [OPTION]..."))
        # Stripped: debugging sections do not travel in the package.
        r = run(["file", "-b", program])
        self.assertIn("stripped", r.stdout.decode())
        self.assertNotIn("not stripped", r.stdout.decode())

    def test_lintian_finds_no_errors(self):
        r = run(["lintian", "--no-cfg", self.deb], timeout=600)
        report = (r.stdout + r.stderr).decode(errors="replace")
        with open(os.path.join(self.folder, "lintian.txt"), "w") as f:
            f.write(report)
        errors = [line for line in report.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [])
        self.assertEqual(r.returncode, 0, report)


if __name__ == "__main__":
    unittest.main()
