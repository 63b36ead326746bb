"""Reads the Standalone the way a screen reader on Linux does: through AT-SPI 2 (pyatspi),
over the accessibility bus of the test's private D-Bus session.

    atspi_check.py find                                       the app is on the desktop
    atspi_check.py panel --server NAME --display N --window "W H X Y" --screenshots DIR

"panel" walks the tree (every control's role, Spanish name, value and states), presses a key
and turns the knob through the Action and Value interfaces, moves the keyboard focus with Tab
(xdotool) and hears the focus events, checks that the focus outline is not the framework's
yellow, plays a 50 Hz tone into the app's JACK inputs to hear the 50 Hz lamp's reading change,
and opens the settings dialog through the options menu. Exits non-zero on any failure; prints
what it saw.
"""

import argparse
import pathlib
import re
import subprocess
import sys
import time

import numpy as np
import pyatspi
from gi.repository import Atspi, GLib
from PIL import Image

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "support"))
import standalone_checks as checks  # noqa: E402

APP_NAME = "Grundvik"
READING = re.compile(r"^(30|50|70|90)Hz: (dentro de tolerancia|demasiado fuerte|demasiado débil), (\+|-)?\d+,\d dB$")

verdict = checks.Verdict("atspi_check")


# How long to wait for what the app does in answer to the test. A wait ends as soon as the
# event or state arrives, so this only matters on a machine so loaded that the app is slow;
# the test then takes longer instead of failing.
EVENT_SECONDS = 30


def eventually(condition, seconds=EVENT_SECONDS):
    """Pumps the event loop until condition() holds or the time is up; returns whether it held."""
    deadline = time.monotonic() + seconds
    while True:
        if condition():
            return True
        if time.monotonic() > deadline:
            return False
        pump(0.05)


def pump(seconds):
    """Runs the GLib main context, which delivers AT-SPI events, for a while."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        while context.pending():
            context.iteration(False)
        time.sleep(0.01)


def find_app(timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        desktop.clearCache()
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            if app is not None and app.name == APP_NAME:
                return app
        pump(0.2)
    return None


def descendants(node):
    for child in node:
        if child is None:
            continue
        yield child
        yield from descendants(child)


def states(node):
    return {str(pyatspi.stateToString(s)) for s in node.getState().getStates()}


def text_of(node):
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def action_names(node):
    try:
        action = node.queryAction()
    except NotImplementedError:
        return []
    return [action.getName(i) for i in range(action.nActions)]


def describe(node):
    parts = [f"{node.getRoleName()} {node.name!r}"]
    text = text_of(node)
    if text is not None:
        parts.append(f"text {text!r}")
    try:
        value = node.queryValue()
        parts.append(f"value {value.currentValue:g} in [{value.minimumValue:g}, {value.maximumValue:g}]")
    except NotImplementedError:
        pass
    parts.append("states " + ",".join(sorted(states(node))))
    return "; ".join(parts)


class Events:
    """Collects the events a screen reader follows."""

    TYPES = ("object:state-changed:focused", "focus:", "object:state-changed:checked", "object:text-changed:insert",
             "object:property-change:accessible-value", "window:create", "window:destroy")

    def __init__(self):
        self.seen = []
        pyatspi.Registry.registerEventListener(self.on_event, *self.TYPES)

    def on_event(self, event):
        self.seen.append((str(event.type), event.source, event.detail1, event.any_data))

    def wait_for(self, predicate, timeout):
        """Pumps until an event (type, source name, detail1, data) satisfies the predicate."""
        deadline = time.monotonic() + timeout
        checked = 0
        while time.monotonic() < deadline:
            pump(0.05)
            while checked < len(self.seen):
                kind, source, detail1, data = self.seen[checked]
                checked += 1
                try:
                    name = source.name
                except Exception:
                    continue
                if predicate(kind, name, detail1, data):
                    return kind, name, detail1, data
        return None

    def summary(self):
        lines = []
        for kind, source, detail1, data in self.seen[-40:]:
            try:
                name = source.name
            except Exception:
                name = "?"
            lines.append(f"{kind} {name!r} {detail1} {data!r}")
        return "\n  ".join(lines)


def screenshot(args):
    """The app's window on the display, as integers (rows, columns, RGB)."""
    return checks.window_pixels(checks.screenshot(args.display, f"/tmp/grundvik-atspi-{args.display}.png"), args.window)


