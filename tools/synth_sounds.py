#!/usr/bin/env python3
"""Synthesises Autogun's sound effects into content/sounds/<name>.wav.

Standard library only. Every clip draws its noise from its own seeded
generator, so a run writes byte-identical files every time.

Usage: tools/synth_sounds.py [--out DIR]
"""

import argparse
import math
import os
import random
import struct
import sys
import wave

RATE = 44100
PEAK = 0.89          # about -1 dBFS, leaves room so nothing clips after rounding
FADE_IN_S = 0.002    # fades kill the click of a non-zero first or last sample
FADE_OUT_S = 0.006
TWO_PI = 2.0 * math.pi


# ---------------------------------------------------------------- building blocks

def n_samples(dur):
    return int(round(dur * RATE))


def silence(dur):
    return [0.0] * n_samples(dur)


def osc(freq, dur, shape="sine", phase=0.0):
    """Oscillator; freq is a number or a function of time in seconds.

    The phase is accumulated so that sweeps stay continuous.
    """
    out = []
    f_of_t = freq if callable(freq) else (lambda _t, f=freq: f)
    ph = phase
    for i in range(n_samples(dur)):
        t = i / RATE
        p = ph % 1.0
        if shape == "sine":
            v = math.sin(TWO_PI * p)
        elif shape == "square":
            v = 1.0 if p < 0.5 else -1.0
        elif shape == "saw":
            v = 2.0 * p - 1.0
        elif shape == "triangle":
            v = 4.0 * p - 1.0 if p < 0.5 else 3.0 - 4.0 * p
        else:
            raise ValueError("unknown shape " + shape)
        out.append(v)
        ph += f_of_t(t) / RATE
    return out


def noise(dur, rng):
    return [rng.uniform(-1.0, 1.0) for _ in range(n_samples(dur))]


def lowpass(sig, cutoff):
    """One-pole low-pass; cutoff is Hz or a function of time."""
    out = []
    y = 0.0
    c_of_t = cutoff if callable(cutoff) else (lambda _t, c=cutoff: c)
    for i, x in enumerate(sig):
        c = c_of_t(i / RATE)
        a = 1.0 - math.exp(-TWO_PI * c / RATE)
        y += a * (x - y)
        out.append(y)
    return out


def highpass(sig, cutoff):
    low = lowpass(sig, cutoff)
    return [x - l for x, l in zip(sig, low)]


def bandpass(sig, lo, hi):
    return lowpass(highpass(sig, lo), hi)


def env_exp(dur, decay, attack=0.001):
    """Fast linear attack, then exponential decay with time constant `decay` s."""
    out = []
    for i in range(n_samples(dur)):
        t = i / RATE
        a = min(1.0, t / attack) if attack > 0 else 1.0
        out.append(a * math.exp(-t / decay))
    return out


def env_adsr(dur, attack, decay, sustain, release):
    out = []
    n = n_samples(dur)
    rel_start = dur - release
    for i in range(n):
        t = i / RATE
        if t < attack:
            v = t / attack
        elif t < attack + decay:
            v = 1.0 - (1.0 - sustain) * (t - attack) / decay
        else:
            v = sustain
        if t > rel_start:
            v *= max(0.0, (dur - t) / release)
        out.append(v)
    return out


def mul(a, b):
    return [x * y for x, y in zip(a, b)]


def scale(sig, k):
    return [x * k for x in sig]


def mix(*parts):
    """Sum signals; each part is (signal, gain, start_seconds)."""
    length = max(n_samples(start) + len(sig) for sig, _g, start in parts)
    out = [0.0] * length
    for sig, gain, start in parts:
        off = n_samples(start)
        for i, x in enumerate(sig):
            out[off + i] += gain * x
    return out


def soft_clip(sig, drive):
    k = math.tanh(drive)
    return [math.tanh(drive * x) / k for x in sig]


def crush(sig, hold):
    """Sample-and-hold by `hold` samples: a cheap metallic grit."""
    out = []
    v = 0.0
    for i, x in enumerate(sig):
        if i % hold == 0:
            v = x
        out.append(v)
    return out


def exp_sweep(f0, f1, dur):
    """Exponential glide from f0 to f1 over dur seconds, then holds f1."""
    ratio = f1 / f0

    def f(t):
        u = min(1.0, t / dur)
        return f0 * (ratio ** u)
    return f


