#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora into corpus/<target>/: a few small, valid inputs of
each kind (and a few broken ones) from which the fuzzer starts. Standard library and sox only.

    python3 tests/fuzz/make_seeds.py
"""
import math
import os
import struct
import subprocess
import tempfile

here = os.path.dirname(os.path.abspath(__file__))


def write(target, name, data):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- state blobs: the framework's binary-wrapped XML -------------------------------------
def blob(xml, length=None, magic=0x21324356, terminate=True):
    text = xml.encode("utf-8")
    n = len(text) if length is None else length
    return struct.pack("<II", magic, n) + text + (b"\0" if terminate else b"")


def parameters(calibration, reaction, gain, root="PARAMETERS"):
    return ('<?xml version="1.0" encoding="UTF-8"?> <%s><PARAM id="calibrationMode" value="%s"/>'
            '<PARAM id="reactionPosition" value="%s"/><PARAM id="inputGain" value="%s"/></%s>'
            % (root, calibration, reaction, gain, root))


write("state_blob", "default", blob(parameters("1.0", "1.0", "0.0")))
write("state_blob", "changed", blob(parameters("0.0", "2.0", "-3.5")))
write("state_blob", "lower-case-root", blob(parameters("2", "0", "6", root="parameters")))
write("state_blob", "out-of-range", blob(parameters("1.6", "-4", "20")))
write("state_blob", "nan-and-inf", blob(parameters("nan", "inf", "-inf")))
write("state_blob", "missing-parameter",
      blob('<?xml version="1.0" encoding="UTF-8"?> <PARAMETERS><PARAM id="inputGain" value="-7.25"/></PARAMETERS>'))
write("state_blob", "length-past-end", blob(parameters("1", "1", "1"), length=4096))
write("state_blob", "cut-inside-root", blob(parameters("0", "0", "0"))[:60])
write("state_blob", "entities-and-comments",
      blob('<?xml version="1.0" encoding="UTF-8"?> <!-- x --><PARAMETERS a="&amp;&#x41;"><![CDATA[<]]>'
           '<PARAM id="inputGain" value="2.5"/></PARAMETERS>'))

# --- update answers and cache files ------------------------------------------------------
write("update_response", "no-update", b'{"hay_actualizacion": false}')
write("update_response", "update",
      b'{"hay_actualizacion": true, "es_mayor": true, "version_disponible": "1.1.0", '
      b'"changelog": "Mejoras\\nCorrecciones \\u00e1", "url_descarga": "https://orvenhal.com/descargas/grundvik?v=1.1#nota"}')
write("update_response", "hostile-url",
      b'{"hay_actualizacion": 1, "url_descarga": "javascript:alert(1)//https://x"}')
write("update_response", "array", b'[{"hay_actualizacion": true}, 1, -2.5e3, null, "x"]')
write("update_response", "nested", b'{"a": [[[{"b": [true, false]}]]], "hay_actualizacion": "1"}')
write("update_response", "cache-file",
      b'{\r\n  "checkedAtMs": 1799999000000,\r\n  "checkedAgainstVersion": "1.0.0",\r\n  "hay_actualizacion": true,\r\n'
      b'  "es_mayor": false,\r\n  "version_disponible": "1.0.1",\r\n  "changelog": "",\r\n'
      b'  "url_descarga": "http://[::1]:8080/descarga"\r\n}\r\n')
write("update_response", "html-error", b'<html><body>500 Internal Server Error</body></html>')
write("update_response", "numbers", b'{"checkedAtMs": 1.8e12, "hay_actualizacion": -0, "es_mayor": 1e309}')
write("update_response", "url-only", b'https://user@orvenhal.com:443/descargas')

# --- audio files: the first byte picks the extension (0 wav, 1 aiff, 2 flac, 3 ogg, 4 mp3,
# 5 none), the rest is the file ------------------------------------------------------------
with tempfile.TemporaryDirectory() as tmp:
    def sox(name, *arguments):
        path = os.path.join(tmp, name)
        subprocess.run(["sox", "-n", *arguments, path, "synth", "0.05", "sine", "50", "vol", "0.5"], check=True)
        with open(path, "rb") as f:
            return f.read()

    write("audio_file", "wav-mono-16", b"\0" + sox("a.wav", "-r", "8000", "-c", "1", "-b", "16"))
    write("audio_file", "wav-stereo-float", b"\0" + sox("b.wav", "-r", "8000", "-c", "2", "-e", "floating-point", "-b", "32"))
    write("audio_file", "wav-extensible-24", b"\0" + sox("c.wav", "-r", "11025", "-c", "3", "-b", "24"))
    write("audio_file", "aiff-stereo-24", b"\1" + sox("d.aiff", "-r", "8000", "-c", "2", "-b", "24"))
    write("audio_file", "flac-mono", b"\2" + sox("e.flac", "-r", "8000", "-c", "1", "-b", "16"))
    write("audio_file", "ogg-mono", b"\3" + sox("f.ogg", "-r", "8000", "-c", "1"))
    wav = sox("g.wav", "-r", "8000", "-c", "1", "-b", "16")
    write("audio_file", "wav-without-extension", b"\5" + wav)
    write("audio_file", "wav-cut-short", b"\0" + wav[: len(wav) // 2])

mp3 = os.path.join(here, "..", "tools", "fixtures", "tone-50hz.mp3")
with open(mp3, "rb") as f:
    write("audio_file", "mp3-start", b"\4" + f.read()[:2400])


# --- engine scripts: see EngineFuzzer.cpp for the encoding --------------------------------
def op(index, count):
    """A choice among count, as the target's pick(count) reads it."""
    assert 0 <= index < count
    return struct.pack("<H", index)


def prepare(rate_index, block):
    return op(0, 4) + op(rate_index, 21) + struct.pack("<i", block)


def process(channels, samples, values):
    return op(1, 4) + op(channels, 9) + op(samples, 9000) + b"".join(struct.pack("<f", v) for v in values)


def parameter(index, value):
    return op(2, 4) + op(index, 3) + struct.pack("<f", value)


release = op(3, 4)
tone = [0.5 * math.sin(2 * math.pi * i / 64) for i in range(64)]
nasty = [float("nan"), float("inf"), -float("inf"), 1e30, -1e30, 1e-40, -0.0, 0.25] * 8

write("engine", "stereo-at-48k", prepare(12, 512) + process(2, 512, tone) + parameter(2, 1.0) + process(2, 7, tone))
write("engine", "mono-rate-changes", prepare(11, 64) + process(1, 2000, tone) + prepare(15, 8192) + process(1, 8999, tone))
write("engine", "hostile-samples", prepare(13, 32) + process(2, 4096, nasty) + process(2, 4096, tone))
write("engine", "unusable-rates", prepare(0, 512) + process(2, 100, tone) + prepare(5, -1) + prepare(3, 0) + prepare(12, 512))
write("engine", "release-and-odd-channels", prepare(14, 1) + process(8, 300, tone) + release + process(3, 10, tone) + process(0, 10, []))
write("engine", "parameters", prepare(12, 256) + parameter(0, 0.0) + parameter(1, 1.0) + parameter(2, float("nan")) + process(2, 256, tone))
