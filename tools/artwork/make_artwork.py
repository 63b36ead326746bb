#!/usr/bin/python3
"""Generates the panel artwork of Grundvik: the front plate, the back plate and the maker's logo,
and the application icons of the desktop entry.

Everything is drawn procedurally (numpy + Pillow) with fixed random seeds, so running the script
again rebuilds the same pictures:

    /usr/bin/python3 tools/artwork/make_artwork.py [--out DIR] [--icons DIR]

The panel code paints the title, LEDs, keys, meter, knob, captions, logo, screws and the plate's
outer frame on top of the front picture, so the picture only carries the machined metal around
them: brushing, the LED window, the key cut-outs, the meter slot, the knob counterbore and the
screw countersinks. Coordinates are in the panel's 1320 x 660 design space.

The back picture is drawn scaled by 0.96 to cover the plate's inner rectangle, so about 14 px of
it are cut off at the top and at the bottom, and the red update notice covers its rows below
BACK_NOTICE_TOP: only screws and nothing essential sit there. The logo is shown stretched to
191 x 96 and, when an update exists, as a solid red silhouette of its alpha channel, so it is
white shapes on transparency that read well by their outline alone.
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
BACK_NOTICE_TOP = (569.6 - 13.2) / 0.96  # picture row where the back's update notice begins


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


def chamfer(img, shape, width=2.0, shine=16.0, contrast=30.0, light=(-0.45, -0.89)):
    """Diamond-cut edge round an opening: a thin band of bare, bright aluminium that catches
    the light where it faces up-left and falls dark where it faces away.

    `shape(e)` returns the opening's mask grown by e pixels."""
    hole = shape(0.0)
    band = np.clip(shape(width) - hole, 0, 1)
    gy, gx = np.gradient(blur(shape(width * 0.5), 1.0))
    norm = np.hypot(gx, gy) + 1e-6
    facing = (gx * light[0] + gy * light[1]) / norm
    return img + (band * (shine + contrast * facing))[..., None]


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
    """Fine horizontal brushing: long streaks, shorter streaks and a little grain.

    The noise is made wider than the picture and cropped, so the streaks do not smear into
    constant bands at the left and right edges."""
    margin = 300

    def streaks(length, sigma_y):
        field = rng.standard_normal((h, w + 2 * margin)).astype(np.float32)
        return normalise(blur(field, length, sigma_y)[:, margin:margin + w])

    grain = rng.standard_normal((h, w)).astype(np.float32)
    return amount * (1.5 * streaks(110, 0.4) + 1.1 * streaks(18, 0.3) + 0.8 * grain)


def spun(rng, cx, cy, w=W, h=H):
    """Concentric turning marks, as left by a lathe tool in a counterbore."""
    r, _ = radial(cx, cy, w, h)
    rings = np.sin(r * 2.2) * 0.5 + np.sin(r * 5.3 + 1.0) * 0.3
    return rings + 0.6 * rng.standard_normal((h, w)).astype(np.float32)


def powder_coat(rng, w=W, h=H):
    """Matte, slightly orange-peel textured paint."""
    peel = normalise(blur(rng.standard_normal((h, w)).astype(np.float32), 2.2))
    grain = rng.standard_normal((h, w)).astype(np.float32)
    return 1.3 * peel + 0.7 * grain


# ------------------------------------------------------------------------------------------------
# Front plate