def check_panel(args):
    app = find_app(20)
    if app is None:
        verdict.fail("the app is not on the accessibility bus")

    frames = [child for child in app if child is not None]
    verdict.say(f"application {app.name!r} ({app.getRoleName()}), toolkit {app.get_toolkit_name()}, "
                f"windows {[describe(w) for w in frames]}")
    verdict.check(any(w.getRoleName() == "frame" and w.name == APP_NAME for w in frames), "no frame named Grundvik")

    nodes = list(descendants(app))
    for node in nodes:
        print("  " + describe(node))

    def find(name, role):
        matches = [n for n in nodes if n.name == name and n.getRoleName() == role]
        if len(matches) != 1:
            verdict.fail(f"expected one {role} {name!r}, found {len(matches)}")
        return matches[0]

    panel = find("Grundvik", "panel")
    verdict.check(panel.description == "Analizador de graves", f"panel description {panel.description!r}")

    # The lamps: labels whose text is the reading; shown, not reachable by Tab.
    for band in ("30Hz", "50Hz", "70Hz", "90Hz"):
        lamp = find(f"Indicador {band}", "label")
        reading = text_of(lamp)
        verdict.check(reading is not None and READING.match(reading) and reading.startswith(band), f"lamp {band} reads {reading!r}")
        verdict.check({"showing", "visible", "enabled"} <= states(lamp), f"lamp {band} states {states(lamp)}")
        verdict.check("focusable" not in states(lamp), f"lamp {band} is focusable")
        x, y, w, h = lamp.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        wx, wy = args.window[2], args.window[3]
        verdict.check(w > 20 and h > 20 and wx <= x and wy <= y and x + w <= wx + args.window[0] and y + h <= wy + args.window[1],
                      f"lamp {band} extents {(x, y, w, h)} outside the window {args.window}")

    meter = find("Nivel de entrada", "progress bar")
    level = meter.queryValue()
    verdict.check((level.minimumValue, level.maximumValue) == (-28.0, 0.0), f"meter range {level.minimumValue}..{level.maximumValue}")
    verdict.check(meter.description == "Zona objetivo: de -16 a -12 dB", f"meter description {meter.description!r}")

    knob = find("Compensación ganancia", "slider")
    gain = knob.queryValue()
    verdict.check((gain.minimumValue, gain.maximumValue, gain.currentValue) == (-10.0, 6.0, 0.0),
                  f"knob {gain.minimumValue}..{gain.maximumValue} at {gain.currentValue}")
    verdict.check({"focusable", "enabled", "sensitive", "showing"} <= states(knob), f"knob states {states(knob)}")

    keys = {}
    for group, choices, lit in (("Respuesta", ("Rápida", "Normal", "Lenta"), "Normal"), ("Objetivo", ("Plano", "Balanceado", "Extremo"), "Balanceado")):
        for choice in choices:
            key = find(f"{group}: {choice}", "toggle button")
            keys[choice] = key
            expected = "activado" if choice == lit else "desactivado"
            verdict.check(text_of(key) == expected, f"key {choice} reads {text_of(key)!r}")
            verdict.check({"focusable", "checkable"} <= states(key), f"key {choice} states {states(key)}")
            verdict.check(("checked" in states(key)) == (choice == lit), f"key {choice} checked: {'checked' in states(key)}")
            verdict.check(action_names(key) == ["press", "toggle"], f"key {choice} actions {action_names(key)}")

    logo = find("Girar el panel", "push button")
    verdict.check(text_of(logo) == "parte delantera" and logo.description == "Logotipo Orvenhal", f"logo: {describe(logo)}")
    verdict.check(action_names(logo) == ["press"], f"logo actions {action_names(logo)}")

    events = Events()

    # A key pressed through the Action interface sets the parameter: the panel re-reads the
    # keys from the parameters every 33 ms, so a key that stays lit (and its neighbour dark)
    # has really changed it.
    action = keys["Rápida"].queryAction()
    action.doAction(action_names(keys["Rápida"]).index("press"))
    heard = events.wait_for(lambda kind, name, detail1, _: kind == "object:state-changed:checked" and name == "Respuesta: Rápida" and detail1 == 1, EVENT_SECONDS)
    verdict.check(heard is not None, "no checked event for Respuesta: Rápida")
    eventually(lambda: "checked" in states(keys["Rápida"]) and "checked" not in states(keys["Normal"]))
    verdict.check("checked" in states(keys["Rápida"]) and "checked" not in states(keys["Normal"]),
                  f"after the press: Rápida {states(keys['Rápida'])}, Normal {states(keys['Normal'])}")
    verdict.check(text_of(keys["Rápida"]) == "activado", f"Rápida reads {text_of(keys['Rápida'])!r} after the press")

    # The knob set through the Value interface, and back, so that the tone below reads as
    # loud as it is.
    gain.currentValue = -3.5
    eventually(lambda: abs(knob.queryValue().currentValue + 3.5) < 1e-6 and Atspi.Value.get_text(knob) == "-3,5 dB")
    verdict.check(abs(knob.queryValue().currentValue + 3.5) < 1e-6, f"knob at {knob.queryValue().currentValue} after setting -3.5")
    verdict.check(Atspi.Value.get_text(knob) == "-3,5 dB", f"the knob's value reads {Atspi.Value.get_text(knob)!r}")
    verdict.check("valuetext:-3,5 dB" in knob.getAttributes(), f"the knob's attributes {knob.getAttributes()}")
    gain.currentValue = 0.0
    eventually(lambda: abs(knob.queryValue().currentValue) < 1e-6)

    # The keyboard: the window takes the focus, Tab moves it from the panel to the knob, then
    # to the first key. Each move is heard as a focus event.
    window_id = subprocess.run(["xdotool", "search", "--name", f"^{APP_NAME}$"], capture_output=True, text=True,
                               env={"DISPLAY": f":{args.display}"}).stdout.split()
    if not window_id:
        verdict.fail("xdotool finds no Grundvik window")
    xdotool = ["xdotool"]
    env = {"DISPLAY": f":{args.display}"}
    subprocess.run(xdotool + ["windowfocus", "--sync", window_id[-1]], env=env, check=False)
    # A key that arrives before the app has taken the focus in is dropped: wait until the
    # window says it is active, as it tells screen readers, before pressing anything.
    frames = [w for w in app if w is not None and w.getRoleName() == "frame" and w.name == APP_NAME]
    if not frames or not eventually(lambda: "active" in states(frames[0])):
        verdict.fail(f"the window did not become active after xdotool gave it the focus: {[describe(w) for w in frames]}")
    pump(0.5)
    before = screenshot(args)
    seen_before = len(events.seen)

    subprocess.run(xdotool + ["key", "Tab"], env=env, check=True)
    heard = events.wait_for(lambda kind, name, detail1, _: kind == "object:state-changed:focused" and name == "Compensación ganancia" and detail1 == 1, EVENT_SECONDS)
    verdict.check(heard is not None, "Tab: no focus event for the knob")
    eventually(lambda: any(kind == "focus:" for kind, *_ in events.seen[seen_before:]) and "focused" in states(knob))
    verdict.check(any(kind == "focus:" for kind, *_ in events.seen[seen_before:]), "Tab: no focus: event")
    verdict.check("focused" in states(knob), f"knob states after Tab {states(knob)}")

    # The outline around the knob: the panel's white ring and blue halo, not the framework's
    # yellow. The panel repaints on its own time: read the screen until the ring is there.
    def outline():
        after = screenshot(args)
        changed = np.any(np.abs(after - before) > 30, axis=2)
        r, g, b = (after[..., channel] for channel in range(3))
        yellow = changed & (r > 140) & (g > 140) & (b < 90) & (np.abs(r - g) < 50)
        white = changed & (r > 200) & (g > 200) & (b > 200)
        return after, changed, yellow, white

    eventually(lambda: outline()[3].sum() > 30, seconds=10)
    after, changed, yellow, white = outline()
    verdict.say(f"focus outline: {int(changed.sum())} pixels changed, {int(white.sum())} white, {int(yellow.sum())} yellow")
    verdict.check(white.sum() > 30 and yellow.sum() == 0, "the knob's focus outline is not the panel's white ring")
    if args.screenshots:
        Image.fromarray(after.astype(np.uint8)).save(f"{args.screenshots}/atspi-focus.png")

    subprocess.run(xdotool + ["key", "Tab"], env=env, check=True)
    heard = events.wait_for(lambda kind, name, detail1, _: kind == "object:state-changed:focused" and name == "Respuesta: Rápida" and detail1 == 1, EVENT_SECONDS)
    verdict.check(heard is not None, "second Tab: no focus event for the first key")

    # A tone: the 50 Hz lamp's reading changes, and a screen reader hears the new text.
    player = checks.TonePlayer(verdict, args.server, "grundvik-lector", record=False)
    player.connect_to(APP_NAME)
    player.amplitude = checks.IN_TOLERANCE_AMPLITUDE
    heard = events.wait_for(lambda kind, name, _, data: kind == "object:text-changed:insert" and name == "Indicador 50Hz"
                            and "dentro de tolerancia" in str(data), EVENT_SECONDS)
    verdict.check(heard is not None, "the tone: no reading of the 50 Hz lamp within tolerance")
    if heard:
        verdict.say(f"heard {heard}")
    heard = events.wait_for(lambda kind, name, *_: kind == "object:property-change:accessible-value" and name == "Nivel de entrada", EVENT_SECONDS)
    verdict.check(heard is not None, "the tone: no value change of the meter")
    verdict.check("dentro de tolerancia" in text_of(find("Indicador 50Hz", "label")), "the 50 Hz lamp does not read within tolerance")
    player.close()

    # The options menu and the settings dialog, opened through AT-SPI: new windows are heard
    # and read like the panel, the dialog's lists by the labels beside them.
    opciones = find("Opciones", "push button")
    opciones.queryAction().doAction(0)
    heard = events.wait_for(lambda kind, name, *_: kind == "window:create" and name == "menu", EVENT_SECONDS)
    verdict.check(heard is not None, "no window:create for the options menu")
    items = [n for w in app for n in descendants(w) if n.getRoleName() == "menu item" and n.name == "Ajustes de audio…"]
    verdict.check(len(items) == 1, f"menu items {[n.name for w in app for n in descendants(w)]}")
    if items:
        items[0].queryAction().doAction(action_names(items[0]).index("press"))
        heard = events.wait_for(lambda kind, name, *_: kind == "window:create" and name == "Ajustes de audio", EVENT_SECONDS)
        verdict.check(heard is not None, "no window:create for the settings dialog")
        dialogs = [w for w in app if w is not None and w.getRoleName() == "dialog" and w.name == "Ajustes de audio"]
        verdict.check(len(dialogs) == 1, f"windows {[describe(w) for w in app if w is not None]}")
        if dialogs:
            lists = [n.name for n in descendants(dialogs[0]) if n.getRoleName() == "combo box"]
            verdict.check("Tipo de dispositivo" in lists, f"the dialog's lists are named {lists}")
            subprocess.run(["xdotool", "key", "Escape"], env={"DISPLAY": f":{args.display}"}, check=True)
            heard = events.wait_for(lambda kind, *_: kind == "window:destroy", EVENT_SECONDS)
            verdict.check(heard is not None, "no window:destroy when the dialog closed")

    verdict.say("events heard:\n  " + events.summary())
    verdict.conclude("the panel reads, acts and announces through AT-SPI")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("phase", choices=["find", "panel"])
    parser.add_argument("--server", default="")
    parser.add_argument("--display", default="")
    parser.add_argument("--window", default="0 0 0 0", type=lambda text: tuple(int(v) for v in text.split()))
    parser.add_argument("--screenshots", default="")
    parser.add_argument("--timeout", default=20, type=float)
    args = parser.parse_args()

    if args.phase == "find":
        app = find_app(args.timeout)
        if app is None:
            verdict.fail(f"the app did not appear on the accessibility bus within {args.timeout:g} s")
        verdict.say(f"{app.name!r} is on the desktop with {app.childCount} window(s)")
    else:
        check_panel(args)


if __name__ == "__main__":
    main()
