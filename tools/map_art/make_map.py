#!/usr/bin/python3
"""Paints the strategy map: assets/images/map_bk.jpg (9150 x 5975) and assets/images/map_bk_mini.png.

Coast, lakes and rivers come from the GSHHG shorelines and WDBII rivers through GMT; the relief is the
hand-traced range list of terrain.py; every road of roads.json is drawn along the very line the armies
walk (road_lines.py).  Everything is seeded, so a rerun writes byte-identical files.

Usage: /usr/bin/python3 tools/map_art/make_map.py [output folder, assets/images by default]
"""
import math
import os
import subprocess
import sys
import tempfile

import cairo
import numpy as np
from PIL import Image, ImageDraw

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import road_lines  # noqa: E402
import terrain  # noqa: E402

REPO = road_lines.REPO
OUT = os.path.join(REPO, 'assets', 'images')
W, H = 9150, 5975
# The picture's own window (the game's 40-pixel margin included), in degrees.
LON0 = 95.0 - 40.0 * 31.0 / 9070.0
LON1 = 95.0 + 9110.0 * 31.0 / 9070.0
LAT1 = 42.6 + 40.0 * 23.0 / 5895.0
LAT0 = 42.6 - 5935.0 * 23.0 / 5895.0
SEED = 20261214


def lonlat_to_px(lon, lat):
    return (lon - 95.0) * 9070.0 / 31.0 + 40.0, (42.6 - lat) * 5895.0 / 23.0 + 40.0


# ---------------------------------------------------------------- geodata


def gmt_geodata(work):
    region = '-R%.9f/%.9f/%.9f/%.9f' % (LON0, LON1, LAT0, LAT1)
    mask_nc = os.path.join(work, 'mask.nc')
    mask_bin = os.path.join(work, 'mask.bin')
    subprocess.run(['gmt', 'grdlandmask', region, '-I%d+n/%d+n' % (W, H), '-r', '-Dh', '-N0/1/2/1/2',
                    '-G' + mask_nc], check=True, cwd=work)
    subprocess.run(['gmt', 'grdconvert', mask_nc, mask_bin + '=bb'], check=True, cwd=work)
    raw = np.fromfile(mask_bin, dtype=np.int8)
    mask = raw[raw.size - W * H:].reshape(H, W)  # north row first, after GMT's header

    def dump(args):
        out = subprocess.run(['gmt', 'coast', region, '-Dh', '-M'] + args, check=True, capture_output=True,
                             text=True, cwd=work).stdout
        lines, cur, level = [], [], 0
        for row in out.splitlines():
            if row.startswith('>'):
                if len(cur) > 1:
                    lines.append((level, cur))
                cur = []
                level = int(row.rsplit('Level', 1)[1].strip()) if 'Level' in row else 0
                continue
            lon, lat = map(float, row.split()[:2])
            cur.append(lonlat_to_px(lon, lat))
        if len(cur) > 1:
            lines.append((level, cur))
        return lines

    shores = dump(['-W'])
    rivers = dump(['-I1', '-I2', '-I3', '-I4'])
    return mask, shores, rivers


# ---------------------------------------------------------------- noise and fields


def resize_f(a, w, h):
    return np.asarray(Image.fromarray(a.astype(np.float32), 'F').resize((w, h), Image.BICUBIC))


def fbm(rng, w, h, cell, octaves, gain=0.5):
    out = np.zeros((h, w), np.float32)
    amp, total = 1.0, 0.0
    for _ in range(octaves):
        gw, gh = max(2, int(w / cell) + 2), max(2, int(h / cell) + 2)
        out += amp * resize_f(rng.random_sample((gh, gw)).astype(np.float32), w, h)
        total += amp
        amp *= gain
        cell /= 2.0
    return out / total


def box_blur(a, r):
    """Separable box blur of radius r (edges extended)."""
    if r < 1:
        return a
    for axis in (0, 1):
        pad = [(0, 0), (0, 0)]
        pad[axis] = (r + 1, r)
        p = np.pad(a, pad, mode='edge')
        c = np.cumsum(p, axis=axis, dtype=np.float64)
        if axis == 0:
            a = ((c[2 * r + 1:] - c[:-2 * r - 1]) / (2 * r + 1)).astype(np.float32)
        else:
            a = ((c[:, 2 * r + 1:] - c[:, :-2 * r - 1]) / (2 * r + 1)).astype(np.float32)
    return a