def make_front(path):
    rng = np.random.default_rng(20260101)
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)

    # Graphite anodising, lit a little from above, slightly darker towards the bottom corners.
    top, bottom = np.array([50, 51, 55], np.float32), np.array([36, 37, 40], np.float32)
    img = lerp(top, bottom, (yy / H) ** 0.9)
    vignette = ((xx - W / 2) / (W / 2)) ** 2 * 0.5 + ((yy - H * 0.4) / H) ** 2
    img -= (vignette * 7.0)[..., None]
    # Brushed metal shows a soft highlight across the grain; the brushing reads strongest there.
    sheen = np.exp(-(((xx - 430) + 0.35 * (yy - 330)) / 260.0) ** 2)
    img += (sheen * 5.0)[..., None]
    img += (brushed(rng) * (0.8 + 0.5 * sheen))[..., None]

    height = np.zeros((H, W), np.float32)

    # LED window: a recessed, smoked-glass strip behind the LED row and its captions.
    win_box = (318, 96, 1002, 278)

    def window(e):
        return Mask().rrect((win_box[0] - e, win_box[1] - e, win_box[2] + e, win_box[3] + e),
                            16 + e).array()

    win = window(0.0)
    height -= 5.0 * blur(win, 1.0)
    glass_top, glass_bottom = np.array([23, 24, 27], np.float32), np.array([10, 11, 13], np.float32)
    glass = lerp(glass_top, glass_bottom, np.clip((yy - 96) / 182, 0, 1))
    # A faint diagonal reflection across the glass.
    glare = np.clip(1.0 - np.abs((xx - 520) * 0.35 + (yy - 96) * 1.0 - 40) / 120.0, 0, 1) * 4.0
    glass += glare[..., None]
    glass += 0.5 * rng.standard_normal((H, W)).astype(np.float32)[..., None]
    img = lerp(img, glass, win)
    # Shallow seats round each LED (the lamps' bezels sit in them).
    for cx, cy in LED_CENTRES:
        r, _ = radial(cx, cy)
        ring = np.clip(1.0 - np.abs(r - 60.5) / 1.1, 0, 1)
        img += (ring * np.clip((yy - cy) / 60.0, -1, 1) * 6.0)[..., None]
    img = chamfer(img, window, width=2.2)

    # Key cut-outs: each key sits in a slightly larger opening into the dark inside of the unit.
    def key_holes(e):
        m = Mask()
        for x0, y0, x1, y1 in KEY_BODIES:
            m.rrect((x0 - 6 - e, y0 - 6 - e, x1 + 6 + e, y1 + 6 + e), 28 + e)
        return m.array()

    keys = key_holes(0.0)
    height -= 6.0 * blur(keys, 0.7)
    img = paint(img, (8, 8, 10), keys * 0.93)

    # Meter slot: the bar of the meter runs in a narrow machined channel.
    mx0, my0, mx1, my1 = METER_BAR

    def meter_slot(e):
        return Mask().rrect((mx0 - 5 - e, my0 - 5 - e, mx1 + 5 + e, my1 + 5 + e), 7 + e).array()

    slot = meter_slot(0.0)
    height -= 3.0 * blur(slot, 0.6)
    img = paint(img, (13, 13, 15), slot * 0.85)

    # Knob counterbore with lathe marks.
    kx, ky = KNOB_CENTRE

    def counterbore(e):
        return Mask().circle(kx, ky, 30.5 + e).array()

    bore = counterbore(0.0)
    height -= 3.5 * blur(bore, 0.6)
    bore_surface = np.array([30, 31, 34], np.float32) + spun(rng, kx, ky)[..., None] * 2.0
    img = lerp(img, bore_surface, bore)

    # Screw countersinks: conical seats a little wider than the screw heads.
    for sx, sy in SCREWS:
        r, _ = radial(sx, sy)
        cone = np.clip(1.0 - r / 24.0, 0, 1)
        height -= 4.0 * np.clip(cone * 3.0, 0, 1)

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

    # Bright cut edges on the openings (drawn after the occlusion so they stay crisp).
    img = chamfer(img, key_holes, width=2.0)
    img = chamfer(img, meter_slot, width=1.6)
    img = chamfer(img, counterbore, width=1.6)
    for sx, sy in SCREWS:
        img = chamfer(img, lambda e, sx=sx, sy=sy: Mask().circle(sx, sy, 23.0 + e).array(),
                      width=1.5, shine=10.0, contrast=22.0)

    # The plate's inner edge: a soft shadow along the top, a catch light along the bottom.
    img -= (np.clip(1.0 - (yy - INNER[1]) / 18.0, 0, 1) ** 2 * 14.0)[..., None]
    img += (np.clip(1.0 - (INNER[3] - yy) / 10.0, 0, 1) ** 2 * 8.0)[..., None]

    save_jpeg(img, path)


# ------------------------------------------------------------------------------------------------
# Logo

