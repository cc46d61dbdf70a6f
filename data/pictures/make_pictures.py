#!/usr/bin/python3
"""Draws the wizard's pictures: status and bloc animations (GIF), banners, splash and button
glyphs (BMP).

    /usr/bin/python3 data/pictures/make_pictures.py    # rewrites data/pictures/gif and data/pictures/bmp

One palette and one stroke style for the whole set, so every window looks like one product.
Icons are drawn four times larger and scaled down for smooth edges, then composed over the
light matte the windows use; GIF pixels left at the matte colour are transparent. Bitmaps follow
the old button-glyph convention: the colour of the bottom-left pixel is the transparent one.
Needs python3-pil (Debian) and the DejaVu fonts; the output is kept in the repository so that a
build does not need either.
"""

import math
import os
import sys

from PIL import Image, ImageDraw, ImageFont

HERE = os.path.dirname(os.path.abspath(__file__))
GIF_DIR = os.path.join(HERE, "gif")
BMP_DIR = os.path.join(HERE, "bmp")

BLUE = (27, 94, 168)
BLUE_DARK = (16, 60, 112)
BLUE_LIGHT = (220, 233, 247)
SKY = (92, 160, 222)
GREEN = (46, 158, 79)
RED = (210, 59, 47)
ORANGE = (232, 150, 42)
GREY = (138, 150, 163)
GREY_LIGHT = (214, 220, 227)
WHITE = (255, 255, 255)
MATTE = (240, 244, 250)     # the light background the pictures sit on
GLYPH_KEY = (255, 0, 255)   # transparent colour of button glyphs
SS = 4                      # supersampling factor

FONT_BOLD = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"


def font(size, bold=True):
    try:
        return ImageFont.truetype(FONT_BOLD if bold else FONT, size)
    except OSError:
        return ImageFont.load_default()


# --------------------------------------------------------------------------------------------
# Drawing on a supersampled RGBA canvas

class Canvas:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS, h * SS), (0, 0, 0, 0))
        self.d = ImageDraw.Draw(self.img)

    def s(self, v):
        return v * SS

    def disk(self, cx, cy, r, fill, outline=None, width=0):
        s = self.s
        self.d.ellipse([s(cx - r), s(cy - r), s(cx + r), s(cy + r)], fill=fill,
                       outline=outline, width=max(1, round(s(width))) if width else 0)

    def ring(self, cx, cy, r, color, width):
        self.disk(cx, cy, r, None, color, width)

    def arc(self, cx, cy, r, start, end, color, width):
        s = self.s
        self.d.arc([s(cx - r), s(cy - r), s(cx + r), s(cy + r)], start, end, fill=color,
                   width=max(1, round(s(width))))

    def line(self, pts, color, width):
        s = self.s
        self.d.line([(s(x), s(y)) for x, y in pts], fill=color, width=max(1, round(s(width))), joint="curve")
        for x, y in (pts[0], pts[-1]):
            self.disk(x, y, width / 2, color)

    def poly(self, pts, fill):
        self.d.polygon([(self.s(x), self.s(y)) for x, y in pts], fill=fill)

    def rect(self, box, fill, outline=None, width=0, radius=0):
        s = self.s
        self.d.rounded_rectangle([s(box[0]), s(box[1]), s(box[2]), s(box[3])], radius=s(radius),
                                 fill=fill, outline=outline,
                                 width=max(1, round(s(width))) if width else 0)

    def text(self, cx, cy, txt, size, color, bold=True):
        f = font(self.s(size), bold)
        self.d.text((self.s(cx), self.s(cy)), txt, fill=color, font=f, anchor="mm")

    def result(self):
        return self.img.resize((self.w, self.h), Image.LANCZOS)


def over(rgba, bg):
    base = Image.new("RGBA", rgba.size, bg + (255,))
    base.alpha_composite(rgba)
    return base.convert("RGB")


# --------------------------------------------------------------------------------------------
# Symbols, drawn into a 32x32 box (scaled for other sizes by the caller's coordinates)

def sym_check(c, cx, cy, k, color=WHITE):
    c.line([(cx - 7 * k, cy + 0.5 * k), (cx - 2 * k, cy + 5.5 * k), (cx + 7.5 * k, cy - 5 * k)],
           color, 3.2 * k)


