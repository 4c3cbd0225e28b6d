#!/usr/bin/python3
"""Paints the small pictures of assets/images: the city and pass sprites, the icons and the four chapter
illustrations.  Each picture is made at twice the size the screens draw it at.  Seeded: reruns are
byte-identical.

Usage: /usr/bin/python3 tools/map_art/make_pictures.py
"""
import math
import os
import sys

import cairo
import numpy as np
from PIL import Image, ImageFilter

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road_lines  # noqa: E402

OUT = os.path.join(road_lines.REPO, 'assets', 'images')
FONT = 'AR PL UKai CN'

GOLD = (0.83, 0.65, 0.45)
DARK = (0.17, 0.09, 0.06)


def surface(w, h):
    s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)
    c = cairo.Context(s)
    c.set_antialias(cairo.ANTIALIAS_GOOD)
    return s, c


def to_image(s):
    """Cairo's premultiplied BGRA to a straight RGBA picture."""
    s.flush()
    w, h = s.get_width(), s.get_height()
    a = np.frombuffer(s.get_data(), np.uint8).reshape(h, s.get_stride() // 4, 4)[:, :w].astype(np.float32)
    alpha = a[..., 3:4]
    rgb = np.where(alpha > 0, a[..., :3] * 255.0 / np.maximum(alpha, 1), 0)
    out = np.concatenate([rgb[..., 2:3], rgb[..., 1:2], rgb[..., 0:1], alpha], axis=2)
    return Image.fromarray(np.clip(out + 0.5, 0, 255).astype(np.uint8), 'RGBA')


def save_png(img, name):
    img.save(os.path.join(OUT, name), 'PNG', optimize=True)


def rounded(c, x, y, w, h, r):
    c.new_sub_path()
    c.arc(x + w - r, y + r, r, -math.pi / 2, 0)
    c.arc(x + w - r, y + h - r, r, 0, math.pi / 2)
    c.arc(x + r, y + h - r, r, math.pi / 2, math.pi)
    c.arc(x + r, y + r, r, math.pi, 1.5 * math.pi)
    c.close_path()


def shadowed(draw, w, h, blur, offset, opacity):
    """Draws `draw(ctx)` twice: once as a soft shadow, then the picture over it."""
    s, c = surface(w, h)
    draw(c)
    top = to_image(s)
    alpha = top.split()[3].filter(ImageFilter.GaussianBlur(blur))
    shadow = Image.new('RGBA', (w, h), (20, 10, 5, 0))
    shadow.putalpha(alpha.point(lambda v: int(v * opacity)))
    base = Image.new('RGBA', (w, h), (0, 0, 0, 0))
    base.alpha_composite(shadow, (offset[0], offset[1]))
    base.alpha_composite(top)
    return base


# ---------------------------------------------------------------- map sprites


def roof(c, cx, cy, w, h, colour, ridge=(0.16, 0.12, 0.1)):
    """A hip roof seen from above: four slopes meeting at a short ridge."""
    x0, y0, x1, y1 = cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2
    rx = w * 0.22
    shades = [1.0, 0.78, 0.62, 0.86]
    faces = [[(x0, y0), (x1, y0), (cx + rx, cy), (cx - rx, cy)],
             [(x1, y0), (x1, y1), (cx + rx, cy)],
             [(x1, y1), (x0, y1), (cx - rx, cy), (cx + rx, cy)],
             [(x0, y1), (x0, y0), (cx - rx, cy)]]
    for face, k in zip(faces, shades):
        c.move_to(*face[0])
        for p in face[1:]:
            c.line_to(*p)
        c.close_path()
        c.set_source_rgb(colour[0] * k, colour[1] * k, colour[2] * k)
        c.fill()
    c.move_to(cx - rx, cy)
    c.line_to(cx + rx, cy)
    c.set_source_rgb(*ridge)
    c.set_line_width(max(1.0, w * 0.05))
    c.stroke()
    c.rectangle(x0, y0, w, h)
    c.set_source_rgba(0.1, 0.06, 0.04, 0.9)
    c.set_line_width(max(1.0, w * 0.025))
    c.stroke()


def make_city():
    n = 260

    def draw(c):
        m = n * 0.09
        side = n - 2 * m
        wall = side * 0.12
        # Outer wall with crenellations.
        c.rectangle(m, m, side, side)
        g = cairo.LinearGradient(m, m, m + side, m + side)
        g.add_color_stop_rgb(0, 0.74, 0.71, 0.64)
        g.add_color_stop_rgb(1, 0.5, 0.47, 0.42)
        c.set_source(g)
        c.fill()
        c.rectangle(m + wall, m + wall, side - 2 * wall, side - 2 * wall)
        c.set_source_rgb(0.55, 0.5, 0.38)
        c.fill()
        # Courtyard paving and a cross of streets.
        inner = side - 2 * wall
        c.rectangle(m + wall, m + n * 0.0 + side / 2 - inner * 0.06, inner, inner * 0.12)
        c.rectangle(n / 2 - inner * 0.06, m + wall, inner * 0.12, inner)
        c.set_source_rgb(0.66, 0.6, 0.47)
        c.fill()
        step = side / 9
        c.set_source_rgb(0.4, 0.37, 0.33)
        for k in range(9):
            for x, y, w, h in ((m + k * step + step * 0.3, m - 3, step * 0.4, 5),
                               (m + k * step + step * 0.3, m + side - 2, step * 0.4, 5),
                               (m - 3, m + k * step + step * 0.3, 5, step * 0.4),
                               (m + side - 2, m + k * step + step * 0.3, 5, step * 0.4)):
                c.rectangle(x, y, w, h)
        c.fill()
        c.rectangle(m, m, side, side)
        c.rectangle(m + wall, m + wall, side - 2 * wall, side - 2 * wall)
        c.set_source_rgb(0.22, 0.2, 0.18)
        c.set_line_width(2.2)
        c.stroke()
        # Houses in the four quarters.
        q = inner / 2
        for qx in (0, 1):
            for qy in (0, 1):
                bx = m + wall + qx * q + q * 0.5
                by = m + wall + qy * q + q * 0.5
                for dx, dy, s in ((-0.22, -0.2, 0.3), (0.2, -0.22, 0.26), (-0.2, 0.22, 0.26), (0.22, 0.2, 0.3)):
                    roof(c, bx + dx * q, by + dy * q, q * s, q * s * 0.75, (0.42, 0.33, 0.28))
        # Gate towers on the four sides, the main one at the bottom.
        for cx, cy, w, h in ((n / 2, m + wall / 2, side * 0.26, wall * 1.9), (n / 2, n - m - wall / 2, side * 0.3, wall * 2.1),
                             (m + wall / 2, n / 2, wall * 1.9, side * 0.26), (n - m - wall / 2, n / 2, wall * 1.9, side * 0.26)):
            roof(c, cx, cy, w, h, (0.5, 0.2, 0.14))
        # Corner towers.
        for cx in (m + wall / 2, n - m - wall / 2):
            for cy in (m + wall / 2, n - m - wall / 2):
                roof(c, cx, cy, wall * 1.7, wall * 1.7, (0.46, 0.19, 0.13))
        # The central hall around the owner's disc.
        c.arc(n / 2, n / 2, side * 0.16, 0, 2 * math.pi)
        c.set_source_rgb(0.72, 0.66, 0.52)
        c.fill_preserve()
        c.set_source_rgb(0.3, 0.25, 0.2)
        c.set_line_width(1.5)
        c.stroke()

    save_png(shadowed(draw, n, n, 5, (3, 4), 0.55), 'city.png')


def make_pass():
    w, h = 120, 68

    def draw(c):
        # Mountain flanks.
        for x0, sign in ((0, 1), (w, -1)):
            c.move_to(x0, h - 4)
            c.line_to(x0, h * 0.35)
            c.line_to(x0 + sign * w * 0.12, h * 0.12)
            c.line_to(x0 + sign * w * 0.24, h * 0.3)
            c.line_to(x0 + sign * w * 0.3, h - 4)
            c.close_path()
            g = cairo.LinearGradient(0, 0, 0, h)
            g.add_color_stop_rgb(0, 0.62, 0.56, 0.46)
            g.add_color_stop_rgb(1, 0.38, 0.32, 0.25)
            c.set_source(g)
            c.fill_preserve()
            c.set_source_rgb(0.2, 0.16, 0.12)
            c.set_line_width(1.4)
            c.stroke()
        # Wall across the gap with its gateway.
        c.rectangle(w * 0.2, h * 0.45, w * 0.6, h * 0.5)
        c.set_source_rgb(0.68, 0.64, 0.57)
        c.fill_preserve()
        c.set_source_rgb(0.22, 0.2, 0.18)
        c.set_line_width(1.6)
        c.stroke()
        for k in range(7):
            c.rectangle(w * 0.2 + k * w * 0.6 / 7 + 2, h * 0.4, w * 0.6 / 7 - 4, h * 0.06)
        c.set_source_rgb(0.5, 0.47, 0.42)
        c.fill()
        c.move_to(w * 0.42, h * 0.95)
        c.line_to(w * 0.42, h * 0.72)
        c.arc(w * 0.5, h * 0.72, w * 0.08, math.pi, 2 * math.pi)
        c.line_to(w * 0.58, h * 0.95)
        c.close_path()
        c.set_source_rgb(0.18, 0.12, 0.08)
        c.fill()
        # Gate tower with a curved roof.
        c.rectangle(w * 0.34, h * 0.26, w * 0.32, h * 0.2)
        c.set_source_rgb(0.55, 0.22, 0.15)
        c.fill()
        c.move_to(w * 0.24, h * 0.28)
        c.curve_to(w * 0.34, h * 0.24, w * 0.4, h * 0.12, w * 0.5, h * 0.08)
        c.curve_to(w * 0.6, h * 0.12, w * 0.66, h * 0.24, w * 0.76, h * 0.28)
        c.close_path()
        c.set_source_rgb(0.2, 0.17, 0.16)
        c.fill()

    save_png(shadowed(draw, w, h, 3, (2, 2), 0.5), 'guanka.png')


# ---------------------------------------------------------------- icons


def tile_ground(c, n, radius):
    rounded(c, 0, 0, n, n, radius)
    g = cairo.LinearGradient(0, 0, n, n)
    g.add_color_stop_rgb(0, 0.33, 0.2, 0.12)
    g.add_color_stop_rgb(1, 0.16, 0.09, 0.05)
    c.set_source(g)
    c.fill()
    rounded(c, n * 0.05, n * 0.05, n * 0.9, n * 0.9, radius * 0.8)
    c.set_source_rgba(*GOLD, 0.8)
    c.set_line_width(n * 0.025)
    c.stroke()


def gold_fill(c, n):
    g = cairo.LinearGradient(0, 0, 0, n)
    g.add_color_stop_rgb(0, 0.98, 0.85, 0.6)
    g.add_color_stop_rgb(1, 0.72, 0.52, 0.3)
    c.set_source(g)


def icon_setting():
    n = 80
    s, c = surface(n, n)
    c.translate(n / 2, n / 2)
    teeth, r0, r1 = 8, n * 0.3, n * 0.42
    for k in range(teeth * 2):
        a0 = k * math.pi / teeth
        r = r1 if k % 2 == 0 else r0
        c.arc(0, 0, r, a0 - math.pi / teeth / 2 + 0.05, a0 + math.pi / teeth / 2 - 0.05)
    c.close_path()
    c.new_sub_path()
    c.arc_negative(0, 0, n * 0.13, 2 * math.pi, 0)
    gold_fill(c, n / 2)
    c.fill_preserve()
    c.set_source_rgb(*DARK)
    c.set_line_width(2)
    c.stroke()
    save_png(to_image(s), 'icon_setting.png')


def banner(c, x, y, h, colour):
    c.move_to(x, y)
    c.line_to(x, y + h)
    c.set_source_rgb(0.85, 0.75, 0.55)
    c.set_line_width(h * 0.05)
    c.stroke()
    c.move_to(x, y + h * 0.04)
    c.line_to(x + h * 0.55, y + h * 0.1)
    c.curve_to(x + h * 0.45, y + h * 0.25, x + h * 0.6, y + h * 0.35, x + h * 0.5, y + h * 0.48)
    c.line_to(x, y + h * 0.5)
    c.close_path()
    c.set_source_rgb(*colour)
    c.fill_preserve()
    c.set_source_rgb(*DARK)
    c.set_line_width(h * 0.025)
    c.stroke()


def icon_factions():
    n = 128
    s, c = surface(n, n)
    tile_ground(c, n, 20)
    banner(c, n * 0.22, n * 0.2, n * 0.62, (0.75, 0.2, 0.15))
    banner(c, n * 0.42, n * 0.16, n * 0.66, (0.2, 0.45, 0.7))
    banner(c, n * 0.62, n * 0.22, n * 0.58, (0.25, 0.6, 0.3))
    save_png(to_image(s), 'fashion.png')


def icon_cities():
    n = 128
    s, c = surface(n, n)
    tile_ground(c, n, 20)
    c.save()
    c.translate(n * 0.5, n * 0.56)
    walls(c, n * 0.62)
    c.restore()
    save_png(to_image(s), 'cities.png')


def walls(c, size):
    """A city gate seen from the front, centred on the origin."""
    w, h = size, size * 0.75
    c.rectangle(-w / 2, -h * 0.1, w, h * 0.55)
    gold_fill(c, h)
    c.fill_preserve()
    c.set_source_rgb(*DARK)
    c.set_line_width(size * 0.025)
    c.stroke()
    for k in range(6):
        c.rectangle(-w / 2 + k * w / 6 + w * 0.02, -h * 0.18, w / 6 - w * 0.04, h * 0.08)
    gold_fill(c, h)
    c.fill()
    c.move_to(-w * 0.12, h * 0.45)
    c.line_to(-w * 0.12, h * 0.2)
    c.arc(0, h * 0.2, w * 0.12, math.pi, 2 * math.pi)
    c.line_to(w * 0.12, h * 0.45)
    c.close_path()
    c.set_source_rgb(*DARK)
    c.fill()
    c.rectangle(-w * 0.25, -h * 0.42, w * 0.5, h * 0.24)
    c.set_source_rgb(0.62, 0.2, 0.14)
    c.fill()
    c.move_to(-w * 0.42, -h * 0.38)
    c.curve_to(-w * 0.25, -h * 0.42, -w * 0.12, -h * 0.55, 0, -h * 0.62)
    c.curve_to(w * 0.12, -h * 0.55, w * 0.25, -h * 0.42, w * 0.42, -h * 0.38)
    c.close_path()
    c.set_source_rgb(0.2, 0.14, 0.12)
    c.fill_preserve()
    c.set_source_rgb(*GOLD)
    c.set_line_width(size * 0.015)
    c.stroke()


def helmet_bust(c, size):
    """An officer's head and shoulders in armour, centred on the origin."""
    s = size
    c.move_to(-s * 0.48, s * 0.5)
    c.curve_to(-s * 0.46, s * 0.15, -s * 0.3, s * 0.08, 0, s * 0.08)
    c.curve_to(s * 0.3, s * 0.08, s * 0.46, s * 0.15, s * 0.48, s * 0.5)
    c.close_path()
    gold_fill(c, s)
    c.fill_preserve()
    c.set_source_rgb(*DARK)
    c.set_line_width(s * 0.03)
    c.stroke()
    c.arc(0, -s * 0.1, s * 0.2, 0, 2 * math.pi)
    c.set_source_rgb(0.93, 0.8, 0.62)
    c.fill_preserve()
    c.set_source_rgb(*DARK)
    c.stroke()
    c.move_to(-s * 0.26, -s * 0.08)
    c.curve_to(-s * 0.26, -s * 0.42, s * 0.26, -s * 0.42, s * 0.26, -s * 0.08)
    c.line_to(s * 0.2, -s * 0.14)
    c.line_to(-s * 0.2, -s * 0.14)
    c.close_path()
    c.set_source_rgb(0.55, 0.18, 0.12)
    c.fill_preserve()
    c.set_source_rgb(*DARK)
    c.stroke()
    c.move_to(0, -s * 0.36)
    c.line_to(0, -s * 0.5)
    c.set_source_rgb(0.75, 0.15, 0.1)
    c.set_line_width(s * 0.05)
    c.stroke()


def icon_officers():
    n = 128
    s, c = surface(n, n)
    tile_ground(c, n, 20)
    c.save()
    c.translate(n * 0.5, n * 0.55)
    helmet_bust(c, n * 0.7)
    c.restore()
    save_png(to_image(s), 'officer.png')


def round_badge(c, n):
    c.arc(n / 2, n / 2, n * 0.47, 0, 2 * math.pi)
    g = cairo.RadialGradient(n * 0.4, n * 0.35, 0, n / 2, n / 2, n * 0.5)
    g.add_color_stop_rgb(0, 0.36, 0.22, 0.14)
    g.add_color_stop_rgb(1, 0.15, 0.08, 0.05)
    c.set_source(g)
    c.fill_preserve()
    c.set_source_rgb(*GOLD)
    c.set_line_width(n * 0.04)
    c.stroke()


def icon_map():
    n = 80
    s, c = surface(n, n)
    round_badge(c, n)
    # A folded map with a route on it.
    xs = [n * 0.24, n * 0.41, n * 0.59, n * 0.76]
    for k in range(3):
        c.move_to(xs[k], n * (0.3 if k % 2 == 0 else 0.26))
        c.line_to(xs[k + 1], n * (0.26 if k % 2 == 0 else 0.3))
        c.line_to(xs[k + 1], n * (0.7 if k % 2 == 0 else 0.74))
        c.line_to(xs[k], n * (0.74 if k % 2 == 0 else 0.7))
        c.close_path()
        shade = 1.0 if k % 2 == 0 else 0.82
        c.set_source_rgb(0.95 * shade, 0.86 * shade, 0.66 * shade)
        c.fill_preserve()
        c.set_source_rgb(*DARK)
        c.set_line_width(1.3)
        c.stroke()
    c.move_to(n * 0.3, n * 0.62)
    c.curve_to(n * 0.42, n * 0.42, n * 0.55, n * 0.62, n * 0.7, n * 0.38)
    c.set_source_rgb(0.75, 0.18, 0.12)
    c.set_line_width(2.2)
    c.set_dash([4, 3])
    c.stroke()
    c.set_dash([])
    save_png(to_image(s), 'icon_map.png')


def icon_city():
    n = 80
    s, c = surface(n, n)
    round_badge(c, n)
    c.save()
    c.translate(n / 2, n * 0.54)
    walls(c, n * 0.56)
    c.restore()
    save_png(to_image(s), 'icon_city.png')


def troop_icon(name, draw):
    n = 44
    s, c = surface(n, n)
    c.set_line_cap(cairo.LINE_CAP_ROUND)
    c.set_line_join(cairo.LINE_JOIN_ROUND)
    draw(c, n)
    save_png(to_image(s), name)


def draw_horse(c, n):
    c.move_to(n * 0.22, n * 0.92)
    c.curve_to(n * 0.2, n * 0.6, n * 0.3, n * 0.4, n * 0.42, n * 0.3)
    c.line_to(n * 0.46, n * 0.1)
    c.line_to(n * 0.54, n * 0.22)
    c.curve_to(n * 0.68, n * 0.26, n * 0.82, n * 0.42, n * 0.88, n * 0.56)
    c.curve_to(n * 0.9, n * 0.64, n * 0.82, n * 0.68, n * 0.76, n * 0.62)
    c.curve_to(n * 0.68, n * 0.56, n * 0.62, n * 0.54, n * 0.58, n * 0.56)
    c.curve_to(n * 0.62, n * 0.7, n * 0.7, n * 0.8, n * 0.72, n * 0.92)
    c.close_path()
    gold_fill(c, n)
    c.fill_preserve()
    c.set_source_rgb(*DARK)
    c.set_line_width(n * 0.05)
    c.stroke()
    c.move_to(n * 0.4, n * 0.32)
    c.curve_to(n * 0.3, n * 0.42, n * 0.26, n * 0.55, n * 0.3, n * 0.7)
    c.set_line_width(n * 0.07)
    c.set_source_rgb(0.45, 0.25, 0.15)
    c.stroke()
    c.arc(n * 0.62, n * 0.36, n * 0.035, 0, 2 * math.pi)
    c.set_source_rgb(*DARK)
    c.fill()


def draw_bow(c, n):
    c.arc(n * 0.18, n * 0.5, n * 0.46, -math.pi * 0.33, math.pi * 0.33)
    c.set_source_rgb(*DARK)
    c.set_line_width(n * 0.13)
    c.stroke()
    c.arc(n * 0.18, n * 0.5, n * 0.46, -math.pi * 0.33, math.pi * 0.33)
    gold_fill(c, n)
    c.set_line_width(n * 0.07)
    c.stroke()
    top = (n * 0.18 + n * 0.46 * math.cos(-math.pi * 0.33), n * 0.5 + n * 0.46 * math.sin(-math.pi * 0.33))
    c.move_to(*top)
    c.line_to(top[0], n - top[1])
    c.set_source_rgb(0.95, 0.9, 0.8)
    c.set_line_width(n * 0.03)
    c.stroke()
    c.move_to(n * 0.08, n * 0.5)
    c.line_to(n * 0.86, n * 0.5)
    c.set_source_rgb(*DARK)
    c.set_line_width(n * 0.06)
    c.stroke()
    c.move_to(n * 0.95, n * 0.5)
    c.line_to(n * 0.8, n * 0.42)
    c.line_to(n * 0.8, n * 0.58)
    c.close_path()
    c.fill()


def draw_spear(c, n):
    c.move_to(n * 0.16, n * 0.9)
    c.line_to(n * 0.72, n * 0.3)
    c.set_source_rgb(*DARK)
    c.set_line_width(n * 0.1)
    c.stroke()
    c.move_to(n * 0.16, n * 0.9)
    c.line_to(n * 0.72, n * 0.3)
    c.set_source_rgb(0.6, 0.38, 0.2)
    c.set_line_width(n * 0.05)
    c.stroke()
    c.move_to(n * 0.92, n * 0.08)
    c.line_to(n * 0.78, n * 0.4)
    c.line_to(n * 0.68, n * 0.32)
    c.line_to(n * 0.6, n * 0.22)
    c.close_path()
    gold_fill(c, n)
    c.fill_preserve()
    c.set_source_rgb(*DARK)
    c.set_line_width(n * 0.04)
    c.stroke()
    c.move_to(n * 0.62, n * 0.36)
    c.curve_to(n * 0.56, n * 0.48, n * 0.62, n * 0.52, n * 0.58, n * 0.6)
    c.set_source_rgb(0.8, 0.15, 0.1)
    c.set_line_width(n * 0.07)
    c.stroke()


# ---------------------------------------------------------------- chapter illustrations


def ridge_line(rng, w, base, amp, rough, count=220):
    xs = np.linspace(-20, w + 20, count)
    ys = np.full(count, float(base))
    for octave in range(5):
        f = (octave + 1) ** 1.6 / w * (1.2 + rng.random_sample() * 1.5)
        ys += amp / (octave + 1) ** rough * np.sin(xs * f * math.pi * 2 + rng.random_sample() * 6.28)
    return list(zip(xs, ys))


def fill_ridge(c, pts, h, top, bottom):
    c.move_to(pts[0][0], h + 10)
    for p in pts:
        c.line_to(*p)
    c.line_to(pts[-1][0], h + 10)
    c.close_path()
    g = cairo.LinearGradient(0, min(p[1] for p in pts), 0, h)
    g.add_color_stop_rgb(0, *top)
    g.add_color_stop_rgb(1, *bottom)
    c.set_source(g)
    c.fill()


def mist(c, w, h, y, height, colour, alpha):
    g = cairo.LinearGradient(0, y - height, 0, y + height)
    g.add_color_stop_rgba(0, *colour, 0)
    g.add_color_stop_rgba(0.5, *colour, alpha)
    g.add_color_stop_rgba(1, *colour, 0)
    c.rectangle(0, y - height, w, height * 2)
    c.set_source(g)
    c.fill()


def sky(c, w, h, stops):
    g = cairo.LinearGradient(0, 0, 0, h)
    for t, col in stops:
        g.add_color_stop_rgb(t, *col)
    c.rectangle(0, 0, w, h)
    c.set_source(g)
    c.fill()


def glow(c, x, y, r, colour, alpha):
    g = cairo.RadialGradient(x, y, 0, x, y, r)
    g.add_color_stop_rgba(0, *colour, alpha)
    g.add_color_stop_rgba(1, *colour, 0)
    c.arc(x, y, r, 0, 2 * math.pi)
    c.set_source(g)
    c.fill()


def hall(c, x, y, s, colour=(0.12, 0.08, 0.07)):
    """A palace hall in silhouette standing on y."""
    c.rectangle(x - s * 0.7, y - s * 0.25, s * 1.4, s * 0.25)
    c.rectangle(x - s * 0.5, y - s * 0.55, s * 1.0, s * 0.32)
    for lift, half in ((0.23, 0.95), (0.5, 0.72)):
        c.move_to(x - s * half, y - s * lift)
        c.curve_to(x - s * half * 0.7, y - s * (lift + 0.02), x - s * half * 0.5, y - s * (lift + 0.13),
                   x - s * half * 0.35, y - s * (lift + 0.2))
        c.line_to(x + s * half * 0.35, y - s * (lift + 0.2))
        c.curve_to(x + s * half * 0.5, y - s * (lift + 0.13), x + s * half * 0.7, y - s * (lift + 0.02),
                   x + s * half, y - s * lift)
        c.close_path()
    c.set_source_rgb(*colour)
    c.fill()


def flag(c, x, y, h, colour, wave):
    c.move_to(x, y)
    c.line_to(x, y - h)
    c.set_source_rgb(0.1, 0.07, 0.05)
    c.set_line_width(max(2, h * 0.025))
    c.stroke()
    c.move_to(x, y - h)
    c.curve_to(x + h * 0.2, y - h - wave, x + h * 0.3, y - h + wave, x + h * 0.45, y - h + h * 0.02)
    c.line_to(x + h * 0.42, y - h * 0.72)
    c.curve_to(x + h * 0.3, y - h * 0.7 - wave, x + h * 0.15, y - h * 0.68 + wave, x, y - h * 0.7)
    c.close_path()
    c.set_source_rgb(*colour)
    c.fill()


def caption(c, w, text):
    c.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    c.set_font_size(w * 0.085)
    y = w * 0.14
    for ch in text:
        ext = c.text_extents(ch)
        c.move_to(w * 0.88 - ext.x_advance / 2, y + ext.height)
        c.text_path(ch)
        y += w * 0.1
    c.set_source_rgba(0.1, 0.05, 0.03, 0.5)
    c.set_line_width(6)
    c.stroke_preserve()
    c.set_source_rgba(0.93, 0.82, 0.6, 0.9)
    c.fill()
    # A red seal under the title.
    c.rectangle(w * 0.88 - w * 0.045, y + w * 0.02, w * 0.09, w * 0.09)
    c.set_source_rgba(0.7, 0.12, 0.08, 0.85)
    c.fill()


def finish(s, rng, name):
    img = to_image(s).convert('RGB')
    a = np.asarray(img).astype(np.float32)
    h, w = a.shape[:2]
    grain = rng.random_sample((h, w)).astype(np.float32)
    a *= (0.97 + 0.06 * grain)[..., None]
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    v = ((xx / w - 0.5) ** 2 + (yy / h - 0.5) ** 2 * 0.6)
    a *= (1 - 0.7 * np.clip(v - 0.08, 0, 1))[..., None]
    Image.fromarray(np.clip(a, 0, 255).astype(np.uint8), 'RGB').save(os.path.join(OUT, name), 'JPEG', quality=88,
                                                                      optimize=True)


def intro_ch1(rng, w, h):
    """196: dusk over the capital at Xu, the lords' banners on the walls."""
    s, c = surface(w, h)
    sky(c, w, h, [(0, (0.2, 0.14, 0.2)), (0.45, (0.78, 0.48, 0.3)), (0.62, (0.93, 0.72, 0.45)), (1, (0.5, 0.36, 0.25))])
    glow(c, w * 0.35, h * 0.5, w * 0.6, (1.0, 0.85, 0.55), 0.7)
    c.arc(w * 0.35, h * 0.5, w * 0.09, 0, 2 * math.pi)
    c.set_source_rgb(1.0, 0.9, 0.7)
    c.fill()
    for k, (base, col) in enumerate([(0.5, (0.55, 0.4, 0.36)), (0.56, (0.42, 0.3, 0.28)), (0.62, (0.3, 0.21, 0.2))]):
        fill_ridge(c, ridge_line(rng, w, h * base, h * 0.045, 1.6), h, col, tuple(v * 0.7 for v in col))
        mist(c, w, h, h * (base + 0.05), h * 0.04, (0.95, 0.75, 0.55), 0.35)
    # The city wall and its gate towers.
    wall_y = h * 0.74
    c.rectangle(0, wall_y, w, h * 0.1)
    c.set_source_rgb(0.16, 0.1, 0.08)
    c.fill()
    for k in range(24):
        c.rectangle(k * w / 24 + 4, wall_y - h * 0.012, w / 24 - 8, h * 0.012)
    c.fill()
    hall(c, w * 0.5, wall_y, w * 0.34)
    hall(c, w * 0.5, wall_y - w * 0.19, w * 0.2)
    for x, col in ((0.1, (0.65, 0.12, 0.1)), (0.22, (0.15, 0.3, 0.55)), (0.78, (0.2, 0.45, 0.25)),
                   (0.9, (0.75, 0.6, 0.2))):
        flag(c, w * x, wall_y - h * 0.01, h * 0.12, col, h * 0.01)
    # Foreground: riders on the road below the wall.
    c.rectangle(0, h * 0.84, w, h * 0.16)
    g = cairo.LinearGradient(0, h * 0.84, 0, h)
    g.add_color_stop_rgb(0, 0.22, 0.15, 0.1)
    g.add_color_stop_rgb(1, 0.08, 0.05, 0.04)
    c.set_source(g)
    c.fill()
    for k in range(7):
        x = w * (0.15 + k * 0.1)
        y = h * 0.9 + (k % 2) * h * 0.015
        rider(c, x, y, h * 0.05)
    caption(c, w, '群雄并起')
    finish(s, rng, 'intro_ch1.jpg')


def rider(c, x, y, s):
    c.move_to(x - s * 0.6, y)
    c.line_to(x - s * 0.5, y - s * 0.5)
    c.curve_to(x - s * 0.2, y - s * 0.65, x + s * 0.3, y - s * 0.65, x + s * 0.5, y - s * 0.55)
    c.line_to(x + s * 0.75, y - s * 0.95)
    c.line_to(x + s * 0.85, y - s * 0.8)
    c.line_to(x + s * 0.6, y - s * 0.4)
    c.line_to(x + s * 0.5, y)
    c.line_to(x + s * 0.4, y)
    c.line_to(x + s * 0.3, y - s * 0.3)
    c.line_to(x - s * 0.3, y - s * 0.3)
    c.line_to(x - s * 0.45, y)
    c.close_path()
    c.rectangle(x - s * 0.12, y - s * 1.1, s * 0.22, s * 0.55)
    c.arc(x, y - s * 1.2, s * 0.13, 0, 2 * math.pi)
    c.set_source_rgb(0.06, 0.04, 0.03)
    c.fill()
    c.move_to(x + s * 0.1, y - s * 1.05)
    c.line_to(x + s * 0.35, y - s * 1.9)
    c.set_line_width(max(1.5, s * 0.05))
    c.stroke()


def junk(c, x, y, s, burning, rng):
    c.move_to(x - s, y - s * 0.15)
    c.curve_to(x - s * 0.6, y + s * 0.15, x + s * 0.6, y + s * 0.15, x + s, y - s * 0.2)
    c.line_to(x + s * 0.8, y - s * 0.05)
    c.line_to(x - s * 0.8, y - s * 0.02)
    c.close_path()
    c.set_source_rgb(0.08, 0.05, 0.04)
    c.fill()
    for k, mx in enumerate((-0.35, 0.2)):
        c.move_to(x + s * mx, y - s * 0.05)
        c.line_to(x + s * mx, y - s * 1.1)
        c.set_line_width(max(1.5, s * 0.04))
        c.stroke()
        c.move_to(x + s * mx, y - s * 1.05)
        c.line_to(x + s * (mx + 0.42), y - s * 0.95)
        c.line_to(x + s * (mx + 0.38), y - s * 0.3)
        c.line_to(x + s * mx, y - s * 0.32)
        c.close_path()
        c.set_source_rgba(0.12, 0.08, 0.06, 0.9)
        c.fill()
    if burning:
        for k in range(14):
            fx = x + s * (rng.random_sample() * 1.6 - 0.8)
            fh = s * (0.6 + rng.random_sample() * 1.2)
            c.move_to(fx - s * 0.12, y - s * 0.1)
            c.curve_to(fx - s * 0.1, y - fh * 0.5, fx + s * 0.1 * (rng.random_sample() - 0.5), y - fh * 0.8, fx,
                       y - s * 0.1 - fh)
            c.curve_to(fx + s * 0.1, y - fh * 0.6, fx + s * 0.14, y - fh * 0.3, fx + s * 0.12, y - s * 0.1)
            c.close_path()
            c.set_source_rgba(1.0, 0.45 + 0.4 * rng.random_sample(), 0.1, 0.65)
            c.fill()


def intro_ch2(rng, w, h):
    """208: the fleet burning below the Red Cliffs."""
    s, c = surface(w, h)
    sky(c, w, h, [(0, (0.06, 0.04, 0.08)), (0.35, (0.35, 0.1, 0.06)), (0.55, (0.8, 0.3, 0.08)), (1, (0.2, 0.06, 0.04))])
    glow(c, w * 0.5, h * 0.58, w * 0.9, (1.0, 0.5, 0.15), 0.6)
    # The cliffs on the left.
    c.move_to(-10, h * 0.2)
    c.curve_to(w * 0.2, h * 0.22, w * 0.28, h * 0.35, w * 0.33, h * 0.5)
    c.curve_to(w * 0.36, h * 0.58, w * 0.3, h * 0.62, w * 0.36, h * 0.66)
    c.line_to(-10, h * 0.66)
    c.close_path()
    g = cairo.LinearGradient(0, h * 0.2, w * 0.36, h * 0.6)
    g.add_color_stop_rgb(0, 0.18, 0.06, 0.04)
    g.add_color_stop_rgb(1, 0.55, 0.16, 0.08)
    c.set_source(g)
    c.fill()
    c.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    c.set_font_size(w * 0.07)
    for k, ch in enumerate('赤壁'):
        c.move_to(w * 0.14, h * 0.36 + k * w * 0.085)
        c.set_source_rgba(0.95, 0.6, 0.4, 0.55)
        c.show_text(ch)
    # River with the glow of the fire.
    c.rectangle(0, h * 0.62, w, h * 0.38)
    g = cairo.LinearGradient(0, h * 0.62, 0, h)
    g.add_color_stop_rgb(0, 0.55, 0.22, 0.08)
    g.add_color_stop_rgb(1, 0.06, 0.04, 0.05)
    c.set_source(g)
    c.fill()
    for k in range(60):
        y = h * (0.64 + rng.random_sample() * 0.34)
        x = w * rng.random_sample()
        ln = w * (0.04 + rng.random_sample() * 0.12)
        c.move_to(x, y)
        c.line_to(x + ln, y)
        c.set_source_rgba(1.0, 0.6, 0.25, 0.25)
        c.set_line_width(2)
        c.stroke()
    smoke = [(0.55, 0.35), (0.75, 0.3), (0.4, 0.42)]
    for x, y in smoke:
        glow(c, w * x, h * y, w * 0.3, (0.12, 0.06, 0.05), 0.7)
    for k in range(9):
        x = w * (0.35 + (k % 5) * 0.15 + rng.random_sample() * 0.05)
        y = h * (0.66 + (k // 5) * 0.08 + rng.random_sample() * 0.02)
        junk(c, x, y, w * (0.07 + 0.02 * (k // 5)), True, rng)
    junk(c, w * 0.2, h * 0.9, w * 0.16, False, rng)
    caption(c, w, '赤壁烈火')
    finish(s, rng, 'intro_ch2.jpg')


def intro_ch3(rng, w, h):
    """212: the road into Shu through misty peaks."""
    s, c = surface(w, h)
    sky(c, w, h, [(0, (0.72, 0.76, 0.74)), (0.5, (0.88, 0.86, 0.78)), (1, (0.8, 0.78, 0.7))])
    c.arc(w * 0.7, h * 0.16, w * 0.06, 0, 2 * math.pi)
    c.set_source_rgba(0.8, 0.3, 0.2, 0.8)
    c.fill()
    layers = [(0.3, (0.62, 0.66, 0.64)), (0.42, (0.48, 0.53, 0.52)), (0.55, (0.35, 0.4, 0.38)),
              (0.68, (0.22, 0.27, 0.25)), (0.8, (0.12, 0.15, 0.13))]
    for k, (base, col) in enumerate(layers):
        pts = ridge_line(rng, w, h * base, h * (0.09 + k * 0.01), 1.5)
        fill_ridge(c, pts, h, col, tuple(v * 0.85 for v in col))
        mist(c, w, h, h * (base + 0.08), h * 0.05, (0.9, 0.88, 0.82), 0.75)
        if k == 3:
            # The plank road along the cliff.
            c.move_to(0, h * 0.76)
            c.curve_to(w * 0.3, h * 0.7, w * 0.6, h * 0.78, w, h * 0.69)
            c.set_source_rgb(0.45, 0.3, 0.18)
            c.set_line_width(h * 0.012)
            c.stroke()
            for x in range(0, w, 18):
                t = x / w
                y = (1 - t) ** 3 * h * 0.76 + 3 * (1 - t) ** 2 * t * h * 0.7 + 3 * (1 - t) * t * t * h * 0.78 + t ** 3 * h * 0.69
                c.move_to(x, y)
                c.line_to(x, y + h * 0.03)
                c.set_line_width(2)
                c.stroke()
            for k2 in range(6):
                rider(c, w * (0.2 + k2 * 0.11), h * (0.725 + 0.005 * math.sin(k2)), h * 0.022)
    # Pines in the foreground.
    for x in (0.08, 0.9):
        pine(c, w * x, h * 0.98, h * 0.3)
    caption(c, w, '入蜀')
    finish(s, rng, 'intro_ch3.jpg')


def pine(c, x, y, s):
    c.move_to(x, y)
    c.curve_to(x - s * 0.05, y - s * 0.4, x + s * 0.06, y - s * 0.7, x, y - s)
    c.set_source_rgb(0.1, 0.07, 0.05)
    c.set_line_width(s * 0.05)
    c.stroke()
    for k in range(5):
        yy = y - s * (0.35 + k * 0.14)
        wd = s * (0.4 - k * 0.06)
        c.move_to(x - wd, yy)
        c.curve_to(x - wd * 0.5, yy - s * 0.08, x + wd * 0.5, yy - s * 0.08, x + wd, yy)
        c.curve_to(x + wd * 0.4, yy - s * 0.02, x - wd * 0.4, yy - s * 0.02, x - wd, yy)
        c.set_source_rgb(0.08, 0.14, 0.1)
        c.fill()


def intro_ch4(rng, w, h):
    """225: Zhuge Liang's camp under the stars before the southern and northern campaigns."""
    s, c = surface(w, h)
    sky(c, w, h, [(0, (0.03, 0.04, 0.1)), (0.55, (0.1, 0.14, 0.28)), (1, (0.05, 0.05, 0.08))])
    for k in range(260):
        x, y = w * rng.random_sample(), h * 0.55 * rng.random_sample()
        r = 0.6 + rng.random_sample() * 1.8
        c.arc(x, y, r, 0, 2 * math.pi)
        c.set_source_rgba(1, 1, 0.9, 0.4 + 0.5 * rng.random_sample())
        c.fill()
    glow(c, w * 0.25, h * 0.18, w * 0.25, (0.9, 0.9, 1.0), 0.35)
    c.arc(w * 0.25, h * 0.18, w * 0.055, 0, 2 * math.pi)
    c.set_source_rgb(0.95, 0.94, 0.85)
    c.fill()
    for k, (base, col) in enumerate([(0.5, (0.14, 0.17, 0.27)), (0.6, (0.09, 0.11, 0.18))]):
        fill_ridge(c, ridge_line(rng, w, h * base, h * 0.06, 1.6), h, col, tuple(v * 0.7 for v in col))
    # Tents with lit doors and a watch fire.
    ground_y = h * 0.78
    c.rectangle(0, ground_y, w, h - ground_y)
    c.set_source_rgb(0.05, 0.05, 0.06)
    c.fill()
    glow(c, w * 0.5, ground_y, w * 0.45, (1.0, 0.55, 0.2), 0.5)
    for k in range(7):
        x = w * (0.08 + k * 0.14)
        y = ground_y + h * (0.01 + 0.02 * (k % 2))
        sz = w * (0.09 + 0.02 * (k % 3))
        c.move_to(x - sz, y)
        c.line_to(x, y - sz * 0.9)
        c.line_to(x + sz, y)
        c.close_path()
        c.set_source_rgb(0.18, 0.14, 0.12)
        c.fill()
        c.move_to(x - sz * 0.15, y)
        c.line_to(x, y - sz * 0.4)
        c.line_to(x + sz * 0.15, y)
        c.close_path()
        c.set_source_rgb(0.95, 0.6, 0.25)
        c.fill()
    for k in range(18):
        fx = w * 0.5 + w * 0.04 * (rng.random_sample() - 0.5)
        fh = h * (0.03 + 0.04 * rng.random_sample())
        c.move_to(fx - w * 0.02, h * 0.9)
        c.curve_to(fx - w * 0.01, h * 0.9 - fh * 0.6, fx, h * 0.9 - fh * 0.8, fx, h * 0.9 - fh)
        c.curve_to(fx + w * 0.01, h * 0.9 - fh * 0.6, fx + w * 0.02, h * 0.9 - fh * 0.3, fx + w * 0.02, h * 0.9)
        c.close_path()
        c.set_source_rgba(1.0, 0.5 + 0.4 * rng.random_sample(), 0.1, 0.6)
        c.fill()
    flag(c, w * 0.72, ground_y - h * 0.02, h * 0.2, (0.7, 0.12, 0.1), h * 0.015)
    c.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    c.set_font_size(h * 0.05)
    c.move_to(w * 0.735, ground_y - h * 0.17)
    c.set_source_rgb(0.95, 0.85, 0.5)
    c.show_text('漢')
    caption(c, w, '出师北伐')
    finish(s, rng, 'intro_ch4.jpg')


def main():
    os.makedirs(OUT, exist_ok=True)
    make_city()
    make_pass()
    icon_setting()
    icon_factions()
    icon_cities()
    icon_officers()
    icon_map()
    icon_city()
    troop_icon('qi.png', draw_horse)
    troop_icon('gong.png', draw_bow)
    troop_icon('qiang.png', draw_spear)
    w, h = 1024, 1600
    for k, paint in enumerate((intro_ch1, intro_ch2, intro_ch3, intro_ch4), start=1):
        paint(np.random.RandomState(1000 + k), w, h)


if __name__ == '__main__':
    main()