def wave_band(m, cx, cy, span, amp, width):
    """One full period of a sine from cx - span to cx + span as a filled band with round ends."""
    upper, lower = [], []
    for i in range(721):
        t = i / 720.0
        x = cx - span + 2 * span * t
        y = cy - amp * math.sin(2 * math.pi * t)
        dx = 2 * span
        dy = -amp * 2 * math.pi * math.cos(2 * math.pi * t)
        n = math.hypot(dx, dy)
        nx, ny = -dy / n, dx / n
        upper.append((x + nx * width / 2, y + ny * width / 2))
        lower.append((x - nx * width / 2, y - ny * width / 2))
    m.polygon(upper + lower[::-1])
    m.circle(cx - span, cy, width / 2).circle(cx + span, cy, width / 2)
    return m


def logo_mark(w, h, cx, cy, r):
    """Our emblem: a ring cut by a single low-frequency wave that runs through it."""
    ring_w = r * 0.2
    wave_w = r * 0.2
    gap = r * 0.1
    amp = r * 0.34
    span = r * 1.32
    ring = Mask(w, h).circle(cx, cy, r).circle(cx, cy, r - ring_w, fill=0).array()
    # Knock the ring out where the wave crosses it, leaving a clear gap on both sides.
    cut = wave_band(Mask(w, h), cx, cy, span, amp, wave_w + 2 * gap).array()
    wave = wave_band(Mask(w, h), cx, cy, span, amp, wave_w).array()
    return np.maximum(np.clip(ring - cut, 0, 1), wave)


def make_logo(path):
    lw, lh = 1421, 719
    alpha = logo_mark(lw, lh, lw / 2, 228, 190)
    word = Mask(lw, lh).text((lw / 2, 612), "Orvenhal", font("SemiBold"), 250, anchor="ms",
                             spacing=8)
    alpha = np.maximum(alpha, word.array())
    # Centre the artwork vertically and horizontally in the picture.
    rows = np.nonzero(alpha.max(axis=1) > 0.004)[0]
    cols = np.nonzero(alpha.max(axis=0) > 0.004)[0]
    dy = int(round((lh - 1 - rows[-1] - rows[0]) / 2))
    dx = int(round((lw - 1 - cols[-1] - cols[0]) / 2))
    alpha = np.roll(np.roll(alpha, dy, axis=0), dx, axis=1)
    rgba = np.zeros((lh, lw, 4), np.uint8)
    rgba[..., :3] = 255
    rgba[..., 3] = np.clip(np.round(alpha * 255), 0, 255).astype(np.uint8)
    Image.fromarray(rgba, "RGBA").save(path, "PNG", optimize=True)


# ------------------------------------------------------------------------------------------------
# Back plate

class Plate:
    """A picture under construction: colour, a height map for relief lighting, and helpers."""

    def __init__(self, img):
        self.img = img
        self.height = np.zeros(img.shape[:2], np.float32)
        self.yy, self.xx = np.mgrid[0:img.shape[0], 0:img.shape[1]].astype(np.float32)

    def fill(self, mask, colour, alpha=1.0):
        c = np.asarray(colour, np.float32)
        if c.ndim == 1:
            c = c.reshape(1, 1, 3)
        self.img = lerp(self.img, c, np.clip(mask * alpha, 0, 1))

    def vertical(self, y0, y1, c0, c1):
        t = np.clip((self.yy - y0) / max(1e-3, y1 - y0), 0, 1)
        return lerp(np.asarray(c0, np.float32), np.asarray(c1, np.float32), t)

    def diagonal(self, box, c0, c1):
        x0, y0, x1, y1 = box
        t = ((self.xx - x0) / (x1 - x0) + (self.yy - y0) / (y1 - y0)) * 0.5
        return lerp(np.asarray(c0, np.float32), np.asarray(c1, np.float32), np.clip(t, 0, 1))

    def spot(self, cx, cy, r, c0, c1):
        d = np.hypot(self.xx + 0.5 - cx, self.yy + 0.5 - cy) / r
        return lerp(np.asarray(c0, np.float32), np.asarray(c1, np.float32), np.clip(d, 0, 1))

    def relief(self, mask, dh, soften=0.7):
        self.height += dh * blur(mask, soften)

    def shadow(self, mask, dx=2.0, dy=3.0, radius=3.0, strength=0.55):
        """Darkens the surface under a raised part, offset away from the light."""
        shifted = np.roll(np.roll(mask, int(round(dy)), axis=0), int(round(dx)), axis=1)
        self.img *= (1.0 - strength * np.clip(blur(shifted, radius) - mask, 0, 1))[..., None]

    def add(self, amount):
        self.img += np.asarray(amount, np.float32)[..., None] if np.ndim(amount) == 2 else amount

    def light(self, strength=9.0, occlusion=4.0):
        self.img += lighting(blur(self.height, 0.6), strength)[..., None]
        self.img -= (np.clip(blur(self.height, 4.0) - self.height, 0, None) * occlusion)[..., None]