def gauss(a, sigma):
    r = max(1, int(round(sigma * 0.9)))
    for _ in range(3):
        a = box_blur(a, r)
    return a


def seg_distance(px, py, pts):
    """Distance from every (px, py) to the polyline pts."""
    d = np.full(px.shape, 1e9, np.float32)
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        dx, dy = x1 - x0, y1 - y0
        l2 = dx * dx + dy * dy
        t = np.clip(((px - x0) * dx + (py - y0) * dy) / l2, 0, 1) if l2 > 0 else 0
        d = np.minimum(d, np.hypot(px - x0 - t * dx, py - y0 - t * dy))
    return d


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0, 1)
    return t * t * (3 - 2 * t)


def elevation(rng, scale):
    """Height field at 1/scale of the map's size (units of about 5000 m)."""
    w, h = int(math.ceil(W / scale)), int(math.ceil(H / scale))
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    px = (xx + 0.5) * scale
    py = (yy + 0.5) * scale
    # Warped coordinates: the ranges wander instead of running ruler-straight.
    wx = px + (fbm(rng, w, h, 120 / scale, 3) - 0.5) * 260
    wy = py + (fbm(rng, w, h, 120 / scale, 3) - 0.5) * 260
    base = np.zeros((h, w), np.float32)

    def poly_field(poly, blur):
        img = Image.new('F', (w, h), 0.0)
        ImageDraw.Draw(img).polygon([tuple(v / scale for v in lonlat_to_px(*p)) for p in poly], fill=1.0)
        return gauss(np.asarray(img, np.float32), blur / scale)

    # All plateaus in one raster (later ones over earlier), blurred once: no creases where they meet.
    img = Image.new('F', (w, h), 0.0)
    draw = ImageDraw.Draw(img)
    for height, blur, poly in sorted(terrain.PLATEAUS, key=lambda p: p[0]):
        draw.polygon([tuple(v / scale for v in lonlat_to_px(*p)) for p in poly], fill=height)
    base = gauss(np.asarray(img, np.float32), 180 / scale)
    for depth, blur, poly in terrain.BASINS:
        base -= depth * poly_field(poly, blur)
    base = np.maximum(base, 0)
    ridges = np.zeros((h, w), np.float32)
    break_up = fbm(rng, w, h, 90 / scale, 4)
    for height, half, pts in terrain.RANGES:
        pp = [lonlat_to_px(*p) for p in pts]
        x0 = min(p[0] for p in pp) - half * 3
        x1 = max(p[0] for p in pp) + half * 3
        y0 = min(p[1] for p in pp) - half * 3
        y1 = max(p[1] for p in pp) + half * 3
        c0, c1 = max(0, int(x0 / scale)), min(w, int(x1 / scale) + 1)
        r0, r1 = max(0, int(y0 / scale)), min(h, int(y1 / scale) + 1)
        if c0 >= c1 or r0 >= r1:
            continue
        d = seg_distance(wx[r0:r1, c0:c1], wy[r0:r1, c0:c1], pp)
        prof = np.exp(-(d / half) ** 2 * 1.6)
        ridges[r0:r1, c0:c1] = np.maximum(ridges[r0:r1, c0:c1], height * prof)
    ridges *= 0.55 + 0.75 * break_up
    hills = (fbm(rng, w, h, 110 / scale, 4) - 0.5) * 0.1
    e = base + ridges + np.maximum(hills, 0) * (0.15 + base)
    # How broken the ground is: the ranges themselves, the high plateau a little, the rest smooth.
    rough = np.clip(smoothstep(0.04, 0.35, ridges) + 0.35 * smoothstep(0.5, 0.85, base), 0, 1)
    return np.clip(e, 0, 1.2), rough


# ---------------------------------------------------------------- colours


def lerp(a, b, t):
    return a + (b - a) * t[..., None]


def rgb(hexv):
    return np.array([(hexv >> 16) & 255, (hexv >> 8) & 255, hexv & 255], np.float32)