def sym_cross(c, cx, cy, k, color=WHITE):
    c.line([(cx - 5.5 * k, cy - 5.5 * k), (cx + 5.5 * k, cy + 5.5 * k)], color, 3.2 * k)
    c.line([(cx + 5.5 * k, cy - 5.5 * k), (cx - 5.5 * k, cy + 5.5 * k)], color, 3.2 * k)


def sym_exclaim(c, cx, cy, k, color=WHITE):
    c.line([(cx, cy - 7 * k), (cx, cy + 2 * k)], color, 3.4 * k)
    c.disk(cx, cy + 7 * k, 1.9 * k, color)


def sym_question(c, cx, cy, k, color=WHITE):
    c.arc(cx, cy - 3.5 * k, 4.5 * k, 180, 400, color, 3 * k)
    c.line([(cx + 1.6 * k, cy - 0.5 * k), (cx, cy + 2.5 * k)], color, 3 * k)
    c.disk(cx, cy + 7.5 * k, 1.9 * k, color)


def sym_dash(c, cx, cy, k, color=WHITE):
    c.line([(cx - 6 * k, cy), (cx + 6 * k, cy)], color, 3.4 * k)


def badge(c, cx, cy, r, color, glow=0.0):
    if glow > 0:
        c.disk(cx, cy, r + 3 * glow, color + (int(70 * glow),))
    c.disk(cx, cy, r, color)


def badge_icon(color, symbol, glow=0.0, size=32):
    c = Canvas(size, size)
    k = size / 32
    badge(c, size / 2, size / 2, 12.5 * k, color, glow)
    symbol(c, size / 2, size / 2, k)
    return c.result()


def triangle_icon(glow=0.0):
    c = Canvas(32, 32)
    if glow:
        c.poly([(16, 1), (31.5, 29.5), (0.5, 29.5)], ORANGE + (int(70 * glow),))
    c.poly([(16, 3.5), (29.5, 28), (2.5, 28)], ORANGE)
    sym_exclaim(c, 16, 18, 0.85)
    return c.result()


def spinner(frame, frames, color=BLUE, size=32, r=11, width=3.5, track=GREY_LIGHT):
    c = Canvas(size, size)
    cx = cy = size / 2
    c.ring(cx, cy, r, track, width)
    start = frame * 360 / frames
    c.arc(cx, cy, r, start, start + 100, color, width)
    return c


def pulse(n):
    return [0.5 - 0.5 * math.cos(2 * math.pi * i / n) for i in range(n)]


# --------------------------------------------------------------------------------------------
# Scenes for the status panel and the pages

def welcome_icon():
    c = Canvas(32, 32)
    badge(c, 16, 16, 12.5, BLUE)
    # a small router: a box with two aerials and its lights
    c.rect((8.5, 15, 23.5, 21.5), WHITE, radius=1.5)
    c.line([(11, 15), (9.5, 9)], WHITE, 1.6)
    c.line([(21, 15), (22.5, 9)], WHITE, 1.6)
    for x in (12, 15, 18):
        c.disk(x, 18.3, 1.1, GREEN)
    return c.result()


def pencil_icon(color=BLUE, mark=None):
    c = Canvas(32, 32)
    badge(c, 16, 16, 12.5, color)
    c.poly([(10, 22), (11, 18), (20, 9), (23, 12), (14, 21)], WHITE)
    c.poly([(10, 22), (11, 18), (14, 21)], GREY_LIGHT)
    if mark:
        c.disk(24, 24, 6, WHITE)
        mark(c, 24, 24, 0.45, GREEN if mark is sym_check else RED)
    return c.result()


def list_icon(color=BLUE):
    c = Canvas(32, 32)
    badge(c, 16, 16, 12.5, color)
    for i, y in enumerate((11, 16, 21)):
        c.disk(10.5, y, 1.5, WHITE)
        c.line([(14, y), (22 - (i == 2) * 3, y)], WHITE, 2)
    return c.result()


def star_icon(glow=0.0):
    c = Canvas(32, 32)
    badge(c, 16, 16, 12.5, GREEN, glow)
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        r = 8 if i % 2 == 0 else 3.6
        pts.append((16 + r * math.cos(a), 16.5 + r * math.sin(a)))
    c.poly(pts, WHITE)
    return c.result()