def silkscreen(plate, rng, mask, colour=(222, 223, 226), alpha=0.9):
    """White screen-printed ink: opaque, with a faint paint grain."""
    grain = 0.93 + 0.07 * rng.random(mask.shape).astype(np.float32)
    plate.fill(mask, colour, alpha * grain)


def draw_screw(plate, cx, cy, r=12.0, angle=0.3):
    """Black-oxide button-head screw with a hexagon socket."""
    head = Mask().circle(cx, cy, r).array()
    plate.shadow(head, 1.5, 2.0, 2.0, 0.6)
    plate.fill(head, plate.spot(cx - r * 0.45, cy - r * 0.5, r * 1.7, (92, 93, 97), (14, 14, 16)))
    plate.relief(head, 2.0, 0.8)
    hexagon = [(cx + r * 0.42 * math.cos(angle + k * math.pi / 3),
                cy + r * 0.42 * math.sin(angle + k * math.pi / 3)) for k in range(6)]
    socket = Mask().polygon(hexagon).array()
    plate.fill(socket, (6, 6, 7))
    plate.relief(socket, -1.5, 0.5)


def draw_earth_post(plate, cx, cy):
    """Chassis earth terminal: a plated hex nut with a slotted screw."""
    corners = [0.2 + k * math.pi / 3 for k in range(6)]
    hexagon = [(cx + 12 * math.cos(t), cy + 12 * math.sin(t)) for t in corners]
    nut = Mask().polygon(hexagon).array()
    plate.shadow(nut, 1.5, 2.0, 2.0, 0.6)
    plate.fill(nut, plate.spot(cx - 5, cy - 6, 20, (196, 198, 202), (84, 85, 89)))
    plate.relief(nut, 2.0, 0.6)
    head = Mask().circle(cx, cy, 6.5).array()
    plate.fill(head, plate.spot(cx - 2, cy - 2.5, 9, (222, 223, 226), (110, 111, 115)))
    slot = Mask().line([(cx - 5, cy + 1.8), (cx + 5, cy - 1.8)], 1.4).array()
    plate.fill(slot, (40, 40, 43))


def draw_flange(plate, cx, cy, w=66.0, h=80.0):
    """Metal mounting flange of a panel connector, with its two fixing screws."""
    box = (cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2)
    flange = Mask().rrect(box, 7).array()
    plate.shadow(flange, 2.0, 3.0, 3.0, 0.6)
    plate.fill(flange, plate.diagonal(box, (78, 80, 84), (30, 31, 34)))
    plate.relief(flange, 2.0, 0.8)
    for sx, sy in ((cx + w / 2 - 9, cy - h / 2 + 9), (cx - w / 2 + 9, cy + h / 2 - 9)):
        head = Mask().circle(sx, sy, 4.6).array()
        plate.fill(head, plate.spot(sx - 1.5, sy - 1.5, 6, (170, 172, 176), (60, 61, 64)))
        slot = Mask().line([(sx - 3.2, sy + 1.5), (sx + 3.2, sy - 1.5)], 1.2).array()
        plate.fill(slot, (25, 25, 27))


