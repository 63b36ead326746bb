#!/usr/bin/python3
"""Generates the panel artwork of Grundvik: the front plate, the back plate and the maker's logo.

Everything is drawn procedurally (numpy + Pillow) with fixed random seeds, so running the script
again rebuilds the same pictures:

    /usr/bin/python3 tools/artwork/make_artwork.py [--out DIR]

The panel code paints the title, LEDs, keys, meter, knob, captions, logo, screws and the plate's
outer frame on top of the front picture, so the picture only carries the machined metal around
them: brushing, the LED window, the key cut-outs, the meter slot, the knob counterbore and the
screw countersinks. Coordinates are in the panel's 1320 x 660 design space.
"""

import argparse
import math
from pathlib import Path

import numpy as np
from PIL import Image, ImageDraw, ImageFont

ROOT = Path(__file__).resolve().parents[2]
RESOURCES = ROOT / "resources"

W, H = 1320, 660
SS = 4  # supersampling factor of the anti-aliased masks

# Where the panel code draws its controls (design space); the artwork is laid out around them.
INNER = (26.4, 26.4, 1293.6, 633.6)
LED_CENTRES = [(349 + 158 * i + 74.5, 102 + 74.5) for i in range(4)]
KEY_BODIES = [(x + 16, 379 + 16, x + 16 + 155, 379 + 16 + 90)
              for x in (39, 212, 385, 748, 921, 1094)]
METER_BAR = (579, 398, 740, 418)
KNOB_CENTRE = (634 + 25.5, 450 + 25.5)
SCREWS = [(52.8, 52.8), (1267.2, 52.8), (52.8, 607.2), (1267.2, 607.2)]
NOTICE_TOP = 569.6  # the back's update notice may cover everything below this


# ------------------------------------------------------------------------------------------------
# Array helpers

def box_blur_1d(a, r, axis):
    """Mean over a window of 2r+1 samples along one axis, edges clamped."""
    if r <= 0:
        return a
    pad = [(0, 0)] * a.ndim
    pad[axis] = (r + 1, r)
    c = np.cumsum(np.pad(a, pad, mode="edge"), axis=axis, dtype=np.float64)
    n = a.shape[axis]
    hi = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
    lo = np.take(c, np.arange(0, n), axis=axis)
    return ((hi - lo) / (2 * r + 1)).astype(np.float32)


def blur(a, sigma_x, sigma_y=None):
    """Approximate Gaussian blur from three box passes per axis."""
    sigma_y = sigma_x if sigma_y is None else sigma_y
    out = a.astype(np.float32)
    for sigma, axis in ((sigma_x, 1), (sigma_y, 0)):
        if sigma <= 0:
            continue
        r = max(1, int(round((math.sqrt(12.0 * sigma * sigma / 3.0 + 1.0) - 1.0) / 2.0)))
        for _ in range(3):
            out = box_blur_1d(out, r, axis)
    return out


def normalise(a):
    a = a - a.mean()
    return a / (a.std() + 1e-9)


