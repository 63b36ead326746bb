"""Plays known signals into the Standalone's JACK input ports and checks what it shows and
what it sends out.

Phases: silence, a 50 Hz tone at a level that puts that band within its tolerance, then the
same tone 12 dB louder. In each phase the display must come to show the 50 Hz lamp dark, then
green, then red, and the input meter filling further with each step. A second pair of ports
records the Standalone's outputs all along: they must hold nothing but zeros. Exits non-zero on
any failure; prints what it saw.

Nothing here depends on how quickly a busy machine gets round to things: each phase lasts at
least PHASE_SECONDS of audio actually played through the Standalone, and then the panel is read
until it shows what the phase expects (tests/support/standalone_checks.py).

    jack_meter_check.py --server NAME --display N --window "W H X Y" [--screenshots DIR]
"""

import argparse
import pathlib
import sys

from PIL import Image

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
import standalone_checks as checks  # noqa: E402


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--display", required=True)
    parser.add_argument("--window", required=True, type=checks.parse_window, help="W H X Y")
    parser.add_argument("--screenshots", default="")
    args = parser.parse_args()
    window = args.window

    verdict = checks.Verdict("jack_meter_check")
    player = checks.TonePlayer(verdict, args.server, "grundvik-prueba")
    inputs, outputs = player.connect_to("Grundvik")
    verdict.say(f"playing into {inputs}, recording {outputs} at {player.client.samplerate} Hz")

    phases = [("silencio", 0.0, "dark"), ("tono", checks.IN_TOLERANCE_AMPLITUDE, "green"),
              ("fuerte", checks.TOO_LOUD_AMPLITUDE, "red")]
    readings = []
    for name, amplitude, expected in phases:
        path = f"{args.screenshots}/standalone-jack-{name}.png" if args.screenshots else f"/tmp/grundvik-jack-{name}-{id(player)}.png"
        previous = readings[-1][2]["meter"] if readings else None
        reading = checks.play_phase(player, args.display, window, path, amplitude,
                                    lambda r: r["lamps"][1] == expected and (previous is None or r["meter"] > previous))
        if reading is None:
            verdict.fail(f"{name}: the panel is not on screen")
        verdict.say(f"{name}: lamps {reading['lamps']}, meter {reading['meter']:.2f} full, banner pixels {reading['banner']}")
        readings.append((name, expected, reading))
        if args.screenshots:
            x, y = window[2], window[3]
            Image.open(path).crop((x, y, x + window[0], y + window[1])).save(path)

    player.close_and_check_silence(len(phases) * checks.PHASE_SECONDS)

    for name, expected, reading in readings:
        checks.check_50hz_lamp(verdict, name, reading, expected)
        verdict.check(reading["banner"] <= 50, f"{name}: a notification banner is on screen")

    meters = [reading["meter"] for _, _, reading in readings]
    verdict.check(meters[0] < 0.02 and meters[1] > meters[0] + 0.1 and meters[2] > meters[1] + 0.2,
                  f"the meter did not follow the input: {meters}")

    verdict.conclude("the Standalone analysed its JACK input and sent only silence")


if __name__ == "__main__":
    main()
