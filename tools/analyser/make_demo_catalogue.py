#!/usr/bin/env python3
"""Writes a small demo catalogue for the analyser's catalogue page: three albums of short
stereo pieces whose low end is made of the four band centres (30, 50, 70 and 90 Hz) at
levels that sit on the targets, each piece leaning its own way (a boomy band, a thin one, a
swell that comes and goes, too loud or too quiet overall), plus a file that is not audio.
Fixed seed: every run writes the same files.

    python3 tools/analyser/make_demo_catalogue.py FOLDER

Needs numpy (Debian's python3-numpy).
"""

import os
import sys
import wave

import numpy as np

RATE = 44100
SECONDS = 10.0
BANDS = (30.0, 50.0, 70.0, 90.0)
# The amplitudes at which a steady tone reads 0 dB from its band's target (balanced mode).
ON_TARGET = (0.0827, 0.1306, 0.1508, 0.1078)

ALBUMS = {
    "Disco A - Costa": ["Amanecer", "Marea", "Faro", "Salitre", "Gaviotas", "Puerto", "Bruma", "Arena"],
    "Disco B - Sierra": ["Cumbre", "Niebla", "Pinar", "Ventisca", "Refugio", "Glaciar", "Senda", "Ladera"],
    "Disco C - Ciudad": ["Asfalto", "Neón", "Metro", "Azotea", "Tráfico", "Madrugada", "Callejón", "Avenida"],
}


def write_wav(path, audio):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as f:
        f.setnchannels(audio.shape[1])
        f.setsampwidth(2)
        f.setframerate(RATE)
        f.writeframes((np.clip(audio, -1.0, 1.0) * 32767.0).astype("<i2").tobytes())


def piece(generator, t):
    offsets = generator.normal(0.0, 1.6, 4)
    lean = generator.integers(0, 4)
    offsets[lean] += generator.choice([-7.0, -4.0, 0.0, 0.0, 4.0, 6.0])
    offsets += generator.choice([0.0, 0.0, 0.0, -3.0, 2.0])
    audio = np.zeros_like(t)
    for band, (frequency, amplitude) in enumerate(zip(BANDS, ON_TARGET)):
        # A slow drift of a decibel or two, and now and then a swell of a few seconds.
        drift = 1.2 * np.sin(2 * np.pi * t / generator.uniform(3.0, 7.0) + generator.uniform(0, 6.3))
        swell = generator.choice([0.0, 0.0, 0.0, 5.0]) * np.exp(-(((t - generator.uniform(3, 9)) / 1.2) ** 2))
        level = 10 ** ((offsets[band] + drift + swell) / 20.0)
        audio += amplitude * level * np.sin(2 * np.pi * frequency * t + generator.uniform(0, 6.3))
    audio += 0.01 * generator.standard_normal(len(t))
    return np.stack([audio, audio * 0.97], axis=1)


def main():
    folder = sys.argv[1]
    generator = np.random.default_rng(20261214)
    t = np.arange(int(SECONDS * RATE)) / RATE

    for album, titles in ALBUMS.items():
        for number, title in enumerate(titles, 1):
            write_wav(os.path.join(folder, album, "%02d %s.wav" % (number, title)), piece(generator, t))

    with open(os.path.join(folder, "Disco C - Ciudad", "09 Maqueta.wav"), "wb") as f:
        f.write(b"RIFF\x24\x00\x00\x00WAVEfmt ")


if __name__ == "__main__":
    main()