class Mask:
    """Anti-aliased coverage mask, drawn supersampled with Pillow and reduced to 0..1 floats."""

    def __init__(self, w=W, h=H):
        self.w, self.h = w, h
        self.img = Image.new("L", (w * SS, h * SS), 0)
        self.draw = ImageDraw.Draw(self.img)

    @staticmethod
    def _s(v):
        return v * SS

    def rrect(self, box, r, fill=255):
        x0, y0, x1, y1 = (self._s(v) for v in box)
        self.draw.rounded_rectangle((x0, y0, x1 - 1, y1 - 1), radius=self._s(r), fill=fill)
        return self

    def rect(self, box, fill=255):
        x0, y0, x1, y1 = (self._s(v) for v in box)
        self.draw.rectangle((x0, y0, x1 - 1, y1 - 1), fill=fill)
        return self

    def circle(self, cx, cy, r, fill=255):
        s = self._s
        self.draw.ellipse((s(cx - r), s(cy - r), s(cx + r) - 1, s(cy + r) - 1), fill=fill)
        return self

    def polygon(self, pts, fill=255):
        self.draw.polygon([(self._s(x), self._s(y)) for x, y in pts], fill=fill)
        return self

    def line(self, pts, width, fill=255):
        self.draw.line([(self._s(x), self._s(y)) for x, y in pts], fill=fill,
                       width=max(1, int(round(self._s(width)))), joint="curve")
        return self

    def text(self, xy, text, font_file, size, fill=255, anchor="la", spacing=0.0):
        """Text at design size `size`; `spacing` adds letter-spacing in design pixels."""
        font = ImageFont.truetype(str(font_file), int(round(size * SS)))
        x, y = xy
        if spacing == 0.0:
            self.draw.text((self._s(x), self._s(y)), text, font=font, fill=fill, anchor=anchor)
            return self
        widths = [font.getlength(c) for c in text]
        total = sum(widths) + self._s(spacing) * (len(text) - 1)
        cx = self._s(x)
        if anchor[0] == "m":
            cx -= total / 2
        elif anchor[0] == "r":
            cx -= total
        for c, wc in zip(text, widths):
            self.draw.text((cx, self._s(y)), c, font=font, fill=fill, anchor="l" + anchor[1])
            cx += wc + self._s(spacing)
        return self

    def array(self):
        small = self.img.resize((self.w, self.h), Image.BOX)
        return np.asarray(small, dtype=np.float32) / 255.0


def text_width(text, font_file, size, spacing=0.0):
    font = ImageFont.truetype(str(font_file), int(round(size * SS)))
    return (font.getlength(text) + SS * spacing * (len(text) - 1)) / SS


def lerp(a, b, t):
    t = np.asarray(t, dtype=np.float32)
    if t.ndim == 2:
        t = t[..., None]
    return a + (b - a) * t


def paint(img, colour, alpha):
    """Blends a flat colour into img with a coverage/alpha map."""
    c = np.asarray(colour, dtype=np.float32).reshape(1, 1, 3)
    return lerp(img, c, np.clip(alpha, 0.0, 1.0))


def lighting(height, strength, light=(-0.45, -0.89)):
    """Relief shading of a height map (pixels) lit from the upper left."""
    gy, gx = np.gradient(height.astype(np.float32))
    return -(gx * light[0] + gy * light[1]) * strength


def radial(cx, cy, w=W, h=H):
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    return np.hypot(xx + 0.5 - cx, yy + 0.5 - cy), np.arctan2(yy + 0.5 - cy, xx + 0.5 - cx)


def save_jpeg(img, path):
    rgb = np.clip(np.round(img), 0, 255).astype(np.uint8)
    Image.fromarray(rgb, "RGB").save(path, "JPEG", quality=90, progressive=True,
                                      optimize=True, subsampling="4:2:0")


def font(name):
    return RESOURCES / f"SourceSans3-{name}.ttf"


# ------------------------------------------------------------------------------------------------
# Surfaces

def brushed(rng, w=W, h=H, amount=1.0):
    """Fine horizontal brushing: long streaks, shorter streaks and a little grain."""
    long_streaks = normalise(blur(rng.standard_normal((h, w)).astype(np.float32), 90, 0.35))
    short_streaks = normalise(blur(rng.standard_normal((h, w)).astype(np.float32), 14, 0.3))
    grain = rng.standard_normal((h, w)).astype(np.float32)
    return amount * (2.6 * long_streaks + 1.5 * short_streaks + 0.9 * grain)


def spun(rng, cx, cy, w=W, h=H):
    """Concentric turning marks, as left by a lathe tool in a counterbore."""
    r, _ = radial(cx, cy, w, h)
    rings = np.sin(r * 2.2) * 0.5 + np.sin(r * 5.3 + 1.0) * 0.3
    return rings + 0.6 * rng.standard_normal((h, w)).astype(np.float32)


def powder_coat(rng, w=W, h=H):
    """Matte, slightly orange-peel textured paint."""
    peel = normalise(blur(rng.standard_normal((h, w)).astype(np.float32), 2.2))
    grain = rng.standard_normal((h, w)).astype(np.float32)
    return 1.6 * peel + 1.1 * grain


