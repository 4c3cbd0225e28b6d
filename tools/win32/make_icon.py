#!/usr/bin/env python3
"""Writes the host's application icon (src/host/win32/tarnhollow.ico): a gold watch-tower on a dark
brown rounded tile, at 16, 32 and 48 pixels, 32-bit with alpha. Deterministic: the same bytes each run."""
import struct
import sys
from pathlib import Path

BROWN = (0x2C, 0x18, 0x10)
FRAME = (0x8B, 0x69, 0x14)
GOLD = (0xD4, 0xA5, 0x74)


def pixel(x, y, n):
    """RGBA of the pixel (x, y) of an n x n icon, drawn in a 48-unit design space."""
    u, v = (x + 0.5) * 48 / n, (y + 0.5) * 48 / n
    r = 9.0  # corner radius of the tile
    cx = min(max(u, r), 48 - r)
    cy = min(max(v, r), 48 - r)
    d = ((u - cx) ** 2 + (v - cy) ** 2) ** 0.5
    if d > r:
        return (0, 0, 0, 0)
    if d > r - 2.5 or u < 2.5 or u > 45.5 or v < 2.5 or v > 45.5:
        return FRAME + (255,)
    # The tower: battlements, a body that narrows upward, a gate.
    tower = False
    if 12 <= v < 17 and 13 <= u < 35 and int((u - 13) // 4.4) % 2 == 0:
        tower = True
    if 17 <= v < 21 and 13 <= u < 35:
        tower = True
    if 21 <= v < 39:
        half = 8 + (v - 21) * 4 / 18
        if abs(u - 24) <= half:
            tower = True
    if 31 <= v < 39 and abs(u - 24) <= 3:
        tower = False  # the gate
    if 39 <= v < 41 and 9 <= u < 39:
        tower = True
    return (GOLD if tower else BROWN) + (255,)


def image(n):
    rows = []
    for y in reversed(range(n)):  # bottom-up
        for x in range(n):
            r, g, b, a = pixel(x, y, n)
            rows.append(struct.pack("<BBBB", b, g, r, a))
    xor = b"".join(rows)
    mask_row = ((n + 31) // 32) * 4
    mask = b"\0" * (mask_row * n)  # alpha decides; the mask keeps every pixel
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return header + xor + mask


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parents[2] / "src/host/win32/tarnhollow.ico"
    sizes = [16, 32, 48]
    images = [image(n) for n in sizes]
    data = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b"".join(images)
    out.write_bytes(data)
    print(f"wrote {out} ({len(data)} bytes)")


if __name__ == "__main__":
    main()