def paint_land(rng, e, lonlat):
    """Base land colours from climate, height and light."""
    h, w = e.shape
    lon, lat = lonlat
    # Climate: dry khaki north, loess ochre north-west, lush green south, sand in the far north-west.
    south = smoothstep(34.5, 28.0, lat)
    arid = smoothstep(104.5, 101.0, lon) * smoothstep(34.0, 37.0, lat) + smoothstep(40.3, 41.8, lat) * 0.8
    arid = np.clip(arid, 0, 1)
    climate_noise = fbm(rng, w, h, 700, 3)
    south = np.clip(south + (climate_noise - 0.5) * 0.5, 0, 1)
    low = lerp(np.broadcast_to(rgb(0xC2B98C), (h, w, 3)), np.broadcast_to(rgb(0xA2B27E), (h, w, 3)), south)
    low = lerp(low, np.broadcast_to(rgb(0xC9B48C), (h, w, 3)), arid)
    # Woods: darker green patches, more of them in the south and in the hills.
    woods = smoothstep(0.55, 0.7, fbm(rng, w, h, 160, 5) + south * 0.12 + smoothstep(0.05, 0.3, e) * 0.1)
    woods *= 1 - smoothstep(0.45, 0.6, e)
    low = lerp(low, np.broadcast_to(rgb(0x7A9462), (h, w, 3)), woods * 0.55 * (1 - arid))
    col = low
    col = lerp(col, np.broadcast_to(rgb(0xB8A275), (h, w, 3)), smoothstep(0.1, 0.32, e) * (1 - south * 0.4))
    col = lerp(col, np.broadcast_to(rgb(0x8E9468), (h, w, 3)), smoothstep(0.1, 0.32, e) * south * 0.5)
    col = lerp(col, np.broadcast_to(rgb(0x8E7758), (h, w, 3)), smoothstep(0.3, 0.6, e))
    col = lerp(col, np.broadcast_to(rgb(0x9C9280), (h, w, 3)), smoothstep(0.62, 0.9, e))
    col = lerp(col, np.broadcast_to(rgb(0xBCC8D6), (h, w, 3)), smoothstep(1.16, 1.38, e))
    return col


def hillshade(e, strength):
    gy, gx = np.gradient(e)
    # Light from the north-west, high in the sky.
    lx, ly, lz = -0.6, -0.6, 0.53
    nx, ny = -gx * strength, -gy * strength
    norm = np.sqrt(nx * nx + ny * ny + 1)
    return (nx * lx + ny * ly + lz) / norm / lz  # 1 on flat land


# ---------------------------------------------------------------- rivers along the water routes

# The Yellow River's lower course of the Han era (north-east to the Bohai) replaces today's.
MODERN_YELLOW_LOWER = [(113.6, 34.93), (114.3, 34.9), (114.75, 34.88), (115.2, 35.3), (115.7, 35.85), (116.2, 36.3),
                       (116.8, 36.7), (117.4, 37.0), (118.0, 37.3), (118.6, 37.55), (119.2, 37.75)]
HAN_YELLOW_LOWER = [(113.3, 34.93), (113.9, 35.02), (114.25, 35.25), (114.65, 35.55), (115.1, 35.8), (115.55, 36.15),
                    (116.05, 36.6), (116.45, 37.15), (116.9, 37.7), (117.3, 38.1), (117.78, 38.37)]


def smooth_line(pts, steps=12):
    """Catmull-Rom through the points."""
    out = []
    p = [pts[0]] + pts + [pts[-1]]
    for i in range(1, len(p) - 2):
        for k in range(steps):
            t = k / steps
            t2, t3 = t * t, t * t * t
            out.append(tuple(0.5 * (2 * p[i][j] + (-p[i - 1][j] + p[i + 1][j]) * t +
                                    (2 * p[i - 1][j] - 5 * p[i][j] + 4 * p[i + 1][j] - p[i + 2][j]) * t2 +
                                    (-p[i - 1][j] + 3 * p[i][j] - 3 * p[i + 1][j] + p[i + 2][j]) * t3)
                             for j in range(2)))
    out.append(pts[-1])
    return out


