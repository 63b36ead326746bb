"""What the end-to-end checks of the real Standalone share (the JACK and PipeWire meter checks in
tests/standalone, the screen-reader check in tests/accessibility): a verdict that gathers the
problems a check finds, a JACK client that plays a 50 Hz tone into the app and records what the
app sends out, and the panel read from screenshots of the test's Xvfb display.

The checks import it after putting this folder on their path. Run as a program it answers one
question for the shell scripts:

    standalone_checks.py panel-shown --display N --window "W H X Y"
        exit status 0 when the panel is on screen in that window
"""

import argparse
import os
import subprocess
import sys
import tempfile
import threading
import time

import numpy as np
from PIL import Image

# A 50 Hz sine of this amplitude reads about -0.4 dB from the 50 Hz target of the default
# calibration ("Balanceado"), well inside its +-3 dB tolerance; four times that is +11.6 dB,
# fully red from +6 dB. Measured with grundvik-analyse on the same tone (0.11 reads -1.5 dB,
# 0.44 reads +10.5 dB).
IN_TOLERANCE_AMPLITUDE = 0.125
TOO_LOUD_AMPLITUDE = 4 * IN_TOLERANCE_AMPLITUDE

# Nothing depends on how quickly a busy machine gets round to things: a phase lasts at least
# PHASE_SECONDS of audio actually played through the app (counted in the frames the recorder
# received, not in wall-clock time), and then the panel is read again and again until it shows
# what the phase expects, for up to SETTLE_SECONDS.
PHASE_SECONDS = 3.0
SETTLE_SECONDS = 30.0

# The panel's design space (1320 x 660): lamp centres and the input meter's bar.
DESIGN_WIDTH = 1320
LAMP_CENTRE = [(349 + 158 * band + 74.5, 102 + 74.5) for band in range(4)]
LAMP_SAMPLE_BELOW_CENTRE = 20  # below the highlight, where the lens shows its colour
METER_BAR = (579, 398, 161, 20)  # x, y, width, height
# The plate's frame colour, and how many of its pixels make a panel on screen.
PLATE_RGB = (0x26, 0x26, 0x28)
PLATE_MINIMUM_PIXELS = 1500


class Verdict:
    """The problems one check finds: it goes on after each, and fails at the end with all of
    them. Every line it prints starts with the check's name."""

    def __init__(self, name):
        self.name = name
        self.problems = []

    def say(self, message):
        print(f"{self.name}: {message}")

    def check(self, condition, message):
        """Notes the message as a problem unless the condition holds; returns the condition."""
        if not condition:
            self.problems.append(message)
        return condition

    def fail(self, message):
        """Stops the check now: what follows cannot be checked."""
        print(f"{self.name}: FAIL: {message}", file=sys.stderr)
        sys.exit(1)

    def conclude(self, success):
        """Fails with every problem noted, or says the check passed."""
        if self.problems:
            self.fail("; ".join(self.problems))
        self.say(success)


class TonePlayer:
    """A JACK client that plays a 50 Hz sine of `amplitude` into the app's two inputs and, when
    recording, takes the app's two outputs: how many frames arrived, and the loudest sample."""

    def __init__(self, verdict, server, client_name, record=True):
        import jack  # here, so that importing this module needs no JACK

        self.verdict = verdict
        self.client = jack.Client(client_name, servername=server, no_start_server=True)
        self.sources = [self.client.outports.register(f"senal_{n}") for n in (1, 2)]
        self.recorders = [self.client.inports.register(f"grabacion_{n}") for n in (1, 2)] if record else []
        self.amplitude = 0.0
        self.position = 0
        self.loudest_output = 0.0
        self.recorded_frames = 0
        self.lock = threading.Lock()
        self.client.set_process_callback(self.process)
        self.client.activate()

    def process(self, frames):
        times = (np.arange(frames) + self.position) / self.client.samplerate
        signal = (self.amplitude * np.sin(2 * np.pi * 50.0 * times)).astype(np.float32)
        self.position += frames

        for port in self.sources:
            port.get_array()[:] = signal

        if self.recorders:
            loudest = max(float(np.max(np.abs(port.get_array()))) for port in self.recorders)
            with self.lock:
                self.loudest_output = max(self.loudest_output, loudest)
                self.recorded_frames += frames

    def frames_recorded(self):
        with self.lock:
            return self.recorded_frames

    def connect_to(self, app_client):
        """Plays into the app's inputs, alone, and records its outputs; returns both ports' names."""
        # The app registers its ports one by one (on a server that has just come back too).
        deadline = time.monotonic() + 20
        while True:
            inputs = self.client.get_ports(f"{app_client}:in_", is_input=True)
            outputs = self.client.get_ports(f"{app_client}:out_", is_output=True)
            if len(inputs) >= 2 and (len(outputs) >= 2 or not self.recorders):
                break
            if time.monotonic() > deadline:
                wanted = "two inputs and two outputs" if self.recorders else "two inputs"
                self.verdict.fail(f"expected {wanted} as {app_client!r}, found {[p.name for p in self.client.get_ports()]}")
            time.sleep(0.1)

        # Only this client feeds the app: it connected itself to the first capture ports.
        ours = [p.name for p in self.sources]
        for port in inputs:
            for source in self.client.get_all_connections(port):
                if source.name not in ours:
                    self.client.disconnect(source, port)

        for source, port in zip(self.sources, inputs):
            self.client.connect(source, port)
        for port, recorder in zip(outputs, self.recorders):
            self.client.connect(port, recorder)

        return [p.name for p in inputs], ([p.name for p in outputs] if self.recorders else [])

    def close(self):
        self.client.deactivate()
        self.client.close()

    def close_and_check_silence(self, minimum_seconds):
        """Stops the tone and the client; the app's outputs must have carried at least the given
        seconds of audio, every sample of it zero."""
        self.amplitude = 0.0
        time.sleep(0.3)
        with self.lock:
            loudest, frames = self.loudest_output, self.recorded_frames
        seconds = frames / self.client.samplerate
        self.close()

        self.verdict.check(seconds >= minimum_seconds, f"only {seconds:.1f} s of the Standalone's output were recorded")
        self.verdict.check(loudest == 0.0, f"the Standalone's outputs carried sound: peak {loudest}")
        self.verdict.say(f"{seconds:.1f} s of output recorded, peak {loudest}")