def draw_xlr_female(plate, cx, cy):
    draw_flange(plate, cx, cy)
    # Latch tab above the receptacle.
    tab = Mask().rrect((cx - 8, cy - 37, cx + 8, cy - 27), 2).array()
    plate.fill(tab, plate.vertical(cy - 37, cy - 27, (190, 192, 196), (105, 107, 111)))
    plate.relief(tab, 1.0, 0.5)
    rc = cy + 4
    rim = Mask().circle(cx, rc, 24).array()
    plate.fill(rim, plate.spot(cx - 10, rc - 12, 40, (150, 152, 156), (55, 56, 60)))
    insulator = Mask().circle(cx, rc, 21).array()
    plate.fill(insulator, plate.spot(cx - 5, rc - 8, 30, (34, 34, 37), (12, 12, 13)))
    plate.relief(insulator, -2.0, 0.6)
    for hx, hy in ((cx - 9.5, rc - 5), (cx + 9.5, rc - 5), (cx, rc + 10)):
        ring = Mask().circle(hx, hy, 4.2).array()
        plate.fill(ring, (52, 53, 56))
        hole = Mask().circle(hx, hy, 2.8).array()
        plate.fill(hole, (3, 3, 4))
        plate.relief(hole, -1.5, 0.4)


def draw_xlr_male(plate, cx, cy):
    draw_flange(plate, cx, cy)
    rc = cy + 2
    sleeve = Mask().circle(cx, rc, 25).array()
    plate.fill(sleeve, plate.spot(cx - 11, rc - 13, 42, (200, 202, 206), (70, 71, 75)))
    plate.relief(sleeve, 1.0, 0.6)
    inner = Mask().circle(cx, rc, 20.5).array()
    plate.fill(inner, plate.spot(cx + 6, rc + 8, 26, (30, 30, 33), (8, 8, 9)))
    plate.relief(inner, -3.0, 0.6)
    key = Mask().rect((cx - 3, rc - 24.5, cx + 3, rc - 19)).array()
    plate.fill(key, (10, 10, 11))
    for px, py in ((cx - 9.5, rc - 5), (cx + 9.5, rc - 5), (cx, rc + 10)):
        pin = Mask().circle(px, py, 3.1).array()
        plate.fill(pin, plate.spot(px - 1.2, py - 1.2, 4.0, (235, 230, 205), (120, 110, 80)))


def draw_power_entry(plate, x0, y0):
    """IEC inlet with fuse drawer in one black module."""
    box = (x0, y0, x0 + 96, y0 + 150)
    body = Mask().rrect(box, 8).array()
    plate.shadow(body, 2.0, 3.0, 3.5, 0.65)
    plate.fill(body, plate.vertical(y0, y0 + 150, (40, 40, 43), (18, 18, 20)))
    plate.relief(body, 3.0, 1.0)
    cx, cy = x0 + 48, y0 + 50
    outline = [(cx - 27, cy - 21), (cx + 27, cy - 21), (cx + 27, cy + 9), (cx + 15, cy + 21),
               (cx - 15, cy + 21), (cx - 27, cy + 9)]
    opening = Mask().polygon(outline).array()
    plate.fill(opening, (7, 7, 8))
    plate.relief(opening, -4.0, 0.8)
    for bx, by, bw, bh in ((cx - 2.6, cy - 16, 5.2, 14), (cx - 16.5, cy + 1, 5.2, 13),
                           (cx + 11.3, cy + 1, 5.2, 13)):
        pin = Mask().rect((bx, by, bx + bw, by + bh)).array()
        plate.fill(pin, plate.vertical(by, by + bh, (226, 222, 200), (130, 120, 90)))
    drawer = Mask().rrect((x0 + 16, y0 + 94, x0 + 80, y0 + 136), 4).array()
    plate.fill(drawer, plate.vertical(y0 + 94, y0 + 136, (48, 48, 51), (24, 24, 26)))
    plate.relief(drawer, 1.0, 0.6)
    grip = Mask()
    for k in range(5):
        gx = x0 + 34 + k * 7
        grip.line([(gx, y0 + 122), (gx, y0 + 131)], 1.6)
    plate.fill(grip.array(), (12, 12, 13))
    arrow = Mask().polygon([(x0 + 42, y0 + 100), (x0 + 54, y0 + 100), (x0 + 48, y0 + 108)])
    plate.fill(arrow.array(), (150, 150, 154))


