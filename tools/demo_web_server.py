#!/usr/bin/env python3
"""The demo world's web server: publishes a sound pack at /soundpack (a gzip manifest and the Ogg
files it lists) over HTTP/1.1, closing the connection after each response.

The demo effects are made once with sox and oggenc and cached; --big-pack adds 200 generated
files (about 20 MB) for measurements. Bodies go out with Content-Length, chunked or to the end of
the connection (--mode), --keep-alive serves request after request on one connection and never
closes it, and --misbehave makes file responses go wrong on purpose for tests. --export writes
the pack into a folder for another web server to publish. Python standard library only.
"""

import argparse
import gzip
import hashlib
import io
import os
import random
import shutil
import socket
import socketserver
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

MANIFEST = "file_manifest_audio.txt.gz"
ROOT = "/soundpack/"

# name: (channels, seconds, sox synth arguments); every effect at 44100 Hz.
EFFECTS = {
    "demo/door": (1, 0.6, ["synth", "0.6", "brownnoise", "synth", "0.6", "sine", "amod", "7", "fade", "0.02", "0.6", "0.3"]),
    "demo/hit": (2, 0.18, ["synth", "0.18", "pinknoise", "pinknoise", "lowpass", "1800", "fade", "0", "0.18", "0.15"]),
    "demo/miss": (1, 0.3, ["synth", "0.3", "sine", "1400-250", "fade", "0.01", "0.3", "0.2", "vol", "0.5"]),
    "demo/bell": (2, 1.6, ["synth", "1.6", "pluck", "C5", "pluck", "G5", "fade", "0", "1.6", "1.3"]),
    "demo/footstep": (1, 0.09, ["synth", "0.09", "brownnoise", "lowpass", "500", "fade", "0", "0.09", "0.07"]),
}

BIG_PACK_FILES = 200
BIG_PACK_FILE_SIZE = 100 * 1024

MISBEHAVIOURS = ["close-mid-body", "long-body", "bad-chunk", "huge-chunk", "keep-open", "not-found", "slow", "trickle",
                 "second-response"]