# ------------------------------------------------------------------------------------------------
# Front plate

def make_front(path):
    rng = np.random.default_rng(20260101)
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)

    # Graphite anodising, lit a little from above, slightly darker towards the bottom corners.
    top, bottom = np.array([52, 53, 57], np.float32), np.array([37, 38, 41], np.float32)
    img = lerp(top, bottom, (yy / H) ** 0.9)
    vignette = ((xx - W / 2) / (W / 2)) ** 2 * 0.5 + ((yy - H * 0.4) / H) ** 2
    img -= (vignette * 7.0)[..., None]
    img += brushed(rng)[..., None]

    height = np.zeros((H, W), np.float32)

    # LED window: a recessed, smoked-glass strip behind the LED row and its captions.
    win_box = (318, 96, 1002, 278)
    win = Mask().rrect(win_box, 16).array()
    win_soft = blur(win, 1.0)
    height -= 5.0 * win_soft
    glass_top, glass_bottom = np.array([24, 25, 28], np.float32), np.array([11, 12, 14], np.float32)
    glass = lerp(glass_top, glass_bottom, np.clip((yy - 96) / 182, 0, 1))
    # A faint diagonal reflection across the glass.
    sheen = np.clip(1.0 - np.abs((xx - 520) * 0.35 + (yy - 96) * 1.0 - 40) / 120.0, 0, 1) * 5.0
    glass += sheen[..., None]
    glass += 0.6 * rng.standard_normal((H, W)).astype(np.float32)[..., None]
    img = lerp(img, glass, win)
    # Glass edge catches the light along the bottom lip, and is shadowed below the top lip.
    lip = Mask().rrect(win_box, 16).array() - Mask().rrect(
        (win_box[0] + 2, win_box[1] + 2, win_box[2] - 2, win_box[3] - 2), 14).array()
    img += (np.clip(lip, 0, 1) * np.where(yy > 187, 10.0, -6.0))[..., None]
    # Shallow seats round each LED (the lamps' bezels sit in them).
    for cx, cy in LED_CENTRES:
        seat = Mask().circle(cx, cy, 60).array()
        height -= 1.2 * blur(seat, 0.8) * win
        r, _ = radial(cx, cy)
        img += (np.clip(1.0 - np.abs(r - 60.5) / 1.2, 0, 1) * 7.0 * (yy > cy + 20))[..., None]

    # Key cut-outs: each key sits in a slightly larger opening into the dark inside of the unit.
    keys = np.zeros((H, W), np.float32)
    for x0, y0, x1, y1 in KEY_BODIES:
        keys = np.maximum(keys, Mask().rrect((x0 - 6, y0 - 6, x1 + 6, y1 + 6), 28).array())
    height -= 6.0 * blur(keys, 0.7)
    img = paint(img, (9, 9, 11), keys * 0.92)

    # Key group plinths: a very shallow milled field under each group of three keys.
    for x0, x1 in ((45, 566), (754, 1275)):
        field = Mask().rrect((x0, 385, x1, 495), 30).array()
        height -= 1.4 * blur(field, 1.5)

    # Meter slot: the bar of the meter runs in a narrow machined channel.
    mx0, my0, mx1, my1 = METER_BAR
    slot = Mask().rrect((mx0 - 5, my0 - 5, mx1 + 5, my1 + 5), 7).array()
    height -= 3.0 * blur(slot, 0.6)
    img = paint(img, (14, 14, 16), slot * 0.85)

    # Knob counterbore with lathe marks.
    kx, ky = KNOB_CENTRE
    bore = Mask().circle(kx, ky, 30.5).array()
    height -= 3.5 * blur(bore, 0.6)
    bore_surface = np.array([30, 31, 34], np.float32) + spun(rng, kx, ky)[..., None] * 2.0
    img = lerp(img, bore_surface, bore)

    # Screw countersinks: conical seats a little wider than the screw heads.
    for sx, sy in SCREWS:
        r, _ = radial(sx, sy)
        cone = np.clip(1.0 - r / 24.0, 0, 1)
        height -= 4.0 * np.clip(cone * 3.0, 0, 1)
        img -= (np.clip(1.0 - np.abs(r - 23.0) / 1.5, 0, 1) * 10.0)[..., None]

    # Engraved hairlines flanking the title.
    title_w = text_width("GRUNDVIK", font("Bold"), 55.4) + 40
    lines = Mask()
    for x0, x1 in ((110, 660 - title_w / 2), (660 + title_w / 2, 1210)):
        lines.line([(x0, 69), (x1, 69)], 1.2)
    engraved = lines.array()
    img = paint(img, (18, 18, 20), engraved * 0.8)
    shifted = np.roll(engraved, 1, axis=0)
    img += (np.clip(shifted - engraved, 0, 1) * 14.0)[..., None]

    # Relief lighting and occlusion of all recesses.
    img += lighting(blur(height, 0.7), 9.0)[..., None]
    occlusion = np.clip(blur(height, 5.0) - height, 0, None)
    img -= (occlusion * 5.0)[..., None]

    # The plate's inner edge: a soft shadow along the top, a catch light along the bottom.
    img -= (np.clip(1.0 - (yy - INNER[1]) / 18.0, 0, 1) ** 2 * 14.0)[..., None]
    img += (np.clip(1.0 - (INNER[3] - yy) / 10.0, 0, 1) ** 2 * 8.0)[..., None]

    save_jpeg(img, path)


