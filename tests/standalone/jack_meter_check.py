"""Plays known signals into the Standalone's JACK input ports and checks what it shows and
what it sends out.

Phases: silence, a 50 Hz tone at a level that puts that band within its tolerance, then the
same tone 12 dB louder. In each phase the display must come to show the 50 Hz lamp dark, then
green, then red, and the input meter filling further with each step. A second pair of ports
records the Standalone's outputs all along: they must hold nothing but zeros. Exits non-zero on
any failure; prints what it saw.

Nothing here depends on how quickly a busy machine gets round to things: each phase lasts at
least PHASE_SECONDS of audio actually played through the Standalone (counted in the frames the
recorder received, not in wall-clock time), and then the panel is read again and again until it
shows what the phase expects, for up to SETTLE_SECONDS, before the check gives up.

    jack_meter_check.py --server NAME --display N --window "W H X Y" [--screenshots DIR]
"""

import argparse
import subprocess
import sys
import threading
import time

import jack
import numpy as np
from PIL import Image

# A 50 Hz sine of this amplitude reads about -0.4 dB from the 50 Hz target of the default
# calibration ("Balanceado"), well inside its +-3 dB tolerance; four times that is +11.6 dB,
# fully red from +6 dB. Measured with grundvik-analyse on the same tone (0.11 reads -1.5 dB,
# 0.44 reads +10.5 dB).
IN_TOLERANCE_AMPLITUDE = 0.125
TOO_LOUD_AMPLITUDE = 4 * IN_TOLERANCE_AMPLITUDE
PHASE_SECONDS = 3.0
SETTLE_SECONDS = 30.0

# The panel's design space (1320 x 660): lamp centres and the input meter's bar.
DESIGN_WIDTH = 1320
LAMP_CENTRE = [(349 + 158 * band + 74.5, 102 + 74.5) for band in range(4)]
LAMP_SAMPLE_BELOW_CENTRE = 20  # below the highlight, where the lens shows its colour
METER_BAR = (579, 398, 161, 20)  # x, y, width, height


def fail(message):
    print(f"jack_meter_check: {message}", file=sys.stderr)
    sys.exit(1)


class Player:
    """A JACK client that plays a 50 Hz sine into the Standalone and records its outputs."""

    def __init__(self, server):
        self.client = jack.Client("grundvik-prueba", servername=server, no_start_server=True)
        self.sources = [self.client.outports.register(f"senal_{n}") for n in (1, 2)]
        self.recorders = [self.client.inports.register(f"grabacion_{n}") for n in (1, 2)]
        self.amplitude = 0.0
        self.position = 0
        self.loudest_output = 0.0
        self.recorded_frames = 0
        self.lock = threading.Lock()
        self.client.set_process_callback(self.process)

    def process(self, frames):
        times = (np.arange(frames) + self.position) / self.client.samplerate
        signal = (self.amplitude * np.sin(2 * np.pi * 50.0 * times)).astype(np.float32)
        self.position += frames

        for port in self.sources:
            port.get_array()[:] = signal

        loudest = max(float(np.max(np.abs(port.get_array()))) for port in self.recorders)
        with self.lock:
            self.loudest_output = max(self.loudest_output, loudest)
            self.recorded_frames += frames

    def connect_to(self, app_client):
        # The app registers its ports one by one (on a server that has just come back too).
        deadline = time.monotonic() + 20
        while True:
            inputs = self.client.get_ports(f"{app_client}:in_", is_input=True)
            outputs = self.client.get_ports(f"{app_client}:out_", is_output=True)
            if len(inputs) >= 2 and len(outputs) >= 2:
                break
            if time.monotonic() > deadline:
                fail(f"expected two inputs and two outputs as {app_client!r}, found {[p.name for p in self.client.get_ports()]}")
            time.sleep(0.1)

        # Only this client feeds the Standalone: it connected itself to the dummy capture.
        for port in inputs:
            for source in self.client.get_all_connections(port):
                if source.name not in (p.name for p in self.sources):
                    self.client.disconnect(source, port)

        for source, port in zip(self.sources, inputs):
            self.client.connect(source, port)
        for port, recorder in zip(outputs, self.recorders):
            self.client.connect(port, recorder)

        return [p.name for p in inputs], [p.name for p in outputs]


def recorded_frames(player):
    with player.lock:
        return player.recorded_frames


def play_phase(player, display, window, path, amplitude, shows_expected, seconds=PHASE_SECONDS):
    """Plays the amplitude for at least the given seconds of audio through the Standalone, then
    reads the panel until shows_expected(reading) holds or SETTLE_SECONDS have passed; returns
    the last reading (None if the panel was never found)."""
    player.amplitude = amplitude
    start_frames = recorded_frames(player)
    deadline = time.monotonic() + SETTLE_SECONDS
    while recorded_frames(player) - start_frames < seconds * player.client.samplerate and time.monotonic() < deadline:
        time.sleep(0.1)

    reading = None
    while True:
        reading = read_panel(screenshot(display, path), window)
        if (reading is not None and shows_expected(reading)) or time.monotonic() > deadline:
            return reading
        time.sleep(0.25)