def draw_rocker(plate, x0, y0):
    box = (x0, y0, x0 + 42, y0 + 66)
    bezel = Mask().rrect(box, 5).array()
    plate.shadow(bezel, 2.0, 3.0, 3.0, 0.6)
    plate.fill(bezel, plate.vertical(y0, y0 + 66, (38, 38, 41), (16, 16, 18)))
    plate.relief(bezel, 2.5, 0.8)
    rocker = Mask().rrect((x0 + 6, y0 + 6, x0 + 36, y0 + 60), 3).array()
    mid = y0 + 33
    upper = plate.vertical(y0 + 6, mid, (70, 70, 74), (44, 44, 47))
    lower = plate.vertical(mid, y0 + 60, (22, 22, 24), (30, 30, 33))
    face = np.where(plate.yy[..., None] < mid, upper, lower)
    plate.fill(rocker, face)
    plate.relief(rocker * np.clip((mid + 27 - plate.yy) / 54.0, 0, 1), 3.0, 0.6)
    marks = Mask().line([(x0 + 21, y0 + 13), (x0 + 21, y0 + 25)], 2.2)
    marks.circle(x0 + 21, y0 + 47, 6.0).circle(x0 + 21, y0 + 47, 4.2, fill=0)
    plate.fill(marks.array(), (210, 210, 214), 0.9)


def draw_barcode(rng, mask, x0, y0, width, height):
    """A made-up barcode: random bar widths, seeded, for the rating label."""
    x = x0
    dark = True
    while x < x0 + width:
        wbar = float(rng.choice([1.0, 1.0, 1.5, 2.0, 3.0]))
        if dark:
            mask.rect((x, y0, min(x + wbar, x0 + width), y0 + height))
        x += wbar
        dark = not dark


def draw_rating_label(plate, rng, box):
    """Silver polyester rating label with the unit's identity, ratings and our own marks."""
    x0, y0, x1, y1 = box
    label = Mask().rrect(box, 6).array()
    plate.shadow(label, 1.0, 1.5, 1.5, 0.5)
    base = plate.diagonal(box, (214, 216, 219), (176, 178, 182))
    base += (0.8 * rng.standard_normal(label.shape).astype(np.float32))[..., None]
    plate.fill(label, base)
    plate.relief(label, 0.4, 0.5)
    ink = Mask()
    thin = Mask()
    regular, semibold, bold = font("Regular"), font("SemiBold"), font("Bold")
    # Maker line: emblem and name.
    emblem = logo_mark(W, H, x0 + 30, y0 + 30, 15)
    ink.text((x0 + 54, y0 + 41), "Orvenhal", bold, 27, anchor="ls")
    ink.text((x1 - 16, y0 + 41), "GRUNDVIK", semibold, 18, anchor="rs", spacing=1.5)
    thin.line([(x0 + 14, y0 + 56), (x1 - 14, y0 + 56)], 1.0)
    rows = (("Modelo", "GRUNDVIK (ZARV)"),
            ("N.\u00ba de serie", "ZARV-2611-00731"),
            ("Alimentaci\u00f3n", "100\u2013240 V~  50/60 Hz"),
            ("Consumo", "12 W m\u00e1x."),
            ("Fusible", "T 500 mA L 250 V"))
    for i, (key, value) in enumerate(rows):
        y = y0 + 80 + i * 22
        ink.text((x0 + 16, y), key, regular, 15, anchor="ls")
        ink.text((x0 + 118, y), value, semibold, 15, anchor="ls")
    thin.line([(x0 + 14, y0 + 184), (x1 - 14, y0 + 184)], 1.0)
    draw_barcode(rng, ink, x0 + 16, y0 + 194, 150, 34)
    ink.text((x0 + 91, y0 + 243), "ZARV261100731", regular, 12, anchor="ms", spacing=1.2)
    # Our own quality and test marks.
    mx = x0 + 196
    hexagon = [(mx + 20 + 17 * math.cos(k * math.pi / 3 + math.pi / 6),
                y0 + 212 + 17 * math.sin(k * math.pi / 3 + math.pi / 6)) for k in range(6)]
    hex_ring = Mask().polygon(hexagon).array()
    inner_hex = [(mx + 20 + 14 * math.cos(k * math.pi / 3 + math.pi / 6),
                  y0 + 212 + 14 * math.sin(k * math.pi / 3 + math.pi / 6)) for k in range(6)]
    hex_ring -= Mask().polygon(inner_hex).array()
    ink.text((mx + 20, y0 + 217.5), "OQ", bold, 14, anchor="ms")
    circle = Mask().circle(mx + 64, y0 + 212, 17).circle(mx + 64, y0 + 212, 14.6, fill=0).array()
    ink.text((mx + 64, y0 + 211), "OV", bold, 12, anchor="ms")
    ink.text((mx + 64, y0 + 222), "ENSAYO", bold, 6.5, anchor="ms")
    ink.text((x0 + 196, y0 + 243), "IP20  \u00b7  0\u201340 \u00b0C", regular, 11, anchor="ls")
    ink.text(((x0 + x1) / 2, y1 - 14), "Dise\u00f1ado y ensamblado por Orvenhal", regular, 12.5,
             anchor="ms")
    dark = (30, 31, 34)
    plate.fill(np.clip(ink.array() + emblem + hex_ring + circle, 0, 1), dark)
    plate.fill(thin.array(), dark, 0.7)