# ------------------------------------------------------------------------------------------------
# Logo

def logo_mark(m, cx, cy, r):
    """Our emblem: a ring cut by a single low-frequency wave that runs through it."""
    ring_w = r * 0.2
    wave_w = r * 0.2
    gap = r * 0.09
    amp = r * 0.34
    span = r * 1.32

    def wave_points(offset=0.0):
        pts = []
        for i in range(241):
            t = i / 240.0
            x = cx - span + 2 * span * t
            y = cy - amp * math.sin(2 * math.pi * t) + offset
            pts.append((x, y))
        return pts

    ring = Mask(m.w, m.h).circle(cx, cy, r).circle(cx, cy, r - ring_w, fill=0)
    # Knock the ring out where the wave crosses it, with a clear gap on both sides of the wave.
    cut = Mask(m.w, m.h).line(wave_points(), wave_w + 2 * gap)
    cut.circle(cx - span, cy, (wave_w + 2 * gap) / 2).circle(cx + span, cy, (wave_w + 2 * gap) / 2)
    wave = Mask(m.w, m.h).line(wave_points(), wave_w)
    wave.circle(cx - span, cy, wave_w / 2).circle(cx + span, cy, wave_w / 2)
    a = np.clip(ring.array() - cut.array(), 0, 1)
    return np.maximum(a, wave.array())


def make_logo(path):
    lw, lh = 1421, 719
    alpha = logo_mark(Mask(lw, lh), lw / 2, 228, 190)
    word = Mask(lw, lh).text((lw / 2, 612), "Orvenhal", font("SemiBold"), 250, anchor="ms",
                             spacing=8)
    alpha = np.maximum(alpha, word.array())
    rgba = np.zeros((lh, lw, 4), np.uint8)
    rgba[..., :3] = 255
    rgba[..., 3] = np.clip(np.round(alpha * 255), 0, 255).astype(np.uint8)
    Image.fromarray(rgba, "RGBA").save(path, "PNG", optimize=True)


# ------------------------------------------------------------------------------------------------
# Back plate

def make_back(path):
    rng = np.random.default_rng(20260202)
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    img = lerp(np.array([46, 47, 50], np.float32), np.array([34, 35, 38], np.float32), yy / H)
    img += powder_coat(rng)[..., None]
    save_jpeg(img, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=RESOURCES)
    args = parser.parse_args()
    args.out.mkdir(parents=True, exist_ok=True)
    make_front(args.out / "Fondo_ZARV.jpg")
    make_logo(args.out / "Imagotipo_Orvenhal_Blanco.png")
    make_back(args.out / "Panel_trasero_ZARV.jpg")


if __name__ == "__main__":
    main()