def river_pieces(rivers, water_routes):
    """River lines with the stretches that a water route walks taken out (the route is the river there);
    a cut end is joined to the nearest point of the route so tributaries still meet their river."""
    route_pts = np.array([p for r in water_routes for p in r['line']], np.float64)
    modern = [lonlat_to_px(*p) for p in MODERN_YELLOW_LOWER]
    cut = 55.0
    out = []
    lines = list(rivers) + [(1, smooth_line([lonlat_to_px(*p) for p in HAN_YELLOW_LOWER]))]
    for idx, (level, pts) in enumerate(lines):
        a = np.array(pts, np.float64)
        if idx < len(rivers) and level == 1:
            dm = seg_distance(a[:, 0:1].astype(np.float32), a[:, 1:2].astype(np.float32), modern)[:, 0]
            drop_modern = (dm < 40) & (a[:, 0] > lonlat_to_px(113.55, 0)[0])
        else:
            drop_modern = np.zeros(len(a), bool)
        near = np.zeros(len(a), bool)
        nearest = np.zeros((len(a), 2))
        for s in range(0, len(a), 2000):
            chunk = a[s:s + 2000]
            d2 = ((chunk[:, None, :] - route_pts[None, :, :]) ** 2).sum(axis=2)
            k = d2.argmin(axis=1)
            near[s:s + 2000] = d2[np.arange(len(chunk)), k] < cut * cut
            nearest[s:s + 2000] = route_pts[k]
        keep = ~near & ~drop_modern
        i = 0
        while i < len(a):
            if not keep[i]:
                i += 1
                continue
            j = i
            while j < len(a) and keep[j]:
                j += 1
            run = [tuple(p) for p in a[i:j]]
            if i > 0 and near[i - 1]:
                run.insert(0, tuple(nearest[i - 1]))
            if j < len(a) and near[j]:
                run.append(tuple(nearest[j]))
            both = i > 0 and near[i - 1] and j < len(a) and near[j]
            length = float(np.hypot(*np.diff(np.array(run), axis=0).T).sum()) if len(run) > 1 else 0.0
            # A meander bulging out of the route's corridor and back is not a river of its own.
            if len(run) > 1 and length > 40 and not (both and length < 500):
                out.append((level, run))
            i = j
    return out


# ---------------------------------------------------------------- drawing with cairo

ROAD_CORE = {  # colour, width, dash
    '官道': ((0.784, 0.196, 0.118), 5.0, None),
    '一般道路': ((0.80, 0.29, 0.20), 3.2, None),
    '小道': ((0.74, 0.23, 0.14), 3.0, (12.0, 7.0)),
}
ROAD_CASING = {'官道': 9.0, '一般道路': 6.2}
WATER = {  # band width, dash width, dash
    '大江水路': (11.0, 3.0, (16.0, 10.0)),
    '水路': (8.0, 2.6, (13.0, 9.0)),
    '小河水路': (7.0, 2.4, (11.0, 8.0)),
}
RIVER_BLUE = (0.30, 0.50, 0.64)
RIVER_WIDTH = {1: 4.2, 2: 2.8, 3: 2.0, 4: 1.3}
CREAM = (0.96, 0.94, 0.86)


def stroke_line(ctx, pts):
    ctx.move_to(*pts[0])
    for p in pts[1:]:
        ctx.line_to(*p)