def reboot_frames(n=12):
    frames = []
    for i in range(n):
        c = Canvas(32, 32)
        badge(c, 16, 16, 12.5, BLUE)
        start = i * 360 / n
        c.arc(16, 16, 7, start + 40, start + 330, WHITE, 2.6)
        a = math.radians(start + 40)
        tip = (16 + 7 * math.cos(a), 16 + 7 * math.sin(a))
        t = (-math.sin(a), math.cos(a))  # direction of travel
        nrm = (math.cos(a), math.sin(a))
        c.poly([(tip[0] - t[0] * 4, tip[1] - t[1] * 4),
                (tip[0] + nrm[0] * 3.6 + t[0] * 1.5, tip[1] + nrm[1] * 3.6 + t[1] * 1.5),
                (tip[0] - nrm[0] * 3.6 + t[0] * 1.5, tip[1] - nrm[1] * 3.6 + t[1] * 1.5)], WHITE)
        frames.append(c.result())
    return frames


def magnifier_frames(n=12, color=BLUE, size=32):
    frames = []
    k = size / 32
    for i in range(n):
        c = Canvas(size, size)
        badge(c, size / 2, size / 2, 12.5 * k, color)
        a = 2 * math.pi * i / n
        cx = size / 2 - 1.5 * k + 2.5 * k * math.cos(a)
        cy = size / 2 - 1.5 * k + 2.5 * k * math.sin(a)
        c.ring(cx, cy, 4.5 * k, WHITE, 2.2 * k)
        c.line([(cx + 3.3 * k, cy + 3.3 * k), (cx + 7 * k, cy + 7 * k)], WHITE, 2.8 * k)
        frames.append(c.result())
    return frames


def bloc_frames(number, state, n=12):
    """The four progress blocs: numbered discs, grey when waiting, blue and turning while the
    bloc runs."""
    frames = []
    for i in range(n if state == "progress" else 1):
        c = Canvas(32, 32)
        if state == "progress":
            c.disk(16, 16, 13.5, BLUE_LIGHT)
            start = i * 360 / n
            c.arc(16, 16, 13.5, start, start + 110, BLUE, 3)
            c.disk(16, 16, 9.5, BLUE)
            c.text(16, 16.5, str(number), 11, WHITE)
        else:
            c.ring(16, 16, 12.5, GREY, 2)
            c.disk(16, 16, 10.5, WHITE)
            c.text(16, 16.5, str(number), 11, GREY)
        frames.append(c.result())
    return frames


