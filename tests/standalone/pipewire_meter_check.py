"""Plays a 50 Hz tone into the Standalone on a PipeWire server and checks what its panel shows
and what it sends out, with the player and screenshot reading of the end-to-end checks
(tests/support/standalone_checks.py).

Phases: silence (the 50 Hz lamp dark) with --silence-first, then the in-tolerance tone
(green); with --quanta, the tone goes on while PipeWire's period is forced to each size in
turn, and the lamp must stay green with the meter where it was (nothing lost, nothing
re-prepared into silence). The Standalone's outputs are recorded all along and must hold
nothing but zeros.

--via jack: the Standalone is a JACK client "Grundvik" of PipeWire's JACK interface; the player
connects to its ports. --via alsa: the Standalone uses ALSA's default device, which
pipewire-alsa makes two PipeWire streams that the session manager links to the default source
and sink (the test's virtual "prueba-fuente" and "prueba-salida"); the player plays into that
source and records what reaches that sink.

    pipewire_meter_check.py --via jack|alsa --display N --window "W H X Y" [--silence-first]
                            [--quanta 2048,256]
"""

import argparse
import pathlib
import subprocess
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
import standalone_checks as checks  # noqa: E402

verdict = checks.Verdict("pipewire_meter_check")


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def links():
    return run("pw-link", "--links")


def connect_over_alsa(player):
    """The Standalone's ALSA streams, once the session manager has linked them to the test's
    virtual source and sink: the player plays into that source and records that sink."""
    deadline = time.monotonic() + 20
    while not ("prueba-fuente:capture_FL\n  |-> ALSA Capture:input_FL" in links()
               and "prueba-salida:playback_FL\n  |<- ALSA Playback:output_FL" in links()):
        if time.monotonic() > deadline:
            verdict.fail(f"the Standalone's ALSA streams were not linked on PipeWire: {links()}")
        time.sleep(0.2)

    inputs = ["prueba-fuente:input_FL", "prueba-fuente:input_FR"]
    outputs = ["prueba-salida:monitor_FL", "prueba-salida:monitor_FR"]
    for source, port in zip(player.sources, inputs):
        run("pw-link", source.name, port)
    for port, recorder in zip(outputs, player.recorders):
        run("pw-link", port, recorder.name)
    return inputs, outputs


def wait_until_the_graph_runs(player, seconds=15):
    """Right after a server restart, PipeWire can take a moment before the graph with the app's
    new streams in it runs at its pace (the player then hears a second of audio in several).
    Measuring starts once a whole second of audio has gone through in about a second; a graph
    that never gets there fails the check."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        before = player.frames_recorded()
        time.sleep(1.0)
        if player.frames_recorded() - before >= 0.8 * player.client.samplerate:
            with player.lock:
                player.recorded_frames = 0
            return
    verdict.fail(f"the PipeWire graph with the Standalone in it did not run at its pace within {seconds} s")


def force_quantum(size):
    run("pw-metadata", "-n", "settings", "0", "clock.force-quantum", str(size))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--via", choices=("jack", "alsa"), required=True)
    parser.add_argument("--display", required=True)
    parser.add_argument("--window", required=True, type=checks.parse_window, help="W H X Y")
    parser.add_argument("--silence-first", action="store_true")
    parser.add_argument("--quanta", default="")
    args = parser.parse_args()
    window = args.window
    quanta = [int(q) for q in args.quanta.split(",") if q]

    player = checks.TonePlayer(verdict, "default", "grundvik-prueba")
    if args.via == "jack":
        inputs, outputs = player.connect_to("Grundvik")
    else:
        inputs, outputs = connect_over_alsa(player)
    wait_until_the_graph_runs(player)
    verdict.say(f"playing into {inputs}, recording {outputs} at {player.client.samplerate} Hz")

    phases = [("silencio", 0.0, "dark", None)] if args.silence_first else []
    phases += [("tono", checks.IN_TOLERANCE_AMPLITUDE, "green", None)]
    phases += [(f"tono-{q}", checks.IN_TOLERANCE_AMPLITUDE, "green", q) for q in quanta]
    readings = []
    try:
        for name, amplitude, expected, quantum in phases:
            if quantum is not None:
                force_quantum(quantum)
            # The meter must come to rest where the tone puts it; with a new period it must
            # already be there (nothing lost, nothing re-prepared into silence), which the
            # comparison below checks.
            if expected == "dark":
                shows_expected = lambda r: r["lamps"][1] == "dark" and r["meter"] < 0.02
            else:
                shows_expected = lambda r: r["lamps"][1] == expected and r["meter"] >= 0.1
            reading = checks.play_phase(player, args.display, window, f"/tmp/grundvik-pw-{name}-{id(player)}.png",
                                        amplitude, shows_expected)
            if reading is None:
                verdict.fail(f"{name}: the panel is not on screen")
            verdict.say(f"{name} (period {player.client.blocksize}): lamps {reading['lamps']}, meter {reading['meter']:.2f} full")
            readings.append((name, expected, reading))
    finally:
        if quanta:
            force_quantum(0)

    player.close_and_check_silence(len(phases) * checks.PHASE_SECONDS)

    for name, expected, reading in readings:
        checks.check_50hz_lamp(verdict, name, reading, expected)

    meters = {name: reading["meter"] for name, _, reading in readings}
    verdict.check(meters.get("silencio", 0.0) < 0.02 and meters["tono"] >= 0.1, f"the meter did not follow the input: {meters}")
    for name in meters:
        if name.startswith("tono-"):
            verdict.check(abs(meters[name] - meters["tono"]) <= 0.05,
                          f"{name}: the meter moved from {meters['tono']:.2f} to {meters[name]:.2f} with the period")

    verdict.conclude(f"over {args.via}, the Standalone analysed its input and sent only silence")


if __name__ == "__main__":
    main()
