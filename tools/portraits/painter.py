"""Paints one portrait in the manner of a court painting on aged silk: flat mineral colours modelled with soft
washes, fine ink outlines that swell and fade like a brush line, a wash of the faction colour behind the head.

Everything is drawn on a 4x canvas with PIL and numpy and reduced at the end; all randomness comes from
generators seeded by the officer's name, so a rerun paints the same picture.
"""

import math

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

SCALE = 3


def catmull(points, closed=False, per=12):
    """A smooth curve through the points (centripetal Catmull-Rom, which makes no loops or cusps), as a list of
    points."""
    pts = list(points)
    if closed:
        pts = [pts[-1]] + pts + [pts[0], pts[1]]
    else:
        pts = [pts[0]] + pts + [pts[-1]]
    out = []
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[i + 1], pts[i + 2]
        t0 = 0.0
        t1 = t0 + max(math.dist(p0, p1), 1e-6) ** 0.5
        t2 = t1 + max(math.dist(p1, p2), 1e-6) ** 0.5
        t3 = t2 + max(math.dist(p2, p3), 1e-6) ** 0.5
        for k in range(per):
            t = t1 + (t2 - t1) * k / per
            pt = []
            for j in (0, 1):
                a1 = (t1 - t) / (t1 - t0) * p0[j] + (t - t0) / (t1 - t0) * p1[j]
                a2 = (t2 - t) / (t2 - t1) * p1[j] + (t - t1) / (t2 - t1) * p2[j]
                a3 = (t3 - t) / (t3 - t2) * p2[j] + (t - t2) / (t3 - t2) * p3[j]
                b1 = (t2 - t) / (t2 - t0) * a1 + (t - t0) / (t2 - t0) * a2
                b2 = (t3 - t) / (t3 - t1) * a2 + (t - t1) / (t3 - t1) * a3
                pt.append((t2 - t) / (t2 - t1) * b1 + (t - t1) / (t2 - t1) * b2)
            out.append(tuple(pt))
    if not closed:
        out.append(pts[-2])
    return out


