"""The line an army walks along each road, computed exactly as the game computes it.

Cities stand at the map image of their whole grid position; a road's bend points are grid reals.  A road
without bend points is a straight line sampled about every 15 map pixels; with bend points it is a chain of
quadratic curves through them.  The walked line is the polyline through those samples, so the painted road
is drawn through the very same samples.
"""
import json
import math
import os

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
DATA = os.path.join(REPO, 'assets', 'packs', 'veltrim', 'pack_v1', 'data')
SPACING = 15.0


def grid_to_world(x, y):
    return ((x - 4.0) * 9070.0 / 366.0 + 40.0, (y - 9.0) * 5895.0 / 239.0 + 40.0)


def _count(length, most):
    raw = math.ceil(length / SPACING)
    if not raw >= 2:
        return 2
    return most if raw > most else int(raw)


def _straight(a, b):
    n = _count(math.hypot(b[0] - a[0], b[1] - a[1]), 1000)
    dx, dy = b[0] - a[0], b[1] - a[1]
    pts = [(a[0] + dx * k / (n - 1), a[1] + dy * k / (n - 1)) for k in range(n)]
    pts[-1] = b
    return pts


def _quad(p0, c, p1):
    n = _count(math.hypot(c[0] - p0[0], c[1] - p0[1]) + math.hypot(p1[0] - c[0], p1[1] - c[1]), 500)
    out = []
    for k in range(n):
        t = k / (n - 1)
        u = 1 - t
        out.append((u * u * p0[0] + 2 * u * t * c[0] + t * t * p1[0], u * u * p0[1] + 2 * u * t * c[1] + t * t * p1[1]))
    return out


def path_points(start, end, waypoints):
    """The walked polyline from `start` to `end` (map pixels) through the grid bend points."""
    if not waypoints:
        return _straight(start, end)
    poly = [start] + [grid_to_world(w[0], w[1]) for w in waypoints] + [end]
    n = len(poly)
    out = []
    for i in range(n - 1):
        c = ((poly[i][0] + poly[i + 1][0]) * 0.5, (poly[i][1] + poly[i + 1][1]) * 0.5)
        if 0 < i < n - 2:
            c = (c[0] + (poly[i + 2][0] - poly[i - 1][0]) * 0.2, c[1] + (poly[i + 2][1] - poly[i - 1][1]) * 0.2)
        s = _quad(poly[i], c, poly[i + 1])
        out.extend(s if i == 0 else s[1:])
    return out


def load(data_dir=DATA):
    """(cities, roads): cities as dicts with their map point 'p'; roads as dicts with their walked line 'line'.

    Only the first road joining a pair of cities is walked, so later duplicates are left out."""
    with open(os.path.join(data_dir, 'cities.json'), encoding='utf-8') as f:
        cities = json.load(f)
    with open(os.path.join(data_dir, 'roads.json'), encoding='utf-8') as f:
        roads = json.load(f)
    by_idx = {}
    for c in cities:
        c['p'] = grid_to_world(float(c['x']), float(c['y']))
        by_idx[c['idx']] = c
    seen = set()
    out = []
    for r in roads:
        a, b = r['from_city_idx'], r['to_city_idx']
        key = (min(a, b), max(a, b))
        if key in seen or a not in by_idx or b not in by_idx:
            continue
        seen.add(key)
        wps = [(float(w['x']), float(w['y'])) for w in r.get('waypoints') or []]
        line = path_points(by_idx[a]['p'], by_idx[b]['p'], wps)
        out.append({'from': a, 'to': b, 'type': r.get('road_type', '一般道路'), 'line': line})
    return cities, out
