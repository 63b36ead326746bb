#!/usr/bin/env python3
"""Synthesises the short demo mix that the analyser's examples and report picture use.

Four bars at 100 BPM (9.6 s), stereo, 44.1 kHz, 16-bit: a four-on-the-floor kick, a bass line
in the 40-75 Hz range, a soft pad and off-beat hats. Only the standard library is used and the
noise has a fixed seed, so every run writes the same file.

    python3 tools/analyser/make_demo_mix.py [examples/demo-mix.wav]
"""

import math
import random
import struct
import sys
import wave

RATE = 44100
BPM = 100.0
BARS = 4
BEAT = 60.0 / BPM
LENGTH = int(round(BARS * 4 * BEAT * RATE))
TARGET_RMS_DB = -13.5  # inside the input meter's target zone (-16 to -12 dB)
PEAK_LIMIT = 0.89      # about -1 dBFS

random.seed(20261213)


def note_hz(midi_note):
    return 440.0 * 2.0 ** ((midi_note - 69) / 12.0)


def add_kick(left, right, start):
    """A pitched-down sine thump with a short click: most of its energy sits at 45-60 Hz."""
    length = int(0.42 * RATE)
    phase = 0.0
    for i in range(min(length, LENGTH - start)):
        t = i / RATE
        freq = 44.0 + 75.0 * math.exp(-t / 0.035)
        phase += 2.0 * math.pi * freq / RATE
        body = math.sin(phase) * math.exp(-t / 0.16)
        click = (random.random() * 2.0 - 1.0) * math.exp(-t / 0.003) * 0.25
        s = 0.9 * body + click
        left[start + i] += s
        right[start + i] += s


def add_bass(left, right, start, length, midi_note, velocity):
    """A rounded saw-like tone (a few harmonics) with a short attack and release."""
    f = note_hz(midi_note)
    harmonics = [(1, 1.0), (2, 0.55), (3, 0.25), (4, 0.1)]
    attack, release = 0.008, 0.03
    for i in range(min(length, LENGTH - start)):
        t = i / RATE
        env = min(1.0, t / attack) * min(1.0, max(0.0, (length / RATE - t) / release))
        s = sum(a * math.sin(2.0 * math.pi * f * k * t) for k, a in harmonics)
        s *= env * velocity * 0.45
        left[start + i] += s
        right[start + i] += s


def add_pad(left, right, start, length, midi_notes):
    """A slow, slightly detuned chord, spread across the stereo field."""
    attack = 0.5
    for n, note in enumerate(midi_notes):
        f = note_hz(note)
        pan = 0.3 + 0.4 * (n % 2)
        for i in range(min(length, LENGTH - start)):
            t = i / RATE
            env = min(1.0, t / attack) * min(1.0, (length / RATE - t) / attack)
            s = 0.05 * env * (math.sin(2 * math.pi * f * t) + 0.5 * math.sin(2 * math.pi * f * 1.003 * t + 1.0))
            left[start + i] += s * (1.0 - pan)
            right[start + i] += s * pan


def add_hat(left, right, start, pan):
    """A burst of high-passed noise (first difference of white noise)."""
    length = int(0.05 * RATE)
    previous = 0.0
    for i in range(min(length, LENGTH - start)):
        noise = random.random() * 2.0 - 1.0
        s = (noise - previous) * 0.09 * math.exp(-i / RATE / 0.012)
        previous = noise
        left[start + i] += s * (1.0 - pan)
        right[start + i] += s * pan


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "examples/demo-mix.wav"
    left = [0.0] * LENGTH
    right = [0.0] * LENGTH
    beat = int(round(BEAT * RATE))
    eighth = beat // 2

    for b in range(BARS * 4):
        add_kick(left, right, b * beat)
        add_hat(left, right, b * beat + eighth, 0.65 if b % 2 else 0.35)

    # E1 G1 A1 D2 riffs, one bar each, with a pickup at the end of every bar.
    riffs = [[28, 28, 40, 28, 31, 28, 33, 31],
             [33, 33, 45, 33, 31, 31, 28, 26],
             [28, 28, 40, 28, 31, 28, 33, 35],
             [38, 38, 33, 33, 31, 31, 28, 28]]
    for bar, riff in enumerate(riffs):
        for step, note in enumerate(riff):
            start = bar * 4 * beat + step * eighth
            add_bass(left, right, start, int(eighth * 0.97), note, 1.0 if step % 2 == 0 else 0.8)

    chords = [[52, 55, 59], [57, 60, 64], [52, 55, 59], [50, 54, 57]]
    for bar, chord in enumerate(chords):
        add_pad(left, right, bar * 4 * beat, 4 * beat, chord)

    mono_rms = math.sqrt(sum(((l + r) * 0.5) ** 2 for l, r in zip(left, right)) / LENGTH)
    gain = 10.0 ** (TARGET_RMS_DB / 20.0) / mono_rms
    peak = max(max(abs(x) for x in left), max(abs(x) for x in right)) * gain
    if peak > PEAK_LIMIT:
        gain *= PEAK_LIMIT / peak

    frames = bytearray()
    for l, r in zip(left, right):
        frames += struct.pack("<hh",
                              max(-32768, min(32767, int(round(l * gain * 32767.0)))),
                              max(-32768, min(32767, int(round(r * gain * 32767.0)))))

    with wave.open(path, "wb") as out:
        out.setnchannels(2)
        out.setsampwidth(2)
        out.setframerate(RATE)
        out.writeframes(bytes(frames))


if __name__ == "__main__":
    main()