def draw_vectors(ctx, shores, rivers, routes):
    ctx.set_line_join(cairo.LINE_JOIN_ROUND)
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    # Lake shores and the coast.
    for level, pts in shores:
        stroke_line(ctx, pts)
        if level == 1:
            ctx.set_source_rgba(0.20, 0.26, 0.28, 0.85)
            ctx.set_line_width(2.2)
        else:
            ctx.set_source_rgba(0.22, 0.36, 0.44, 0.8)
            ctx.set_line_width(1.6)
        ctx.stroke()
    water_routes = [r for r in routes if r['type'] in WATER]
    for level, pts in river_pieces(rivers, water_routes):
        if level > 4:
            continue
        stroke_line(ctx, pts)
        ctx.set_source_rgba(RIVER_BLUE[0], RIVER_BLUE[1], RIVER_BLUE[2], 0.95 if level <= 2 else 0.8)
        ctx.set_line_width(RIVER_WIDTH.get(level, 1.2))
        ctx.stroke()
    # Water routes: the river itself, then the boat route on it.
    for r in water_routes:
        band, _, _ = WATER[r['type']]
        stroke_line(ctx, r['line'])
        ctx.set_source_rgb(*RIVER_BLUE)
        ctx.set_line_width(band)
        ctx.stroke()
    for r in water_routes:
        band, dw, dash = WATER[r['type']]
        stroke_line(ctx, r['line'])
        ctx.set_source_rgba(0.16, 0.30, 0.42, 0.9)
        ctx.set_line_width(dw + 1.6)
        ctx.set_dash(dash)
        ctx.stroke()
        stroke_line(ctx, r['line'])
        ctx.set_source_rgb(*CREAM)
        ctx.set_line_width(dw)
        ctx.set_dash(dash)
        ctx.stroke()
        ctx.set_dash([])
    # Land roads: casings first, so crossing roads join cleanly; paths last, main roads on top.
    order = ['小道', '一般道路', '官道']
    land = sorted([r for r in routes if r['type'] not in WATER],
                  key=lambda r: order.index(r['type']) if r['type'] in order else 1)
    for r in land:
        t = r['type'] if r['type'] in ROAD_CORE else '一般道路'
        if t == '小道':
            stroke_line(ctx, r['line'])
            ctx.set_source_rgba(0.25, 0.15, 0.09, 0.45)
            ctx.set_line_width(5.0)
            ctx.stroke()
        else:
            stroke_line(ctx, r['line'])
            ctx.set_source_rgba(0.22, 0.13, 0.08, 0.9)
            ctx.set_line_width(ROAD_CASING[t])
            ctx.stroke()
    for r in land:
        t = r['type'] if r['type'] in ROAD_CORE else '一般道路'
        colour, width, dash = ROAD_CORE[t]
        stroke_line(ctx, r['line'])
        ctx.set_source_rgb(*colour)
        ctx.set_line_width(width)
        if dash:
            ctx.set_dash(dash)
        ctx.stroke()
        ctx.set_dash([])


REGIONS = [('幽州', 117.9, 41.3), ('冀州', 115.6, 37.75), ('并州', 111.4, 39.3), ('青州', 120.5, 36.6),
           ('兖州', 116.2, 35.5), ('豫州', 115.7, 33.1), ('徐州', 118.9, 33.6), ('扬州', 118.0, 29.1),
           ('荆州', 111.3, 28.2), ('益州', 103.2, 29.3), ('凉州', 101.2, 38.2), ('司隶', 110.0, 35.7),
           ('交州', 108.2, 23.2), ('雍州', 106.5, 36.6)]
SEAS = [('渤海', 120.1, 39.0), ('黄海', 123.4, 35.6), ('东海', 123.6, 29.2)]


def draw_labels(ctx):
    ctx.select_font_face('AR PL UKai CN', cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)

    def spaced(text, x, y, size, colour, alpha, spacing):
        ctx.set_font_size(size)
        widths = [ctx.text_extents(ch).x_advance for ch in text]
        total = sum(widths) + spacing * (len(text) - 1)
        cx = x - total / 2
        for ch, wd in zip(text, widths):
            ctx.move_to(cx, y + size * 0.35)
            ctx.text_path(ch)
            cx += wd + spacing
        ctx.set_source_rgba(0.96, 0.9, 0.75, alpha * 0.5)
        ctx.set_line_width(5)
        ctx.stroke_preserve()
        ctx.set_source_rgba(colour[0], colour[1], colour[2], alpha)
        ctx.fill()

    for name, lon, lat in REGIONS:
        x, y = lonlat_to_px(lon, lat)
        spaced(name, x, y, 120, (0.30, 0.17, 0.10), 0.34, 60)
    for name, lon, lat in SEAS:
        x, y = lonlat_to_px(lon, lat)
        spaced(name, x, y, 110, (0.10, 0.22, 0.32), 0.4, 70)