class Canvas:
    def __init__(self, size, seed, paper):
        self.size = size
        self.S = size * SCALE
        self.rng = np.random.default_rng(seed)
        self.rgb = np.empty((self.S, self.S, 3))
        self.rgb[:] = paper
        # one brush texture for the whole picture: streaks along the strokes of a wash
        n = self.rng.random((self.S // 4, self.S // 4))
        img = Image.fromarray((n * 255).astype(np.uint8)).resize((self.S, self.S), Image.BICUBIC)
        img = img.filter(ImageFilter.GaussianBlur(self.S * 0.004))
        self.tex = np.asarray(img, float) / 255 - 0.5
        fine = self.rng.random((self.S, self.S))
        self.fibre = (np.asarray(Image.fromarray((fine * 255).astype(np.uint8)).filter(ImageFilter.BoxBlur(1)), float)
                      / 255 - 0.5)

    # -- geometry
    def px(self, pts):
        return [(x * self.S, y * self.S) for x, y in pts]

    def mask(self, draw):
        img = Image.new("L", (self.S, self.S), 0)
        draw(ImageDraw.Draw(img), self.S)
        return np.asarray(img, float) / 255

    def poly(self, pts, smooth=True, closed=True):
        pts = catmull(pts, closed=closed) if smooth else pts
        m = self.mask(lambda d, S: d.polygon(self.px(pts), fill=255))
        # the scanline fill can leave a stray one-pixel row between two sharp tips at the same height: drop
        # pixels with nothing above and below them
        neighbours = np.maximum(np.roll(m, 1, axis=0), np.roll(m, -1, axis=0))
        return m * (neighbours > 0)

    def ellipse(self, cx, cy, rx, ry):
        return self.mask(lambda d, S: d.ellipse([(cx - rx) * S, (cy - ry) * S, (cx + rx) * S, (cy + ry) * S], fill=255))

    def box(self, m, pad):
        """The rows and columns where the mask is set, widened by `pad` (a fraction of the size)."""
        rows = np.flatnonzero(m.any(axis=1))
        if len(rows) == 0:
            return None
        cols = np.flatnonzero(m.any(axis=0))
        p = int(pad * self.S) + 2
        return (slice(max(0, rows[0] - p), min(self.S, rows[-1] + p + 1)),
                slice(max(0, cols[0] - p), min(self.S, cols[-1] + p + 1)))

    @staticmethod
    def _blur(m, r_px):
        img = Image.fromarray(np.clip(m * 255, 0, 255).astype(np.uint8))
        return np.asarray(img.filter(ImageFilter.GaussianBlur(max(0.5, r_px))), float) / 255

    def blur(self, m, r):
        b = self.box(m, r * 3)
        out = np.zeros_like(m)
        if b is not None:
            out[b] = self._blur(m[b], r * self.S)
        return out

    # -- painting
    def fill(self, m, colour, depth=0.35, light=0.25, tex=0.08, soft=0.04):
        """A colour modelled as a rounded form lit from the upper left, with a little brush texture."""
        b = self.box(m, soft * 3)
        if b is None:
            return
        mm = m[b]
        d = max(1, int(self.S * soft * 0.5))
        inner = np.clip((self._blur(mm, soft * self.S) - 0.5) * 2, 0, 1)
        shifted = np.zeros_like(mm)
        shifted[:-d, :-d] = mm[d:, d:]
        lit = np.clip((self._blur(shifted * mm, soft * 1.2 * self.S) - 0.5) * 2, 0, 1)
        factor = (1 - depth * (1 - inner)) * (1 - light * 0.5 + light * lit) * (1 + tex * self.tex[b])
        col = np.asarray(colour, float)[None, None, :] * factor[..., None]
        a = mm[..., None]
        self.rgb[b] = self.rgb[b] * (1 - a) + col * a

    def comp(self, m, col, alpha=1.0):
        b = self.box(m, 0)
        if b is None:
            return
        al = alpha[b] if isinstance(alpha, np.ndarray) else alpha
        a = np.clip(m[b] * al, 0, 1)[..., None]
        colour = np.asarray(col, float)
        if colour.ndim == 3:
            colour = colour[b]
        self.rgb[b] = self.rgb[b] * (1 - a) + colour * a

    def wash(self, m, colour, alpha):
        """A translucent layer of colour, as a glaze over what is there."""
        self.comp(m, colour, alpha)

    def outline(self, m, width=0.006, ink=(46, 34, 28), alpha=0.85):
        """The ink line round a shape, swelling and fading along its length."""
        b = self.box(m, width * 2)
        if b is None:
            return
        w = max(3, int(self.S * width) | 1)
        img = Image.fromarray(np.clip(m[b] * 255, 0, 255).astype(np.uint8))
        edge = (np.asarray(img.filter(ImageFilter.MaxFilter(w)), float) - np.asarray(img.filter(ImageFilter.MinFilter(w)), float)) / 255
        edge = self._blur(edge, 0.0012 * self.S)
        a = np.clip(edge * alpha * (0.75 + 0.5 * self.tex[b]), 0, 1)[..., None]
        self.rgb[b] = self.rgb[b] * (1 - a) + np.asarray(ink, float) * a

    def stroke(self, pts, width, colour, alpha=0.9, taper=True, smooth=True):
        """A brush stroke along the points: thin at both ends, full in the middle."""
        path = catmull(pts, per=16) if smooth and len(pts) > 2 else list(pts)
        if len(path) < 2:
            return
        S = self.S
        x0 = max(0, int(min(p[0] for p in path) * S - width * S - 3))
        y0 = max(0, int(min(p[1] for p in path) * S - width * S - 3))
        x1 = min(S, int(max(p[0] for p in path) * S + width * S + 4))
        y1 = min(S, int(max(p[1] for p in path) * S + width * S + 4))
        if x1 <= x0 or y1 <= y0:
            return
        # resample evenly so the width does not follow the spacing of the points
        seg = [math.dist(path[i], path[i + 1]) for i in range(len(path) - 1)]
        total = sum(seg) or 1e-6
        steps = max(8, int(total * S / 1.5))
        img = Image.new("L", (x1 - x0, y1 - y0), 0)
        d = ImageDraw.Draw(img)
        i, acc = 0, 0.0
        for k in range(steps + 1):
            target = total * k / steps
            while i < len(seg) - 1 and acc + seg[i] < target:
                acc += seg[i]
                i += 1
            t = (target - acc) / (seg[i] or 1e-6)
            x = (path[i][0] + (path[i + 1][0] - path[i][0]) * t) * S - x0
            y = (path[i][1] + (path[i + 1][1] - path[i][1]) * t) * S - y0
            u = k / steps
            r = (width * (math.sin(math.pi * u) ** 0.6 if taper else 1.0) * 0.5 + 0.0008) * S
            d.ellipse([x - r, y - r, x + r, y + r], fill=255)
        m = self._blur(np.asarray(img, float) / 255, 0.0008 * S)
        a = np.clip(m * alpha, 0, 1)[..., None]
        b = (slice(y0, y1), slice(x0, x1))
        self.rgb[b] = self.rgb[b] * (1 - a) + np.asarray(colour, float) * a

    def finish(self):
        """Silk grain, a warm varnish and a darker rim, then down to the real size."""
        rgb = self.rgb * (1 + 0.05 * self.fibre[..., None]) * (1 + 0.04 * self.tex[..., None])
        yy, xx = np.mgrid[0:self.S, 0:self.S] / self.S
        vign = 1 - 0.22 * np.clip(((xx - 0.5) ** 2 + (yy - 0.45) ** 2) * 2.2 - 0.12, 0, 1)
        rgb = rgb * vign[..., None]
        grey = rgb.mean(axis=2, keepdims=True)
        rgb = rgb * 0.9 + grey * 0.1
        rgb = rgb * np.array([1.0, 0.97, 0.9]) + np.array([6, 4, 0])
        img = Image.fromarray(np.clip(np.round(rgb), 0, 255).astype(np.uint8), "RGB")
        # the figure is drawn on a larger field; the picture is its middle, so the face fills a small circle
        S = self.S
        img = img.resize((self.size, self.size), Image.LANCZOS, box=(0.11 * S, 0.09 * S, 0.89 * S, 0.87 * S))
        return img.filter(ImageFilter.UnsharpMask(radius=0.8, percent=40, threshold=1))


def _darker(c, k):
    return tuple(max(0, int(v * k)) for v in c)


def _mix(a, b, t):
    return tuple(int(x * (1 - t) + y * t) for x, y in zip(a, b))


INK = (44, 32, 26)
SILK = (222, 204, 166)


def paint(look, size):
    """The finished portrait of one officer as a PIL image of size x size."""
    c = Canvas(size, look.seed & 0xFFFFFFFF, SILK)
    rng = np.random.default_rng((look.seed >> 8) & 0xFFFFFFFF)
    _background(c, look, rng)
    c.rgb_background = c.rgb.copy()
    g = _geometry(look)
    _weapon(c, look, g)
    _back_of_head(c, look, g)
    _body(c, look, g, rng)
    _neck(c, look, g)
    _head(c, look, g)
    _face(c, look, g, rng)
    _beard(c, look, g, rng)
    _hair_and_hat(c, look, g, rng)
    _accessories(c, look, g, rng)
    if look.role == "silhouette":
        _silhouette(c, look)
    return c.finish()


def _background(c, look, rng):
    yy, xx = np.mgrid[0:c.S, 0:c.S] / c.S
    # aged stains and the faction's wash behind the head
    stains = c.blur(rng.random((c.S, c.S)), 0.06)
    stains = (stains - stains.mean()) / (stains.std() + 1e-6)
    c.rgb *= (1 + 0.05 * stains)[..., None]
    halo = np.clip(1 - np.sqrt((xx - 0.5) ** 2 + ((yy - 0.40) * 1.05) ** 2) / 0.46, 0, 1) ** 0.8
    c.wash(halo, look.backdrop, 0.62)
    ring = np.exp(-((np.sqrt((xx - 0.5) ** 2 + (yy - 0.40) ** 2) - 0.36) / 0.012) ** 2)
    c.wash(ring, _darker(look.backdrop, 0.7), 0.25)


def _geometry(look):
    cx = 0.5 + look.turn * 0.012
    cy = 0.43
    return dict(cx=cx, cy=cy, fw=look.face_w, fh=look.face_h, tx=look.turn * look.face_w * 0.12,
                eye_y=cy + look.face_h * 0.04, chin=cy + look.face_h * 1.0)


def _face_outline(g, jaw):
    cx, cy, fw, fh, tx = g["cx"], g["cy"], g["fw"], g["fh"], g["tx"]
    jw = 0.5 + 0.32 * jaw
    return [
        (cx, cy - fh), (cx + fw * 0.8, cy - fh * 0.8), (cx + fw, cy - fh * 0.3), (cx + fw * 0.97, cy + fh * 0.2),
        (cx + fw * jw, cy + fh * 0.7), (cx + fw * 0.3 + tx * 0.5, cy + fh * 0.98), (cx + tx * 0.5, cy + fh * 1.02),
        (cx - fw * 0.3 + tx * 0.5, cy + fh * 0.98), (cx - fw * jw, cy + fh * 0.7), (cx - fw * 0.97, cy + fh * 0.2),
        (cx - fw, cy - fh * 0.3), (cx - fw * 0.8, cy - fh * 0.8),
    ]


def _back_of_head(c, look, g):
    cx, cy, fw, fh = g["cx"], g["cy"], g["fw"], g["fh"]
    if look.hat in ("bald",):
        return
    if "female" in look.extras:
        # long hair falling behind the shoulders
        m = c.poly([(cx - fw * 1.25, cy - fh * 0.4), (cx, cy - fh * 1.2), (cx + fw * 1.25, cy - fh * 0.4),
                    (cx + fw * 1.5, cy + fh * 1.6), (cx - fw * 1.5, cy + fh * 1.6)])
        c.fill(m, look.hair, depth=0.3, light=0.3)
        c.outline(m, 0.004)


def _body(c, look, g, rng):
    cx, cy, fh = g["cx"], g["cy"], g["fh"]
    top = cy + fh * 1.35
    armour = look.body == "armour"
    wide = 0.0 if not armour else 0.05
    if "broad" in look.extras:
        wide += 0.03
    shoulders = [(0.03 - wide, 1.05), (0.06 - wide, 0.88), (0.18 - wide * 0.5, top + 0.07), (0.36, top + 0.01),
                 (cx, top - 0.005), (0.64, top + 0.01), (0.82 + wide * 0.5, top + 0.07), (0.94 + wide, 0.88),
                 (0.97 + wide, 1.05)]
    body = c.poly(shoulders)
    if look.body == "nanman":
        c.fill(body, look.skin, depth=0.35, light=0.35)
        c.outline(body, 0.005)
        # a leopard pelt over one shoulder
        pelt = c.poly([(0.55, top + 0.02), (0.86, top + 0.08), (0.98, 0.9), (0.9, 1.05), (0.62, 1.05), (0.5, 0.85)])
        pelt = pelt * body
        c.fill(pelt, (196, 146, 70), depth=0.3)
        for _ in range(26):
            x, y = 0.52 + rng.random() * 0.45, top + 0.03 + rng.random() * 0.3
            spot = c.ellipse(x, y, 0.012, 0.009) * pelt
            c.comp(spot, (70, 44, 30), 0.85)
        c.outline(pelt, 0.005)
        # necklace of beads and teeth
        for k in range(13):
            t = k / 12
            x = cx - 0.13 + 0.26 * t
            y = top + 0.05 + 0.06 * math.sin(math.pi * t)
            b = c.ellipse(x, y, 0.011, 0.011 if k % 2 else 0.018)
            c.fill(b, (230, 222, 200) if k % 2 == 0 else (170, 60, 40), depth=0.5, light=0.5)
            c.outline(b, 0.003, alpha=0.6)
        if "female" in look.extras:
            top_cloth = c.poly([(0.3, 0.9), (0.7, 0.9), (0.74, 1.05), (0.26, 1.05)]) * body
            c.fill(top_cloth, (150, 50, 40), depth=0.3)
            c.outline(top_cloth, 0.004)
        return
    if armour:
        c.fill(body, _mix(look.metal, (60, 60, 60), 0.25), depth=0.4, light=0.35)
        _scales(c, body, look.metal, rng, top)
        c.outline(body, 0.006)
        # a cloak in the robe colour behind the pauldrons' edge
        for side in (-1, 1):
            px_ = cx + side * 0.33
            pad = c.poly([(px_ - 0.13, top + 0.06), (px_ + side * 0.02, top + 0.0), (px_ + 0.13, top + 0.06),
                          (px_ + side * 0.17, top + 0.2), (px_ - side * 0.02, top + 0.26), (px_ - side * 0.15, top + 0.18)])
            c.fill(pad, look.metal, depth=0.45, light=0.45)
            for row in range(3):
                y = top + 0.08 + row * 0.055
                c.stroke([(px_ - 0.11, y), (px_, y + 0.025), (px_ + 0.11, y)], 0.006, _darker(look.metal, 0.5), 0.6, taper=False)
            c.outline(pad, 0.006)
        # the round breast mirrors
        for side in (-1, 1):
            mirror = c.ellipse(cx + side * 0.105, top + 0.21, 0.065, 0.06)
            c.fill(mirror, _mix(look.metal, (240, 236, 220), 0.25), depth=0.5, light=0.6)
            c.outline(mirror, 0.005)
        # a scarf of the faction's colour round the neck
        scarf = c.poly([(cx - 0.13, top + 0.0), (cx, top + 0.05), (cx + 0.13, top + 0.0), (cx + 0.1, top + 0.09),
                        (cx, top + 0.12), (cx - 0.1, top + 0.09)])
        c.fill(scarf, look.trim, depth=0.35, light=0.3)
        c.outline(scarf, 0.005)
        return
    # robe with crossed collar, the wearer's left lapel over the right
    c.fill(body, look.robe, depth=0.35, light=0.3)
    for k in range(5):
        x0 = 0.12 + k * 0.19 + rng.random() * 0.04
        c.stroke([(x0, 0.99), (x0 + 0.02, 0.93), (x0 + 0.05, 0.9)], 0.004, _darker(look.robe, 0.72), 0.4)
    inner = c.poly([(cx - 0.075, top - 0.005), (cx + 0.075, top - 0.005), (cx + 0.02, top + 0.16), (cx - 0.02, top + 0.16)],
                   smooth=False) * body
    c.fill(inner, (234, 228, 212), depth=0.2)
    lap_r = [(cx + 0.07, top - 0.01), (cx + 0.125, top + 0.01), (cx - 0.12, 1.06), (cx - 0.2, 1.06)]
    lap_l = [(cx - 0.07, top - 0.01), (cx - 0.125, top + 0.01), (cx - 0.02, top + 0.12), (cx + 0.0, top + 0.17)]
    for pts in (lap_l, lap_r):
        band = c.poly(pts, smooth=False) * body
        c.fill(band, look.trim, depth=0.25)
        c.outline(band, 0.004, alpha=0.7)
    c.outline(body, 0.006)
    if look.role == "ruler":
        # embroidered roundels on the chest
        for side in (-1, 1):
            disc = c.ellipse(cx + side * 0.22, top + 0.2, 0.045, 0.045)
            c.fill(disc, (206, 168, 80), depth=0.4, light=0.5)
            c.outline(disc, 0.003, alpha=0.6)


def _scales(c, region, metal, rng, top):
    """Rows of lamellae over an armoured body."""
    dark = _darker(metal, 0.55)
    rows = int((1.05 - top) / 0.03)
    for r in range(rows):
        y = top + 0.02 + r * 0.03
        off = 0.012 if r % 2 else 0
        xs = np.arange(0.0 + off, 1.0, 0.024)
        img = Image.new("L", (c.S, c.S), 0)
        d = ImageDraw.Draw(img)
        for x in xs:
            d.arc([(x - 0.012) * c.S, (y - 0.02) * c.S, (x + 0.012) * c.S, (y + 0.012) * c.S], 20, 160,
                  fill=255, width=max(1, int(c.S * 0.003)))
        m = np.asarray(img, float) / 255 * region
        c.comp(m, dark, 0.55)


def _neck(c, look, g):
    cx, cy, fw, fh = g["cx"], g["cy"], g["fw"], g["fh"]
    neck = c.poly([(cx - fw * 0.55, cy + fh * 0.6), (cx + fw * 0.55, cy + fh * 0.6), (cx + fw * 0.62, cy + fh * 1.45),
                   (cx, cy + fh * 1.52), (cx - fw * 0.62, cy + fh * 1.45)], smooth=False)
    c.fill(neck, _darker(look.skin, 0.86), depth=0.4)
    c.outline(neck, 0.004, alpha=0.55)
    shadow = c.ellipse(cx, cy + fh * 1.0, fw * 0.6, fh * 0.18) * neck
    c.wash(c.blur(shadow, 0.01), _darker(look.skin, 0.5), 0.35)


def _head(c, look, g):
    cx, cy, fw, fh = g["cx"], g["cy"], g["fw"], g["fh"]
    ear_rx, ear_ry = (0.04, 0.075) if "big_ears" in look.extras else (0.026, 0.05)
    for side in (-1, 1):
        if look.hat in ("helmet", "plume_helmet", "lion_helmet"):
            continue
        ex = cx + side * fw * 0.98 + (g["tx"] * 0.3 if side * look.turn < 0 else 0)
        ear = c.ellipse(ex, cy + fh * 0.1 + (0.012 if "big_ears" in look.extras else 0), ear_rx, ear_ry)
        c.fill(ear, _darker(look.skin, 0.92), depth=0.45)
        c.outline(ear, 0.004, alpha=0.7)
        if "earrings" in look.extras:
            ring = c.ellipse(ex, cy + fh * 0.1 + ear_ry + 0.012, 0.012, 0.014)
            hole = c.ellipse(ex, cy + fh * 0.1 + ear_ry + 0.012, 0.006, 0.008)
            c.fill(np.clip(ring - hole, 0, 1), (212, 170, 70), depth=0.3, light=0.6)
    face = c.poly(_face_outline(g, look.jaw))
    c.fill(face, look.skin, depth=0.32, light=0.28, tex=0.05)
    c.face_mask = face
    c.outline(face, 0.005, alpha=0.8)


def _face(c, look, g, rng):
    cx, cy, fw, fh, tx = g["cx"], g["cy"], g["fw"], g["fh"], g["tx"]
    ey = g["eye_y"]
    female = "female" in look.extras
    # a warm flush on the cheeks
    for side in (-1, 1):
        blush = c.ellipse(cx + side * fw * 0.55 + tx, ey + fh * 0.28, fw * 0.28, fh * 0.14) * c.face_mask
        c.wash(c.blur(blush, 0.02), (210, 100, 90), 0.22 if female else 0.12)
    ew = 0.04 if "wide_eyes" not in look.extras else 0.043
    eh = 0.011 if "narrow_eyes" in look.extras else (0.019 if "wide_eyes" in look.extras else 0.015 * look.eye_h)
    if female:
        eh *= 1.1
    lift = 0.006 if "narrow_eyes" in look.extras or look.force > 85 else 0.002 + look.eye_lift
    for side in (-1, 1):
        ex = cx + side * look.eye_gap + tx
        if "eyepatch" in look.extras and side == 1:
            patch = c.ellipse(ex, ey, ew * 0.8, 0.03)
            c.fill(patch, (40, 34, 30), depth=0.3)
            c.stroke([(cx - fw * 1.0, ey - 0.06), (ex - 0.02, ey - 0.025)], 0.006, (40, 34, 30), 0.9, taper=False)
            c.stroke([(ex + 0.02, ey - 0.02), (cx + fw * 1.0, ey - 0.01)], 0.006, (40, 34, 30), 0.9, taper=False)
            continue
        inner_x, outer_x = ex - side * ew * 0.5, ex + side * ew * 0.5
        top = [(inner_x, ey), (ex - side * ew * 0.1, ey - eh), (outer_x, ey - lift - eh * 0.2)]
        bottom = [(outer_x, ey - lift - eh * 0.2), (ex, ey + eh * 0.75), (inner_x, ey)]
        white = c.poly(top + bottom[1:], smooth=True)
        c.fill(white, (236, 228, 212), depth=0.25, tex=0.0, soft=0.01)
        iris_col = (74, 110, 70) if "green_eyes" in look.extras else (52, 36, 28)
        iris = c.ellipse(ex + side * 0.002 + look.turn * 0.004, ey - eh * 0.1, eh * 0.95, eh * 0.95) * white
        c.fill(iris, iris_col, depth=0.3, tex=0.0, soft=0.008)
        glint = c.ellipse(ex - 0.004 + look.turn * 0.004, ey - eh * 0.45, 0.0035, 0.0035) * white
        c.comp(glint, (250, 246, 236), 0.8)
        c.stroke(top, 0.0075 if not female else 0.009, INK, 0.95)
        c.stroke(bottom, 0.0025, INK, 0.45)
        # brow
        tilt = look.brow_tilt * 0.02
        thick = 0.008 + max(0, look.force - 50) / 50 * 0.007 + (0.004 if "brows" in look.extras else 0)
        if female:
            thick, tilt = 0.005, 0.004
        bcol = (226, 220, 206) if "white_brows" in look.extras else _mix(look.hair, INK, 0.3)
        by = ey - 0.034 - eh * 0.4
        c.stroke([(ex - side * 0.028, by + 0.002), (ex + side * 0.005, by - 0.006 - tilt * 0.5),
                  (ex + side * 0.035, by - tilt - 0.002)], thick, bcol, 0.92)
    # nose
    ny = cy + fh * (0.36 + 0.06 * look.nose)
    c.stroke([(cx + tx * 1.4 - 0.006, ey + 0.005), (cx + tx * 1.6 - 0.004, ny - 0.02), (cx + tx * 1.7 + 0.004, ny)],
             0.004, _darker(look.skin, 0.55), 0.7)
    c.stroke([(cx + tx * 1.5 - 0.018, ny - 0.004), (cx + tx * 1.5 - 0.008, ny + 0.006), (cx + tx * 1.5 + 0.002, ny + 0.004)],
             0.0035, _darker(look.skin, 0.5), 0.8)
    c.stroke([(cx + tx * 1.5 + 0.018, ny - 0.004), (cx + tx * 1.5 + 0.010, ny + 0.006)], 0.0035, _darker(look.skin, 0.5), 0.7)
    # mouth
    my = cy + fh * 0.64
    mw = 0.034 * look.mouth if not female else 0.028
    droop = max(-0.006, min(0.006, -look.smile * 0.008))
    lip = c.poly([(cx + tx - mw, my + droop), (cx + tx, my - 0.004), (cx + tx + mw, my + droop), (cx + tx, my + 0.016)])
    c.fill(lip, (196, 86, 76) if female else _mix(look.skin, (150, 60, 50), 0.45), depth=0.2, tex=0.0, soft=0.01)
    c.stroke([(cx + tx - mw, my + droop), (cx + tx, my + 0.002), (cx + tx + mw, my + droop)], 0.004, _darker(look.skin, 0.35), 0.85)
    # age
    if look.age >= 46:
        k = min(1.0, (look.age - 44) / 20)
        line = _darker(look.skin, 0.6)
        for i in range(2 if look.age < 58 else 3):
            y = cy - fh * 0.45 + i * 0.014
            c.stroke([(cx - fw * 0.45, y + 0.004), (cx, y - 0.003), (cx + fw * 0.45, y + 0.004)], 0.003, line, 0.35 * k)
        for side in (-1, 1):
            c.stroke([(cx + tx + side * 0.03, ny - 0.01), (cx + tx + side * 0.05, ny + 0.03), (cx + tx + side * 0.052, my + 0.02)],
                     0.004, line, 0.45 * k)
            ex = cx + side * look.eye_gap + tx
            c.stroke([(ex + side * 0.03, ey + 0.004), (ex + side * 0.045, ey + 0.014)], 0.0025, line, 0.4 * k)
            c.stroke([(ex - 0.02, ey + 0.022), (ex + 0.02, ey + 0.022)], 0.003, line, 0.3 * k)
    if "scar" in look.extras:
        c.stroke([(cx - fw * 0.7, ey + 0.01), (cx - fw * 0.35, ey + 0.07)], 0.005, (150, 60, 50), 0.7)


def _beard(c, look, g, rng):
    style = look.beard
    if style == "none":
        return
    cx, cy, fw, fh, tx = g["cx"], g["cy"], g["fw"], g["fh"], g["tx"]
    col = look.beard_colour
    dark = _mix(col, INK, 0.45) if sum(col) > 300 else _mix(col, (120, 110, 100), 0.25)
    my = cy + fh * 0.64
    ny = cy + fh * 0.42
    chin = g["chin"]

    def strands(region, n, length, spread, colour, alpha):
        ys, xs = np.nonzero(region > 0.5)
        if len(xs) == 0:
            return
        pick = rng.integers(0, len(xs), n)
        for p in pick:
            x, y = xs[p] / c.S, ys[p] / c.S
            dx = (x - cx) * spread
            c.stroke([(x, y), (x + dx * 0.5, y + length * 0.5), (x + dx, y + length)], 0.0028, colour, alpha)

    def mass(pts, alpha=1.0):
        m = c.poly(pts)
        c.fill(m, col, depth=0.3, light=0.35, tex=0.18)
        return m

    if style in ("moustache", "goatee", "three", "long", "full", "bristle"):
        shape = look.moustache if style not in ("full", "bristle") else "droop"
        for side in (-1, 1):
            if shape == "short":
                pts = [(cx + tx + side * 0.005, ny + 0.016), (cx + tx + side * 0.022, ny + 0.02), (cx + tx + side * 0.034, my - 0.006)]
            elif shape == "curl":
                pts = [(cx + tx + side * 0.006, ny + 0.016), (cx + tx + side * 0.03, my - 0.01), (cx + tx + side * 0.05, my - 0.014),
                       (cx + tx + side * 0.058, my - 0.026)]
            else:
                pts = [(cx + tx + side * 0.006, ny + 0.016), (cx + tx + side * 0.03, my - 0.004), (cx + tx + side * 0.05, my + 0.02)]
            c.stroke(pts, 0.011 if style != "moustache" else 0.009, col, 0.95)
    if style == "goatee":
        m = mass([(cx + tx - 0.014, my + 0.02), (cx + tx + 0.014, my + 0.02), (cx + tx + 0.01, chin + 0.05),
                  (cx + tx, chin + 0.075), (cx + tx - 0.01, chin + 0.05)])
        strands(m, 14, 0.03, 0.1, dark, 0.6)
        c.outline(m, 0.003, alpha=0.5)
    if style == "three":
        # a pointed tuft under the lip and a thin lock down from each cheek
        m = mass([(cx + tx - 0.018, my + 0.018), (cx + tx + 0.018, my + 0.018), (cx + tx + 0.024, chin + 0.05),
                  (cx + tx + 0.008, chin + 0.1), (cx + tx, chin + 0.115), (cx + tx - 0.008, chin + 0.1),
                  (cx + tx - 0.024, chin + 0.05)])
        strands(m, 26, 0.05, 0.05, dark, 0.55)
        c.outline(m, 0.003, alpha=0.5)
        for side in (-1, 1):
            sx = cx + side * fw * 0.78
            c.stroke([(sx, cy + fh * 0.5), (sx - side * 0.006, chin - 0.01), (sx - side * 0.02, chin + 0.05)], 0.01, col, 0.9)
    if style == "long":
        # a full beard from the cheeks that flows down over the chest to a point
        jaw = 0.5 + 0.32 * look.jaw
        m = mass([(cx - fw * 0.86, cy + fh * 0.4), (cx - fw * jaw, cy + fh * 0.78), (cx - fw * 0.55, chin + 0.06),
                  (cx - 0.045 + tx, chin + 0.17), (cx + tx, chin + 0.28), (cx + 0.045 + tx, chin + 0.17),
                  (cx + fw * 0.55, chin + 0.06), (cx + fw * jaw, cy + fh * 0.78), (cx + fw * 0.86, cy + fh * 0.4),
                  (cx + fw * 0.55, cy + fh * 0.72), (cx + tx + 0.03, my + 0.022), (cx + tx, my + 0.028),
                  (cx + tx - 0.03, my + 0.022), (cx - fw * 0.55, cy + fh * 0.72)])
        ys, xs = np.nonzero(m > 0.5)
        for p in rng.integers(0, len(xs), 90):
            x, y = xs[p] / c.S, ys[p] / c.S
            c.stroke([(x, y), (x + (cx - x) * 0.2, y + 0.04), (x + (cx - x) * 0.35, y + 0.08)], 0.0028, dark, 0.5)
        c.outline(m, 0.003, alpha=0.5)
    if style in ("full", "bristle"):
        jaw = 0.5 + 0.32 * look.jaw
        pts = [(cx - fw * 0.98, cy + fh * 0.15), (cx - fw * jaw * 1.02, cy + fh * 0.72), (cx - fw * 0.35, chin + 0.035),
               (cx + tx, chin + 0.06 + (0.02 if style == "bristle" else 0.04)), (cx + fw * 0.35, chin + 0.035),
               (cx + fw * jaw * 1.02, cy + fh * 0.72), (cx + fw * 0.98, cy + fh * 0.15), (cx + fw * 0.8, cy + fh * 0.5),
               (cx + tx + 0.03, my + 0.025), (cx + tx, my + 0.03), (cx + tx - 0.03, my + 0.025), (cx - fw * 0.8, cy + fh * 0.5)]
        m = mass(pts)
        strands(m, 80, 0.025, 0.4 if style == "bristle" else 0.15, dark, 0.55)
        if style == "bristle":
            ys, xs = np.nonzero(m > 0.5)
            for p in rng.integers(0, len(xs), 60):
                x, y = xs[p] / c.S, ys[p] / c.S
                ang = math.atan2(y - (cy + fh * 0.3), x - cx)
                c.stroke([(x, y), (x + math.cos(ang) * 0.035, y + math.sin(ang) * 0.035)], 0.004, col, 0.85)
        c.outline(m, 0.003, alpha=0.45)


def _hair_and_hat(c, look, g, rng):
    cx, cy, fw, fh = g["cx"], g["cy"], g["fw"], g["fh"]
    hat = look.hat
    hair = look.hair
    top = cy - fh
    # the hair over the crown, down to the hairline at the temples
    if hat != "bald":
        hl = cy - fh * 0.5
        m = c.poly([(cx - fw * 1.02, cy - fh * 0.05), (cx - fw * 1.04, cy - fh * 0.6), (cx - fw * 0.6, cy - fh * 1.08),
                    (cx, cy - fh * 1.14), (cx + fw * 0.6, cy - fh * 1.08), (cx + fw * 1.04, cy - fh * 0.6),
                    (cx + fw * 1.02, cy - fh * 0.05), (cx + fw * 0.9, cy - fh * 0.3), (cx + fw * 0.5, hl),
                    (cx, hl - 0.01), (cx - fw * 0.5, hl), (cx - fw * 0.9, cy - fh * 0.3)])
        c.fill(m, hair, depth=0.3, light=0.45, tex=0.15)
        for k in range(14):
            x = cx - fw * 0.85 + k * fw * 0.13
            c.stroke([(x, hl + 0.005), (cx + (x - cx) * 0.6, cy - fh * 0.95), (cx, cy - fh * 1.1)], 0.0025,
                     _mix(hair, (255, 255, 255), 0.18), 0.35)
        c.outline(m, 0.004, alpha=0.6)
    else:
        shine = c.ellipse(cx - fw * 0.3, cy - fh * 0.75, fw * 0.25, fh * 0.12) * c.face_mask
        c.wash(c.blur(shine, 0.02), (255, 240, 220), 0.35)
        for side in (-1, 1):
            side_hair = c.poly([(cx + side * fw * 1.02, cy - fh * 0.2), (cx + side * fw * 0.9, cy - fh * 0.45),
                                (cx + side * fw * 1.05, cy + fh * 0.15)])
            c.fill(side_hair, hair, depth=0.2)

    def knot(colour=None):
        k = c.ellipse(cx, top - 0.035, fw * 0.32, 0.04)
        c.fill(k, colour or hair, depth=0.35, light=0.45)
        c.outline(k, 0.004, alpha=0.7)
        return k

    if hat == "topknot":
        knot()
        crown = c.poly([(cx - fw * 0.3, top - 0.01), (cx - fw * 0.28, top - 0.075), (cx + fw * 0.28, top - 0.075),
                        (cx + fw * 0.3, top - 0.01)], smooth=False)
        c.fill(crown, look.metal, depth=0.4, light=0.5)
        c.outline(crown, 0.004)
        c.stroke([(cx - fw * 0.7, top - 0.045), (cx + fw * 0.7, top - 0.045)], 0.008, (214, 196, 150), 0.95, taper=False)
    elif hat == "headband":
        knot()
        colour = look.tassel if look.tassel not in ((226, 220, 206), (40, 36, 34)) else (172, 58, 40)
        band = c.poly([(cx - fw * 1.04, cy - fh * 0.5), (cx, cy - fh * 0.6), (cx + fw * 1.04, cy - fh * 0.5),
                       (cx + fw * 1.03, cy - fh * 0.4), (cx, cy - fh * 0.5), (cx - fw * 1.03, cy - fh * 0.4)])
        c.fill(band, colour, depth=0.3, light=0.4)
        c.outline(band, 0.004)
        for k in (0, 1):
            c.stroke([(cx - fw * 1.0, cy - fh * 0.45), (cx - fw * (1.25 + 0.1 * k), cy - fh * 0.2),
                      (cx - fw * (1.3 + 0.2 * k), cy + fh * 0.25)], 0.014, colour, 0.95)
        c.stroke([(cx - fw * 0.6, top - 0.035), (cx + fw * 0.6, top - 0.035)], 0.007, look.metal, 0.95, taper=False)
    elif hat == "cap":
        # the low flat cap of officers off duty, its back rising a little
        back = c.poly([(cx - fw * 0.7, top + 0.01), (cx - fw * 0.6, top - 0.06), (cx + fw * 0.6, top - 0.06),
                       (cx + fw * 0.7, top + 0.01)], smooth=False)
        c.fill(back, (52, 48, 48), depth=0.3, light=0.4)
        c.outline(back, 0.004)
        capm = c.poly([(cx - fw * 1.0, cy - fh * 0.5), (cx - fw * 0.95, cy - fh * 0.85), (cx - fw * 0.5, top - 0.005),
                       (cx + fw * 0.5, top - 0.005), (cx + fw * 0.95, cy - fh * 0.85), (cx + fw * 1.0, cy - fh * 0.5),
                       (cx, cy - fh * 0.6)])
        c.fill(capm, (44, 42, 44), depth=0.3, light=0.45)
        c.stroke([(cx - fw * 0.98, cy - fh * 0.52), (cx, cy - fh * 0.62), (cx + fw * 0.98, cy - fh * 0.52)], 0.008,
                 (96, 90, 84), 0.8, taper=False)
        c.outline(capm, 0.005)
    elif hat in ("guan", "crown"):
        knot()
        gold = hat == "crown"
        base = c.poly([(cx - fw * 0.95, cy - fh * 0.55), (cx - fw * 0.75, top - 0.02), (cx + fw * 0.75, top - 0.02),
                       (cx + fw * 0.95, cy - fh * 0.55), (cx, cy - fh * 0.62)])
        c.fill(base, (40, 38, 40), depth=0.3, light=0.4)
        c.outline(base, 0.004)
        plate = c.poly([(cx - fw * 0.66, top + 0.005), (cx - fw * 0.6, top - 0.05 - (0.03 if gold else 0)),
                        (cx + fw * 0.2, top - 0.1 - (0.04 if gold else 0)), (cx + fw * 0.66, top - 0.08), (cx + fw * 0.66, top + 0.005)],
                       smooth=False)
        c.fill(plate, (74, 68, 64) if not gold else (92, 44, 38), depth=0.3, light=0.5)
        for k in range(3 if look.role in ("ruler", "official") else 2):
            x = cx - fw * 0.35 + k * fw * 0.35
            c.stroke([(x, top), (x + fw * 0.1, top - 0.06 - k * 0.012 - (0.02 if gold else 0))], 0.005, (140, 130, 116), 0.7)
        c.outline(plate, 0.005)
        if gold:
            c.stroke([(cx - fw * 0.9, cy - fh * 0.6), (cx, cy - fh * 0.66), (cx + fw * 0.9, cy - fh * 0.6)], 0.012,
                     (206, 164, 70), 0.95, taper=False)
            orn = c.poly([(cx - 0.03, top + 0.03), (cx, top - 0.04), (cx + 0.03, top + 0.03), (cx, top + 0.05)])
            c.fill(orn, (214, 172, 76), depth=0.4, light=0.6)
            c.outline(orn, 0.003)
        c.stroke([(cx - fw * 1.15, top - 0.035), (cx + fw * 1.15, top - 0.035)], 0.009, (220, 206, 170), 0.95, taper=False)
    elif hat == "mian":
        cap = c.poly([(cx - fw * 0.8, cy - fh * 0.55), (cx - fw * 0.7, top - 0.06), (cx + fw * 0.7, top - 0.06),
                      (cx + fw * 0.8, cy - fh * 0.55)], smooth=False)
        c.fill(cap, (40, 36, 40), depth=0.3, light=0.4)
        c.outline(cap, 0.004)
        y0 = top - 0.07
        board = c.poly([(cx - fw * 1.5, y0 + 0.02), (cx - fw * 1.35, y0 - 0.03), (cx + fw * 1.35, y0 - 0.03),
                        (cx + fw * 1.5, y0 + 0.02)], smooth=False)
        c.fill(board, (36, 30, 34), depth=0.2, light=0.5)
        edge = c.poly([(cx - fw * 1.5, y0 + 0.02), (cx + fw * 1.5, y0 + 0.02), (cx + fw * 1.5, y0 + 0.035),
                       (cx - fw * 1.5, y0 + 0.035)], smooth=False)
        c.fill(edge, (160, 48, 36), depth=0.1)
        c.outline(np.maximum(board, edge), 0.004)
        # strings of jade beads in front of the brow
        for k in range(9):
            x = cx - fw * 1.3 + k * fw * 2.6 / 8
            length = 0.09 + 0.02 * math.cos((k - 4) / 4 * math.pi / 2)
            c.stroke([(x, y0 + 0.035), (x, y0 + 0.035 + length)], 0.002, (60, 50, 40), 0.6, taper=False)
            for b in range(4):
                bead = c.ellipse(x, y0 + 0.05 + b * length / 4, 0.0065, 0.0065)
                c.fill(bead, (120, 170, 140) if b % 2 == 0 else (220, 200, 150), depth=0.5, light=0.7, tex=0)
    elif hat in ("lunjin", "scarf"):
        colour = (52, 70, 96) if hat == "lunjin" else (look.robe if look.robe != (226, 220, 204) else (90, 80, 70))
        if look.name == "关羽":
            colour = (56, 112, 80)
        knot(colour)
        cloth = c.poly([(cx - fw * 1.06, cy - fh * 0.35), (cx - fw * 1.05, cy - fh * 0.8), (cx - fw * 0.6, top - 0.06),
                        (cx, top - 0.085), (cx + fw * 0.6, top - 0.06), (cx + fw * 1.05, cy - fh * 0.8),
                        (cx + fw * 1.06, cy - fh * 0.35), (cx + fw * 0.6, cy - fh * 0.56), (cx, cy - fh * 0.62),
                        (cx - fw * 0.6, cy - fh * 0.56)])
        c.fill(cloth, colour, depth=0.35, light=0.45, tex=0.15)
        folds = 6 if hat == "lunjin" else 4
        for k in range(folds):
            x = cx - fw * 0.7 + k * fw * 1.4 / (folds - 1)
            c.stroke([(x, cy - fh * 0.58), (cx + (x - cx) * 0.7, cy - fh * 0.9), (cx + (x - cx) * 0.3, top - 0.06)], 0.004,
                     _darker(colour, 0.6), 0.55)
        c.outline(cloth, 0.005)
        # the tails of the knot falling behind one side
        for k in (0, 1):
            c.stroke([(cx + fw * 0.95, cy - fh * 0.6), (cx + fw * (1.2 + 0.1 * k), cy - fh * 0.1),
                      (cx + fw * (1.3 + 0.15 * k), cy + fh * 0.5 + 0.03 * k)], 0.018, colour, 0.95)
    elif hat in ("helmet", "plume_helmet", "lion_helmet"):
        metal = look.metal
        # cheek and neck guards
        flaps = c.poly([(cx - fw * 1.18, cy - fh * 0.55), (cx - fw * 1.22, cy + fh * 0.35), (cx - fw * 1.0, cy + fh * 0.8),
                        (cx - fw * 0.82, cy + fh * 0.4), (cx - fw * 0.9, cy - fh * 0.3), (cx, cy - fh * 0.4),
                        (cx + fw * 0.9, cy - fh * 0.3), (cx + fw * 0.82, cy + fh * 0.4), (cx + fw * 1.0, cy + fh * 0.8),
                        (cx + fw * 1.22, cy + fh * 0.35), (cx + fw * 1.18, cy - fh * 0.55)])
        flaps = np.clip(flaps - c.face_mask * (c.blur(c.face_mask, 0.003) > 0.5), 0, 1)
        c.fill(flaps, _darker(metal, 0.85), depth=0.4, light=0.4)
        for row in range(5):
            y = cy - fh * 0.25 + row * fh * 0.22
            for side in (-1, 1):
                c.stroke([(cx + side * fw * 1.2, y), (cx + side * fw * 0.95, y + 0.01)], 0.004, _darker(metal, 0.5), 0.55, taper=False)
        c.outline(flaps, 0.005)
        dome = c.poly([(cx - fw * 1.12, cy - fh * 0.42), (cx - fw * 1.05, cy - fh * 0.95), (cx - fw * 0.55, top - 0.06),
                       (cx, top - 0.085), (cx + fw * 0.55, top - 0.06), (cx + fw * 1.05, cy - fh * 0.95),
                       (cx + fw * 1.12, cy - fh * 0.42), (cx, cy - fh * 0.5)])
        c.fill(dome, metal, depth=0.45, light=0.6)
        for k in range(5):
            x = cx - fw * 0.8 + k * fw * 0.4
            c.stroke([(x, cy - fh * 0.5), (cx + (x - cx) * 0.55, cy - fh * 1.05), (cx, top - 0.08)], 0.004, _darker(metal, 0.55), 0.5)
        c.outline(dome, 0.006)
        brim = c.poly([(cx - fw * 1.15, cy - fh * 0.4), (cx, cy - fh * 0.52), (cx + fw * 1.15, cy - fh * 0.4),
                       (cx + fw * 1.12, cy - fh * 0.5), (cx, cy - fh * 0.62), (cx - fw * 1.12, cy - fh * 0.5)])
        c.fill(brim, look.trim if hat != "lion_helmet" else (206, 164, 70), depth=0.3, light=0.4)
        c.outline(brim, 0.004)
        spike_y = top - 0.085
        knob = c.ellipse(cx, spike_y - 0.01, 0.018, 0.016)
        c.fill(knob, _mix(metal, (230, 200, 120), 0.4), depth=0.4, light=0.6)
        c.outline(knob, 0.003)
        if hat == "helmet":
            # a red tassel
            for k in range(16):
                ang = math.pi * (0.15 + 0.7 * k / 15)
                c.stroke([(cx, spike_y - 0.02), (cx + math.cos(ang) * 0.05, spike_y - 0.03 - math.sin(ang) * 0.025),
                          (cx + math.cos(ang) * 0.07, spike_y + 0.0)], 0.006, look.tassel, 0.85)
        elif hat == "plume_helmet":
            colour = (196, 52, 38) if look.metal != (170, 176, 182) else (236, 232, 222)
            for k in range(22):
                sway = (k - 11) / 11
                c.stroke([(cx, spike_y - 0.02), (cx + sway * 0.03, spike_y - 0.1), (cx + sway * 0.05 + 0.02, spike_y - 0.17)],
                         0.007, colour if k % 3 else _darker(colour, 0.75), 0.85)
        else:
            mane = c.ellipse(cx, cy - fh * 0.78, 0.055, 0.045)
            c.fill(mane, (206, 164, 70), depth=0.4, light=0.6)
            c.outline(mane, 0.004)
            for side in (-1, 1):
                eye = c.ellipse(cx + side * 0.018, cy - fh * 0.8, 0.007, 0.005)
                c.comp(eye, INK, 0.9)
            c.stroke([(cx - 0.02, cy - fh * 0.72), (cx, cy - fh * 0.7), (cx + 0.02, cy - fh * 0.72)], 0.004, INK, 0.8)
            for k in range(20):
                sway = (k - 10) / 10
                c.stroke([(cx, spike_y - 0.02), (cx + sway * 0.04, spike_y - 0.1), (cx + sway * 0.07, spike_y - 0.16)],
                         0.007, (240, 236, 226), 0.85)
    elif hat == "feather_crown":
        knot()
        crown = c.poly([(cx - fw * 0.7, top + 0.02), (cx - fw * 0.8, top - 0.06), (cx - fw * 0.3, top - 0.04),
                        (cx, top - 0.1), (cx + fw * 0.3, top - 0.04), (cx + fw * 0.8, top - 0.06), (cx + fw * 0.7, top + 0.02)])
        c.fill(crown, (214, 172, 70), depth=0.4, light=0.6)
        c.outline(crown, 0.005)
        band = c.poly([(cx - fw * 1.02, cy - fh * 0.55), (cx, cy - fh * 0.66), (cx + fw * 1.02, cy - fh * 0.55),
                       (cx + fw * 1.0, cy - fh * 0.45), (cx, cy - fh * 0.55), (cx - fw * 1.0, cy - fh * 0.45)])
        c.fill(band, (206, 164, 70), depth=0.3, light=0.5)
        c.outline(band, 0.004)
        gem = c.ellipse(cx, cy - fh * 0.6, 0.012, 0.012)
        c.fill(gem, (176, 40, 40), depth=0.5, light=0.7)
        # two pheasant tail feathers sweeping up and out
        for side in (-1, 1):
            pts = [(cx + side * 0.03, top - 0.06), (cx + side * 0.1, top - 0.2), (cx + side * 0.22, top - 0.27),
                   (cx + side * 0.36, top - 0.24)]
            c.stroke(pts, 0.028, (120, 84, 44), 0.95)
            c.stroke(pts, 0.012, (196, 150, 80), 0.9)
            for k in range(10):
                t = k / 9
                x = cx + side * (0.05 + 0.28 * t)
                y = top - 0.1 - 0.16 * math.sin(t * math.pi * 0.8)
                c.stroke([(x - 0.008, y - 0.006), (x + 0.008, y + 0.006)], 0.006, (60, 40, 26), 0.8)
    elif hat == "feathers":
        band = c.poly([(cx - fw * 1.05, cy - fh * 0.5), (cx, cy - fh * 0.62), (cx + fw * 1.05, cy - fh * 0.5),
                       (cx + fw * 1.04, cy - fh * 0.38), (cx, cy - fh * 0.5), (cx - fw * 1.04, cy - fh * 0.38)])
        c.fill(band, (170, 56, 40), depth=0.3, light=0.4)
        for k in range(9):
            x = cx - fw * 0.9 + k * fw * 0.225
            bead = c.ellipse(x, cy - fh * 0.5 - 0.01 * math.cos((k - 4) / 4), 0.007, 0.007)
            c.fill(bead, (230, 210, 140) if k % 2 else (60, 130, 110), depth=0.5, light=0.6, tex=0)
        c.outline(band, 0.004)
        colours = [(196, 62, 40), (222, 176, 66), (58, 118, 96), (40, 70, 120), (230, 226, 214)]
        for k in range(11):
            ang = math.pi * (0.2 + 0.6 * k / 10)
            base = (cx + math.cos(ang) * fw * 0.9, cy - fh * 0.58 - math.sin(ang) * 0.02)
            tip = (cx + math.cos(ang) * 0.2, cy - fh * 0.6 - math.sin(ang) * 0.22)
            mid = ((base[0] + tip[0]) / 2, (base[1] + tip[1]) / 2)
            colour = colours[k % len(colours)]
            c.stroke([base, mid, tip], 0.022, colour, 0.95)
            c.stroke([base, mid, tip], 0.003, _darker(colour, 0.45), 0.8)
        if "bells" in look.extras:
            for side in (-1, 1):
                bell = c.ellipse(cx + side * fw * 1.12, cy - fh * 0.38, 0.012, 0.014)
                c.fill(bell, (214, 172, 70), depth=0.4, light=0.7)
                c.outline(bell, 0.003)


def _weapon(c, look, g):
    """A polearm standing behind the right shoulder, or a sword hilt over the left."""
    kind = look.weapon
    if not kind:
        return
    wood, steel = (104, 66, 40), (196, 200, 204)
    if kind == "sword":
        c.stroke([(0.27, 0.74), (0.19, 0.52)], 0.018, (60, 44, 36), 0.95, taper=False)
        guard = c.poly([(0.2, 0.6), (0.31, 0.56), (0.32, 0.59), (0.21, 0.63)], smooth=False)
        c.fill(guard, (196, 156, 64), depth=0.3, light=0.5)
        c.outline(guard, 0.004)
        pommel = c.ellipse(0.185, 0.505, 0.016, 0.016)
        c.fill(pommel, (196, 156, 64), depth=0.4, light=0.6)
        c.outline(pommel, 0.003)
        return
    x0, y0, x1, y1 = 0.84, 1.05, 0.75, 0.25
    c.stroke([(x0, y0), (x1, y1)], 0.02, wood, 0.97, taper=False)
    c.stroke([(x0 - 0.004, y0), (x1 - 0.004, y1)], 0.004, (150, 110, 70), 0.6, taper=False)
    if kind in ("spear", "halberd"):
        blade = c.poly([(x1 - 0.012, y1), (x1 - 0.028, y1 - 0.06), (x1 - 0.012, y1 - 0.13), (x1 - 0.01, y1 - 0.15),
                        (x1 + 0.012, y1 - 0.06), (x1 + 0.01, y1)])
        c.fill(blade, steel, depth=0.3, light=0.6)
        c.outline(blade, 0.004)
        for k in range(9):
            ang = math.pi * (0.1 + 0.8 * k / 8)
            c.stroke([(x1, y1 + 0.005), (x1 + math.cos(ang) * 0.03, y1 + 0.03 + math.sin(ang) * 0.02),
                      (x1 + math.cos(ang) * 0.04, y1 + 0.065)], 0.007, look.tassel if look.tassel != (40, 36, 34) else (184, 50, 36), 0.9)
        if kind == "halberd":
            moon = c.poly([(x1 + 0.005, y1 - 0.03), (x1 + 0.05, y1 - 0.08), (x1 + 0.075, y1 - 0.05), (x1 + 0.07, y1 - 0.0),
                           (x1 + 0.045, y1 + 0.01), (x1 + 0.05, y1 - 0.035), (x1 + 0.005, y1 - 0.005)])
            c.fill(moon, steel, depth=0.3, light=0.6)
            c.outline(moon, 0.004)
    elif kind == "blade":
        blade = c.poly([(x1 - 0.012, y1 + 0.01), (x1 - 0.02, y1 - 0.08), (x1 - 0.008, y1 - 0.16), (x1 + 0.02, y1 - 0.2),
                        (x1 + 0.045, y1 - 0.14), (x1 + 0.05, y1 - 0.06), (x1 + 0.03, y1 - 0.02), (x1 + 0.012, y1 + 0.01)])
        c.fill(blade, steel, depth=0.3, light=0.6)
        c.outline(blade, 0.004)
        c.stroke([(x1 - 0.005, y1 - 0.01), (x1 + 0.0, y1 - 0.12), (x1 + 0.02, y1 - 0.17)], 0.005, (150, 156, 160), 0.6)
        dragon = (70, 130, 90) if look.name == "关羽" else (196, 156, 64)
        collar = c.poly([(x1 - 0.018, y1 + 0.0), (x1 + 0.018, y1 + 0.0), (x1 + 0.016, y1 + 0.03), (x1 - 0.016, y1 + 0.03)],
                        smooth=False)
        c.fill(collar, dragon, depth=0.3, light=0.5)
        c.outline(collar, 0.003)


def _accessories(c, look, g, rng):
    cx, cy, fh = g["cx"], g["cy"], g["fh"]
    if "fan" in look.extras:
        # a white feather fan held up before the chest
        fx, fy = 0.27, 0.82
        fan = c.poly([(fx, fy + 0.12), (fx - 0.1, fy - 0.02), (fx - 0.08, fy - 0.12), (fx, fy - 0.16), (fx + 0.08, fy - 0.12),
                      (fx + 0.1, fy - 0.02)])
        c.fill(fan, (238, 234, 222), depth=0.25, light=0.3, tex=0.1)
        for k in range(11):
            ang = math.pi * (0.15 + 0.7 * k / 10)
            c.stroke([(fx, fy + 0.1), (fx + math.cos(ang) * 0.09, fy + 0.1 - math.sin(ang) * 0.22)], 0.0025,
                     (170, 164, 150), 0.6)
        c.outline(fan, 0.005)
        handle = c.poly([(fx - 0.012, fy + 0.1), (fx + 0.012, fy + 0.1), (fx + 0.014, 1.05), (fx - 0.014, 1.05)], smooth=False)
        c.fill(handle, (120, 80, 48), depth=0.3, light=0.5)
        c.outline(handle, 0.004)
    if "bells" in look.extras and look.body == "armour":
        for k in range(3):
            bell = c.ellipse(0.14 + k * 0.04, cy + fh * 1.35 + 0.13 + k * 0.01, 0.013, 0.015)
            c.fill(bell, (214, 172, 70), depth=0.4, light=0.7)
            c.outline(bell, 0.003)


def _silhouette(c, look):
    """The stand-in portrait: the figure as a dark ink shape with a faint rim of light."""
    paper = np.asarray(SILK, float)
    diff = np.abs(c.rgb - c.rgb_background).sum(axis=2)
    fig = np.clip(diff / 40, 0, 1)
    fig = c.blur(fig, 0.003)
    rim = np.clip(fig - c.blur(fig, 0.012), 0, 1) * 2.5
    yy, xx = np.mgrid[0:c.S, 0:c.S] / c.S
    ink = np.asarray((58, 48, 42), float) * (1 + 0.25 * (yy - 0.5))[..., None]
    c.rgb = c.rgb_background * (1 - fig[..., None]) + ink * fig[..., None]
    c.wash(np.clip(rim, 0, 1), paper, 0.25)
