#!/usr/bin/env python3
"""Cuts assets/images/map_bk.jpg into the tile files the map view decodes one by one.

The map view draws the picture in tiles of 512 x 512 map pixels, each cut one picture pixel wider on every
side, at full resolution and at half resolution. Decoding a tile from the whole picture means decoding every
row above it, so the tiles are kept as files of their own in assets/images/map_tiles/:

- full_RR_CC.jpg: the tile's area widened to the picture's 8 x 8 blocks (8 pixels more on every side,
  clamped), cut from map_bk.jpg by jpegtran without decoding: the same coefficients, so the same pixels.
- half_RR_CC.jpg: the tile's exact area (one pixel wider on every side) reduced to half size, rounded up,
  by an area average, encoded at quality 92 without chroma subsampling.
- manifest.json: the picture's size, byte count and SHA-256, the tile size and margin, the grid; the view
  uses the tiles only when the picture's size and byte count match, and a test checks the hash.

Reruns on the same Debian packages give byte-identical files.

Usage: tools/map_tiles/install.sh, then /usr/bin/python3 tools/map_tiles/make_map_tiles.py
"""
import hashlib
import json
import math
import os
import shutil
import subprocess
import sys

from PIL import Image

REPO = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..'))
IMAGES = os.path.join(REPO, 'assets', 'images')
SOURCE = os.path.join(IMAGES, 'map_bk.jpg')
OUT = os.path.join(IMAGES, 'map_tiles')
TILE = 512
MARGIN = 8  # one JPEG block: lossless cuts start on block edges
HALF_QUALITY = 92


def main():
    if not shutil.which('jpegtran'):
        sys.exit('jpegtran is missing: run tools/map_tiles/install.sh')
    data = open(SOURCE, 'rb').read()
    picture = Image.open(SOURCE)
    w, h = picture.size
    if picture.info.get('progressive') or any(l[1:3] != (1, 1) for l in picture.layer):
        sys.exit('map_bk.jpg must be a baseline JPEG without chroma subsampling')
    picture = picture.convert('RGB')
    columns, rows = math.ceil(w / TILE), math.ceil(h / TILE)
    if os.path.isdir(OUT):
        shutil.rmtree(OUT)
    os.makedirs(OUT)
    total = 0
    for r in range(rows):
        for c in range(columns):
            x0, y0 = max(0, TILE * c - MARGIN), max(0, TILE * r - MARGIN)
            x1, y1 = min(w, TILE * (c + 1) + MARGIN), min(h, TILE * (r + 1) + MARGIN)
            full = os.path.join(OUT, 'full_%02d_%02d.jpg' % (r, c))
            subprocess.run(['jpegtran', '-copy', 'none', '-optimize', '-crop',
                            '%dx%d+%d+%d' % (x1 - x0, y1 - y0, x0, y0), '-outfile', full, SOURCE], check=True)
            # The tile's own area, as the view cuts it: one picture pixel wider on every side.
            left, top = max(0, TILE * c - 1), max(0, TILE * r - 1)
            right, bottom = min(w, TILE * (c + 1) + 1), min(h, TILE * (r + 1) + 1)
            area = picture.crop((left, top, right, bottom))
            half = area.resize(((area.width + 1) // 2, (area.height + 1) // 2), Image.BOX)
            path = os.path.join(OUT, 'half_%02d_%02d.jpg' % (r, c))
            half.save(path, 'JPEG', quality=HALF_QUALITY, subsampling=0, optimize=True)
            total += os.path.getsize(full) + os.path.getsize(path)
    manifest = {
        'source': 'map_bk.jpg',
        'sourceWidth': w,
        'sourceHeight': h,
        'sourceBytes': len(data),
        'sourceSha256': hashlib.sha256(data).hexdigest(),
        'tile': TILE,
        'margin': MARGIN,
        'columns': columns,
        'rows': rows,
    }
    with open(os.path.join(OUT, 'manifest.json'), 'w') as f:
        json.dump(manifest, f, indent=2)
        f.write('\n')
    print('%d tiles, %d bytes' % (rows * columns, total))


if __name__ == '__main__':
    main()
