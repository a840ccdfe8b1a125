#!/usr/bin/env python3
"""Synthesises Autogun's background music into content/music/: a loop for the menu and one per
chapter of five story levels (and one for survival).

Byte-identical output on every run. Each track is eight bars of a bass line, a soft chord pad,
an arpeggio and a light drum kit, rendered so that its last sample runs straight into its first
(the game loops it on SDL2_mixer's music channel). 22050 Hz mono, encoded as Ogg Vorbis by
Debian's oggenc (vorbis-tools) with a fixed stream serial: a tenth of the WAV's size, which is
what a phone's package and the web page download, and SDL2_mixer decodes it on every system.

Usage: tools/synth_music.py [--out DIR]
"""

import argparse
import math
import os
import random
import shutil
import struct
import subprocess
import sys

RATE = 22050
# Vorbis quality (-1..10): 2 is about 50 kbit/s for this mono music, clean under the effects.
QUALITY = "2"

# name: (beats per minute, root MIDI note, scale steps, chord degrees per bar, lead pattern, seed)
MINOR = [0, 2, 3, 5, 7, 8, 10]
MAJOR = [0, 2, 4, 5, 7, 9, 11]
DORIAN = [0, 2, 3, 5, 7, 9, 10]
TRACKS = {
    "menu":      (96, 57, MAJOR, [0, 5, 3, 4, 0, 5, 3, 4], "up", 1),
    "chapter1":  (112, 55, MAJOR, [0, 3, 4, 0, 5, 3, 4, 4], "updown", 2),
    "chapter2":  (118, 52, DORIAN, [0, 6, 3, 4, 0, 6, 2, 4], "skip", 3),
    "chapter3":  (126, 50, MINOR, [0, 5, 6, 4, 0, 5, 3, 4], "down", 4),
    "chapter4":  (134, 48, MINOR, [0, 1, 5, 4, 0, 1, 6, 4], "updown", 5),
    "survival":  (140, 50, MINOR, [0, 0, 5, 6, 0, 0, 3, 4], "skip", 6),
}


def freq(midi):
    return 440.0 * 2.0 ** ((midi - 69) / 12.0)


def note_of(scale, root, degree):
    octave, step = divmod(degree, len(scale))
    return root + 12 * octave + scale[step]


def render(name, bpm, root, scale, chords, pattern, seed):
    rng = random.Random(seed)
    beat = 60.0 / bpm
    bars = len(chords)
    total = int(round(bars * 4 * beat * RATE))
    buf = [0.0] * total

    def add_tone(start, dur, f, amp, shape, attack=0.01, release=0.08):
        i0 = int(start * RATE)
        n = int(dur * RATE)
        for k in range(n):
            t = k / RATE
            env = min(1.0, t / attack) if attack > 0 else 1.0
            tail = dur - t
            if tail < release:
                env *= max(0.0, tail / release)
            ph = f * t
            if shape == "sine":
                v = math.sin(2 * math.pi * ph)
            elif shape == "tri":
                v = 4 * abs(ph - math.floor(ph + 0.5)) - 1
            elif shape == "square":
                v = 0.6 if (ph - math.floor(ph)) < 0.5 else -0.6
            else:  # soft saw
                v = 2 * (ph - math.floor(ph + 0.5))
                v *= 0.5
            buf[(i0 + k) % total] += v * amp * env

    def add_noise(start, dur, amp, decay):
        i0 = int(start * RATE)
        n = int(dur * RATE)
        prev = 0.0
        for k in range(n):
            t = k / RATE
            x = rng.uniform(-1, 1)
            prev = prev * 0.3 + x * 0.7
            buf[(i0 + k) % total] += prev * amp * math.exp(-t * decay)

    def add_kick(start, amp):
        i0 = int(start * RATE)
        n = int(0.18 * RATE)
        for k in range(n):
            t = k / RATE
            f = 45 + 90 * math.exp(-t * 30)
            buf[(i0 + k) % total] += math.sin(2 * math.pi * f * t) * amp * math.exp(-t * 18)

    for bar, degree in enumerate(chords):
        t0 = bar * 4 * beat
        chord = [note_of(scale, root, degree + d) for d in (0, 2, 4)]
        # Pad: the chord held over the bar, an octave up, quiet.
        for m in chord:
            add_tone(t0, 4 * beat, freq(m + 12), 0.045, "tri", attack=0.25, release=0.3)
        # Bass: root on the beats, fifth on the off-beats of the last two.
        for b in range(4):
            m = chord[0] - 12 if b < 2 else (chord[2] - 12 if b == 3 else chord[0] - 12)
            add_tone(t0 + b * beat, beat * 0.9, freq(m), 0.16, "sine", attack=0.005, release=0.1)
        # Arpeggio: eighth notes over the chord.
        seq = {"up": [0, 1, 2, 3], "down": [3, 2, 1, 0], "updown": [0, 1, 2, 3, 2, 1, 0, 1], "skip": [0, 2, 1, 3]}[pattern]
        tones = chord + [chord[0] + 12]
        for e in range(8):
            m = tones[seq[e % len(seq)]] + 12
            add_tone(t0 + e * beat / 2, beat / 2 * 0.8, freq(m), 0.05, "square", attack=0.004, release=0.05)
        # Drums: kick on 1 and 3, snare-ish noise on 2 and 4, hats on the eighths.
        for b in range(4):
            if b % 2 == 0:
                add_kick(t0 + b * beat, 0.35)
            else:
                add_noise(t0 + b * beat, 0.15, 0.10, 22)
        for e in range(8):
            add_noise(t0 + e * beat / 2, 0.04, 0.035, 90)

    peak = max(1e-9, max(abs(v) for v in buf))
    scale_to = 0.7 / peak
    return [v * scale_to for v in buf]


def wav_bytes(samples):
    data = b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in samples)
    header = b"RIFF" + struct.pack("<I", 36 + len(data)) + b"WAVE"
    header += b"fmt " + struct.pack("<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16)
    header += b"data" + struct.pack("<I", len(data))
    return header + data


def ogg_bytes(wav, serial):
    # The serial would be random; fixed, the same music gives the same file.
    out = subprocess.run(["oggenc", "-Q", "-q", QUALITY, "-s", str(serial), "-o", "-", "-"],
                         input=wav, stdout=subprocess.PIPE, check=True)
    return out.stdout


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", default=os.path.join(here, "..", "content", "music"))
    a = ap.parse_args(argv)
    if not shutil.which("oggenc"):
        print("synth_music: oggenc is missing (scripts/install-deps installs vorbis-tools)", file=sys.stderr)
        return 1
    os.makedirs(a.out, exist_ok=True)
    for serial, (name, spec) in enumerate(TRACKS.items(), start=1):
        wav = wav_bytes(render(name, *spec))
        data = ogg_bytes(wav, serial)
        path = os.path.join(a.out, name + ".ogg")
        old = open(path, "rb").read() if os.path.exists(path) else None
        if old != data:
            with open(path, "wb") as f:
                f.write(data)
        print("%s: %.1f s, %d bytes (%d as WAV)" % (name, (len(wav) - 44) / 2 / RATE, len(data), len(wav)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
