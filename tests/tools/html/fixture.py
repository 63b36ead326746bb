"""Fixtures for the catalogue page's tests: small WAV files of low tones, written with the
standard library; runs of the built grundvik-analyse; the page read back with a strict HTML
parser; and shards of made-up files for pages of any size without analysing anything."""

import array
import json
import math
import os
import random
import subprocess
import wave

RATE = 44100


def write_wav(path, channels, rate=RATE):
    """16-bit PCM; channels is a list of lists of samples in -1..1."""
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    frames = len(channels[0])
    with wave.open(path, "wb") as out:
        out.setnchannels(len(channels))
        out.setsampwidth(2)
        out.setframerate(rate)
        samples = array.array("h", (int(max(-1.0, min(1.0, channels[c][i])) * 32767) for i in range(frames) for c in range(len(channels))))
        out.writeframes(samples.tobytes())


def tones(seconds, *parts, rate=RATE):
    """A sum of sines, each (frequency, amplitude)."""
    n = int(seconds * rate)
    return [sum(a * math.sin(2 * math.pi * f * i / rate) for f, a in parts) for i in range(n)]


def make_catalogue(folder):
    """A few mixes with different faults, one name that needs escaping, a file that is not
    audio; returns the names as the analyser gets them, plus one that does not exist."""
    files = {
        "heavy.wav": [tones(3.0, (50, 0.5), (30, 0.2))],
        "thin.wav": [tones(2.5, (90, 0.05))],
        "mid.wav": [tones(3.0, (70, 0.2)), tones(3.0, (70, 0.15))],
        "silent.wav": [[0.0] * int(2.5 * RATE)],
        "sub/deep.wav": [tones(3.0, (30, 0.4))],
        "sub/quiet.wav": [tones(3.0, (50, 0.12), (30, 0.05))],
        "odd <b>&'name\".wav": [tones(2.0, (50, 0.3), (90, 0.1))],
    }
    for name, channels in files.items():
        write_wav(os.path.join(folder, name), channels)
    write_wav(os.path.join(folder, "ref.wav"), [tones(3.0, (50, 0.3), (30, 0.15), (70, 0.1), (90, 0.08))])
    with open(os.path.join(folder, "broken.wav"), "wb") as out:
        out.write(b"RIFF\x10\x00\x00\x00WAVEjunkjunkjunk")
    return sorted(files) + ["broken.wav", "missing.wav"]


def run(analyser, args, cwd, stdin=None):
    result = subprocess.run([analyser] + args, cwd=cwd, input=stdin, capture_output=True)
    return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")


def json_lines(text):
    return [json.loads(line) for line in text.splitlines() if line.strip()]


def parse_strictly(path):
    """The page through html5lib with strict=True: any parse error, of the kinds a browser
    would silently repair, raises."""
    import html5lib
    with open(path, "rb") as page:
        return html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(page, transport_encoding="utf-8")


def made_up_catalogue(count, seed=1, failures=0.03):
    """File objects as --jsonl writes them, with random medians, shares, loudness and
    curves: what the page needs, for pages far larger than the tests could analyse."""
    generator = random.Random(seed)
    tolerances = [(6.0, 1.5), (3.0, 3.0), (3.0, 1.5), (3.0, 1.5)]
    objects = []
    for n in range(1, count + 1):
        name = "catalogo/disco-%03d/cancion-%05d.wav" % (n % 97, n)
        if generator.random() < failures:
            objects.append({"position": n, "file": name, "error": "no existe"})
            continue
        seconds = generator.uniform(30, 420)
        bands, curves = [], []
        for label, (below, above) in zip(("30Hz", "50Hz", "70Hz", "90Hz"), tolerances):
            median = generator.gauss(0.0, 3.0)
            loud = max(0.0, min(95.0, 5 + 20 * (median - above + 1)))
            quiet = max(0.0, min(100.0 - loud, 5 + 20 * (-median - below + 1)))
            within = 100.0 - loud - quiet
            bands.append({"band": label, "toleranceBelowDb": below, "toleranceAboveDb": above, "settleSeconds": 1.75,
                          "analysedSeconds": round(seconds - 1.75, 3), "withinPercent": round(within, 4),
                          "tooLoudPercent": round(loud, 4), "tooQuietPercent": round(quiet, 4),
                          "medianDb": round(median, 5), "p10Db": round(median - 4, 5), "p90Db": round(median + 4, 5),
                          "longestOutsideSeconds": 2.5, "longestOutsideStartSeconds": 10.0})
            walk = [median + 3 * math.sin(k / 5.0 + n) for k in range(64)]
            curves.append({"min": [round(v - 2, 1) for v in walk], "max": [round(v + 2, 1) for v in walk]})
        level = [round(-14 + 2 * math.sin(k / 7.0), 1) for k in range(64)]
        objects.append({
            "position": n, "file": name, "sampleRate": 44100, "channels": 2, "samples": int(seconds * 44100),
            "blockSize": 512, "calibrationMode": "Balanceado", "reactionPosition": "Normal", "inputGainDb": 0,
            "final": {"inputLevelDb": round(generator.uniform(-20, -8), 4), "bandDeviationDb": [0, 0, 0, 0]},
            "stats": {"bands": bands, "requiredWithinPercent": 90},
            "loudness": {"integratedLufs": round(generator.gauss(-14, 3), 4), "rangeLu": 6.5, "samplePeakDbfs": -0.8,
                         "truePeakDbtp": round(generator.uniform(-3, 0.5), 4)},
            "curves": {"points": 64, "inputLevelDb": {"min": [v - 1 for v in level], "max": level}, "bandDeviationDb": curves},
        })
    return objects
