#!/usr/bin/env python3
"""Reads an xwd dump of the root window (xwd -root) and prints facts about a rectangle of it.

Usage: shot.py DUMP X Y W H            prints the share of pure black pixels in the rectangle (0..1)
       shot.py DUMP X Y W H --png OUT  also writes the rectangle as a PNG (for looking at it)
       shot.py DUMP X Y W H --digest   prints a digest of the rectangle's pixels instead
"""
import hashlib
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, "rb").read()
    header = struct.unpack(">25I", data[:100])
    header_size, _, fmt, depth, width, height = header[0:6]
    byte_order, bits_per_pixel, bytes_per_line = header[7], header[11], header[12]
    ncolors = header[19]
    offset = header_size + ncolors * 12
    if fmt != 2 or bits_per_pixel not in (24, 32):
        raise SystemExit(f"unsupported dump: format {fmt}, {bits_per_pixel} bits per pixel")
    return data[offset:], width, height, bytes_per_line, byte_order, bits_per_pixel // 8


def pixels(dump, x, y, w, h):
    image, width, height, stride, byte_order, size = dump
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(width, x + w), min(height, y + h)
    for row in range(y0, y1):
        line = image[row * stride + x0 * size: row * stride + x1 * size]
        for i in range(0, len(line), size):
            px = line[i:i + size]
            # LSBFirst (0): B G R [x] in memory; MSBFirst: [x] R G B.
            yield (px[2], px[1], px[0]) if byte_order == 0 else tuple(px[-3:])


def write_png(path, dump, x, y, w, h):
    rows = []
    px = list(pixels(dump, x, y, w, h))
    w = min(w, dump[1] - max(0, x))
    for r in range(len(px) // w):
        rows.append(b"\0" + bytes(v for p in px[r * w:(r + 1) * w] for v in p))
    raw = zlib.compress(b"".join(rows))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, len(rows), 8, 2, 0, 0, 0))
                + chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def main():
    dump = read_xwd(sys.argv[1])
    x, y, w, h = (int(v) for v in sys.argv[2:6])
    px = list(pixels(dump, x, y, w, h))
    if len(sys.argv) > 6 and sys.argv[6] == "--digest":
        print(hashlib.md5(bytes(v for p in px for v in p)).hexdigest())
        return
    black = sum(1 for p in px if p == (0, 0, 0))
    print(f"{black / max(1, len(px)):.3f}")
    if len(sys.argv) > 7 and sys.argv[6] == "--png":
        write_png(sys.argv[7], dump, x, y, w, h)


if __name__ == "__main__":
    main()
