#!/usr/bin/env python3
"""Generates cities.json and roads.json of the asset pack from places.tsv and roads.tsv.

Usage: python3 tools/map_projection/generate_map_data.py [output folder]
The default output folder is assets/packs/veltrim/pack_v1/data of the repository.
"""
import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from projection import lonlat_to_grid, round_half_away  # noqa: E402

REPO = os.path.normpath(os.path.join(HERE, '..', '..'))
DEFAULT_OUT = os.path.join(REPO, 'assets', 'packs', 'veltrim', 'pack_v1', 'data')

TYPE_NAMES = {0: '小都市', 1: '中都市', 2: '大都市', 3: '战场', 4: '关卡'}
ROAD_TYPES = ('官道', '一般道路', '小道', '大江水路', '水路', '小河水路')
# Cost per grid unit of road: main roads are fastest, paths slowest; the river lanes
# carry armies about as fast as a main road.
COST_FACTOR = {'官道': 1.0, '一般道路': 1.15, '小道': 1.5, '大江水路': 0.95, '水路': 1.05, '小河水路': 1.1}


def read_tsv(path):
    rows = []
    with open(path, encoding='utf-8') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line.strip() or line.startswith('#'):
                continue
            rows.append(line.split('\t'))
    return rows


def load_places():
    places = []
    for idx, r in enumerate(read_tsv(os.path.join(HERE, 'places.tsv'))):
        name, trad, ja, lon, lat, typ, prod, troops = r[:8]
        gx, gy = lonlat_to_grid(float(lon), float(lat))
        places.append({
            'idx': idx, 'name': name, 'trad': trad, 'ja': ja,
            'lon': float(lon), 'lat': float(lat),
            'x': round_half_away(gx), 'y': round_half_away(gy),
            'type': int(typ), 'prod': int(prod), 'troops': int(troops),
        })
    return places


def load_roads(by_name):
    roads = []
    seen = set()
    for r in read_tsv(os.path.join(HERE, 'roads.tsv')):
        a, b, typ = r[0], r[1], r[2]
        wps = r[3] if len(r) > 3 else ''
        if a not in by_name or b not in by_name:
            raise SystemExit(f'road {a}-{b}: unknown place')
        if typ not in ROAD_TYPES:
            raise SystemExit(f'road {a}-{b}: unknown road type {typ}')
        key = frozenset((a, b))
        if key in seen or a == b:
            raise SystemExit(f'road {a}-{b}: duplicate or loop')
        seen.add(key)
        points = []
        for part in [p for p in wps.split(';') if p.strip()]:
            lon, lat = (float(v) for v in part.split(','))
            points.append(lonlat_to_grid(lon, lat))
        roads.append((by_name[a], by_name[b], typ, points))
    return roads


def polyline_length(pa, points, pb):
    pts = [(pa['x'], pa['y'])] + points + [(pb['x'], pb['y'])]
    return sum(math.hypot(pts[i + 1][0] - pts[i][0], pts[i + 1][1] - pts[i][1]) for i in range(len(pts) - 1))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else DEFAULT_OUT
    places = load_places()
    by_name = {p['name']: p for p in places}
    if len(by_name) != len(places):
        raise SystemExit('duplicate place name')
    roads = load_roads(by_name)

    links = {p['idx']: [] for p in places}
    for pa, pb, _, _ in roads:
        links[pa['idx']].append(pb['idx'])
        links[pb['idx']].append(pa['idx'])

    cities = []
    for p in places:
        cities.append({
            'idx': p['idx'],
            'name_simp': p['name'],
            'name_trad': p['trad'],
            'name_ja': p['ja'],
            'x': p['x'],
            'y': p['y'],
            'production_max': p['prod'],
            'troops_max': float(p['troops']),
            'city_type': p['type'],
            'city_type_name': TYPE_NAMES[p['type']],
            'links': '|'.join(str(i) for i in links[p['idx']]),
        })

    road_json = []
    for pa, pb, typ, points in roads:
        cost = polyline_length(pa, points, pb) * COST_FACTOR[typ]
        road_json.append({
            'from_city_idx': pa['idx'],
            'to_city_idx': pb['idx'],
            'road_type': typ,
            'waypoints': [{'x': round(x, 2), 'y': round(y, 2), 'index': i + 1} for i, (x, y) in enumerate(points)],
            'is_blocked': False,
            'travel_cost': round(cost, 1),
        })

    os.makedirs(out, exist_ok=True)
    for name, data in (('cities.json', cities), ('roads.json', road_json)):
        with open(os.path.join(out, name), 'w', encoding='utf-8') as f:
            json.dump(data, f, ensure_ascii=False, indent=2)
            f.write('\n')
    print(f'{len(cities)} places, {len(road_json)} roads -> {out}')


if __name__ == '__main__':
    main()
