"""An audio output for end-to-end tests: ALSA's file plugin as the client's default device, writing
into a FIFO that a thread here drains at a bounded pace (so playback is paced and no flood of
silence fills the disk). Runs of silence are dropped; everything else is kept for searching."""

import os
import struct
import tempfile
import threading
import time


class AudioSink:
    CHUNK = 16384

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="quorveth-e2e-audio-")
        self.fifo = os.path.join(self.folder, "out.raw")
        self.config = os.path.join(self.folder, "asound.conf")
        os.mkfifo(self.fifo, 0o600)
        with open(self.config, "w") as f:
            f.write('pcm.!default { type file slave { pcm { type null } } file "%s" format "raw" }\n' % self.fifo)
        # Open before the client does: a writer blocks until the FIFO has a reader.
        self.fd = os.open(self.fifo, os.O_RDONLY | os.O_NONBLOCK)
        self.kept = bytearray()
        self.received = 0
        self.lock = threading.Lock()
        self.running = True
        self.thread = threading.Thread(target=self._drain, daemon=True)
        self.thread.start()

    def env(self):
        return {"ALSA_CONFIG_PATH": self.config}

    def _drain(self):
        silent_before = False
        while self.running:
            try:
                block = os.read(self.fd, self.CHUNK)
            except BlockingIOError:
                block = b""
            if block:
                silent = not block.strip(b"\0")
                with self.lock:
                    self.received += len(block)
                    # One silent block between sounds keeps them apart; the rest of the silence goes.
                    if not (silent and silent_before):
                        self.kept += block
                silent_before = silent
            # At most about 4 MB/s: far faster than real time, yet light on a loaded machine.
            time.sleep(0.004)

    def samples(self):
        with self.lock:
            data = bytes(self.kept[:len(self.kept) // 4 * 4])
        return data

    def contains(self, frames):
        """True when the interleaved stereo frames (bytes) were played, frame-aligned."""
        data = self.samples()
        start = data.find(frames)
        while start >= 0:
            if start % 4 == 0:
                return True
            start = data.find(frames, start + 1)
        return False

    def close(self):
        self.running = False
        self.thread.join(10)
        os.close(self.fd)
        for path in (self.fifo, self.config):
            os.unlink(path)
        os.rmdir(self.folder)


def soft_clip(a):
    """The mixer's knee for one channel's sum (Python's >> also rounds toward minus infinity)."""
    for low, high, shift, offset in ((16384, 32767, 2, 0x3000), (32768, 65535, 3, 0x4000),
                                     (65536, 131071, 4, 0x5000), (131072, 262143, 5, 0x6000)):
        if low <= a <= high:
            return (a >> shift) + offset
        if -high <= a <= -low:
            return (a >> shift) - (0x5FFF if shift == 5 else offset)
    return max(-32767, min(32767, a))


def stereo_frames(samples, channels):
    """The mixer's output for a mono or stereo 16-bit sample list played alone."""
    samples = [soft_clip(s) for s in samples]
    if channels == 1:
        return b"".join(struct.pack("<hh", s, s) for s in samples)
    return struct.pack("<%dh" % len(samples), *samples)


def apply_fades(samples, channels, rate=44100, milliseconds=5):
    """The sound pack's fades: n samples at each end scaled by i / n, truncated toward zero."""
    n = milliseconds * rate * channels // 1000
    out = list(samples)
    if n == 0 or n > len(out) // channels:
        return out
    count = len(out)
    for i in range(n):
        for k in (i, count - 1 - i):
            q = abs(i * out[k]) // n
            out[k] = q if out[k] >= 0 else -q
    return out


def click_frames():
    """The mixer's click alone: 351 frames of decaying filtered noise on both channels."""
    remaining, total, filtered, noise = 352, 352, 0, 689052
    samples = []
    while remaining >= 2:
        noise = (noise * 1103515245 + 12345) & 0xFFFFFFFF
        filtered += (remaining * 2048 // total) * ((noise & 0xFFF) - 2048) - (filtered >> 4)
        value = abs(filtered) // 4096 * (1 if filtered >= 0 else -1)  # C division truncates toward zero
        samples.append(value)
        remaining -= 1
    return stereo_frames(samples, 1)