def draw_compass(ctx, cx, cy, r):
    ctx.save()
    ctx.translate(cx, cy)
    ctx.set_line_join(cairo.LINE_JOIN_MITER)
    ctx.arc(0, 0, r * 0.78, 0, 2 * math.pi)
    ctx.set_source_rgba(0.88, 0.8, 0.6, 0.5)
    ctx.fill_preserve()
    ctx.set_source_rgba(0.28, 0.2, 0.12, 0.8)
    ctx.set_line_width(3)
    ctx.stroke()
    ctx.arc(0, 0, r * 0.7, 0, 2 * math.pi)
    ctx.set_line_width(1.5)
    ctx.stroke()
    for k in range(8):
        a = k * math.pi / 4
        length = r if k % 2 == 0 else r * 0.62
        wide = r * 0.13 if k % 2 == 0 else r * 0.1
        for side, shade in ((1, (0.55, 0.18, 0.12)), (-1, (0.85, 0.72, 0.45))):
            ctx.move_to(0, 0)
            ctx.line_to(math.sin(a) * length, -math.cos(a) * length)
            ctx.line_to(math.sin(a + side * math.pi / 2) * wide, -math.cos(a + side * math.pi / 2) * wide)
            ctx.close_path()
            ctx.set_source_rgb(*shade)
            ctx.fill_preserve()
            ctx.set_source_rgb(0.25, 0.17, 0.1)
            ctx.set_line_width(1.5)
            ctx.stroke()
    ctx.select_font_face('AR PL UKai CN', cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL)
    ctx.set_font_size(r * 0.32)
    for ch, a in (('北', 0), ('东', 90), ('南', 180), ('西', 270)):
        ext = ctx.text_extents(ch)
        d = r * 1.18
        x = math.sin(math.radians(a)) * d - ext.x_advance / 2
        y = -math.cos(math.radians(a)) * d + ext.height / 2
        ctx.move_to(x, y)
        ctx.set_source_rgb(0.3, 0.16, 0.1)
        ctx.show_text(ch)
    ctx.restore()


def draw_frame(ctx):
    ctx.set_line_join(cairo.LINE_JOIN_MITER)
    ctx.rectangle(10, 10, W - 20, H - 20)
    ctx.set_source_rgb(0.24, 0.15, 0.09)
    ctx.set_line_width(8)
    ctx.stroke()
    ctx.rectangle(24, 24, W - 48, H - 48)
    ctx.set_line_width(2.5)
    ctx.stroke()


# ---------------------------------------------------------------- main