def card(c, x, y, w, h, led=GREEN):
    """A network card seen from the side: board, connector and a link light."""
    c.rect((x, y, x + w, y + h), (38, 120, 74), radius=1.5)
    for i in range(int(w // 5)):
        c.rect((x + 2 + i * 5, y + h, x + 4.5 + i * 5, y + h + 3), (226, 186, 74))
    c.rect((x + w - 10, y + 2.5, x + w - 2, y + h - 2.5), GREY_LIGHT, radius=1)
    c.rect((x + 3, y + 3, x + w * 0.45, y + h * 0.55), (24, 80, 50), radius=1)
    if led:
        c.disk(x + w - 6, y + 5, 1.5, led)


def card_picture(size=48, mark=None, led=GREEN):
    c = Canvas(size, size)
    k = size / 48
    c.disk(24 * k, 24 * k, 22 * k, BLUE_LIGHT)
    card(c, 7 * k, 15 * k, 34 * k, 14 * k, led)
    if mark:
        color = {sym_check: GREEN, sym_cross: RED}.get(mark, ORANGE)
        c.disk(36 * k, 36 * k, 8.5 * k, color)
        mark(c, 36 * k, 36 * k, 0.6 * k)
    return c.result()


def card_led_frames(n=8):
    frames = []
    for i in range(n):
        frames.append(card_picture(32, led=GREEN if i % 2 == 0 else (24, 80, 50)))
    return frames


def pc(c, x, y, k=1.0, screen=SKY):
    c.rect((x, y, x + 18 * k, y + 13 * k), GREY, radius=1.5 * k)
    c.rect((x + 1.6 * k, y + 1.6 * k, x + 16.4 * k, y + 11.4 * k), screen, radius=k)
    c.rect((x + 7 * k, y + 13 * k, x + 11 * k, y + 16 * k), GREY)
    c.rect((x + 4 * k, y + 16 * k, x + 14 * k, y + 17.5 * k), GREY, radius=0.7 * k)


def router(c, x, y, k=1.0, lights=(GREEN, GREEN, GREEN), body=BLUE, aerial=BLUE_DARK):
    c.line([(x + 4 * k, y), (x + 2.5 * k, y - 7 * k)], aerial, 1.6 * k)
    c.line([(x + 16 * k, y), (x + 17.5 * k, y - 7 * k)], aerial, 1.6 * k)
    c.rect((x, y, x + 20 * k, y + 8 * k), body, radius=2 * k)
    for i, color in enumerate(lights):
        c.disk(x + (5 + 4 * i) * k, y + 4 * k, 1.1 * k, color)


def link_scene_frames(n=10, w=64, h=48):
    """A computer and the terminal with packets travelling along the cable."""
    frames = []
    for i in range(n):
        c = Canvas(w, h)
        pc(c, 3, 14, 1.0)
        router(c, 40, 24, 1.0)
        c.line([(21, 24), (40, 28)], GREY, 1.6)
        for j in range(3):
            t = ((i / n) + j / 3) % 1.0
            c.disk(21 + 19 * t, 24 + 4 * t, 1.8, ORANGE)
        frames.append(c.result())
    return frames


def document_frames(n=8, w=48, h=48, check=True):
    frames = []
    for i in range(n):
        c = Canvas(w, h)
        c.disk(24, 24, 22, BLUE_LIGHT)
        c.rect((13, 8, 35, 40), WHITE, outline=GREY, width=1.2, radius=2)
        for j, y in enumerate((15, 20, 25, 30)):
            shown = j < 1 + (i * 4) // n or not check
            c.line([(17, y), (31 - (j == 3) * 5, y)], BLUE if shown else GREY_LIGHT, 1.8)
        if check and i >= n - 3:
            c.disk(34, 35, 7, GREEN)
            sym_check(c, 34, 35, 0.5)
        frames.append(c.result())
    return frames


def choose_adapter():
    c = Canvas(48, 48)
    c.disk(24, 24, 22, BLUE_LIGHT)
    card(c, 6, 12, 26, 11)
    card(c, 14, 27, 26, 11, (24, 80, 50))
    c.poly([(38, 8), (44, 14), (41, 14), (41, 21), (35, 21), (35, 14), (32, 14)], ORANGE)
    return c.result()


def small_dot(color, symbol, size=16):
    c = Canvas(size, size)
    k = size / 32
    c.disk(size / 2, size / 2, 14 * k, color)
    if symbol:
        symbol(c, size / 2, size / 2, k)
    return c.result()


# --------------------------------------------------------------------------------------------
# Bitmaps

def gradient(w, h, top, bottom, horizontal=False):
    img = Image.new("RGB", (w, h))
    px = img.load()
    n = (w if horizontal else h) - 1 or 1
    for y in range(h):
        for x in range(w):
            t = (x if horizontal else y) / n
            px[x, y] = tuple(int(top[i] + (bottom[i] - top[i]) * t) for i in range(3))
    return img


def waves(img, count, amplitude, vertical, alpha=46, offset=0.0):
    w, h = img.size
    layer = Image.new("RGBA", (w * 2, h * 2), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    for j in range(count):
        pts = []
        span = h if vertical else w
        for s in range(0, span * 2 + 1, 4):
            phase = s / (span * 2) * 2 * math.pi * 1.3 + j * 0.9 + offset
            base = (0.25 + 0.18 * j) * (w if vertical else h) * 2
            v = base + math.sin(phase) * amplitude * 2
            pts.append((v, s) if vertical else (s, v))
        d.line(pts, fill=(255, 255, 255, alpha), width=6)
    layer = layer.resize((w, h), Image.LANCZOS)
    out = img.convert("RGBA")
    out.alpha_composite(layer)
    return out.convert("RGB")


def banner_vertical(w, h, title=True):
    img = gradient(w, h, (36, 110, 190), (14, 52, 104))
    img = waves(img, 4, w * 0.12, True)
    # the terminal, drawn light on the band
    c = Canvas(w, 60)
    router(c, w / 2 - 20, 30, 2.0, (GREEN, ORANGE, GREEN), body=WHITE, aerial=WHITE)
    r = c.result()
    img.paste(r, (0, 14), r)
    if title:
        # the product name along the band, read from bottom to top
        f = font(max(14, w // 5))
        text = Image.new("RGBA", (h, w), (0, 0, 0, 0))
        ImageDraw.Draw(text).text((22, w / 2), "Velnari", font=f, fill=(255, 255, 255, 235),
                                  anchor="lm")
        text = text.rotate(90, expand=True)
        img.paste(text, (0, 0), text)
    return img


def banner_horizontal(w, h):
    img = gradient(w, h, (36, 110, 190), (20, 70, 132), horizontal=True)
    img = waves(img, 3, h * 0.16, False)
    c = Canvas(h, h)
    router(c, h / 2 - 16, h / 2 + 2, 1.6, body=WHITE, aerial=WHITE)
    r = c.result()
    img.paste(r, (w - h - 8, 0), r)
    return img


def splash(w=522, h=462):
    img = gradient(w, h, (40, 118, 200), (12, 44, 92))
    img = waves(img, 5, h * 0.06, False, alpha=36)
    c = Canvas(w, h)
    pc(c, 110, 250, 4.0)
    router(c, 330, 300, 4.0, (GREEN, GREEN, ORANGE))
    c.line([(182, 300), (330, 316)], (235, 242, 250), 4)
    for t in (0.2, 0.5, 0.8):
        c.disk(182 + 148 * t, 300 + 16 * t, 5, ORANGE)
    scene = c.result()
    img.paste(scene, (0, 0), scene)
    d = ImageDraw.Draw(img)
    d.text((w / 2, 110), "Velnari", font=font(64), fill=WHITE, anchor="mm")
    d.text((w / 2, 168), "Assistant de configuration", font=font(22, False),
           fill=(220, 233, 247), anchor="mm")
    d.line([(w / 2 - 120, 196), (w / 2 + 120, 196)], fill=(255, 255, 255), width=2)
    d.text((w / 2, h - 34), "ADSL  -  Internet  -  Téléphonie", font=font(14, False),
           fill=(200, 218, 240), anchor="mm")
    return img


def glyph(draw_fn, size=16):
    """A button glyph: drawn crisp (no smoothing) on the transparent key colour."""
    img = Image.new("RGB", (size, size), GLYPH_KEY)
    draw_fn(ImageDraw.Draw(img))
    return img


def g_next(d):
    d.polygon([(4, 3), (12, 8), (4, 13)], fill=BLUE)


def g_prev(d):
    d.polygon([(11, 3), (3, 8), (11, 13)], fill=BLUE)


def g_cancel(d):
    d.line([(4, 4), (11, 11)], fill=RED, width=3)
    d.line([(11, 4), (4, 11)], fill=RED, width=3)


def g_quit(d):
    d.rectangle([2, 2, 8, 13], outline=BLUE_DARK, width=2)
    d.line([(6, 8), (13, 8)], fill=RED, width=2)
    d.polygon([(10, 5), (14, 8), (10, 11)], fill=RED)


def g_help(d):
    d.ellipse([1, 1, 14, 14], fill=BLUE)
    d.arc([5, 3, 10, 8], 180, 20, fill=WHITE, width=2)
    d.line([(9, 7), (8, 9)], fill=WHITE, width=2)
    d.rectangle([7, 11, 8, 12], fill=WHITE)


def g_check_reseau(d):
    d.arc([2, 2, 13, 13], 30, 300, fill=GREEN, width=2)
    d.polygon([(10, 1), (14, 5), (9, 6)], fill=GREEN)


def g_ok(d):
    d.line([(3, 8), (6, 11), (12, 4)], fill=GREEN, width=3)


def keyed(rgba, key=WHITE):
    """A smooth picture made into a keyed bitmap: composed over `key`, with the bottom-left
    pixel set to the key so that the viewer's transparency follows the picture's border."""
    img = over(rgba, key)
    return img


def anim_strip(frames_fn, n=10, size=32):
    strip = Image.new("RGB", (size * n, size), WHITE)
    for i in range(n):
        strip.paste(over(frames_fn(i, n), WHITE), (i * size, 0))
    return strip


def wait_frame(i, n):
    c = Canvas(32, 32)
    for j in range(8):
        a = 2 * math.pi * j / 8
        age = (i * 8 / n - j) % 8
        shade = 1 - age / 8
        color = tuple(int(GREY_LIGHT[k] + (BLUE[k] - GREY_LIGHT[k]) * shade) for k in range(3))
        c.disk(16 + 10 * math.cos(a), 16 + 10 * math.sin(a), 2.2 + 1.2 * shade, color)
    return c.result()


def check_frame(i, n):
    return magnifier_frames(n, GREEN)[i]


def info_picture(kind):
    c = Canvas(48, 48)
    c.disk(24, 24, 22, BLUE_LIGHT)
    if kind == "info":
        badge(c, 24, 24, 13, BLUE)
        c.text(24, 25, "i", 19, WHITE)
    elif kind == "key":
        c.ring(17, 24, 6.5, BLUE_DARK, 3)
        c.line([(23, 24), (37, 24)], BLUE_DARK, 3.2)
        c.line([(33, 24), (33, 29)], BLUE_DARK, 3)
        c.line([(37, 24), (37, 30)], BLUE_DARK, 3)
    elif kind == "phone":
        c.rect((15, 10, 33, 38), BLUE_DARK, radius=4)
        c.rect((17.5, 13, 30.5, 22), SKY, radius=1)
        for r in range(3):
            for col in range(3):
                c.disk(19.5 + col * 4.5, 26 + r * 3.8, 1.2, WHITE)
    elif kind == "mail":
        c.rect((9, 14, 39, 34), WHITE, outline=BLUE, width=2, radius=2)
        c.line([(10, 15), (24, 26), (38, 15)], BLUE, 2)
    elif kind == "user":
        c.disk(24, 18, 6.5, BLUE)
        c.d.pieslice([c.s(12), c.s(25), c.s(36), c.s(49)], 180, 360, fill=BLUE)
    elif kind == "connect":
        pc(c, 6, 14, 1.0)
        router(c, 26, 26, 0.9)
        c.line([(24, 22), (27, 28)], GREY, 1.4)
    elif kind == "mailgen":
        c.rect((7, 12, 35, 31), WHITE, outline=BLUE, width=2, radius=2)
        c.line([(8, 13), (21, 23), (34, 13)], BLUE, 2)
        c.disk(35, 33, 7, ORANGE)
        c.ring(35, 33, 3, WHITE, 2)
    return over(c.result(), WHITE)


# --------------------------------------------------------------------------------------------
# Output

def save_gif(name, frames, duration=100):
    """Frames are RGBA; pixels with little alpha become transparent, the rest are composed over
    the matte (so smooth edges blend into the light backgrounds of the windows)."""
    out = []
    for f in frames:
        rgb = over(f, MATTE)
        pal = rgb.quantize(colors=255, method=Image.Quantize.MEDIANCUT, dither=Image.Dither.NONE)
        alpha = f.getchannel("A")
        mask = alpha.point(lambda a: 255 if a < 24 else 0)
        palette = pal.getpalette()[: 255 * 3] + list(MATTE)
        pal.putpalette(palette)
        pal.paste(255, (0, 0), mask)
        pal.info["transparency"] = 255
        out.append(pal)
    path = os.path.join(GIF_DIR, name + ".gif")
    if len(out) == 1:
        out[0].save(path, transparency=255)
    else:
        out[0].save(path, save_all=True, append_images=out[1:], duration=duration, loop=0,
                     transparency=255, disposal=2, optimize=False)


def save_bmp(name, img):
    img.convert("RGB").save(os.path.join(BMP_DIR, name + ".bmp"))


def main():
    os.makedirs(GIF_DIR, exist_ok=True)
    os.makedirs(BMP_DIR, exist_ok=True)
    p6 = pulse(6)

    # Status panel pictures.
    save_gif("statut_PWelcome", [welcome_icon()])
    save_gif("statut_PAdapter_Wait", [spinner(i, 12).result() for i in range(12)], 80)
    save_gif("statut_PAdapter_Error", [badge_icon(RED, sym_cross, g) for g in p6], 140)
    save_gif("statut_PAdapter_Warning", [triangle_icon(g) for g in p6], 140)
    save_gif("statut_PAdapter_Ok", [badge_icon(GREEN, sym_check, g) for g in p6], 140)
    save_gif("statut_PGoReboot", reboot_frames(), 90)
    save_gif("statut_PReboot_CheckDevice", magnifier_frames(), 90)
    save_gif("statut_PReboot_DeviceOk", [badge_icon(GREEN, sym_check, g) for g in p6], 140)
    save_gif("statut_PReboot_DeviceError", [badge_icon(RED, sym_cross, g) for g in p6], 140)
    save_gif("statut_PCollectInfo_init", [pencil_icon()])
    save_gif("statut_PCollectInfo_infoError", [pencil_icon(BLUE, sym_cross)])
    save_gif("statut_PCollectInfo_infoOk", [pencil_icon(BLUE, sym_check)])
    save_gif("statut_PRecap", [list_icon()])
    save_gif("statut_PFinErreur", [badge_icon(RED, sym_cross)])
    save_gif("statut_PFinSucceed", [star_icon()])
    save_gif("statut_PConfig_ConfigComplete", [star_icon()])
    save_gif("statut_PConfig_ConfigError", [badge_icon(RED, sym_exclaim)])
    save_gif("Error", [badge_icon(RED, sym_exclaim)])
    save_gif("Img_Help", [badge_icon(BLUE, sym_question)])

    # The four progress blocs of the configuration page.
    for n in range(1, 5):
        save_gif("PConfig_Operation%d" % n, bloc_frames(n, "waiting"))
        save_gif("PConfig_Operation%d_Progress" % n, bloc_frames(n, "progress"), 70)
    save_gif("PConfig_OperationComplete", [badge_icon(GREEN, sym_check)])
    save_gif("PConfig_OperationError", [badge_icon(RED, sym_cross)])
    save_gif("PConfig_OperationNonFait", [badge_icon(GREY, sym_dash)])

    # The device page.
    save_gif("PAdapter_RadioBox_OK", [badge_icon(GREEN, sym_check)])
    save_gif("PAdapter_RadioBox_Error", [badge_icon(RED, sym_cross)])
    save_gif("PAdapter_RadioBox_Reconfig", [triangle_icon()])
    save_gif("PAdapter_SelAdapter", [card_picture()])
    save_gif("PAdapter_SelAdapter_NoAdapter", [card_picture(mark=sym_cross, led=None)])
    for what in ("CheckInterface", "CheckRouteur"):
        save_gif("PAdapter_%s" % what, [small_dot(GREY_LIGHT, None)])
        save_gif("PAdapter_%s_Ok" % what, [small_dot(GREEN, sym_check)])
        save_gif("PAdapter_%s_Reconfig" % what, [small_dot(ORANGE, sym_exclaim)])
        save_gif("PAdapter_%s_error" % what, [small_dot(RED, sym_cross)])
    save_gif("FormInfoAdapter", card_led_frames(), 300)
    save_gif("AnimCkeckReseau", [link_scene_frames(1)[0]])
    save_gif("Img1Device", link_scene_frames(), 110)
    save_gif("ChooseAdapter", [choose_adapter()])
    save_gif("RecapInfoAdsl", document_frames(), 220)
    save_gif("PRecap_imgtxt", document_frames(), 220)

    # Bitmaps: banners, splash, glyphs, wait strips, page pictures.
    save_bmp("BandoV", banner_vertical(130, 325))
    save_bmp("BandoVMini", banner_vertical(96, 199, title=False))
    save_bmp("BandoH", banner_horizontal(499, 52))
    save_bmp("Splash", splash())
    for name, fn in (("BNext", g_next), ("BPrev", g_prev), ("BCancel", g_cancel),
                     ("BQuit", g_quit), ("BHelp", g_help), ("BCheckReseau", g_check_reseau),
                     ("BOK", g_ok)):
        save_bmp(name, glyph(fn))
    save_bmp("AnimWait", anim_strip(wait_frame))
    save_bmp("AnimWait_Check", anim_strip(check_frame))
    for name, kind in (("PCollectInfoADSL_info", "info"), ("PCollectInfoADSL_Connexion", "connect"),
                       ("PCollectInfoVOIP_info", "info"), ("PCollectInfoVOIP_telephonie", "phone"),
                       ("saisiMail", "mail"), ("saisiMailLogin", "user"), ("saisiMailPass", "key"),
                       ("saisiMailGen", "mailgen")):
        save_bmp(name, info_picture(kind))
    return 0


if __name__ == "__main__":
    sys.exit(main())