def screenshot(display, path):
    subprocess.run(["import", "-display", f":{display}", "-window", "root", path], check=True, capture_output=True)
    return Image.open(path).convert("RGB")


def find_panel(pixels, window):
    """The panel's rectangle in the screenshot: the extent of the plate's frame colour inside
    the window, and its scale against the design size."""
    width, height, x, y = window
    region = pixels[y : y + height, x : x + width].astype(int)
    plate = (np.abs(region[..., 0] - 0x26) <= 2) & (np.abs(region[..., 1] - 0x26) <= 2) & (np.abs(region[..., 2] - 0x28) <= 2)
    rows, columns = np.nonzero(plate)
    if len(rows) < 1500:
        return None
    left, top = x + columns.min(), y + rows.min()
    scale = (columns.max() - columns.min() + 1) / DESIGN_WIDTH
    return left, top, scale


def classify(colour):
    r, g, b = (int(c) for c in colour)
    if g > r + 60 and g > b + 30:
        return "green"
    if r > g + 80 and r > b + 60:
        return "red"
    if r < 60 and g < 60 and b < 60:
        return "dark"
    return f"other {r},{g},{b}"


def read_panel(image, window):
    pixels = np.asarray(image)
    panel = find_panel(pixels, window)
    if panel is None:
        return None
    left, top, scale = panel

    def at(design_x, design_y):
        return int(round(left + design_x * scale)), int(round(top + design_y * scale))

    lamps = []
    for centre_x, centre_y in LAMP_CENTRE:
        px, py = at(centre_x, centre_y + LAMP_SAMPLE_BELOW_CENTRE)
        lamps.append(classify(pixels[py - 2 : py + 3, px - 2 : px + 3].reshape(-1, 3).mean(axis=0)))

    bar_x, bar_y, bar_width, bar_height = METER_BAR
    x0, row = at(bar_x + 1, bar_y + bar_height / 2)
    x1, _ = at(bar_x + bar_width - 1, bar_y)
    line = pixels[row, x0:x1].astype(int)
    filled = (line.max(axis=1) - line.min(axis=1)) > 40  # the fill is coloured, the track grey
    meter = float(filled.mean())

    width, height, x, y = window
    region = pixels[y : y + height, x : x + width].astype(int)
    banner = int(np.sum((region[..., 0] > 240) & (region[..., 1] > 240) & (np.abs(region[..., 2] - 210) < 12)))
    return {"lamps": lamps, "meter": meter, "banner": banner}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--display", required=True)
    parser.add_argument("--window", required=True, help="W H X Y")
    parser.add_argument("--screenshots", default="")
    args = parser.parse_args()
    window = tuple(int(v) for v in args.window.split())

    player = Player(args.server)
    player.client.activate()
    inputs, outputs = player.connect_to("Grundvik")
    print(f"jack_meter_check: playing into {inputs}, recording {outputs} at {player.client.samplerate} Hz")

    phases = [("silencio", 0.0, "dark"), ("tono", IN_TOLERANCE_AMPLITUDE, "green"), ("fuerte", TOO_LOUD_AMPLITUDE, "red")]
    readings = []
    for name, amplitude, expected in phases:
        path = f"{args.screenshots}/standalone-jack-{name}.png" if args.screenshots else f"/tmp/grundvik-jack-{name}-{id(player)}.png"
        previous = readings[-1][2]["meter"] if readings else None
        reading = play_phase(player, args.display, window, path, amplitude,
                             lambda r: r["lamps"][1] == expected and (previous is None or r["meter"] > previous))
        if reading is None:
            fail(f"{name}: the panel is not on screen")
        print(f"jack_meter_check: {name}: lamps {reading['lamps']}, meter {reading['meter']:.2f} full, banner pixels {reading['banner']}")
        readings.append((name, expected, reading))
        if args.screenshots:
            x, y = window[2], window[3]
            Image.open(path).crop((x, y, x + window[0], y + window[1])).save(path)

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
        if reading["banner"] > 50:
            problems.append(f"{name}: a notification banner is on screen")

    meters = [reading["meter"] for _, _, reading in readings]
    if not (meters[0] < 0.02 and meters[1] > meters[0] + 0.1 and meters[2] > meters[1] + 0.2):
        problems.append(f"the meter did not follow the input: {meters}")

    if seconds < len(phases) * PHASE_SECONDS:
        problems.append(f"only {seconds:.1f} s of the Standalone's output were recorded")
    if loudest != 0.0:
        problems.append(f"the Standalone's outputs carried sound: peak {loudest}")
    print(f"jack_meter_check: {seconds:.1f} s of output recorded, peak {loudest}")

    if problems:
        fail("; ".join(problems))
    print("jack_meter_check: the Standalone analysed its JACK input and sent only silence")


if __name__ == "__main__":
    main()