def make_back(path):
    rng = np.random.default_rng(20260202)
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    img = lerp(np.array([44, 45, 48], np.float32), np.array([33, 34, 37], np.float32), yy / H)
    img -= ((((xx - W / 2) / (W / 2)) ** 2) * 5.0)[..., None]
    img += powder_coat(rng)[..., None]
    plate = Plate(img)
    regular, semibold, bold = font("Regular"), font("SemiBold"), font("Bold")
    ink = Mask()

    # Ventilation slots along the top, over the power supply and the analogue boards.
    vents = Mask()
    for k in range(40):
        x = 452 + k * 19.5
        vents.rrect((x, 46, x + 8.5, 112), 4.25)
    vent = vents.array()
    plate.fill(vent, plate.vertical(46, 112, (4, 4, 5), (14, 15, 16)))
    plate.relief(vent, -4.0, 0.6)

    # Maker's mark and name, screen printed.
    brand = logo_mark(W, H, 92, 80, 30)
    ink.text((136, 98), "Orvenhal", semibold, 52, anchor="ls", spacing=1.0)
    ink.text((139, 124), "INGENIER\u00cdA DE AUDIO", regular, 13, anchor="ls", spacing=3.2)

    # Power: inlet with fuse drawer, rocker switch, ratings.
    ink.text((172, 186), "ALIMENTACI\u00d3N", semibold, 17, anchor="ms", spacing=2.5)
    draw_power_entry(plate, 92, 212)
    draw_rocker(plate, 218, 240)
    ink.text((150, 386), "100\u2013240 V~  50/60 Hz  12 W", regular, 14, anchor="ms")
    ink.text((150, 404), "FUSIBLE  T 500 mA L 250 V", regular, 14, anchor="ms")

    # Analogue inputs and outputs.
    sections = (("ENTRADA", (420, 510), draw_xlr_female),
                ("SALIDA", (640, 730), draw_xlr_male))
    for title, xs, draw in sections:
        mid = (xs[0] + xs[1]) / 2
        ink.text((mid, 186), title, semibold, 17, anchor="ms", spacing=2.5)
        bracket = Mask().line([(xs[0] - 28, 204), (xs[0] - 28, 198), (xs[1] + 28, 198),
                               (xs[1] + 28, 204)], 1.4)
        silkscreen(plate, rng, bracket.array(), alpha=0.6)
        for cx, side in zip(xs, ("L", "R")):
            ink.text((cx, 228), side, bold, 16, anchor="ms")
            draw(plate, cx, 282)
        ink.text((mid, 346), "BALANCEADA  +4 dBu", regular, 13, anchor="ms", spacing=1.0)
    ink.text((575, 378), "PIN 1 MASA  \u00b7  PIN 2 VIVO (+)  \u00b7  PIN 3 RETORNO (\u2212)",
             regular, 13, anchor="ms", spacing=0.5)

    # Chassis earth terminal.
    ink.text((834, 228), "MASA", semibold, 13, anchor="ms", spacing=1.5)
    draw_earth_post(plate, 834, 262)
    earth = Mask().line([(834, 286), (834, 296)], 1.6)
    for k, half in enumerate((9.0, 6.0, 3.0)):
        earth.line([(834 - half, 296 + k * 4), (834 + half, 296 + k * 4)], 1.6)
    silkscreen(plate, rng, earth.array(), alpha=0.85)

    # Rating label.
    draw_rating_label(plate, rng, (926, 160, 1248, 448))

    # Safety notice, above the strip that the update notice may cover (BACK_NOTICE_TOP).
    tri = [(330, 514), (352, 476), (374, 514)]
    tri_in = [(336, 510.5), (352, 483), (368, 510.5)]
    warn = np.clip(Mask().polygon(tri).array() - Mask().polygon(tri_in).array(), 0, 1)
    mark = Mask().line([(352, 490), (352, 501)], 3.0).circle(352, 506, 1.8)
    ink.text((390, 492), "PRECAUCI\u00d3N: RIESGO DE DESCARGA EL\u00c9CTRICA. NO ABRIR.", bold, 16,
             anchor="ls", spacing=0.6)
    ink.text((390, 512), "En el interior no hay piezas que el usuario pueda reparar. "
             "Conf\u00ede el servicio a personal cualificado.", regular, 13.5, anchor="ls")
    ink.text((390, 530), "Para reducir el riesgo de incendio, no exponga el equipo a la lluvia "
             "ni a la humedad.", regular, 13.5, anchor="ls")

    silkscreen(plate, rng, np.clip(ink.array() + brand + warn + mark.array(), 0, 1))

    # Chassis screws in the four corners.
    for sx, sy, a in ((34, 46, 0.2), (1286, 46, 0.9), (34, 614, 0.5), (1286, 614, 1.3)):
        draw_screw(plate, sx, sy, r=12.0, angle=a)

    plate.light()
    # Shadow under the frame along the top edge, catch light along the bottom.
    plate.img -= (np.clip(1.0 - (yy - 14) / 20.0, 0, 1) ** 2 * 12.0)[..., None]
    save_jpeg(plate.img, path)