def log(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def make_effect(cache, name, channels, synth):
    target = os.path.join(cache, name + ".ogg")
    if os.path.exists(target):
        return
    os.makedirs(os.path.dirname(target), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        wav = os.path.join(tmp, "effect.wav")
        subprocess.run(["sox", "-n", "-r", "44100", "-c", str(channels), "-b", "16", wav] + synth,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        part = target + ".part"
        subprocess.run(["oggenc", "-Q", "-q", "3", "-s", "1", "-o", part, wav], check=True)
        os.replace(part, target)


def make_big_pack(cache):
    rng = random.Random(20261212)
    for i in range(BIG_PACK_FILES):
        target = os.path.join(cache, "bulk", "bulk_%03d.ogg" % i)
        if os.path.exists(target) and os.path.getsize(target) == BIG_PACK_FILE_SIZE:
            rng.randbytes(BIG_PACK_FILE_SIZE)
            continue
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target + ".part", "wb") as f:
            f.write(rng.randbytes(BIG_PACK_FILE_SIZE))
        os.replace(target + ".part", target)


def build_manifest(packs, extra_lines):
    lines = []
    for pack, (folder, _, files) in ((pack, walked) for pack in packs for walked in sorted(os.walk(pack))):
        for f in sorted(files):
            if not f.endswith(".ogg"):
                continue
            path = os.path.join(folder, f)
            rel = os.path.relpath(path, pack).replace(os.sep, "/")
            with open(path, "rb") as fh:
                digest = hashlib.sha1(fh.read()).hexdigest()
            lines.append("%s %10d %s\n" % (digest, os.path.getsize(path), rel))
    lines.extend(line + "\n" for line in extra_lines)
    out = io.BytesIO()
    with gzip.GzipFile(fileobj=out, mode="wb", mtime=0) as gz:
        gz.write("".join(lines).encode("latin-1"))
    return out.getvalue(), len(lines)


def export(cfg, target):
    os.makedirs(target, exist_ok=True)
    for pack in cfg.packs:
        for folder, _, files in os.walk(pack):
            for f in files:
                if not f.endswith(".ogg"):
                    continue
                source = os.path.join(folder, f)
                link = os.path.join(target, os.path.relpath(source, pack))
                os.makedirs(os.path.dirname(link), exist_ok=True)
                if os.path.lexists(link):
                    os.remove(link)
                os.symlink(os.path.abspath(source), link)
    if cfg.manifest is not None:
        with open(os.path.join(target, MANIFEST), "wb") as f:
            f.write(cfg.manifest)
    log("demo web server: pack written to %s" % target)


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True


class Handler(socketserver.StreamRequestHandler):
    def handle(self):
        # A keep-alive connection waits for its next request as long as the client keeps it.
        self.connection.settimeout(None if self.server.cfg.keep_alive else 30)
        while self.handle_one() and self.server.cfg.keep_alive:
            pass

    # False when no request came (the client closed or went quiet).
    def handle_one(self):
        cfg = self.server.cfg
        try:
            request = self.rfile.readline(8192).decode("latin-1").strip()
            if not request:
                return False
            while True:
                line = self.rfile.readline(8192)
                if not line or line in (b"\r\n", b"\n"):
                    break
        except (OSError, socket.timeout):
            return False
        parts = request.split()
        if len(parts) < 2 or parts[0] != "GET":
            self.reply(400, b"bad request\n", "length")
            return True
        path = urllib.parse.unquote(parts[1], encoding="latin-1")
        log("GET " + path)
        with self.server.count_lock:
            self.server.requests += 1
        if path == ROOT + MANIFEST:
            if cfg.no_manifest:
                self.reply(404, b"not found\n", "length")
                return True
            manifest = cfg.manifest
            if cfg.root:
                # A folder given with --root may get its manifest rewritten between requests.
                on_disk = self.read_file(path)
                manifest = on_disk if on_disk is not None else build_manifest(cfg.packs, cfg.extra_manifest_line)[0]
            self.reply(200, manifest, cfg.mode)
            return True
        body = self.read_file(path)
        if body is None:
            self.reply(404, b"not found\n", "length")
            return True
        bad = cfg.misbehave if cfg.misbehave_path in path else None
        if bad == "not-found":
            self.reply(404, b"not found\n", "length")
        elif bad == "long-body":
            self.reply(200, body + b"x" * 1000, cfg.mode)
        elif bad == "close-mid-body":
            self.reply(200, body, cfg.mode, cut=len(body) // 2)
        elif bad in ("bad-chunk", "huge-chunk"):
            self.reply(200, body, "chunked", chunk_line=b"zz\r\n" if bad == "bad-chunk" else b"ffffffffff\r\n")
        elif bad == "keep-open":
            self.reply(200, body, cfg.mode, linger=cfg.keep_open_seconds)
        elif bad == "slow":
            self.reply(200, body, cfg.mode, pace=cfg.pace)
        elif bad == "trickle":
            self.reply(200, body, cfg.mode, pace=cfg.pace, step=1)
        elif bad == "second-response":
            # A response nobody asked for follows on the same connection, cut short by the close.
            self.reply(200, body, cfg.mode)
            self.reply(200, b"y" * len(body), "length", cut=len(body) // 2)
            return False
        else:
            self.reply(200, body, cfg.mode)
        return True

    def read_file(self, path):
        if not path.startswith(ROOT):
            return None
        for pack in self.server.cfg.packs:
            target = os.path.realpath(os.path.join(pack, path[len(ROOT):]))
            if target.startswith(os.path.realpath(pack) + os.sep) and os.path.isfile(target):
                with open(target, "rb") as f:
                    return f.read()
        return None

    def reply(self, status, body, mode, cut=None, chunk_line=None, linger=0, pace=0, step=16384):
        reason = {200: "OK", 400: "Bad Request", 404: "Not Found"}[status]
        head = "HTTP/1.1 %d %s\r\nContent-Type: application/octet-stream\r\n" % (status, reason)
        if mode == "chunked":
            head += "Transfer-Encoding: chunked\r\n"
        elif mode == "length":
            head += "Content-Length: %d\r\n" % len(body)
        out = self.wfile
        try:
            out.write((head + "\r\n").encode("latin-1"))
            sent = 0
            while sent < len(body):
                piece = body[sent:sent + step]
                if cut is not None and sent + len(piece) > cut:
                    piece = piece[:cut - sent]
                if mode == "chunked":
                    out.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
                else:
                    out.write(piece)
                sent += len(piece)
                if pace:
                    out.flush()
                    time.sleep(pace)
                if cut is not None and sent >= cut:
                    out.flush()
                    return
                if chunk_line is not None:
                    out.write(chunk_line)
                    out.flush()
                    return
            if mode == "chunked":
                out.write(b"0\r\n\r\n")
            out.flush()
            if linger:
                time.sleep(linger)
        except OSError:
            pass


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--port", type=int, default=8280, help="port on 127.0.0.1 (0 picks a free one)")
    p.add_argument("--cache-dir", default=os.path.join(here, "..", "build", "demo-soundpack"),
                   help="where the generated pack is made once and kept")
    p.add_argument("--root", help="serve this folder as the pack instead of the generated one")
    p.add_argument("--big-pack", action="store_true", help="add 200 generated files (about 20 MB)")
    p.add_argument("--mode", choices=["length", "chunked", "close"], default="length",
                   help="body framing: Content-Length, chunked, or to the end of the connection")
    p.add_argument("--misbehave", choices=MISBEHAVIOURS, help="make file responses go wrong")
    p.add_argument("--misbehave-path", default="", help="only paths containing this text misbehave")
    p.add_argument("--keep-open-seconds", type=float, default=2.0, help="linger after the body (keep-open)")
    p.add_argument("--pace", type=float, default=0.05,
                   help="seconds between 16 KB pieces (slow) or single bytes (trickle)")
    p.add_argument("--keep-alive", action="store_true",
                   help="serve further requests on each connection and never close it, even when asked to")
    p.add_argument("--export", metavar="DIR",
                   help="write the pack (manifest and links to its files) into DIR/soundpack and stop")
    p.add_argument("--extra-manifest-line", action="append", default=[], help="a raw line added to the manifest")
    p.add_argument("--no-manifest", action="store_true", help="answer the manifest with 404")
    p.add_argument("--lifetime", type=float, default=0, help="stop after this many seconds (0: never)")
    cfg = p.parse_args()

    if cfg.root:
        cfg.packs = [os.path.abspath(cfg.root)]
    else:
        if not shutil.which("sox") or not shutil.which("oggenc"):
            log("demo web server: sox and oggenc are needed to make the demo sounds")
            return 1
        effects = os.path.abspath(os.path.join(cfg.cache_dir, "pack"))
        for name, (channels, _, synth) in EFFECTS.items():
            make_effect(effects, name, channels, synth)
        cfg.packs = [effects]
        if cfg.big_pack:
            big = os.path.abspath(os.path.join(cfg.cache_dir, "big"))
            make_big_pack(big)
            cfg.packs.append(big)

    cfg.manifest = None
    if not cfg.no_manifest and not cfg.root:
        cfg.manifest, count = build_manifest(cfg.packs, cfg.extra_manifest_line)
        log("demo web server: manifest of %d files" % count)
    if cfg.export:
        export(cfg, os.path.join(cfg.export, ROOT.strip("/")))
        return 0

    server = Server(("127.0.0.1", cfg.port), Handler)
    server.cfg = cfg
    server.requests = 0
    server.count_lock = threading.Lock()
    log("demo web server listening on 127.0.0.1:%d" % server.server_address[1])
    if cfg.lifetime > 0:
        threading.Timer(cfg.lifetime, server.shutdown).start()
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