def finish(sig):
    """Remove DC, fade both ends and normalise to PEAK."""
    if not sig:
        raise ValueError("empty clip")
    mean = sum(sig) / len(sig)
    sig = [x - mean for x in sig]
    n = len(sig)
    n_in = max(1, n_samples(FADE_IN_S))
    # Longer clips get a longer tail fade so a decay is never cut off hard.
    n_out = max(n_samples(FADE_OUT_S), n // 10)
    for i in range(min(n_in, n)):
        sig[i] *= i / n_in
    for i in range(min(n_out, n)):
        sig[n - 1 - i] *= 0.5 - 0.5 * math.cos(math.pi * i / n_out)
    peak = max(abs(x) for x in sig)
    if peak <= 0.0:
        raise ValueError("silent clip")
    return [x * (PEAK / peak) for x in sig]


# ---------------------------------------------------------------- the clips

def player_gun_sound(rng):
    # Punchy shot: a noise crack over a falling body thump.
    dur = 0.12
    crack = mul(lowpass(noise(dur, rng), exp_sweep(9000, 1200, 0.08)), env_exp(dur, 0.018))
    thump = mul(osc(exp_sweep(320, 70, 0.09), dur, "triangle"), env_exp(dur, 0.04, 0.0015))
    snap = mul(osc(exp_sweep(1800, 600, 0.02), dur, "square"), env_exp(dur, 0.006))
    return soft_clip(mix((crack, 0.9, 0), (thump, 1.0, 0), (snap, 0.25, 0)), 1.6)


def death_robots(rng):
    # Metallic crunch: inharmonic rings, gritty noise and a falling zap.
    dur = 0.4
    parts = []
    for f, g, d in ((430.0, 0.5, 0.12), (1127.0, 0.35, 0.09), (1873.0, 0.25, 0.07), (2791.0, 0.15, 0.05)):
        parts.append((mul(osc(f, dur), env_exp(dur, d)), g, 0))
    grit = mul(crush(bandpass(noise(dur, rng), 300, 5000), 6), env_exp(dur, 0.09))
    parts.append((grit, 0.7, 0))
    zap = mul(osc(exp_sweep(1400, 90, 0.32), dur, "saw"), env_adsr(dur, 0.005, 0.1, 0.5, 0.2))
    parts.append((lowpass(zap, 3000), 0.45, 0.02))
    crunch2 = mul(crush(noise(0.12, rng), 10), env_exp(0.12, 0.03))
    parts.append((lowpass(crunch2, 2500), 0.5, 0.09))
    return soft_clip(mix(*parts), 1.3)


def enemy_dead(rng):
    # Squishy pop: a wobbling falling bloop and a wet noise smack.
    dur = 0.35

    def f(t):
        return 620.0 * math.exp(-t * 9.0) + 90.0 + 25.0 * math.sin(TWO_PI * 28.0 * t)
    bloop = mul(osc(f, dur), env_adsr(dur, 0.004, 0.08, 0.55, 0.22))
    smack = mul(lowpass(noise(dur, rng), exp_sweep(3500, 400, 0.15)), env_exp(dur, 0.035))
    pop = mul(osc(exp_sweep(900, 300, 0.03), 0.05), env_exp(0.05, 0.012))
    return mix((bloop, 1.0, 0), (smack, 0.55, 0), (pop, 0.4, 0))


def enemy_kill(rng):
    # The kill itself, over the enemy's own death sound: a hard snap and a quick upward chirp,
    # short and bright so that a run of kills reads as a rhythm.
    dur = 0.16
    snap = mul(bandpass(noise(dur, rng), 1500, 7000), env_exp(dur, 0.012))
    chirp = mul(osc(exp_sweep(700, 1800, 0.07), dur, "square"), env_adsr(dur, 0.002, 0.03, 0.35, 0.08))
    body = mul(osc(exp_sweep(180, 70, 0.08), dur), env_exp(dur, 0.03, 0.001))
    return mix((snap, 0.7, 0), (lowpass(chirp, 4000), 0.45, 0.01), (body, 0.8, 0))


def bell(freq, dur, decay):
    # Sine with a soft octave-and-fifth partial: reads as a small bell.
    tone = mix((osc(freq, dur), 1.0, 0), (osc(freq * 2.0, dur), 0.3, 0), (osc(freq * 3.01, dur), 0.12, 0))
    return mul(tone, env_exp(dur, decay, 0.002))


def pick_up_gem(_rng):
    # Bright two-note chime, B5 then E6.
    a = bell(987.77, 0.22, 0.07)
    b = bell(1318.51, 0.34, 0.11)
    return mix((a, 0.8, 0), (b, 1.0, 0.075))


def enemy_hit(rng):
    # Short thud with a tick on top.
    dur = 0.09
    thud = mul(osc(exp_sweep(220, 80, 0.06), dur), env_exp(dur, 0.025, 0.001))
    tick = mul(highpass(noise(dur, rng), 2000), env_exp(dur, 0.004))
    return mix((thud, 1.0, 0), (tick, 0.5, 0))


def robot_fire(_rng):
    # Laser pew: a fast falling square, softened.
    dur = 0.2
    pew = mul(osc(exp_sweep(1500, 280, 0.16), dur, "square"), env_adsr(dur, 0.003, 0.05, 0.6, 0.12))
    sub = mul(osc(exp_sweep(750, 140, 0.16), dur, "sine"), env_exp(dur, 0.08))
    return mix((lowpass(pew, 4500), 0.7, 0), (sub, 0.5, 0))


def player_hit(rng):
    # Low hurt buzz with a tremolo, sagging in pitch.
    dur = 0.32
    buzz_f = exp_sweep(130, 72, 0.3)
    buzz = mix((osc(buzz_f, dur, "saw"), 1.0, 0), (osc(lambda t: buzz_f(t) * 1.503, dur, "square"), 0.35, 0))
    trem = [0.65 + 0.35 * math.sin(TWO_PI * 22.0 * i / RATE) for i in range(len(buzz))]
    body = mul(mul(lowpass(buzz, 1600), trem), env_adsr(dur, 0.006, 0.06, 0.7, 0.18))
    hit = mul(lowpass(noise(dur, rng), 1200), env_exp(dur, 0.02))
    return soft_clip(mix((body, 1.0, 0), (hit, 0.6, 0)), 1.4)


def blow_power_up(rng):
    # Rustle and burst: a band of noise with random crackles.
    dur = 0.32
    rustle = mul(bandpass(noise(dur, rng), 700, 4200), env_adsr(dur, 0.01, 0.08, 0.45, 0.2))
    parts = [(rustle, 0.8, 0)]
    for _ in range(9):
        start = rng.uniform(0.0, 0.22)
        length = rng.uniform(0.012, 0.03)
        crackle = mul(highpass(noise(length, rng), 1500), env_exp(length, length / 3.0))
        parts.append((crackle, rng.uniform(0.3, 0.7), start))
    boom = mul(lowpass(noise(dur, rng), 500), env_exp(dur, 0.05))
    parts.append((boom, 0.9, 0))
    return mix(*parts)


def pluck(freq, dur):
    tone = mix((osc(freq, dur, "triangle"), 0.8, 0), (osc(freq, dur), 0.5, 0), (osc(freq * 2.0, dur), 0.15, 0))
    return mul(tone, env_exp(dur, 0.09, 0.002))


def random_box_open(_rng):
    # Rising arpeggio C5 E5 G5 C6, last note rings.
    notes = (523.25, 659.26, 783.99, 1046.50)
    step = 0.075
    parts = []
    for k, f in enumerate(notes):
        last = k == len(notes) - 1
        parts.append((pluck(f, 0.35 if last else 0.2), 1.0 if last else 0.85, k * step))
    return mix(*parts)


def power_up(_rng):
    # Rising sweep with vibrato and a sparkle at the top.
    dur = 0.5

    def f(t):
        return 260.0 * (5.0 ** min(1.0, t / 0.42)) * (1.0 + 0.025 * math.sin(TWO_PI * 14.0 * t))
    sweep = mul(osc(f, dur, "square"), env_adsr(dur, 0.01, 0.1, 0.75, 0.14))
    sweep = lowpass(sweep, 3800)
    body = mul(osc(f, dur, "triangle"), env_adsr(dur, 0.01, 0.1, 0.8, 0.14))
    sparkle = bell(2093.0, 0.16, 0.05)
    return mix((sweep, 0.45, 0), (body, 0.7, 0), (sparkle, 0.4, 0.36))


def button_click(rng):
    # Tiny click: a short blip with a breath of noise.
    dur = 0.035
    blip = mul(osc(exp_sweep(1900, 1100, 0.02), dur), env_exp(dur, 0.006, 0.0005))
    tick = mul(highpass(noise(dur, rng), 3000), env_exp(dur, 0.002, 0.0003))
    return mix((blip, 1.0, 0), (tick, 0.35, 0))


def boss_warn(_rng):
    # Two-tone alarm: a high and a low square, twice, so a coming attack is heard before seen.
    parts = []
    for k, f in enumerate((880.0, 660.0, 880.0, 660.0)):
        beep = mul(osc(f, 0.11, "square"), env_adsr(0.11, 0.004, 0.03, 0.7, 0.04))
        parts.append((lowpass(beep, 3200), 0.8, k * 0.12))
    return mix(*parts)


def boss_roar(rng):
    # A low growl: a sagging saw with a tremolo and a breath of noise.
    dur = 0.7
    f = exp_sweep(110, 55, 0.6)
    growl = mix((osc(f, dur, "saw"), 1.0, 0), (osc(lambda t: f(t) * 1.5, dur, "saw"), 0.4, 0))
    trem = [0.6 + 0.4 * math.sin(TWO_PI * 17.0 * i / RATE) for i in range(len(growl))]
    body = mul(mul(lowpass(growl, 900), trem), env_adsr(dur, 0.05, 0.15, 0.75, 0.3))
    breath = mul(bandpass(noise(dur, rng), 200, 1800), env_adsr(dur, 0.08, 0.2, 0.5, 0.3))
    return soft_clip(mix((body, 1.0, 0), (breath, 0.4, 0)), 1.5)


def boss_down(rng):
    # The big fall: a long crunch, a falling zap and three booms, then a bright chime of relief.
    dur = 1.2
    crunch = mul(crush(bandpass(noise(dur, rng), 200, 4000), 8), env_exp(dur, 0.25))
    zap = mul(osc(exp_sweep(900, 40, 0.9), dur, "saw"), env_adsr(dur, 0.005, 0.2, 0.5, 0.6))
    parts = [(crunch, 0.6, 0), (lowpass(zap, 2500), 0.5, 0)]
    for k in range(3):
        boom = mul(lowpass(noise(0.4, rng), 400), env_exp(0.4, 0.1))
        parts.append((boom, 0.9, 0.15 + k * 0.22))
    parts.append((bell(1046.5, 0.5, 0.15), 0.5, 0.9))
    return soft_clip(mix(*parts), 1.3)


# Resource names the game loads; each is written as <name>.wav.
CLIPS = (
    ("playerGunSound", player_gun_sound, 101),
    ("deathRobots", death_robots, 102),
    ("enemyDead", enemy_dead, 103),
    ("pickUpGem", pick_up_gem, 104),
    ("enemyHit", enemy_hit, 105),
    ("robotFire", robot_fire, 106),
    ("playerHit", player_hit, 107),
    ("blowPowerUp", blow_power_up, 108),
    ("randomBoxOpen", random_box_open, 109),
    ("powerUp", power_up, 110),
    ("buttonClick", button_click, 111),
    ("bossWarn", boss_warn, 112),
    ("bossRoar", boss_roar, 113),
    ("bossDown", boss_down, 114),
    ("enemyKill", enemy_kill, 115),
)


def write_wav(path, sig):
    frames = bytearray()
    for x in sig:
        v = int(round(x * 32767.0))
        v = max(-32768, min(32767, v))
        frames += struct.pack("<h", v)
    tmp = path + ".tmp"
    with wave.open(tmp, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(frames))
    os.replace(tmp, path)


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--out", default=os.path.join(here, "..", "content", "sounds"),
                    help="output folder (default: content/sounds)")
    args = ap.parse_args(argv)
    out_dir = os.path.normpath(args.out)
    os.makedirs(out_dir, exist_ok=True)
    for name, make, seed in CLIPS:
        sig = finish(make(random.Random(seed)))
        path = os.path.join(out_dir, name + ".wav")
        write_wav(path, sig)
        print("%-16s %5.3f s  %s" % (name, len(sig) / RATE, path))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
