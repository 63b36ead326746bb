"""Plays a 50 Hz tone into the Standalone on a PipeWire server and checks what its panel shows
and what it sends out, with jack_meter_check.py's player and screenshot reading.

Phases: silence (the 50 Hz lamp dark), then the in-tolerance tone (green); with --quanta, the
tone goes on while PipeWire's period is forced to each size in turn, and the lamp must stay
green with the meter where it was (nothing lost, nothing re-prepared into silence). The
Standalone's outputs are recorded all along and must hold nothing but zeros.

--via jack: the Standalone is a JACK client "Grundvik" of PipeWire's JACK interface; the player
connects to its ports. --via alsa: the Standalone uses ALSA's default device, which
pipewire-alsa makes a PipeWire stream; the player is linked to that stream with pw-link, as a
patchbay would.

    pipewire_meter_check.py --via jack|alsa --display N --window "W H X Y" [--quanta 2048,256]
"""

import argparse
import re
import subprocess
import sys
import time

import jack_meter_check as meter

PHASE_SECONDS = 3.0


def fail(message):
    print(f"pipewire_meter_check: {message}", file=sys.stderr)
    sys.exit(1)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def alsa_stream_ports(timeout=20):
    """The input and output ports of the Standalone's ALSA streams (capture and playback),
    in channel order, once both exist."""
    deadline = time.monotonic() + timeout
    while True:
        inputs = [p for p in run("pw-link", "--input").split("\n") if re.match(r"^alsa_capture\.Grundvik.*:input_", p)]
        outputs = [p for p in run("pw-link", "--output").split("\n") if re.match(r"^alsa_playback\.Grundvik.*:output_", p)]
        if len(inputs) >= 2 and len(outputs) >= 2:
            return sorted(inputs)[:2], sorted(outputs)[:2]
        if time.monotonic() > deadline:
            fail(f"the Standalone's ALSA streams did not appear on PipeWire: {run('pw-link', '--input', '--output')}")
        time.sleep(0.2)


def connect_over_alsa(player):
    inputs, outputs = alsa_stream_ports()
    # pw-link orders FL before FR by name; the sources and recorders are two each.
    for source, port in zip(player.sources, inputs):
        run("pw-link", source.name, port)
    for port, recorder in zip(outputs, player.recorders):
        run("pw-link", port, recorder.name)
    return inputs, outputs


def force_quantum(size):
    run("pw-metadata", "-n", "settings", "0", "clock.force-quantum", str(size))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--via", choices=("jack", "alsa"), required=True)
    parser.add_argument("--display", required=True)
    parser.add_argument("--window", required=True, help="W H X Y")
    parser.add_argument("--quanta", default="")
    args = parser.parse_args()
    window = tuple(int(v) for v in args.window.split())
    quanta = [int(q) for q in args.quanta.split(",") if q]

    player = meter.Player("default")
    player.client.activate()
    if args.via == "jack":
        inputs, outputs = player.connect_to("Grundvik")
    else:
        inputs, outputs = connect_over_alsa(player)
    print(f"pipewire_meter_check: playing into {inputs}, recording {outputs} at {player.client.samplerate} Hz")

    phases = [("silencio", 0.0, "dark", None), ("tono", meter.IN_TOLERANCE_AMPLITUDE, "green", None)]
    phases += [(f"tono-{q}", meter.IN_TOLERANCE_AMPLITUDE, "green", q) for q in quanta]
    readings = []
    try:
        for name, amplitude, expected, quantum in phases:
            player.amplitude = amplitude
            if quantum is not None:
                force_quantum(quantum)
            time.sleep(PHASE_SECONDS)
            reading = meter.read_panel(meter.screenshot(args.display, f"/tmp/grundvik-pw-{name}-{id(player)}.png"), window)
            if reading is None:
                fail(f"{name}: the panel is not on screen")
            print(f"pipewire_meter_check: {name} (period {player.client.blocksize}): lamps {reading['lamps']}, meter {reading['meter']:.2f} full")
            readings.append((name, expected, reading))
    finally:
        if quanta:
            force_quantum(0)

    player.amplitude = 0.0
    time.sleep(0.3)
    with player.lock:
        loudest, frames = player.loudest_output, player.recorded_frames
    seconds = frames / player.client.samplerate
    player.client.deactivate()
    player.client.close()

    problems = []
    for name, expected, reading in readings:
        if reading["lamps"][1] != expected:
            problems.append(f"{name}: the 50 Hz lamp is {reading['lamps'][1]}, not {expected}")

    meters = [reading["meter"] for _, _, reading in readings]
    if not (meters[0] < 0.02 and meters[1] > 0.1):
        problems.append(f"the meter did not follow the input: {meters}")
    for (name, _, reading) in readings[2:]:
        if abs(reading["meter"] - meters[1]) > 0.05:
            problems.append(f"{name}: the meter moved from {meters[1]:.2f} to {reading['meter']:.2f} with the period")

    if seconds < len(phases) * PHASE_SECONDS * 0.8:
        problems.append(f"only {seconds:.1f} s of the Standalone's output were recorded")
    if loudest != 0.0:
        problems.append(f"the Standalone's outputs carried sound: peak {loudest}")
    print(f"pipewire_meter_check: {seconds:.1f} s of output recorded, peak {loudest}")

    if problems:
        fail("; ".join(problems))
    print(f"pipewire_meter_check: over {args.via}, the Standalone analysed its input and sent only silence")


if __name__ == "__main__":
    main()
