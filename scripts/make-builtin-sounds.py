#!/usr/bin/env python3
"""Writes the built-in sound library (sounds/) from formulas: every sound in it is
synthesised here, so the program ships no recording from elsewhere. Run it again after
changing a formula; the output is the same bytes every time."""
import math
import os
import random
import struct
import sys
import wave

RATE = 44100


def write(path, samples):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    peak = max(1e-9, max(abs(s) for s in samples))
    scale = 0.89 / peak
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", int(round(s * scale * 32767))) for s in samples))


def kick():
    out, phase = [], 0.0
    for i in range(int(0.6 * RATE)):
        t = i / RATE
        freq = 45 + 105 * math.exp(-t * 30)
        phase += 2 * math.pi * freq / RATE
        click = math.exp(-t * 400) * 0.3
        out.append(math.sin(phase) * math.exp(-t * 7) + click)
    return out


def snare(rng):
    out, low = [], 0.0
    for i in range(int(0.35 * RATE)):
        t = i / RATE
        noise = rng.uniform(-1, 1)
        low += 0.35 * (noise - low)
        body = math.sin(2 * math.pi * 185 * t) * math.exp(-t * 25)
        out.append(0.7 * (noise - low) * math.exp(-t * 14) + 0.5 * body)
    return out


def hat(rng):
    out, previous = [], 0.0
    for i in range(int(0.12 * RATE)):
        t = i / RATE
        noise = rng.uniform(-1, 1)
        out.append((noise - previous) * math.exp(-t * 45))
        previous = noise
    return out


def pluck(rng, freq, seconds):
    period = int(round(RATE / freq))
    line = [rng.uniform(-1, 1) for _ in range(period)]
    out = []
    for i in range(int(seconds * RATE)):
        k = i % period
        value = line[k]
        line[k] = 0.996 * 0.5 * (value + line[(k + 1) % period])
        out.append(value)
    return out


def bell(freq, seconds):
    out = []
    for i in range(int(seconds * RATE)):
        t = i / RATE
        index = 3.0 * math.exp(-t * 2.5)
        modulator = math.sin(2 * math.pi * freq * 1.4 * t)
        out.append(math.sin(2 * math.pi * freq * t + index * modulator) * math.exp(-t * 1.8))
    return out


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "sounds")
    rng = random.Random(20261226)
    write(os.path.join(root, "Drums", "Kick.wav"), kick())
    write(os.path.join(root, "Drums", "Snare.wav"), snare(rng))
    write(os.path.join(root, "Drums", "Closed hat.wav"), hat(rng))
    write(os.path.join(root, "Tones", "Pluck C3.wav"), pluck(rng, 130.81, 1.5))
    write(os.path.join(root, "Tones", "Bell A4.wav"), bell(440.0, 2.0))


if __name__ == "__main__":
    main()