def play_phase(player, display, window, path, amplitude, shows_expected, seconds=PHASE_SECONDS):
    """Plays the amplitude for at least the given seconds of audio through the app, then reads
    the panel until shows_expected(reading) holds or SETTLE_SECONDS have passed; returns the
    last reading (None if the panel was never found)."""
    player.amplitude = amplitude
    start_frames = player.frames_recorded()
    deadline = time.monotonic() + SETTLE_SECONDS
    while player.frames_recorded() - start_frames < seconds * player.client.samplerate and time.monotonic() < deadline:
        time.sleep(0.1)

    while True:
        reading = read_panel(screenshot(display, path), window)
        if (reading is not None and shows_expected(reading)) or time.monotonic() > deadline:
            return reading
        time.sleep(0.25)


def check_50hz_lamp(verdict, name, reading, expected):
    verdict.check(reading["lamps"][1] == expected, f"{name}: the 50 Hz lamp is {reading['lamps'][1]}, not {expected}")


#===============================================================================================
# The panel on screen.

def screenshot(display, path):
    """The whole display, written to path and returned as an RGB image."""
    subprocess.run(["import", "-display", f":{display}", "-window", "root", path], check=True, capture_output=True)
    return Image.open(path).convert("RGB")


def window_pixels(image, window):
    """The window's part of a screenshot, as integers (rows, columns, RGB)."""
    width, height, x, y = window
    return np.asarray(image).astype(int)[y : y + height, x : x + width]


def find_panel(pixels, window):
    """The panel's rectangle in the screenshot: the extent of the plate's frame colour inside
    the window, and its scale against the design size."""
    region = window_pixels(pixels, window)
    plate = np.all(np.abs(region - np.array(PLATE_RGB)) <= 2, axis=2)
    rows, columns = np.nonzero(plate)
    if len(rows) < PLATE_MINIMUM_PIXELS:
        return None
    left, top = window[2] + columns.min(), window[3] + rows.min()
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
    """What the panel shows: each lamp's colour, how full the input meter is (0 to 1), and how
    many pixels of a notification banner lie over the window; None without a panel."""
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

    region = window_pixels(pixels, window)
    banner = int(np.sum((region[..., 0] > 240) & (region[..., 1] > 240) & (np.abs(region[..., 2] - 210) < 12)))
    return {"lamps": lamps, "meter": meter, "banner": banner}


def parse_window(text):
    """ "W H X Y", as the shell scripts pass a window's geometry."""
    return tuple(int(v) for v in text.split())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("question", choices=["panel-shown"])
    parser.add_argument("--display", required=True)
    parser.add_argument("--window", required=True, type=parse_window, help="W H X Y")
    args = parser.parse_args()

    descriptor, path = tempfile.mkstemp(suffix=".png")
    os.close(descriptor)
    try:
        panel = find_panel(np.asarray(screenshot(args.display, path)), args.window)
    finally:
        os.remove(path)
    print(f"standalone_checks: the panel is {'on screen' if panel else 'not on screen'}")
    sys.exit(0 if panel else 1)


if __name__ == "__main__":
    main()
