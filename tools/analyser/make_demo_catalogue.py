#!/usr/bin/env python3
"""Writes a small demo catalogue for the analyser's catalogue page: three albums of short
mixes made from the demo mix (examples/demo-mix.wav), each with its own low-end fault (a
boomy 50 Hz, no sub, a rumbling 30 Hz, too quiet or too loud), plus a file that is not audio.
Fixed seed: every run writes the same files.

    python3 tools/analyser/make_demo_catalogue.py FOLDER [examples/demo-mix.wav]

Needs numpy (Debian's python3-numpy).
"""

import os
import sys
import wave

import numpy as np

ALBUMS = {
    "Disco A - Costa": ["Amanecer", "Marea", "Faro", "Salitre", "Gaviotas", "Puerto", "Bruma", "Arena"],
    "Disco B - Sierra": ["Cumbre", "Niebla", "Pinar", "Ventisca", "Refugio", "Glaciar", "Senda", "Ladera"],
    "Disco C - Ciudad": ["Asfalto", "Neón", "Metro", "Azotea", "Tráfico", "Madrugada", "Callejón", "Avenida"],
}


def read_wav(path):
    with wave.open(path, "rb") as f:
        data = np.frombuffer(f.readframes(f.getnframes()), dtype="<i2").astype(np.float64) / 32768.0
        return data.reshape(-1, f.getnchannels()), f.getframerate()


def write_wav(path, audio, rate):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with wave.open(path, "wb") as f:
        f.setnchannels(audio.shape[1])
        f.setsampwidth(2)
        f.setframerate(rate)
        f.writeframes((np.clip(audio, -1.0, 1.0) * 32767.0).astype("<i2").tobytes())


def main():
    folder = sys.argv[1]
    mix, rate = read_wav(sys.argv[2] if len(sys.argv) > 2 else "examples/demo-mix.wav")
    generator = np.random.default_rng(20261214)
    t = np.arange(len(mix)) / rate

    for album, titles in ALBUMS.items():
        for number, title in enumerate(titles, 1):
            audio = mix.copy()
            # A low-end character per track: tones that swell and fade at the band centres,
            # a gain, sometimes the sub taken out.
            for frequency in (30.0, 50.0, 70.0, 90.0):
                level = generator.choice([0.0, 0.0, 0.04, 0.08, 0.16, 0.3])
                swell = 0.5 + 0.5 * np.sin(2 * np.pi * t / generator.uniform(2.0, 6.0) + generator.uniform(0, 6.3))
                audio += (level * swell * np.sin(2 * np.pi * frequency * t))[:, None]
            if generator.random() < 0.25:
                spectrum = np.fft.rfft(audio, axis=0)
                frequencies = np.fft.rfftfreq(len(audio), 1.0 / rate)
                spectrum[frequencies < 45.0] *= 0.1
                audio = np.fft.irfft(spectrum, len(audio), axis=0)
            gain = 10 ** (generator.uniform(-7.0, 3.0) / 20.0)
            audio *= gain / max(1.0, np.abs(audio * gain).max() / 0.98)
            write_wav(os.path.join(folder, album, "%02d %s.wav" % (number, title)), audio, rate)

    with open(os.path.join(folder, "Disco C - Ciudad", "09 Maqueta.wav"), "wb") as f:
        f.write(b"RIFF\x24\x00\x00\x00WAVEfmt ")


if __name__ == "__main__":
    main()