def main():
    out = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else OUT
    rng = np.random.RandomState(SEED)
    with tempfile.TemporaryDirectory() as work:
        mask, shores, rivers = gmt_geodata(work)
    cities, routes = road_lines.load()

    e, rough = elevation(rng, 4.0)
    e = resize_f(e, W, H)
    # Fine relief, strongest in the mountains.
    rugged = resize_f(rough, W, H)
    del rough
    ridged = 1 - np.abs(fbm(rng, W, H, 110, 4) * 2 - 1)
    fine = 1 - np.abs(fbm(rng, W, H, 28, 3) * 2 - 1)
    e = e + rugged * ((ridged ** 2) * 0.12 + (fine ** 2) * 0.025)
    del fine
    del ridged
    land = (mask >= 1).astype(np.float32)
    lake = (mask == 2).astype(np.float32)
    # Coasts fall gently to the sea.
    e *= smoothstep(0.0, 0.6, gauss(land, 6))

    ys = LAT1 - (np.arange(H, dtype=np.float32) + 0.5) * (LAT1 - LAT0) / H
    xs = LON0 + (np.arange(W, dtype=np.float32) + 0.5) * (LON1 - LON0) / W
    lat = np.broadcast_to(ys[:, None], (H, W))
    lon = np.broadcast_to(xs[None, :], (H, W))
    col = paint_land(rng, e, (lon, lat))
    shade = hillshade(e, 420.0)
    del lat, lon
    # Warm light, cool violet shadows.
    light = np.clip(shade, 0.0, 1.3)
    col = col * (0.58 + 0.42 * light[..., None])
    shadow = np.clip(1 - shade, 0, 1)[..., None]
    col = col * (1 - 0.3 * shadow) + rgb(0x5A5670) * 0.3 * shadow
    del shade, light, shadow

    # Sea: light shallows along the coast, deep water offshore, the painter's echo lines of the coast.
    sea = 1 - land
    near = resize_f(gauss(resize_f(land, W // 4, H // 4), 18), W, H)
    far = resize_f(gauss(resize_f(land, W // 4, H // 4), 55), W, H)
    depth = np.clip(1 - (near * 0.6 + far * 1.4), 0, 1)
    water = lerp(np.broadcast_to(rgb(0x8DB9B4), (H, W, 3)), np.broadcast_to(rgb(0x436F8C), (H, W, 3)),
                 smoothstep(0.3, 0.95, depth))
    echo = np.zeros((H, W), np.float32)
    for t in (0.32, 0.2, 0.11):
        echo = np.maximum(echo, np.exp(-((near - t) / 0.012) ** 2))
    water = water + (np.array([235, 240, 230], np.float32) - water) * (echo * 0.35)[..., None]
    water *= (0.96 + 0.08 * fbm(rng, W, H, 300, 3))[..., None]
    lake_col = np.broadcast_to(rgb(0x7FAAB2), (H, W, 3))
    # Soft edges between land and water.
    land_soft = gauss(land, 1.2)
    lake_soft = gauss(lake, 1.2)
    col = lerp(water, col, land_soft)
    col = lerp(col, lake_col, lake_soft)
    del water, near, far, depth, echo, sea

    # Brushwork and paper.
    brush = fbm(rng, W, H, 36, 2)
    paper = rng.random_sample((H, W)).astype(np.float32)
    col *= (0.95 + 0.1 * brush + 0.03 * (paper - 0.5))[..., None]
    del brush, paper
    # A darker rim, as an old painted sheet.
    vy = np.abs(np.linspace(-1, 1, H, dtype=np.float32))[:, None]
    vx = np.abs(np.linspace(-1, 1, W, dtype=np.float32))[None, :]
    rim = smoothstep(0.82, 1.0, np.maximum(vx, vy))
    col *= (1 - 0.22 * rim)[..., None]
    del rim

    # Highlights bend softly below pure white, as paint on paper.
    knee = 165.0
    col = np.where(col > knee, knee + (col - knee) * 0.4, col)
    np.clip(col, 0, 255, out=col)
    # Nothing of the ground may look like a road's red or a water route's cream: such pixels are toned down.
    r_, g_, b_ = col[..., 0], col[..., 1], col[..., 2]
    reddish = (r_ > 150) & (g_ < 125) & (b_ < 110) & (r_ - g_ > 65)
    creamy = (r_ > 185) & (g_ > 190) & (b_ > 150) & (b_ < g_ + 12)
    print('toned down: %d reddish, %d cream pixels' % (reddish.sum(), creamy.sum()))
    col[reddish] = col[reddish] * np.array([0.8, 1.0, 1.0], np.float32)
    col[creamy] = col[creamy] * np.float32(0.88)
    del reddish, creamy, r_, g_, b_

    argb = np.empty((H, W, 4), np.uint8)
    argb[..., 0] = col[..., 2]
    argb[..., 1] = col[..., 1]
    argb[..., 2] = col[..., 0]
    argb[..., 3] = 255
    del col
    surface = cairo.ImageSurface.create_for_data(argb, cairo.FORMAT_ARGB32, W, H, W * 4)
    ctx = cairo.Context(surface)
    ctx.set_antialias(cairo.ANTIALIAS_GOOD)
    draw_labels(ctx)
    draw_vectors(ctx, shores, rivers, routes)
    cx, cy = lonlat_to_px(124.4, 23.6)
    draw_compass(ctx, cx, cy, 190)
    draw_frame(ctx)
    surface.flush()
    img = Image.fromarray(argb[..., [2, 1, 0]].copy(), 'RGB')
    del argb
    os.makedirs(out, exist_ok=True)
    img.save(os.path.join(out, 'map_bk.jpg'), 'JPEG', quality=86, subsampling=0, optimize=True)
    img.resize((1144, 747), Image.LANCZOS).save(os.path.join(out, 'map_bk_mini.png'), 'PNG', optimize=True)
    print('map_bk.jpg', os.path.getsize(os.path.join(out, 'map_bk.jpg')), 'bytes')


if __name__ == '__main__':
    main()