# ------------------------------------------------------------------------------------------------
# Application icons

ICON_SIZES = (16, 24, 32, 48, 64, 128, 256, 512)


def make_icon(size):
    """Our emblem in white on a rounded plate in the panel's frame colour, with a green LED."""
    plate = Mask(size, size).rrect((0, 0, size, size), size * 0.2).array()
    emblem = logo_mark(size, size, size / 2, size / 2, size * 0.3)
    led = Mask(size, size).circle(size * 0.82, size * 0.18, size * 0.075).array()
    rgba = np.zeros((size, size, 4), np.float32)
    rgba[..., :3] = np.array([0x26, 0x26, 0x28], np.float32)
    rgba[..., :3] = lerp(rgba[..., :3], np.float32(255.0), emblem[..., None])
    rgba[..., :3] = lerp(rgba[..., :3], np.array([0x2E, 0xCC, 0x71], np.float32), led[..., None])
    rgba[..., 3] = plate * 255.0
    return Image.fromarray(np.clip(np.round(rgba), 0, 255).astype(np.uint8), "RGBA")


def make_icons(folder):
    """hicolor/<n>x<n>/apps/grundvik.png, as desktop environments look icons up."""
    for size in ICON_SIZES:
        path = folder / "hicolor" / f"{size}x{size}" / "apps" / "grundvik.png"
        path.parent.mkdir(parents=True, exist_ok=True)
        make_icon(size).save(path, "PNG", optimize=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=RESOURCES)
    parser.add_argument("--icons", type=Path, default=RESOURCES / "icons",
                        help="folder of the desktop icons")
    parser.add_argument("--icons-only", action="store_true", help="make only the desktop icons")
    args = parser.parse_args()
    make_icons(args.icons)
    if args.icons_only:
        return
    args.out.mkdir(parents=True, exist_ok=True)
    make_front(args.out / "Fondo_ZARV.jpg")
    make_logo(args.out / "Imagotipo_Orvenhal_Blanco.png")
    make_back(args.out / "Panel_trasero_ZARV.jpg")


if __name__ == "__main__":
    main()
